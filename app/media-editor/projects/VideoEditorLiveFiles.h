#pragma once
// How many live handles hold each derived file, by its resolved path, for
// the whole process: a file made twice (or reached by two handles) outlives
// all but the last, and the still pruning never deletes a file a handle
// holds. The pruning takes `lock()` around each delete decision, so a handle
// registered before it looks at a file keeps that file.
//
// Thread: any; one lock guards the table.
#include <filesystem>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace Orvanta {

class VideoEditorLiveFiles {
 public:
  static VideoEditorLiveFiles& shared();
  // The path handles are counted by: canonical where it resolves.
  static std::filesystem::path resolved(const std::filesystem::path& path);

  void acquire(const std::filesystem::path& resolvedPath);
  // `last` runs, under the lock, when that was the last handle on the path.
  void release(const std::filesystem::path& resolvedPath, const std::function<void()>& last);
  // With `lock()` held.
  bool isHeldLocked(const std::filesystem::path& resolvedPath) const;
  std::mutex& lock() { return lock_; }

 private:
  std::mutex lock_;
  std::unordered_map<std::string, int> counts_;
};

}  // namespace Orvanta
