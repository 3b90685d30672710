/*
 * Deletes stale still movies from one folder. A pass first checks when the folder was last pruned,
 * then collects the kept files by path and by inode, and then tests each directory entry against
 * name, type, age, both kept sets and the live handles before unlinking it.
 */
#include "app/media-editor/projects/VideoEditorStillPruning.h"

#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <utility>

#include "app/media-editor/projects/VideoEditorFolderListing.h"
#include "app/media-editor/projects/VideoEditorLiveFiles.h"
#include "app/media-editor/projects/VideoEditorProjectArchive.h"

namespace Orvanta {

namespace {

// 36 characters of UUID text plus ".mov", so exactly 40 in all.
bool isStillMovieName(const std::string& name) {
  constexpr std::string_view suffix = ".mov";
  return name.size() == 36 + suffix.size() && name.ends_with(suffix) &&
         isUUIDText(QString::fromStdString(name.substr(0, 36)));
}

}  // namespace

void VideoEditorStillPruner::prune(const std::filesystem::path& folder, const std::vector<QString>& keeping,
                                   KestrelwoodCore::Date cutoff, double minimumIntervalSeconds,
                                   KestrelwoodCore::Date now) {
  {
    std::lock_guard guard(lock_);
    const auto last = lastPrunes_.find(folder);
    if (last != lastPrunes_.end() && (now - last->second).count() < minimumIntervalSeconds) return;
    if (lastPrunes_.size() >= prunedFolderLimit) lastPrunes_.clear();
    // Recorded before the folder is opened, so a pass that cannot open it still uses up the
    // interval.
    lastPrunes_[folder] = now;
  }

  VideoEditorFolderListing listing(folder);
  if (!listing.isOpen()) return;
  const int folderFD = listing.descriptor();

  std::set<std::filesystem::path> keptPaths;
  std::set<std::pair<dev_t, ino_t>> keptFiles;
  for (const auto& path : keeping) {
    const std::filesystem::path reference(path.toStdString());
    std::error_code error;
    const auto canonical = std::filesystem::weakly_canonical(reference, error);
    keptPaths.insert(error ? reference.lexically_normal() : canonical);
    struct stat info {};
    // stat follows links, so a kept path that is a link protects the file it points to.
    if (::stat(reference.c_str(), &info) == 0) keptFiles.insert({info.st_dev, info.st_ino});
  }
  std::error_code error;
  const auto canonicalFolder = std::filesystem::weakly_canonical(folder, error);

  const auto cutoffSeconds = KestrelwoodCore::unixSeconds(cutoff);
  std::string name;
  while (listing.next(name)) {
    if (!isStillMovieName(name)) continue;
    struct stat info {};
    // Looks at the entry itself through the open folder, so a link in the folder counts as no
    // regular file and is skipped.
    if (::fstatat(folderFD, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    const double modified = static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
    if (!(modified < cutoffSeconds)) continue;
    if (keptFiles.contains({info.st_dev, info.st_ino})) continue;
    // Without a canonical folder the paths cannot be compared; the inode test above still applies.
    if (!error && keptPaths.contains(canonicalFolder / name)) continue;
    auto& live = VideoEditorLiveFiles::shared();
    // Held until after the unlink, so nobody taking this lock can register the file between the
    // check and the deletion.
    std::lock_guard held(live.lock());
    if (live.isHeldLocked(VideoEditorLiveFiles::resolved(canonicalFolder / name))) continue;
    ::unlinkat(folderFD, name.c_str(), 0);
  }
}

}  // namespace Orvanta
