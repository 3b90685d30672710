#pragma once
// Where inspection pictures live: AI Workspace/Inspections, checked to be a
// real folder inside the canonical workspace before and after it is made;
// old video sheets pruned to the newest 19 (regular files only) before a new
// one; and a picture that its inspection did not keep removed on the way out.
//
// Thread: any (plain file-system calls on small folders). Failures:
// AIAppControlError values.
#include <QString>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>

#include <time.h>

#include "app/assistant/providers/AIAppControl.h"

namespace Orvanta {

inline constexpr int videoInspectionImagesKept = 19;

std::expected<std::filesystem::path, AIAppControlError> inspectionsFolder(const std::filesystem::path& workspaceRoot);
// A file's modification time, or none where the file system gives none.
using InspectionDateReader = std::function<std::optional<struct timespec>(const std::filesystem::path&)>;
std::optional<struct timespec> fileModificationDate(const std::filesystem::path& file);
// Never fails: an entry without a readable date goes first; a failed
// deletion is passed over.
void pruneVideoInspectionImages(const std::filesystem::path& folder,
                                const InspectionDateReader& readDate = fileModificationDate);
// The folder with its old video sheets pruned, and a fresh name in it:
// "video-<kind>-<uuid>.jpg".
std::expected<std::filesystem::path, AIAppControlError> newVideoInspectionImage(const std::filesystem::path& workspaceRoot,
                                                                                const QString& kind);
// The image editor's own pictures ("image-editor-*.jpg", that extension
// exactly), to the same count; a folder that cannot be listed fails with
// the file system's error.
std::expected<void, AIAppControlError> pruneImageEditorInspectionImages(const std::filesystem::path& folder);

// Removes its file when it ends, unless kept.
class AIInspectionImageGuard {
 public:
  explicit AIInspectionImageGuard(std::filesystem::path file) : file_(std::move(file)) {}
  ~AIInspectionImageGuard();
  AIInspectionImageGuard(const AIInspectionImageGuard&) = delete;
  AIInspectionImageGuard& operator=(const AIInspectionImageGuard&) = delete;
  void keep() { kept_ = true; }
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  bool kept_ = false;
};

}  // namespace Orvanta
