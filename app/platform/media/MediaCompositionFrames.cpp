/*
 * Turns a composition and a time into one finished picture. frame() snaps the time to the frame
 * grid, finds the instruction in force there, asks State::sourceFrame for a decoded picture for
 * each layer with a segment at that time, and hands them to the compositor or, without one, to
 * framesDefaultDrawing. Readers are opened on first use and kept in State::sources with the frames
 * around their last position, so times that rise in small steps cost only the decoding in between.
 * The constructor settles the render size and frame duration once, and later calls rely on them.
 */
#include "app/platform/media/MediaCompositionFrames.h"

#include <QPainter>

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

namespace Orvanta {

namespace {

// Reading forward is cheaper than a seek (back to a keyframe, decode up to
// the time) until the jump is about this long.
const MediaTime framesForwardReadLimit{mediaTimescale, mediaTimescale};

// One track's reader of one source file, decoded forward as playback moves
// on; per track, so that two tracks showing one file never make each other seek.
struct FramesSource {
  // Null until the first successful open; a failed open leaves it null, so the next request for
  // this source tries again.
  std::unique_ptr<VideoFrameReader> reader;
  // The last frame that starts at or before the time asked last.
  std::optional<MediaVideoFrame> current;
  // The frame after it, read to learn that `current` is still shown.
  std::optional<MediaVideoFrame> pending;
};

// Relaxed order is enough because the flag guards no other data. A null pointer means the caller
// cannot cancel.
bool framesCancelled(const std::atomic<bool>* cancelled) {
  return cancelled != nullptr && cancelled->load(std::memory_order_relaxed);
}

MediaError framesCancellation() { return MediaError{MediaErrorKind::cancelled, {}}; }

// The bounding box of the transformed picture, without its origin: a quarter turn makes 1920x1080
// into 1080x1920.
QSize framesPresentationSize(const MediaCompositionTrack& track) {
  return track.preferredTransform.mapRect(QRect(QPoint(0, 0), track.naturalSize)).size();
}

// The topmost frame turned upright and fitted inside the picture, aspect
// kept, on black.
QImage framesDefaultDrawing(QSize renderSize, const std::vector<int>& layers,
                            const std::map<int, MediaSourceFrame>& sourceFrames) {
  QImage canvas(renderSize, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::black);
  const MediaSourceFrame* topmost = nullptr;
  // Layers run bottom first, so the search starts at the back. Layers that gave no frame at this
  // time are passed over.
  for (auto layer = layers.rbegin(); layer != layers.rend() && topmost == nullptr; ++layer) {
    if (const auto found = sourceFrames.find(*layer); found != sourceFrames.end()) topmost = &found->second;
  }
  if (topmost == nullptr || topmost->image.isNull()) return canvas;
  // The box can start at negative coordinates: a 90 degree turn of a 1920x1080 image spans x from
  // -1080 to 0. The offset below takes that origin out again.
  const QRectF upright = topmost->preferredTransform.mapRect(QRectF(topmost->image.rect()));
  if (upright.width() <= 0 || upright.height() <= 0) return canvas;
  const double scale = std::min(renderSize.width() / upright.width(), renderSize.height() / upright.height());
  // Centres the scaled box. For that turned image on a 1920x1080 canvas the scale is 0.5625, the
  // drawn width 607.5, and the x offset 656.25 + 607.5 = 1263.75.
  const QPointF offset((renderSize.width() - upright.width() * scale) / 2 - upright.left() * scale,
                       (renderSize.height() - upright.height() * scale) / 2 - upright.top() * scale);
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Qt applies the leftmost factor first: turn, then scale, then move. Another order would scale
  // or turn the offset as well.
  painter.setTransform(topmost->preferredTransform * QTransform::fromScale(scale, scale) *
                       QTransform::fromTranslate(offset.x(), offset.y()));
  painter.drawImage(QPointF(0, 0), topmost->image);
  return canvas;
}

}  // namespace

struct MediaCompositionFrames::State {
  MediaComposition composition;
  std::optional<MediaVideoComposition> videoComposition;
  QSize renderSize;
  // gridTime divides by its value, so the constructor replaces a duration that is not positive.
  MediaTime frameDuration;
  int decoderThreads = 0;
  // Every video track, bottom first: what plays without a video composition.
  MediaVideoCompositionInstruction allTracks;
  // By track id, path and stream.
  std::map<std::tuple<int, QString, int>, FramesSource> sources;

  MediaTime gridTime(MediaTime time) const;
  std::expected<std::optional<MediaVideoFrame>, MediaError> sourceFrame(int trackID,
                                                                        const MediaCompositionSegment& segment,
                                                                        MediaTime sourceTime,
                                                                        const std::atomic<bool>* cancelled);
};

// Gives the start of the frame that covers `time`. With frames of 1001/30000 s, the time 1/10 s
// gives 30000 / 10010, so index 2 and the grid time 2002/30000.
MediaTime MediaCompositionFrames::State::gridTime(MediaTime time) const {
  // Whole frames that fit before `time`, rounded down exactly (a coarse
  // frame timescale must not round a time up to the next frame).
  const auto framesBefore = [this](MediaTime t) -> std::int64_t {
    if (t.value <= 0 || t.timescale <= 0) return 0;
    // The product of a 64-bit value and a timescale can pass 64 bits, so both sides are widened
    // before they are multiplied.
    const __int128 numerator = static_cast<__int128>(t.value) * frameDuration.timescale;
    const __int128 denominator = static_cast<__int128>(t.timescale) * frameDuration.value;
    return static_cast<std::int64_t>(numerator / denominator);
  };
  std::int64_t index = framesBefore(time);
  // The end shows the last frame rather than nothing.
  const MediaTime end = composition.duration();
  if (end.value > 0 && time >= end) {
    const std::int64_t whole = framesBefore(end);
    const MediaTime wholeEnd{whole * frameDuration.value, frameDuration.timescale};
    // If the duration is a whole number of frames, frame `whole` would start at the very end, so
    // the last one is the frame before it: 2 s at 1/25 gives 50 and index 49. At 2.01 s frame 50
    // starts at 2.00, still inside, and is kept.
    index = wholeEnd == end ? whole - 1 : whole;
  }
  return {std::max<std::int64_t>(0, index) * frameDuration.value, frameDuration.timescale};
}

// Returns the frame shown at `sourceTime`, or nullopt when the source has no frame after a seek
// there. It keeps one frame of lookahead, since only the next frame's start tells that the current
// one still holds.
std::expected<std::optional<MediaVideoFrame>, MediaError> MediaCompositionFrames::State::sourceFrame(
    int trackID, const MediaCompositionSegment& segment, MediaTime sourceTime, const std::atomic<bool>* cancelled) {
  FramesSource& source = sources[{trackID, segment.sourcePath, segment.sourceStreamIndex}];
  if (!source.reader) {
    VideoFrameReader::Options options;
    options.streamIndex = segment.sourceStreamIndex;
    options.decoderThreads = decoderThreads;
    auto opened = VideoFrameReader::open(segment.sourcePath, options);
    if (!opened) return std::unexpected(opened.error());
    source.reader = std::move(*opened);
  }
  // With the current frame at 5.0 s, a request for 5.9 s reads on, while 6.1 s or 4.9 s seeks.
  const bool jumps = !source.current || sourceTime < source.current->time ||
                     sourceTime > source.current->time + framesForwardReadLimit;
  if (jumps) {
    // Both frames belong to the old position. Dropping them before the seek also means that a
    // failed seek or read leaves no current frame, so the next call seeks again.
    source.current.reset();
    source.pending.reset();
    if (auto sought = source.reader->seek(sourceTime); !sought) return std::unexpected(sought.error());
    auto first = source.reader->next();
    if (!first) return std::unexpected(first.error());
    source.current = std::move(*first);
    if (!source.current) return std::nullopt;
  }
  // With frames at 0, 40 and 80 ms and 50 ms asked, the 40 ms frame becomes current and the 80 ms
  // one stays pending. A request for 70 ms then decodes nothing.
  while (true) {
    if (!source.pending) {
      // Stopping before a read leaves the current frame and the reader in step, so a later call
      // can go on from here.
      if (framesCancelled(cancelled)) return std::unexpected(framesCancellation());
      auto next = source.reader->next();
      if (!next) return std::unexpected(next.error());
      // At the end of the stream the last frame stays.
      if (!*next) break;
      source.pending = std::move(*next);
    }
    if (source.pending->time > sourceTime) break;
    source.current = std::move(source.pending);
    // A moved-from optional still counts as set, so without the reset the loop would take an
    // emptied frame for the next one.
    source.pending.reset();
  }
  return source.current;
}

MediaCompositionFrames::MediaCompositionFrames(MediaComposition composition,
                                               std::optional<MediaVideoComposition> videoComposition,
                                               int decoderThreads)
    : state_(std::make_unique<State>()) {
  State& state = *state_;
  state.decoderThreads = decoderThreads;
  state.composition = std::move(composition);
  state.videoComposition = std::move(videoComposition);
  const MediaVideoComposition defaults;
  for (const MediaCompositionTrack* track : state.composition.tracksOf(MediaTrackKind::video)) {
    state.allTracks.layerTrackIDs.push_back(track->trackID);
  }
  state.allTracks.timeRange = {MediaTime{}, state.composition.duration()};
  if (state.videoComposition) {
    state.renderSize = state.videoComposition->renderSize;
    state.frameDuration = state.videoComposition->frameDuration;
  } else {
    const auto videoTracks = state.composition.tracksOf(MediaTrackKind::video);
    const MediaCompositionTrack* first = videoTracks.empty() ? nullptr : videoTracks.front();
    state.renderSize = first != nullptr && !first->naturalSize.isEmpty() ? framesPresentationSize(*first)
                                                                        : defaults.renderSize;
    state.frameDuration = first != nullptr && first->nominalFrameRate > 0
                              ? MediaTime::fromSeconds(1.0 / first->nominalFrameRate)
                              : defaults.frameDuration;
  }
  // Covers both branches: a video composition with an unusable duration, and a frame rate whose
  // duration comes out as zero.
  if (state.frameDuration.value <= 0 || state.frameDuration.timescale <= 0) state.frameDuration = defaults.frameDuration;
  if (state.renderSize.isEmpty()) state.renderSize = defaults.renderSize;
}

MediaCompositionFrames::~MediaCompositionFrames() = default;

QSize MediaCompositionFrames::renderSize() const { return state_->renderSize; }
MediaTime MediaCompositionFrames::frameDuration() const { return state_->frameDuration; }
MediaTime MediaCompositionFrames::duration() const { return state_->composition.duration(); }

void MediaCompositionFrames::releaseSources() { state_->sources.clear(); }

std::expected<MediaVideoFrame, MediaError> MediaCompositionFrames::frame(MediaTime time,
                                                                         const std::atomic<bool>* cancelled) {
  State& state = *state_;
  const MediaTime grid = state.gridTime(time);
  const MediaVideoComposition* video = state.videoComposition ? &*state.videoComposition : nullptr;
  // Null when the video composition has no instruction at this time; no layer is decoded then and
  // the result is a black picture.
  const MediaVideoCompositionInstruction* instruction = video ? video->instructionAt(grid) : &state.allTracks;

  MediaVideoCompositionRequest request;
  request.compositionTime = grid;
  request.renderSize = state.renderSize;
  request.instruction = instruction;
  request.cancelled = cancelled;
  if (instruction != nullptr) {
    for (const int trackID : instruction->layerTrackIDs) {
      const MediaCompositionTrack* track = state.composition.track(trackID);
      const MediaCompositionSegment* segment = track ? track->segmentAt(grid) : nullptr;
      // An unknown track id or a gap in the track leaves the layer out; it is not an error.
      if (segment == nullptr) continue;
      if (framesCancelled(cancelled)) return std::unexpected(framesCancellation());
      auto decoded = state.sourceFrame(trackID, *segment, segment->sourceTime(grid), cancelled);
      if (!decoded) return std::unexpected(decoded.error());
      if (!*decoded) continue;
      // The transform comes from the segment, not from the track, so clips in one track can each
      // be turned their own way.
      request.sourceFrames[trackID] = MediaSourceFrame{(*decoded)->image, segment->sourceTransform, (*decoded)->time};
    }
  }
  // The last check here before drawing; from now on only the compositor can react, through the
  // flag in the request.
  if (framesCancelled(cancelled)) return std::unexpected(framesCancellation());

  QImage image;
  if (video != nullptr && video->compositor && instruction != nullptr) {
    auto rendered = video->compositor->render(request);
    if (!rendered) return std::unexpected(rendered.error());
    image = std::move(*rendered);
    if (image.isNull()) {
      return std::unexpected(MediaError{MediaErrorKind::featureUnsupported, QStringLiteral("the compositor made no picture")});
    }
    if (image.size() != state.renderSize) {
      image = image.scaled(state.renderSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // Tested after scaling, which may itself change the format. Both drawing paths so return
    // premultiplied ARGB of the render size.
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
      image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
  } else {
    static const std::vector<int> noLayers;
    image = framesDefaultDrawing(state.renderSize, instruction ? instruction->layerTrackIDs : noLayers,
                                 request.sourceFrames);
  }
  return MediaVideoFrame{std::move(image), grid, state.frameDuration};
}

}  // namespace Orvanta
