#pragma once
// The timeline's pictures as the engine's video composition: the visual
// segments of the video tracks' clips (sources read from track ids
// 100 + 10 × index), the crop frame of the project's aspect, the render
// size, the frame rate, and one compositor that draws every frame with the
// frame renderer. The preview renders the whole canvas with the live crop
// and colour tables and no titles (the preview draws those itself); export
// renders the crop frame at its output size with the titles.
//
// Thread: the application's thread; probes run on workers. The compositor
// runs on the engine's renderer thread.
// Failures: a probe's error; `cancelled` once stale. No video clip: none.
#include <QSize>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <optional>
#include <vector>

#include "app/interfaces/media-editor/VideoEditorControlling.h"
#include "app/interfaces/media-editor/VideoEditorRecords.h"
#include "app/media-editor/rendering/VideoEditorFrameRenderer.h"
#include "app/platform/media/MediaError.h"
#include "app/platform/media/MediaTime.h"
#include "app/platform/media/MediaVideoComposition.h"

namespace Orvanta {

struct VideoEditorVisualRequest {
  std::vector<VideoEditorTrack> tracks;
  std::vector<VideoEditorClip> clips;
  std::vector<VideoEditorTextClip> textClips;
  VideoEditorCropAspect cropAspect = VideoEditorCropAspect::widescreen;
  VideoEditorFrameRate frameRate = VideoEditorFrameRate::fps30;
  std::vector<VideoEditorCaption> captions;
  bool burnsCaptions = true;
  bool applyingCrop = false;
  std::optional<QSize> outputSize;
  // The preview's picture in device pixels: the preview renders no larger
  // than its crop frame needs to fill it.
  std::optional<QSize> previewPixels;
  // The composition's length.
  MediaTime duration;
  std::function<QUrl(const VideoEditorClip&)> playbackURL;
  std::function<std::optional<VideoEditorLiveCrop>(const QUuid&)> liveCrop;
  std::function<std::optional<VideoEditorPictureSettings>(const QUuid&)> liveColor;
  std::function<bool()> isStale;
};

// How the frames are timed and fed: one source reaching the end, or layers.
enum class VideoEditorVisualPath { singleSource, layers };

struct VideoEditorVisualPayload {
  VideoEditorVisualPath path = VideoEditorVisualPath::layers;
};

double cropAspectRatio(VideoEditorCropAspect aspect);
// The largest rectangle of `ratio` centred in `source`.
QRectF centeredAspectRect(const QRectF& source, double ratio);
// The preview's canvas: the source scaled down so that its crop frame
// covers `pixels`, never above the source size; the source size without
// pixels.
QSize previewRenderSize(QSizeF source, const QRectF& crop, std::optional<QSize> pixels);

QCoro::Task<std::expected<std::optional<MediaVideoComposition>, MediaError>> makeVideoComposition(
    VideoEditorVisualRequest request);

}  // namespace Orvanta
