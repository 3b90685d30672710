#pragma once
// The crop of every video clip, for the frame renderer that draws the preview
// away from the main thread: the model replaces the whole table when the
// composition is built and empties it when another project opens; a renderer
// copies one clip's crop out. Every access holds the table's lock, so a
// reader sees the old or the new table, never a mixture.
//
// Owner: the media editor model, shared with the renderer.
// Thread: any.
#include <QHash>
#include <QUuid>

#include <mutex>
#include <optional>
#include <vector>

#include "app/media-editor/VideoEditorRecords.h"

namespace Orvanta {

class VideoEditorPreviewCropState {
 public:
  struct Crop {
    double scale = 1;
    VideoEditorPoint offset;
    VideoEditorClipAnimation animation;
    std::optional<VideoEditorTimeMap> timeMap;
  };

  // One entry per video clip of the list; audio clips get none.
  void update(const std::vector<VideoEditorClip>& clips);
  void removeAll();
  std::optional<Crop> crop(const QUuid& clipID) const;
  std::size_t size() const;

 private:
  mutable std::mutex lock_;
  QHash<QUuid, Crop> crops_;
};

}  // namespace Orvanta
