#pragma once
// The crop of every video clip, for the frame renderer that draws the preview
// away from the main thread: the model replaces the whole table when the
// composition is built, sets one clip's entry for a crop edit or gesture, and
// empties it when another project opens; a renderer copies one clip's crop
// out (VideoEditorSnapshotTable: a reader sees the old or the new table,
// never a mixture).
//
// Owner: the media editor model, shared with the renderer.
// Thread: writes on the main thread; reads from any.
#include <optional>
#include <vector>

#include "app/interfaces/media-editor/VideoEditorRecords.h"
#include "app/media-editor/model/VideoEditorSnapshotTable.h"

namespace Orvanta {

struct VideoEditorPreviewCrop {
  double scale = 1;
  VideoEditorPoint offset;
  VideoEditorClipAnimation animation;
  std::optional<VideoEditorTimeMap> timeMap;
};

class VideoEditorPreviewCropState : public VideoEditorSnapshotTable<VideoEditorPreviewCrop> {
 public:
  using Crop = VideoEditorPreviewCrop;

  // One entry per video clip of the list; audio clips get none.
  void update(const std::vector<VideoEditorClip>& clips);
  std::optional<Crop> crop(const QUuid& clipID) const { return find(clipID); }
};

// What the preview draws a video clip's picture with: its grade and levels.
struct VideoEditorPreviewColor {
  VideoEditorColor color;
  double brightness = 0;
  double exposure = 0;
  double saturation = 1;
};

class VideoEditorPreviewColorState : public VideoEditorSnapshotTable<VideoEditorPreviewColor> {
 public:
  using Settings = VideoEditorPreviewColor;

  static Settings settingsOf(const VideoEditorClip& clip) {
    return {clip.color, clip.brightness, clip.exposure, clip.saturation};
  }
  // One entry per video clip of the list; audio clips get none.
  void update(const std::vector<VideoEditorClip>& clips);
  std::optional<Settings> settings(const QUuid& clipID) const { return find(clipID); }
};

}  // namespace Orvanta
