#include "app/media-editor/model/VideoEditorPreviewCropState.h"

namespace Orvanta {

void VideoEditorPreviewCropState::update(const std::vector<VideoEditorClip>& clips) {
  QHash<QUuid, Crop> crops;
  for (const auto& clip : clips) {
    if (clip.kind == VideoEditorMediaKind::audio) continue;
    crops.insert(clip.id, {clip.cropScale, clip.cropOffset, clip.animation, clip.timeMap});
  }
  std::lock_guard guard(lock_);
  crops_.swap(crops);
}

void VideoEditorPreviewCropState::removeAll() {
  std::lock_guard guard(lock_);
  crops_.clear();
}

std::optional<VideoEditorPreviewCropState::Crop> VideoEditorPreviewCropState::crop(const QUuid& clipID) const {
  std::lock_guard guard(lock_);
  const auto found = crops_.find(clipID);
  if (found == crops_.end()) return std::nullopt;
  return *found;
}

std::size_t VideoEditorPreviewCropState::size() const {
  std::lock_guard guard(lock_);
  return static_cast<std::size_t>(crops_.size());
}

}  // namespace Orvanta
