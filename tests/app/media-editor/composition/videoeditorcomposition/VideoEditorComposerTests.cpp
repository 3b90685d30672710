// The timeline made into the engine's composition, on small files made by
// ffmpeg: track ids, the placement cursor, retimed segments at 600000,
// lanes per track and pitch mode, the stretched title frame, staleness.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "app/media-editor/composition/VideoEditorTimelineComposer.h"
#include "tests/app/support/MediaFixtures.h"

namespace {

using namespace Orvanta;

MediaTime at(double seconds) { return MediaTime::fromSeconds(seconds); }

class ComposerTest : public ::testing::Test {
 protected:
  // Makes one file with pictures and sound and one with sound only, each two seconds long. The
  // asserts are fatal, so a test body never runs with an empty path.
  void SetUp() override {
    ORVANTA_REQUIRE_MEDIA_TOOLS(media);
    auto movie = media.make("movie.mp4", {"-f", "lavfi", "-i", "testsrc2=duration=2:size=160x90:rate=30", "-f",
                                          "lavfi", "-i", "sine=frequency=440:duration=2", "-c:v", "libx264", "-c:a",
                                          "aac", "-shortest"});
    ASSERT_TRUE(movie) << movie.error().toStdString();
    moviePath = *movie;
    auto tone = media.make("tone.wav", {"-f", "lavfi", "-i", "sine=frequency=440:duration=2"});
    ASSERT_TRUE(tone) << tone.error().toStdString();
    tonePath = *tone;
  }

  // Each call gives a new id. Clips find their track by that id, so a test must keep the returned
  // value and hand the same one to `clip` and to the request.
  static VideoEditorTrack track(VideoEditorMediaKind kind) { return {QUuid::createUuid(), kind, "T", {}, {}, {}}; }

  // A clip of `path` playing `source` seconds from its start over `length`
  // seconds of the timeline.
  static VideoEditorClip clip(const QString& path, const VideoEditorTrack& on, std::optional<double> start,
                              double source = 2, double length = 2) {
    // `sourceDuration` stays 2 whatever `source` is, since it describes the file. The speed comes
    // only from the one time map segment: `source` 2 over `length` 1 plays at 2×, and the defaults
    // play at normal speed.
    VideoEditorClip clip;
    clip.id = QUuid::createUuid();
    clip.trackID = on.id;
    clip.kind = on.kind;
    clip.url = QUrl::fromLocalFile(path);
    clip.hasAudio = true;
    clip.includesAudio = true;
    clip.sourceDuration = 2;
    clip.timelineStart = start;
    clip.timeMap.segments = {{0, source, 0, length}};
    return clip;
  }

  // Takes the request by value and fills `trackClips` in that copy, so the caller's list stays
  // empty and the same request can be changed and composed again.
  static std::expected<VideoEditorComposedTimeline, MediaError> compose(VideoEditorCompositionRequest request) {
    for (const auto& track : request.tracks) {
      // One list is added per track, even for a track without clips, so `trackClips[i]` belongs to
      // `tracks[i]`. Within a list the clips keep their order in `request.clips`, which is the
      // order the placement cursor follows.
      auto& own = request.trackClips.emplace_back();
      for (const auto& each : request.clips) {
        if (each.trackID == track.id) own.push_back(each);
      }
    }
    // Runs an event loop until the coroutine ends, so the tests can read the result as if the call
    // were synchronous.
    return QCoro::waitFor(composeTimeline(std::move(request)));
  }

  OrvantaTest::MediaFixtures media;
  QString moviePath, tonePath;
};

TEST_F(ComposerTest, TracksLanesAndTheCursorPlaceEachClip) {
  const auto v1 = track(VideoEditorMediaKind::video), a1 = track(VideoEditorMediaKind::audio),
             v2 = track(VideoEditorMediaKind::video), empty = track(VideoEditorMediaKind::video);
  VideoEditorCompositionRequest request;
  request.tracks = {v1, a1, v2, empty};
  // V1: a 2× clip at 0.5 s, an offline clip that keeps its 2 s, a clip asked
  // to start before the previous end, one without a start.
  auto fast = clip(moviePath, v1, 0.5, 2, 1);
  // The cursor on V1 runs so: the fast clip covers 0.5 to 1.5, this one holds 1.5 to 3.5 without
  // media, the early one is pushed to 3.5 to 5.5, and the last covers 5.5 to 7.5.
  auto offline = clip(moviePath, v1, std::nullopt);
  offline.isOffline = true;
  auto early = clip(moviePath, v1, 0.2);
  auto following = clip(moviePath, v1, std::nullopt);
  following.includesAudio = false;
  // A1: one clip of each pitch mode, and one whose sound is marked left out,
  // which an audio track plays all the same.
  auto keeping = clip(tonePath, a1, 0);
  auto varying = clip(tonePath, a1, 3);
  varying.animation.preservesPitch = false;
  auto unmarked = clip(tonePath, a1, 6);
  unmarked.includesAudio = false;
  // V2: its sound left out, so no lane.
  auto silent = clip(moviePath, v2, 1);
  silent.includesAudio = false;
  request.clips = {fast, offline, early, following, keeping, varying, unmarked, silent};
  auto built = compose(request);
  ASSERT_TRUE(built) << built.error().description().toStdString();

  const auto& composition = built->composition;
  // The ids follow a track's place in the request in steps of ten: V1 at place 0 is 100, V2 at
  // place 2 is 120. A1 at place 1 leaves 110 unused instead of moving V2 down.
  ASSERT_NE(composition.track(100), nullptr);
  ASSERT_NE(composition.track(120), nullptr);
  EXPECT_EQ(composition.track(130), nullptr) << "a track without clips gets nothing";
  EXPECT_EQ(composition.track(110), nullptr) << "an audio track gets lanes only";

  const auto& video = composition.track(100)->segments;
  std::vector<std::pair<MediaTimeRange, MediaTimeRange>> placed;
  // Gaps are segments of their own, such as 0 to 0.5 and the offline clip's 1.5 to 3.5. They are
  // left out so that the indexes below count only the three clips with media.
  for (const auto& segment : video) {
    if (!segment.isEmpty()) placed.emplace_back(segment.sourceRange, segment.targetRange);
  }
  ASSERT_EQ(placed.size(), 3u);
  // The source start is read from the first placed clip instead of being taken as zero; the later
  // clip from the same file must begin at the same point.
  const MediaTime origin = composition.track(100)->segments.empty() ? MediaTime{} : placed[0].first.start;
  EXPECT_EQ(placed[0].first.duration, at(2)) << "the 2× clip reads two seconds...";
  EXPECT_EQ(placed[0].second, (MediaTimeRange{at(0.5), at(1)})) << "...over one second of the timeline";
  EXPECT_EQ(placed[0].second.start.timescale, 600000);
  EXPECT_EQ(placed[1].second.start, at(3.5)) << "after the offline clip's span, not at its asked 0.2 s";
  EXPECT_EQ(placed[2].second.start, at(5.5)) << "a clip without a start follows the previous one";
  EXPECT_EQ(placed[2].first.start, origin);

  std::vector<VideoEditorAudioLaneKey> keys;
  for (const auto& lane : built->lanes) {
    keys.push_back(lane.key);
    ASSERT_NE(composition.track(lane.compositionTrackID), nullptr);
    EXPECT_EQ(composition.track(lane.compositionTrackID)->kind, MediaTrackKind::audio);
  }
  // The flag in a key is the pitch mode, true where pitch is preserved. Lanes come in track order
  // and, within A1, the false lane first, although the clip that preserves pitch starts earlier on
  // the timeline.
  const std::vector<VideoEditorAudioLaneKey> expected{{v1.id, true}, {a1.id, false}, {a1.id, true}};
  EXPECT_EQ(keys, expected) << "V1's excluded clip makes no lane; V2 has none";
  const auto laneOf = [&](const VideoEditorAudioLaneKey& key) {
    for (const auto& lane : built->lanes) {
      if (lane.key == key) return composition.track(lane.compositionTrackID);
    }
    // The cast gives this return the same pointer type as the one in the loop, which a lambda with
    // a deduced return type needs.
    return static_cast<const MediaCompositionTrack*>(nullptr);
  };
  const auto sounding = [](const MediaCompositionTrack* lane) {
    std::vector<MediaTimeRange> ranges;
    for (const auto& segment : lane->segments) {
      if (!segment.isEmpty()) ranges.push_back(segment.targetRange);
    }
    return ranges;
  };
  // Both clips that preserve pitch share this lane. The varying clip's time, 3 to 5, is empty here
  // and filled in the other lane.
  EXPECT_EQ(sounding(laneOf({a1.id, true})), (std::vector<MediaTimeRange>{{at(0), at(2)}, {at(6), at(2)}}))
      << "an audio track's clip is heard whatever its flag";
  EXPECT_EQ(sounding(laneOf({a1.id, false})), (std::vector<MediaTimeRange>{{at(3), at(2)}}));
  EXPECT_EQ(sounding(laneOf({v1.id, true})), (std::vector<MediaTimeRange>{{at(0.5), at(1)}, {at(3.5), at(2)}}))
      << "the clip whose sound is left out is silent in its track's lane";
  // The end is the latest over all tracks: A1 reaches 6 + 2 = 8, V1 ends at 7.5 and V2 at 3.
  EXPECT_EQ(built->contentEnd, at(8)) << "A1's last clip ends last";
}

TEST_F(ComposerTest, TitlesPastTheMediaStretchTheFirstOnlineVideoFrame) {
  const auto v1 = track(VideoEditorMediaKind::video);
  VideoEditorCompositionRequest request;
  request.tracks = {v1};
  auto offline = clip(moviePath, v1, 0);
  offline.isOffline = true;
  // Having no start, it follows the offline clip's two seconds and covers 2 to 3, so the media
  // ends at 3.
  auto online = clip(moviePath, v1, std::nullopt, 1, 1);
  request.clips = {offline, online};
  VideoEditorTextClip title;
  title.timelineStart = 1;
  // The title runs from 1 to 8, which leaves 8 - 3 = 5 seconds to cover after the media.
  title.duration = 7;
  request.textClips = {title};
  auto built = compose(request);
  ASSERT_TRUE(built) << built.error().description().toStdString();
  // This refers into `built`, so it must not be used after `built` is assigned again below.
  const auto& segments = built->composition.track(100)->segments;
  ASSERT_FALSE(segments.empty());
  const auto& last = segments.back();
  EXPECT_FALSE(last.isEmpty());
  EXPECT_EQ(last.targetRange, (MediaTimeRange{at(3), at(5)})) << "from the media end to the title end";
  EXPECT_EQ(last.sourceRange.duration, (MediaTime{1, 30})) << "one frame at 30 fps";
  EXPECT_EQ(built->contentEnd, at(8));

  // Without video the titles are covered by empty time.
  const auto a1 = track(VideoEditorMediaKind::audio);
  // The request still holds the title ending at 8, while the tone ends at 2. The remaining six
  // seconds must therefore count in the composition's own duration as well as in `contentEnd`.
  request.tracks = {a1};
  request.clips = {clip(tonePath, a1, 0)};
  built = compose(request);
  ASSERT_TRUE(built);
  EXPECT_EQ(built->contentEnd, at(8));
  EXPECT_EQ(built->composition.duration(), at(8));
}

TEST_F(ComposerTest, AStaleBuildStopsAndAnUnreadableFileFails) {
  const auto v1 = track(VideoEditorMediaKind::video);
  VideoEditorCompositionRequest request;
  request.tracks = {v1};
  request.clips = {clip(moviePath, v1, 0)};
  request.isStale = [] { return true; };
  auto stale = compose(request);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().kind, MediaErrorKind::cancelled);

  // An empty function means the build never goes stale, so the failure below can only come from
  // the file. Callers can tell a dropped build from a real failure by the `cancelled` kind.
  request.isStale = {};
  request.clips = {clip(media.path("missing.mp4"), v1, 0)};
  auto missing = compose(request);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().kind, MediaErrorKind::cancelled);
}

// Needs no media files: the asset and its track are filled in by hand, and the path names nothing
// that this test creates.
TEST(ComposerPlacement, ManySegmentsYieldAndStopWhenStale) {
  // 200 segments of one source: placed back to back, each scaled; a build
  // going stale midway stops between segments.
  MediaAsset asset;
  asset.path = QStringLiteral("/source.wav");
  MediaTrack sound;
  sound.streamIndex = 0;
  sound.kind = MediaTrackKind::audio;
  sound.timeRange = {at(0), at(100)};
  asset.tracks = {sound};
  VideoEditorTimeMap map;
  // Each segment reads 0.5 s of source over 0.25 s. The 200 together use 200 × 0.5 = 100 s,
  // exactly the sound's range, and cover 50 s of timeline.
  for (int i = 0; i < 200; ++i) map.segments.push_back({i * 0.5, 0.5, i * 0.25, 0.25});
  MediaComposition composition;
  composition.addTrack(MediaTrackKind::audio, 1);
  auto placed = QCoro::waitFor(insertClipSegments(composition, 1, asset, sound, map, at(1), {}));
  ASSERT_TRUE(placed);
  // The insertion point counts too: 1 s of lead plus 50 s of segments.
  EXPECT_EQ(composition.track(1)->duration(), at(51));

  MediaComposition halted;
  halted.addTrack(MediaTrackKind::audio, 1);
  int checks = 0;
  // The first 70 checks answer false and the 71st true. A length of 70 segments, 17.5 s, then
  // shows that staleness is asked once before each insertion.
  auto stopped = QCoro::waitFor(insertClipSegments(halted, 1, asset, sound, map, at(0), [&] { return ++checks > 70; }));
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().kind, MediaErrorKind::cancelled);
  // Cancelling doesn't roll back: segments placed before the stop stay in the composition, so a
  // caller has to discard it.
  EXPECT_EQ(halted.track(1)->duration(), at(70 * 0.25));
}

}  // namespace
