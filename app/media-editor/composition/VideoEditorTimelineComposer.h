#pragma once
// The editor's tracks and clips made into the engine's composition: one
// video track a timeline video track (ids 100 + 10 × its index), one audio
// lane a track and pitch mode, each clip's retiming placed segment by
// segment, titles past the media covered by one stretched frame, and the
// whole lasting until the last title ends.
//
// Thread: the application's thread; file probes run on workers through the
// asset loader. The build is stopped by its staleness check, tested after
// every await and before every clip.
// Failures: a probe or an insertion's error; `cancelled` once stale.
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <vector>

#include "app/interfaces/media-editor/VideoEditorRecords.h"
#include "app/media-editor/composition/VideoEditorAudioLanes.h"
#include "app/platform/media/MediaAsset.h"
#include "app/platform/media/MediaComposition.h"
#include "app/platform/media/MediaError.h"

namespace Orvanta {

using VideoEditorAssetLoader = std::function<QCoro::Task<std::expected<MediaAsset, MediaError>>(QString path)>;

struct VideoEditorCompositionRequest {
  std::vector<VideoEditorTrack> tracks;
  // For each of `tracks`, in the same order, its clips as the timeline
  // index lists them.
  std::vector<std::vector<VideoEditorClip>> trackClips;
  // Every clip in list order (the stretched title frame takes the first
  // online video clip of it).
  std::vector<VideoEditorClip> clips;
  std::vector<VideoEditorTextClip> textClips;
  VideoEditorFrameRate frameRate = VideoEditorFrameRate::fps30;
  std::function<QUrl(const VideoEditorClip&)> playbackURL;
  // MediaAsset::load when empty.
  VideoEditorAssetLoader loadAsset;
  std::function<bool()> isStale;
};

struct VideoEditorComposedTimeline {
  MediaComposition composition;
  std::vector<VideoEditorAudioLane> lanes;
  // Where the timeline ends: the media or the last title, whichever is later.
  MediaTime contentEnd;
};

inline constexpr int videoEditorVideoTrackBaseID = 100;
// After this many segments a placement lets other work run.
inline constexpr int videoEditorSegmentsPerYield = 64;

// Places the time map's segments of `source` at `at` + each segment's start
// on the composition track, each scaled to its timeline length; source
// ranges are clamped to the stream's own range, and a segment left empty
// is skipped.
QCoro::Task<std::expected<void, MediaError>> insertClipSegments(MediaComposition& composition, int trackID,
                                                                const MediaAsset& asset, const MediaTrack& source,
                                                                const VideoEditorTimeMap& timeMap, MediaTime at,
                                                                std::function<bool()> isStale);

// The latest end of the text clips (zero without any).
MediaTime titleEnd(const std::vector<VideoEditorTextClip>& textClips);

QCoro::Task<std::expected<VideoEditorComposedTimeline, MediaError>> composeTimeline(
    VideoEditorCompositionRequest request);

}  // namespace Orvanta
