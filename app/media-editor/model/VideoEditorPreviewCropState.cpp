/*
 * Builds the preview's crop and colour tables from a clip list. Each update fills a fresh table
 * and swaps it in whole, so a clip missing from the list also loses its entry.
 */
#include "app/media-editor/model/VideoEditorPreviewCropState.h"

namespace Orvanta {

void VideoEditorPreviewCropState::update(const std::vector<VideoEditorClip>& clips) {
  Table crops;
  for (const auto& clip : clips) {
    if (clip.kind == VideoEditorMediaKind::audio) continue;
    crops.insert(clip.id, {clip.cropScale, clip.cropOffset, clip.animation, clip.timeMap});
  }
  replace(std::move(crops));
}

void VideoEditorPreviewColorState::update(const std::vector<VideoEditorClip>& clips) {
  Table colors;
  for (const auto& clip : clips) {
    if (clip.kind == VideoEditorMediaKind::audio) continue;
    colors.insert(clip.id, settingsOf(clip));
  }
  replace(std::move(colors));
}

}  // namespace Orvanta
