/*
 * Turns the timeline's video clips into a timed video composition and the compositor that draws
 * its frames. makeVideoComposition walks the tracks, places each usable clip as a segment, takes
 * the canvas from the first of them and derives crop and output size with the sizing helpers.
 * Segments and settings then move into a LayerCompositor, which answers frame requests with
 * pictures keyed by track id. Those ids link the two halves, so they must match the ones the
 * timeline's composition gives its video tracks.
 */
#include "app/media-editor/composition/VideoEditorVisualComposition.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "app/media-editor/pipeline/VideoEditorStillFrames.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "app/platform/media/MediaAsset.h"
#include "app/platform/media/MediaProbe.h"

namespace Orvanta {

namespace {

// Answers the engine's frame requests through one frame renderer, which it owns together with the
// inputs it was built from.
class LayerCompositor final : public MediaVideoCompositor {
 public:
  explicit LayerCompositor(VideoEditorFrameRendererInputs inputs) : renderer_(std::move(inputs)) {}

  std::expected<QImage, MediaError> render(const MediaVideoCompositionRequest& request) override {
    // A track without a frame, or with a null image, reaches the renderer as no picture at all, so
    // no null image is passed on from here.
    const auto source = [&](int trackID) -> std::optional<VideoEditorSourcePicture> {
      const auto found = request.sourceFrames.find(trackID);
      if (found == request.sourceFrames.end() || found->second.image.isNull()) return std::nullopt;
      return VideoEditorSourcePicture{found->second.image, found->second.preferredTransform};
    };
    // A frame no longer wanted ends as cancelled, before or after drawing, never as a failure.
    const auto stopped = [&] { return request.cancelled != nullptr && request.cancelled->load(); };
    if (stopped()) return std::unexpected(MediaError{MediaErrorKind::cancelled, {}});
    QImage frame = renderer_.render(request.compositionTime.seconds(), source);
    if (stopped()) return std::unexpected(MediaError{MediaErrorKind::cancelled, {}});
    if (frame.isNull()) {
      return std::unexpected(MediaError{MediaErrorKind::framework,
                                        QCoreApplication::translate("VideoEditor", "Unable to render video layers.")});
    }
    // A picture that differs from the requested size is stretched to it without keeping its
    // proportions; an empty requested size leaves it as drawn.
    if (frame.size() != request.renderSize && !request.renderSize.isEmpty()) {
      frame = frame.scaled(request.renderSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return frame;
  }

 private:
  VideoEditorFrameRenderer renderer_;
};

struct SourceGeometry {
  QSize naturalSize;
  QTransform transform;
};

QString visualSourcePath(const QUrl& url) { return url.isLocalFile() ? url.toLocalFile() : url.path(); }

}  // namespace

double cropAspectRatio(VideoEditorCropAspect aspect) {
  switch (aspect) {
    // One side of each quotient is a double; 21 / 9 in integers would give 2, not 2.33.
    case VideoEditorCropAspect::cinema: return 21.0 / 9;
    case VideoEditorCropAspect::widescreen: return 16.0 / 9;
    case VideoEditorCropAspect::photo: return 3.0 / 2;
    case VideoEditorCropAspect::classic: return 4.0 / 3;
    case VideoEditorCropAspect::print: return 5.0 / 4;
    case VideoEditorCropAspect::square: return 1;
    case VideoEditorCropAspect::portrait: return 4.0 / 5;
    case VideoEditorCropAspect::vertical: return 9.0 / 16;
  }
  return 16.0 / 9;
}

// Keeps the full height when the ratio is narrower than the source, the full width otherwise. For
// 1920 × 1080, ratio 1 gives 1080 × 1080 from x = 420, and 21:9 gives 1920 × about 823 from y ≈
// 128.6. The negated tests return the source unchanged for empty, negative and NaN values alike.
QRectF centeredAspectRect(const QRectF& source, double ratio) {
  if (!(source.width() > 0) || !(source.height() > 0) || !(ratio > 0)) return source;
  if (ratio < source.width() / source.height()) {
    const double width = ratio * source.height();
    return {source.center().x() - width / 2, source.top(), width, source.height()};
  }
  const double height = source.width() / ratio;
  return {source.left(), source.center().y() - height / 2, source.width(), height};
}

QSize previewRenderSize(QSizeF source, const QRectF& crop, std::optional<QSize> pixels) {
  const QSize whole = source.toSize();
  if (!pixels || pixels->isEmpty() || !(crop.width() > 0) || !(crop.height() > 0)) return whole;
  // The larger of the two ratios makes the crop cover the pixels on both sides, and 1 caps it at
  // the source size. A 3840 × 2160 source with a 2160 × 2160 crop shown in 540 × 540 pixels gives
  // 0.25, so 960 × 540.
  const double scale = std::min(1.0, std::max(pixels->width() / crop.width(), pixels->height() / crop.height()));
  if (!(scale > 0)) return whole;
  // Rounding a very small scale could reach 0, so neither side goes below 2.
  return {std::max(2, static_cast<int>(std::lround(source.width() * scale))),
          std::max(2, static_cast<int>(std::lround(source.height() * scale)))};
}

QCoro::Task<std::expected<std::optional<MediaVideoComposition>, MediaError>> makeVideoComposition(
    VideoEditorVisualRequest request) {
  using Result = std::expected<std::optional<MediaVideoComposition>, MediaError>;
  const bool anyVideo = std::any_of(request.clips.begin(), request.clips.end(),
                                    [](const auto& clip) { return clip.kind == VideoEditorMediaKind::video; });
  if (!anyVideo) co_return Result(std::nullopt);

  std::map<QString, SourceGeometry> sources;
  std::vector<VideoEditorVisualSegment> segments;
  std::optional<QSizeF> sourceSize;
  for (std::size_t index = 0; index < request.tracks.size(); ++index) {
    const auto& track = request.tracks[index];
    if (track.kind != VideoEditorMediaKind::video) continue;
    double cursor = 0;
    for (const auto& clip : request.clips) {
      if (clip.trackID != track.id) continue;
      // A clip without a start follows the one before it, and one whose start falls inside its
      // predecessor is pushed to that one's end. With a first clip ending at 4, a start of 3
      // becomes 4, while a start of 6 leaves a gap of 2.
      const double start = std::max(cursor, clip.timelineStart.value_or(cursor));
      const double length = timelineLength(clip.timeMap);
      // Offline clips and files without video keep their span: later clips
      // stay on their own frames.
      cursor = start + length;
      if (clip.isOffline) continue;
      const QString path = visualSourcePath(request.playbackURL ? request.playbackURL(clip) : clip.url);
      auto known = sources.find(path);
      if (known == sources.end()) {
        auto asset = co_await MediaAsset::load(path);
        // Tested before the load's own error, so a stale build ends as cancelled even when the
        // load failed too.
        if (request.isStale && request.isStale()) co_return Result(std::unexpected(MediaError{MediaErrorKind::cancelled, {}}));
        if (!asset) co_return Result(std::unexpected(asset.error()));
        const MediaTrack* video = asset->firstTrack(MediaTrackKind::video);
        if (!video) continue;
        known = sources.emplace(path, SourceGeometry{video->naturalSize, video->preferredTransform}).first;
      }
      // The first clip with a video stream sets the canvas, measured after its own transform: 1920
      // × 1080 turned by 90° gives 1080 × 1920. Track order comes before clip order here.
      if (!sourceSize) sourceSize = known->second.transform.mapRect(QRectF(QPointF(0, 0), QSizeF(known->second.naturalSize))).size();
      VideoEditorVisualSegment segment;
      segment.clipID = clip.id;
      segment.start = start;
      segment.end = start + length;
      // The index counts every track, sound ones included, so a video track that stands third in
      // the list gets 120 even if it is the only one with pictures.
      segment.sourceTrackID = 100 + 10 * static_cast<int>(index);
      if (isImageFile(clip.url.toLocalFile())) segment.originalStillURL = clip.url;
      segment.opacity = clip.opacity;
      segment.fadeIn = clip.fadeIn;
      segment.fadeOut = clip.fadeOut;
      segment.picture = {clip.brightness, clip.exposure, clip.saturation, clip.color};
      segment.cropScale = clip.cropScale;
      segment.cropOffset = clip.cropOffset;
      segment.orientation = clip.orientation;
      segment.sourceTransform = known->second.transform;
      segment.animation = clip.animation;
      segment.timeMap = clip.timeMap;
      segments.push_back(std::move(segment));
    }
  }

  const QSizeF source = sourceSize.value_or(QSizeF(1920, 1080));
  const QRectF crop = centeredAspectRect(QRectF(QPointF(0, 0), source), cropAspectRatio(request.cropAspect));
  QSize output = previewRenderSize(source, crop, request.previewPixels);
  if (request.applyingCrop) output = request.outputSize.value_or(crop.size().toSize());
  if (output.isEmpty()) output = QSize(1920, 1080);

  std::set<int> trackIDs;
  double visualEnd = 0;
  for (const auto& segment : segments) {
    trackIDs.insert(segment.sourceTrackID);
    visualEnd = std::max(visualEnd, segment.end);
  }

  VideoEditorFrameRendererInputs inputs;
  inputs.outputSize = output;
  inputs.canvasSize = source.toSize();
  inputs.cropRect = crop;
  inputs.appliesCrop = request.applyingCrop;
  // Moved only after the loop above has read the track ids and the latest end.
  inputs.segments = std::move(segments);
  inputs.stillFrames = std::make_shared<VideoEditorStillFrames>(!request.applyingCrop);
  if (!request.applyingCrop) {
    inputs.liveCrop = request.liveCrop;
    inputs.liveColor = request.liveColor;
  } else {
    inputs.titles = request.textClips;
  }
  inputs.burnsCaptions = request.burnsCaptions;
  inputs.captions = request.captions;

  MediaVideoComposition composition;
  composition.renderSize = output;
  const auto frame = frameDuration(request.frameRate);
  composition.frameDuration = MediaTime{frame.value, static_cast<std::int32_t>(frame.timescale)};
  composition.compositor = std::make_shared<LayerCompositor>(std::move(inputs));
  const std::vector<int> layers(trackIDs.begin(), trackIDs.end());
  const double durationSeconds = request.duration.seconds();
  // A microsecond of slack absorbs rounding between seconds and media time. With clips ending at
  // 10 and a length of 12, the path is layers and the instructions run 0–10 and 10–12; two tracks
  // reaching 12 also take layers, but with one instruction.
  const double reach = visualEnd + 0.000001;
  VideoEditorVisualPayload payload;
  payload.path = layers.size() <= 1 && !(reach < durationSeconds) ? VideoEditorVisualPath::singleSource
                                                                   : VideoEditorVisualPath::layers;
  if (payload.path == VideoEditorVisualPath::singleSource || !(durationSeconds > reach)) {
    composition.instructions.push_back({{MediaTime{}, request.duration}, layers, payload});
  } else {
    // After the last clip no source frames are asked for.
    const MediaTime end = MediaTime::fromSeconds(visualEnd);
    composition.instructions.push_back({{MediaTime{}, end}, layers, payload});
    composition.instructions.push_back({{end, request.duration - end}, {}, payload});
  }
  co_return Result(std::move(composition));
}

}  // namespace Orvanta
