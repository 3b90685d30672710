#pragma once
// One picture of the timeline at a time: black, then every clip on screen
// with its fades and opacity, picture settings and grade (on the placed
// picture only, so bars stay black), orientation, crop zoom and pan, then
// the titles and the burned caption of that moment. The geometry of a clip
// is one transform: fit upright into the canvas, orientation, crop zoom and
// pan, and (for export) the crop frame scaled to the output.
//
// Thread: render() runs on the compositor's thread; the inputs are fixed
// when the renderer is made, except the live lookups (the preview's crop and
// colour tables, which guard themselves) and the title, caption and still
// caches (which lock). Nothing fails: a missing source leaves its clip out.
#include <QImage>
#include <QRectF>
#include <QTransform>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/interfaces/media-editor/VideoEditorRecords.h"
#include "app/media-editor/rendering/VideoEditorColorPass.h"
#include "app/media-editor/rendering/VideoEditorTitleImages.h"

namespace Orvanta {

class VideoEditorStillFrames;

// One span of one clip as the renderer draws it.
struct VideoEditorVisualSegment {
  QUuid clipID;
  double start = 0;
  double end = 0;
  int sourceTrackID = 0;
  // A picture clip's own image, drawn without the track's transform.
  std::optional<QUrl> originalStillURL;
  double opacity = 1;
  double fadeIn = 0;
  double fadeOut = 0;
  VideoEditorPictureSettings picture;
  double cropScale = 1;
  VideoEditorPoint cropOffset;
  VideoEditorOrientation orientation;
  QTransform sourceTransform;
  VideoEditorClipAnimation animation;
  VideoEditorTimeMap timeMap;
};

struct VideoEditorLiveCrop {
  double scale = 1;
  VideoEditorPoint offset;
  VideoEditorClipAnimation animation;
  std::optional<VideoEditorTimeMap> timeMap;
};

struct VideoEditorSourcePicture {
  QImage image;
  QTransform transform;
};

struct VideoEditorFrameRendererInputs {
  QSize outputSize;
  QSize canvasSize;
  QRectF cropRect;
  bool appliesCrop = false;
  std::vector<VideoEditorVisualSegment> segments;
  std::shared_ptr<VideoEditorStillFrames> stillFrames;
  std::function<std::optional<VideoEditorLiveCrop>(const QUuid&)> liveCrop;
  std::function<std::optional<VideoEditorPictureSettings>(const QUuid&)> liveColor;
  std::vector<VideoEditorTextClip> titles;
  bool burnsCaptions = false;
  std::vector<VideoEditorCaption> captions;
};

class VideoEditorFrameRenderer {
 public:
  explicit VideoEditorFrameRenderer(VideoEditorFrameRendererInputs inputs);
  // `source` gives a track's decoded frame at this time, or nothing.
  QImage render(double time, const std::function<std::optional<VideoEditorSourcePicture>(int trackID)>& source);

  // Alpha of a segment at `time` from its opacity and fades.
  static double segmentAlpha(const VideoEditorVisualSegment& segment, double time);
  // The crop zoom and pan as a transform about the crop frame's centre.
  static QTransform cropTransform(double scale, VideoEditorPoint offset, const QRectF& cropRect);

 private:
  QTransform placement(const VideoEditorVisualSegment& segment, const VideoEditorSourcePicture& picture,
                       double time) const;

  VideoEditorFrameRendererInputs inputs_;
  // Per track, (start, end, segment index) by start.
  std::vector<std::vector<std::tuple<double, double, std::size_t>>> lanes_;
  VideoEditorTitleRenderer titleRenderer_;
  VideoEditorCaptionRenderer captionRenderer_;
  // The grades' curve tables of this composition, shared by its frames.
  std::shared_ptr<VideoEditorColorRenderer> colorRenderer_ = std::make_shared<VideoEditorColorRenderer>();
};

}  // namespace Orvanta
