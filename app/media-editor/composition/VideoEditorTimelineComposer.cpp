/*
 * Turns the timeline's tracks of clips into one media composition. A track with clips gets a video
 * track if it is a video one, and an audio lane for each pitch mode heard on it; a cursor then
 * lays its clips in order, and insertClipSegments places each clip's time map piece by piece.
 * Afterwards the end is settled: titles running past the media get a stretched frame or empty
 * time. The build suspends while files load and between batches of segments, so it rechecks for
 * staleness after those points and ends as cancelled when it is outdated.
 */
#include "app/media-editor/composition/VideoEditorTimelineComposer.h"

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <set>

#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"

namespace Orvanta {

namespace {

// An outdated build ends with the same error kind as a cancelled one, so callers need no separate
// case for it.
MediaError staleError() { return MediaError{MediaErrorKind::cancelled, {}}; }

MediaTime seconds(double value) { return MediaTime::fromSeconds(value, mediaTimescale); }

// One probe a file for the whole build: a clip's video and sound, and the
// clips sharing a file, read one description.
class AssetCache {
 public:
  explicit AssetCache(VideoEditorAssetLoader loader) : loader_(std::move(loader)) {}

  // Null with the probe's error when the file cannot be read.
  struct Loaded {
    std::shared_ptr<const MediaAsset> asset;
    MediaError error;
  };

  // Takes the path by value because it is used again after the suspension. A failed load is not
  // kept, so the next request for that path tries again.
  QCoro::Task<Loaded> get(QString path) {
    if (auto found = assets_.find(path); found != assets_.end()) co_return Loaded{found->second, {}};
    std::expected<MediaAsset, MediaError> loaded = std::unexpected(MediaError{});
    if (loader_) {
      loaded = co_await loader_(path);
    } else {
      loaded = co_await MediaAsset::load(path);
    }
    if (!loaded) co_return Loaded{nullptr, loaded.error()};
    auto asset = std::make_shared<const MediaAsset>(std::move(*loaded));
    assets_.emplace(path, asset);
    co_return Loaded{asset, {}};
  }

 private:
  VideoEditorAssetLoader loader_;
  std::map<QString, std::shared_ptr<const MediaAsset>> assets_;
};

// A URL that is not a local file falls back to its path part, so one without a scheme, such as
// "/a/b.mov", still works.
QString localPath(const QUrl& url) { return url.isLocalFile() ? url.toLocalFile() : url.path(); }

}  // namespace

// The composition, asset, source and time map are held by reference across suspensions, so the
// caller must keep them alive until the task ends. Positions come from each segment's own start,
// not a running total, so a skipped segment leaves a gap and does not shift the later ones.
QCoro::Task<std::expected<void, MediaError>> insertClipSegments(MediaComposition& composition, int trackID,
                                                                const MediaAsset& asset, const MediaTrack& source,
                                                                const VideoEditorTimeMap& timeMap, MediaTime at,
                                                                std::function<bool()> isStale) {
  const MediaTime sourceEnd = source.timeRange.end();
  int placed = 0;
  for (const auto& segment : timeMap.segments) {
    if (isStale && isStale()) co_return std::unexpected(staleError());
    const MediaTime sourceStart = source.timeRange.start + seconds(segment.sourceStart);
    MediaTime length = seconds(segment.sourceDuration);
    // A segment that begins at or past the source's end gets a length of zero or less here and is
    // skipped below.
    if (sourceStart + length > sourceEnd) length = sourceEnd - sourceStart;
    if (length.value > 0 && segment.sourceDuration > 0) {
      const MediaTime target = at + seconds(segment.start);
      auto inserted = composition.insertTimeRange(trackID, asset, source.streamIndex, {sourceStart, length}, target);
      if (!inserted) co_return std::unexpected(inserted.error());
      // A clamped piece keeps the segment's speed, not its timeline length.
      const double scaled = segment.duration * (length.seconds() / segment.sourceDuration);
      const MediaTime duration = seconds(scaled);
      if (duration != length) composition.scaleTimeRange({target, length}, duration, trackID);
    }
    // A zero sleep goes back through the event loop, so a long time map does not block the thread
    // and `isStale` has a chance to change. Skipped segments count too.
    if (++placed % videoEditorSegmentsPerYield == 0) co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  }
  co_return {};
}

// The latest end, not the last title's: titles of 3 + 2 s and 1 + 6 s give 7 s. Without titles it
// is zero.
MediaTime titleEnd(const std::vector<VideoEditorTextClip>& textClips) {
  double end = 0;
  for (const auto& text : textClips) end = std::max(end, text.timelineStart + text.duration);
  return seconds(end);
}

QCoro::Task<std::expected<VideoEditorComposedTimeline, MediaError>> composeTimeline(
    VideoEditorCompositionRequest request) {
  const auto stale = [&request] { return request.isStale && request.isStale(); };
  AssetCache assets(request.loadAsset);
  VideoEditorComposedTimeline built;
  MediaComposition& composition = built.composition;
  MediaTime mediaEnd;
  // Counts on across all tracks so that lanes do not share an ID: a track with both modes takes 1
  // and 2, and the next one starts at 3.
  int nextLaneID = 1;

  for (std::size_t index = 0; index < request.tracks.size() && index < request.trackClips.size(); ++index) {
    const VideoEditorTrack& track = request.tracks[index];
    const auto& clips = request.trackClips[index];
    if (clips.empty()) continue;
    std::optional<int> videoTrackID;
    if (track.kind == VideoEditorMediaKind::video) {
      // Derived from the position in the request, so skipped empty tracks do not change it: index
      // 2 gives the base plus 20.
      videoTrackID = videoEditorVideoTrackBaseID + 10 * static_cast<int>(index);
      composition.addTrack(MediaTrackKind::video, *videoTrackID);
    }
    std::map<bool, int> lanes;
    std::set<bool> modes;
    for (const auto& clip : clips) {
      if (isHeard(clip)) modes.insert(clip.animation.preservesPitch);
    }
    // The set orders false before true, so the lane that does not preserve pitch gets the lower ID
    // when a track has both.
    for (const bool mode : modes) {
      lanes[mode] = nextLaneID;
      composition.addTrack(MediaTrackKind::audio, nextLaneID++);
    }

    MediaTime cursor;
    for (const auto& clip : clips) {
      if (stale()) co_return std::unexpected(staleError());
      // A clip cannot start before the previous one ends: after a clip ending at 5 s, a start of 4
      // s becomes 5 s, while 7 s leaves a gap of 2 s. Without a start it follows directly.
      const MediaTime start = seconds(std::max(cursor.seconds(), clip.timelineStart.value_or(cursor.seconds())));
      const MediaTime length = seconds(timelineLength(clip.timeMap));
      // An offline clip inserts nothing, yet the cursor still moves past it, so the clips after it
      // keep their places.
      if (!clip.isOffline) {
        const QString path = localPath(request.playbackURL ? request.playbackURL(clip) : clip.url);
        const AssetCache::Loaded loaded = co_await assets.get(path);
        const auto& asset = loaded.asset;
        // Checked before the load's result, so an outdated build reports cancellation and not a
        // file error.
        if (stale()) co_return std::unexpected(staleError());
        if (!asset) co_return std::unexpected(loaded.error);
        if (videoTrackID) {
          if (const MediaTrack* source = asset->firstTrack(MediaTrackKind::video)) {
            auto placed =
                co_await insertClipSegments(composition, *videoTrackID, *asset, *source, clip.timeMap, start, stale);
            if (!placed) co_return std::unexpected(placed.error());
          }
        }
        // Audible clips decide the lanes; any clip of an audio track, or one
        // that includes its sound, plays in its mode's lane when there is one.
        const auto lane = lanes.find(clip.animation.preservesPitch);
        const bool sounds = track.kind == VideoEditorMediaKind::audio || clip.includesAudio;
        if (sounds && lane != lanes.end()) {
          if (const MediaTrack* source = asset->firstTrack(MediaTrackKind::audio)) {
            // The same time map and start as the picture's keep the sound in step with it.
            auto placed =
                co_await insertClipSegments(composition, lane->second, *asset, *source, clip.timeMap, start, stale);
            if (!placed) co_return std::unexpected(placed.error());
          }
        }
      }
      cursor = start + length;
    }
    mediaEnd = std::max(mediaEnd, cursor);
    // Records which audio track holds a timeline track's sound in each pitch mode.
    for (const auto& [mode, laneID] : lanes) built.lanes.push_back({{track.id, mode}, laneID});
  }

  // Titles past the media: the first online video clip's first frame,
  // stretched under them on the first video track.
  MediaTime reached = mediaEnd;
  const MediaTime titles = titleEnd(request.textClips);
  const auto videoTracks = composition.tracksOf(MediaTrackKind::video);
  // With media ending at 10 s and titles at 13 s, one frame is inserted at 10 s and stretched to 3
  // s.
  if (titles > mediaEnd && !videoTracks.empty()) {
    const int receiving = videoTracks.front()->trackID;
    const auto first = std::find_if(request.clips.begin(), request.clips.end(), [](const auto& clip) {
      return clip.kind == VideoEditorMediaKind::video && !clip.isOffline;
    });
    if (first != request.clips.end()) {
      const QString path = localPath(request.playbackURL ? request.playbackURL(*first) : first->url);
      const AssetCache::Loaded loaded = co_await assets.get(path);
      const auto& asset = loaded.asset;
      if (stale()) co_return std::unexpected(staleError());
      if (!asset) co_return std::unexpected(loaded.error);
      if (const MediaTrack* source = asset->firstTrack(MediaTrackKind::video)) {
        const auto frame = frameDuration(request.frameRate);
        const MediaTime oneFrame = MediaTime{frame.value, static_cast<std::int32_t>(frame.timescale)};
        // A source shorter than one frame gives what it has.
        const MediaTime length = std::min(oneFrame, source->timeRange.duration);
        if (length.value > 0) {
          auto inserted = composition.insertTimeRange(receiving, *asset, source->streamIndex,
                                                      {source->timeRange.start, length}, mediaEnd);
          if (!inserted) co_return std::unexpected(inserted.error());
          composition.scaleTimeRange({mediaEnd, length}, titles - mediaEnd, receiving);
          // Moves only once the frame is in place; otherwise the titles' stretch is filled with
          // empty time below.
          reached = titles;
        }
      }
    }
  }
  if (stale()) co_return std::unexpected(staleError());

  MediaTime contentEnd = reached;
  if (titles > reached) {
    composition.insertEmptyTimeRange({reached, titles - reached});
    contentEnd = titles;
  }
  // The cursor can pass the last inserted media, as when the final clip is offline: content to 12
  // s over 8 s of media gets 4 s of empty time, so the composition reaches `contentEnd`.
  if (composition.duration() < contentEnd) {
    const MediaTime end = composition.duration();
    composition.insertEmptyTimeRange({end, contentEnd - end});
  }
  built.contentEnd = contentEnd;
  co_return built;
}

}  // namespace Orvanta
