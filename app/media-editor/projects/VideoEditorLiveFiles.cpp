/*
 * Keeps one count per resolved path string: acquire adds one, and release takes one off and erases
 * the entry at zero, so isHeldLocked only has to look for the key.
 */
#include "app/media-editor/projects/VideoEditorLiveFiles.h"

namespace Orvanta {

VideoEditorLiveFiles& VideoEditorLiveFiles::shared() {
  static VideoEditorLiveFiles files;
  return files;
}

std::filesystem::path VideoEditorLiveFiles::resolved(const std::filesystem::path& path) {
  std::error_code error;
  auto canonical = std::filesystem::weakly_canonical(path, error);
  return error ? path.lexically_normal() : canonical;
}

void VideoEditorLiveFiles::acquire(const std::filesystem::path& resolvedPath) {
  std::lock_guard guard(lock_);
  ++counts_[resolvedPath.string()];
}

void VideoEditorLiveFiles::release(const std::filesystem::path& resolvedPath, const std::function<void()>& last) {
  std::lock_guard guard(lock_);
  const auto found = counts_.find(resolvedPath.string());
  if (found != counts_.end() && --found->second > 0) return;
  if (found != counts_.end()) counts_.erase(found);
  // Still under the guard, and std::mutex is not recursive: `last` must not call acquire, release
  // or lock() itself.
  if (last) last();
}

bool VideoEditorLiveFiles::isHeldLocked(const std::filesystem::path& resolvedPath) const {
  return counts_.contains(resolvedPath.string());
}

}  // namespace Orvanta
