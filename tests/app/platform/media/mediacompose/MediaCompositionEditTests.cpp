// Composition edits on hand-made assets: no file is read, only the
// timeline's arithmetic.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/platform/media/MediaAudioMix.h"
#include "app/platform/media/MediaComposition.h"
#include "app/platform/media/MediaVideoComposition.h"

namespace {

using namespace Orvanta;

// Applies inserts, removals and scalings to MediaComposition and compares the segments that result
// with ones worked out by hand. Each row of the EditCase table edits a fresh composition with one
// empty video track, and the parameterised test then walks that track's segments in order. The
// later tests build their own compositions to check refusals, several tracks side by side, copies
// and lookup by time. The last two look up volumes and instructions by time in the same way. The
// tests share helpers but no state.
MediaTime editSeconds(double seconds) { return MediaTime::fromSeconds(seconds); }
// The second number is a length, not an end: editRange(5, 1) covers 5 s to 6 s.
MediaTimeRange editRange(double start, double duration) { return {editSeconds(start), editSeconds(duration)}; }

// The path is just a label that tells the segments of two assets apart. Both streams last 10 s,
// which bounds the source ranges the cases can ask for, and each stream index equals the track's
// position in the list.
MediaAsset editAsset(const QString& path) {
  MediaAsset asset;
  asset.path = path;
  MediaTrack video;
  video.streamIndex = 0;
  video.kind = MediaTrackKind::video;
  video.timeRange = editRange(0, 10);
  video.naturalSize = QSize(320, 240);
  // Maps (x, y) to (240 - y, x), a quarter turn that makes 320×240 into 240×320. Being no
  // identity, it shows whether an insert really carried the transform over.
  video.preferredTransform = QTransform(0, 1, -1, 0, 240, 0);
  video.nominalFrameRate = 25;
  MediaTrack audio;
  audio.streamIndex = 1;
  audio.kind = MediaTrackKind::audio;
  audio.timeRange = editRange(0, 10);
  asset.tracks = {video, audio};
  return asset;
}

// One expected segment: its source file ("" for empty time) and ranges in seconds.
struct EditSegment {
  std::string source;
  double targetStart, targetDuration;
  // Rows for empty time leave these at zero, and the test does not compare them.
  double sourceStart = 0, sourceDuration = 0;
};

// Puts the whole segment list on one line for failure messages, since a wrong split is easier to
// see from the neighbouring segments than from one number.
std::string editDescribe(const std::vector<MediaCompositionSegment>& segments) {
  std::string text;
  for (const auto& segment : segments) {
    text += "[" + (segment.isEmpty() ? std::string("empty") : segment.sourcePath.toStdString()) + " " +
            std::to_string(segment.targetRange.start.seconds()) + "+" +
            std::to_string(segment.targetRange.duration.seconds()) + " from " +
            std::to_string(segment.sourceRange.start.seconds()) + "+" +
            std::to_string(segment.sourceRange.duration.seconds()) + "] ";
  }
  return text;
}

// A video track 1 and an audio track 2, both empty.
MediaComposition editVideoAndAudio() {
  MediaComposition composition;
  composition.addTrack(MediaTrackKind::video, 1);
  composition.addTrack(MediaTrackKind::audio, 2);
  return composition;
}

struct EditCase {
  const char* name;
  // Returns void because the ASSERT macros inside the lambdas need that. A failed ASSERT leaves
  // the lambda but not the test, which goes on to compare the segments.
  std::function<void(MediaComposition&, const MediaAsset& a, const MediaAsset& b)> edit;
  std::vector<EditSegment> expected;
};

class MediaCompositionEdits : public ::testing::TestWithParam<EditCase> {};

TEST_P(MediaCompositionEdits, GiveTheExpectedSegments) {
  const EditCase& edit = GetParam();
  const MediaAsset a = editAsset(QStringLiteral("a"));
  const MediaAsset b = editAsset(QStringLiteral("b"));
  MediaComposition composition;
  composition.addTrack(MediaTrackKind::video, 1);
  edit.edit(composition, a, b);
  const auto& segments = composition.track(1)->segments;
  // Must stop the test on a mismatch, because the loop below indexes the expected list with the
  // actual segments' positions.
  ASSERT_EQ(segments.size(), edit.expected.size()) << editDescribe(segments);
  // Starts at zero and moves to the end of each segment, so it is the start the next one must
  // have. Times are compared exactly here, while the expected seconds get a tolerance of 1e-6: a
  // rounding gap between two segments fails even when both look right in seconds.
  MediaTime cursor;
  for (std::size_t index = 0; index < segments.size(); ++index) {
    const auto& segment = segments[index];
    const EditSegment& expected = edit.expected[index];
    SCOPED_TRACE(editDescribe(segments));
    EXPECT_EQ(segment.sourcePath.toStdString(), expected.source) << index;
    // Back to back from zero, exactly.
    EXPECT_EQ(segment.targetRange.start, cursor) << index;
    cursor = segment.targetRange.end();
    EXPECT_NEAR(segment.targetRange.start.seconds(), expected.targetStart, 1e-6) << index;
    EXPECT_NEAR(segment.targetRange.duration.seconds(), expected.targetDuration, 1e-6) << index;
    if (!segment.isEmpty()) {
      EXPECT_NEAR(segment.sourceRange.start.seconds(), expected.sourceStart, 1e-6) << index;
      EXPECT_NEAR(segment.sourceRange.duration.seconds(), expected.sourceDuration, 1e-6) << index;
    }
  }
  // After the loop the cursor is the end of the last segment, and with one track that is also the
  // length of the composition.
  EXPECT_EQ(composition.duration(), cursor);
}

// The numbers in an expected row are target start, target length, source start and source length,
// in seconds.
INSTANTIATE_TEST_SUITE_P(
    Table, MediaCompositionEdits,
    ::testing::Values(
        EditCase{"InsertAtTheEnd",
                 [](MediaComposition& c, const MediaAsset& a, const MediaAsset& b) {
                   ASSERT_TRUE(c.insertTimeRange(1, a, 0, editRange(0, 2), editSeconds(0)));
                   ASSERT_TRUE(c.insertTimeRange(1, b, 0, editRange(5, 1), editSeconds(2)));
                 },
                 {{"a", 0, 2, 0, 2}, {"b", 2, 1, 5, 1}}},
        EditCase{"InsertInTheMiddlePushesLaterContentBack",
                 [](MediaComposition& c, const MediaAsset& a, const MediaAsset& b) {
                   ASSERT_TRUE(c.insertTimeRange(1, a, 0, editRange(0, 4), editSeconds(0)));
                   // Inserting at 1 s cuts the 4 s clip there. Its first second stays, b takes 1–2
                   // s, and the other three seconds move to 2–5 s, still playing source 1–4 s.
                   ASSERT_TRUE(c.insertTimeRange(1, b, 0, editRange(0, 1), editSeconds(1)));
                 },
                 {{"a", 0, 1, 0, 1}, {"b", 1, 1, 0, 1}, {"a", 2, 3, 1, 3}}},
        EditCase{"InsertAfterAGapFillsItWithEmptyTime",
                 [](MediaComposition& c, const MediaAsset& a, const MediaAsset& b) {
                   ASSERT_TRUE(c.insertTimeRange(1, a, 0, editRange(0, 1), editSeconds(0)));
                   // The track ends at 1 s, so inserting at 3 s has to fill 1–3 s with one empty
                   // segment.
                   ASSERT_TRUE(c.insertTimeRange(1, b, 0, editRange(0, 1), editSeconds(3)));
                 },
                 {{"a", 0, 1, 0, 1}, {"", 1, 2}, {"b", 3, 1, 0, 1}}},
        EditCase{"InsertIntoEmptyTimeSplitsIt",
                 [](MediaComposition& c, const MediaAsset& a, const MediaAsset& b) {
                   ASSERT_TRUE(c.insertTimeRange(1, a, 0, editRange(0, 1), editSeconds(0)));
                   ASSERT_TRUE(c.insertTimeRange(1, b, 0, editRange(0, 1), editSeconds(3)));
                   // The gap runs from 1 s to 3 s and is cut at 2 s. One empty second stays in
                   // front of the new clip, the other moves behind it, and b is pushed from 3 s to
                   // 4 s.
                   ASSERT_TRUE(c.insertTimeRange(1, a, 0, editRange(7, 1), editSeconds(2)));
                 },
                 {{"a", 0, 1, 0, 1}, {"", 1, 1}, {"a", 2, 1, 7, 1}, {"", 3, 1}, {"b", 4, 1, 0, 1}}},
        EditCase{"ScaleSplitsTheSegmentsCrossingItsEdges",
                 [](MediaComposition& c, const MediaAsset& a, const MediaAsset&) {
                   ASSERT_TRUE(c.insertTimeRange(1, a, 0, editRange(0, 4), editSeconds(0)));
                   // The middle two seconds are stretched to four. Their source range stays 1–3 s,
                   // and the untouched last second moves from 3 s to 5 s.
                   c.scaleTimeRange(editRange(1, 2), editSeconds(4));
                 },
                 {{"a", 0, 1, 0, 1}, {"a", 1, 4, 1, 2}, {"a", 5, 1, 3, 1}}},
        EditCase{"ScaleStretchesEverySegmentInsideLinearly",
                 [](MediaComposition& c, const MediaAsset& a, const MediaAsset& b) {
                   ASSERT_TRUE(c.insertTimeRange(1, a, 0, editRange(0, 1), editSeconds(0)));
                   ASSERT_TRUE(c.insertTimeRange(1, b, 0, editRange(0, 1), editSeconds(2)));
                   // Three seconds become one and a half, so positions and lengths are halved,
                   // those of the gap included: b moves from 2 s to 1 s and lasts 0.5 s.
                   c.scaleTimeRange(editRange(0, 3), editSeconds(1.5));
                 },
                 {{"a", 0, 0.5, 0, 1}, {"", 0.5, 0.5}, {"b", 1, 0.5, 0, 1}}},
        EditCase{"SplittingAScaledSegmentMapsItsSourceLinearly",
                 [](MediaComposition& c, const MediaAsset& a, const MediaAsset&) {
                   ASSERT_TRUE(c.insertTimeRange(1, a, 0, editRange(0, 2), editSeconds(0)));
                   c.scaleTimeRange(editRange(0, 2), editSeconds(4));
                   // The clip now plays at half speed, so the cut at 1 s falls at source 0.5 s,
                   // not 1 s. The three seconds after it keep the remaining 1.5 s of source.
                   c.insertEmptyTimeRange(editRange(1, 0.5));
                 },
                 {{"a", 0, 1, 0, 0.5}, {"", 1, 0.5}, {"a", 1.5, 3, 0.5, 1.5}}},
        EditCase{"InsertEmptyTimeRangeSplitsAndPushes",
                 [](MediaComposition& c, const MediaAsset& a, const MediaAsset&) {
                   ASSERT_TRUE(c.insertTimeRange(1, a, 0, editRange(0, 2), editSeconds(0)));
                   c.insertEmptyTimeRange(editRange(1, 1));
                 },
                 {{"a", 0, 1, 0, 1}, {"", 1, 1}, {"a", 2, 1, 1, 1}}},
        EditCase{"InsertEmptyTimeRangePastTheEndLengthensTheTrack",
                 [](MediaComposition& c, const MediaAsset& a, const MediaAsset&) {
                   ASSERT_TRUE(c.insertTimeRange(1, a, 0, editRange(0, 1), editSeconds(0)));
                   // The range starts one second past the end. That missing second and the
                   // inserted one come out as a single empty segment of 2 s, not as two.
                   c.insertEmptyTimeRange(editRange(2, 1));
                 },
                 {{"a", 0, 1, 0, 1}, {"", 1, 2}}},
        EditCase{"RemoveSplitsAtTheEdgesAndPullsForward",
                 [](MediaComposition& c, const MediaAsset& a, const MediaAsset&) {
                   ASSERT_TRUE(c.insertTimeRange(1, a, 0, editRange(0, 4), editSeconds(0)));
                   // Source 1–2 s is dropped, and what followed it closes up: the rest starts at
                   // target 1 s with source 2 s.
                   c.removeTimeRange(editRange(1, 1));
                 },
                 {{"a", 0, 1, 0, 1}, {"a", 1, 2, 2, 2}}},
        EditCase{"RemoveAcrossEmptyTimeJoinsWhatIsLeft",
                 [](MediaComposition& c, const MediaAsset& a, const MediaAsset& b) {
                   ASSERT_TRUE(c.insertTimeRange(1, a, 0, editRange(0, 1), editSeconds(0)));
                   ASSERT_TRUE(c.insertTimeRange(1, b, 0, editRange(0, 1), editSeconds(3)));
                   // Removes 0.5–3.5 s, which is the second half of a, the whole gap and the first
                   // half of b. What is left of b therefore begins at source 0.5 s.
                   c.removeTimeRange(editRange(0.5, 3));
                 },
                 {{"a", 0, 0.5, 0, 0.5}, {"b", 0.5, 0.5, 0.5, 0.5}}},
        EditCase{"EditsPastTheEndOrOfNoLengthChangeNothing",
                 [](MediaComposition& c, const MediaAsset& a, const MediaAsset&) {
                   ASSERT_TRUE(c.insertTimeRange(1, a, 0, editRange(0, 2), editSeconds(0)));
                   // An insert of no length succeeds but must not cut the segment at 1 s, or the
                   // track would end with two segments instead of one.
                   ASSERT_TRUE(c.insertTimeRange(1, a, 0, editRange(0, 0), editSeconds(1)));
                   c.removeTimeRange(editRange(5, 1));
                   c.removeTimeRange(editRange(1, 0));
                   c.scaleTimeRange(editRange(1, 0), editSeconds(3));
                   // Scaling to zero length is ignored; it does not remove the range.
                   c.scaleTimeRange(editRange(0, 1), editSeconds(0));
                   c.insertEmptyTimeRange(editRange(1, 0));
                 },
                 {{"a", 0, 2, 0, 2}}}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(MediaComposition, RefusesAStreamOfTheWrongKindAndLeavesTheTrackAsItWas) {
  const MediaAsset a = editAsset(QStringLiteral("a"));
  MediaComposition composition = editVideoAndAudio();
  ASSERT_TRUE(composition.insertTimeRange(1, a, 0, editRange(0, 2), editSeconds(0)));
  const MediaComposition before = composition;
  // In order: an audio stream for the video track, a video stream for the audio track, a stream
  // the asset does not have, and a track the composition does not have.
  for (const auto& [trackID, stream] : std::vector<std::pair<int, int>>{{1, 1}, {2, 0}, {1, 7}, {9, 0}}) {
    auto inserted = composition.insertTimeRange(trackID, a, stream, editRange(0, 1), editSeconds(1));
    ASSERT_FALSE(inserted) << trackID << "/" << stream;
    EXPECT_EQ(inserted.error().kind, MediaErrorKind::fileReadUnknown);
  }
  // The refused inserts aimed at 1 s, in the middle of the segment. Comparing the whole
  // composition shows that none of them cut it before failing.
  EXPECT_EQ(composition, before);
}

TEST(MediaComposition, VideoTracksTakeTheSourceTransformAndSize) {
  const MediaAsset a = editAsset(QStringLiteral("a"));
  MediaComposition composition = editVideoAndAudio();
  ASSERT_TRUE(composition.insertTimeRange(1, a, 0, editRange(0, 1), editSeconds(0)));
  // The audio is made longer than the video so that the duration checked below can come from the
  // longest track alone.
  ASSERT_TRUE(composition.insertTimeRange(2, a, 1, editRange(0, 3), editSeconds(0)));
  EXPECT_EQ(composition.track(1)->preferredTransform, a.tracks[0].preferredTransform);
  EXPECT_EQ(composition.track(1)->naturalSize, QSize(320, 240));
  EXPECT_EQ(composition.track(1)->nominalFrameRate, 25);
  // The transform belongs to the picture, so an insert into the audio track leaves that track's at
  // identity.
  EXPECT_TRUE(composition.track(2)->preferredTransform.isIdentity());
  EXPECT_EQ(composition.duration(), editSeconds(3));
  ASSERT_EQ(composition.tracksOf(MediaTrackKind::audio).size(), 1u);
  EXPECT_EQ(composition.tracksOf(MediaTrackKind::audio)[0]->trackID, 2);
}

TEST(MediaComposition, EditsOfOneTrackLeaveTheOthers) {
  const MediaAsset a = editAsset(QStringLiteral("a"));
  MediaComposition composition = editVideoAndAudio();
  ASSERT_TRUE(composition.insertTimeRange(1, a, 0, editRange(0, 4), editSeconds(0)));
  ASSERT_TRUE(composition.insertTimeRange(2, a, 1, editRange(0, 4), editSeconds(0)));
  // The track ID limits the removal to the audio track. The edits below pass none and so act on
  // both tracks.
  composition.removeTimeRange(editRange(0, 1), 2);
  EXPECT_EQ(composition.track(1)->duration(), editSeconds(4));
  EXPECT_EQ(composition.track(2)->duration(), editSeconds(3));
  // The first three seconds become six on each track. The video had one second beyond the range
  // and ends at 7 s; the audio had nothing beyond it and ends at 6 s.
  composition.scaleTimeRange(editRange(0, 3), editSeconds(6));
  EXPECT_EQ(composition.track(1)->duration(), editSeconds(7));
  EXPECT_EQ(composition.track(2)->duration(), editSeconds(6));
  composition.insertEmptyTimeRange(editRange(0, 1));
  // One second inserted at the start pushes both tracks back, and the longer goes from 7 s to 8 s.
  EXPECT_EQ(composition.duration(), editSeconds(8));
}

TEST(MediaComposition, CopiesAreIndependent) {
  const MediaAsset a = editAsset(QStringLiteral("a"));
  MediaComposition original;
  original.addTrack(MediaTrackKind::video, 1);
  ASSERT_TRUE(original.insertTimeRange(1, a, 0, editRange(0, 2), editSeconds(0)));
  MediaComposition copy = original;
  // This cuts the copy's segment at 1 s. If the two shared their segments, the original would show
  // the cut too and fail the count below.
  ASSERT_TRUE(copy.insertTimeRange(1, a, 0, editRange(0, 1), editSeconds(1)));
  copy.addTrack(MediaTrackKind::audio, 2);
  copy.scaleTimeRange(editRange(0, 1), editSeconds(2));
  EXPECT_EQ(original.tracks().size(), 1u);
  ASSERT_EQ(original.track(1)->segments.size(), 1u);
  EXPECT_EQ(original.duration(), editSeconds(2));
  EXPECT_NE(copy, original);
}

TEST(MediaComposition, SegmentAtAndSourceTime) {
  const MediaAsset a = editAsset(QStringLiteral("a"));
  MediaComposition composition;
  // The reference is kept through the edits that follow, so the lookups read the track as those
  // edits leave it.
  auto& track = composition.addTrack(MediaTrackKind::video, 1);
  ASSERT_TRUE(composition.insertTimeRange(1, a, 0, editRange(2, 2), editSeconds(0)));
  composition.scaleTimeRange(editRange(0, 2), editSeconds(4));
  composition.insertEmptyTimeRange(editRange(4, 1));
  ASSERT_TRUE(composition.insertTimeRange(1, a, 0, editRange(8, 1), editSeconds(5)));
  // 0-4: source 2-4 at half speed; 4-5 empty; 5-6: source 8-9.
  const auto* first = track.segmentAt(editSeconds(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->sourceTime(editSeconds(0)), editSeconds(2));
  // Three seconds at half speed use 1.5 s of source, counted from the segment's source start at 2
  // s.
  EXPECT_EQ(first->sourceTime(editSeconds(3)), editSeconds(3.5));
  // A segment includes its start and excludes its end, so 4 s already belongs to the gap. Empty
  // time gives null, just like a time before the start or past the end.
  EXPECT_EQ(track.segmentAt(editSeconds(4)), nullptr);
  EXPECT_EQ(track.segmentAt(editSeconds(4.999)), nullptr);
  const auto* last = track.segmentAt(editSeconds(5));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->sourceTime(editSeconds(5.25)), editSeconds(8.25));
  EXPECT_EQ(track.segmentAt(editSeconds(6)), nullptr);
  EXPECT_EQ(track.segmentAt(editSeconds(-1)), nullptr);
  // Times over another timescale find the same segment.
  EXPECT_EQ(track.segmentAt(MediaTime{11, 2}), last);
}

TEST(MediaAudioMix, VolumePointsHoldAndRampsMoveLinearly) {
  MediaAudioMixInput input;
  input.trackID = 3;
  input.volumePoints = {{editSeconds(1), 0.5f}, {editSeconds(5), 0.2f}};
  // The ramp runs from 2 s to 4 s and starts at 0, whatever volume the point at 1 s had set.
  input.volumeRamps = {{editRange(2, 2), 0.0f, 1.0f}};
  // Volume is 1 before the first point. At 3.5 s the ramp is 1.5 s into its 2 s, giving 0.75. Its
  // end value then holds from 4 s until the point at 5 s takes over, and that point holds for
  // good.
  const std::vector<std::pair<double, float>> expected{{0, 1.0f},  {0.99, 1.0f}, {1, 0.5f},  {1.9, 0.5f}, {2, 0.0f},
                                                       {3, 0.5f},  {3.5, 0.75f}, {4, 1.0f},  {4.9, 1.0f}, {5, 0.2f},
                                                       {60, 0.2f}};
  for (const auto& [seconds, volume] : expected) EXPECT_NEAR(input.volumeAt(editSeconds(seconds)), volume, 1e-5) << seconds;
  // With no points and no ramps the volume is full.
  EXPECT_FLOAT_EQ(MediaAudioMixInput{}.volumeAt(editSeconds(3)), 1.0f);

  MediaAudioMix mix;
  MediaAudioMixInput other;
  other.trackID = 4;
  mix.inputs = {input, other};
  ASSERT_NE(mix.input(4), nullptr);
  EXPECT_EQ(mix.input(3)->volumePoints.size(), 2u);
  // Inputs are found by track ID, not by position, and an ID without an input gives null.
  EXPECT_EQ(mix.input(5), nullptr);
}

TEST(MediaVideoComposition, InstructionAtFindsTheRangeInForce) {
  MediaVideoComposition video;
  video.instructions = {{editRange(0, 2), {1}, {}}, {editRange(2, 3), {1, 2}, {}}};
  // Addresses are compared, so the lookup must return the element of this list and not an equal
  // copy.
  EXPECT_EQ(video.instructionAt(editSeconds(0)), &video.instructions[0]);
  // Where two ranges meet, the later one is in force. At 5 s, the end of the last range, there is
  // none.
  EXPECT_EQ(video.instructionAt(editSeconds(2)), &video.instructions[1]);
  EXPECT_EQ(video.instructionAt(editSeconds(4.9)), &video.instructions[1]);
  EXPECT_EQ(video.instructionAt(editSeconds(5)), nullptr);
}

}  // namespace
