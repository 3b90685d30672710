#pragma once
// Clears the stills folder of movies that no saved clip names any more. Only
// a real folder (never a link) is read, never recursively; only regular
// files named "<UUID>.mov", modified before the cutoff and not referenced
// (by canonical path, or as the same device and inode, so stills reached
// through a linked data folder stay) are deleted. A folder pruned less than
// the minimum interval ago is left alone, and a file a live handle holds
// stays. Nothing is reported; failures skip.
//
// Thread: any; the table of last prunes is behind its own lock.
#include <QString>

#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "core/Date.h"

namespace Orvanta {

class VideoEditorStillPruner {
 public:
  // The table of last prunes starts over once it names this many folders.
  static constexpr std::size_t prunedFolderLimit = 65;
  void prune(const std::filesystem::path& folder, const std::vector<QString>& keeping, KestrelwoodCore::Date cutoff,
             double minimumIntervalSeconds, KestrelwoodCore::Date now = KestrelwoodCore::dateNow());

 private:
  std::mutex lock_;
  std::map<std::filesystem::path, KestrelwoodCore::Date> lastPrunes_;
};

}  // namespace Orvanta
