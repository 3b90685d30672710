// Cuts moved onto beats: the nearest reachable beat (the earlier of two as
// near), never closer than 0.05 s to the start nor past the source, the
// last clip of a lane and the audio lanes kept, a locked lane aligned like
// the others, one undo step; no usable beat or no change records nothing.
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"

#include <cmath>

#include "app/media-editor/model/VideoEditorBeatAlignment.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"

namespace {

using namespace Orvanta;

class VideoEditorBeatAlignmentTest : public OrvantaTest::ClipEditFixture {
 protected:
  // V1: three 4 s sources, the first two showing 3 s (1 s cut from the end);
  // the locked V2 holds two clips of 4 s.
  VideoEditorSavedProject trimmedProject() const {
    auto seed = project();
    seed.clips[0].trimEnd = 1;
    seed.clips[1].trimEnd = 1;
    seed.clips[4].fadeOut = 2.9;  // the audio clip, never touched
    seed.clips.push_back(OrvantaTest::clipEditSavedClip(v2, VideoEditorMediaKind::video));
    return seed;
  }
  static double length(const VideoEditorClip& clip) { return timelineLength(clip.timeMap); }
};

TEST_F(VideoEditorBeatAlignmentTest, CutsMoveToTheNearestReachableBeatAndTheLaneFollows) {
  auto model = start(trimmedProject());
  const auto before = model->clips();
  // Clip 1 ends at 3: 3.5 lies inside its source and is nearer than 2.4.
  // Clip 2 starts at 3.5 and ends at 6.5: 10.5 is past its source, 6.0 and
  // 7.0 are as near, and the earlier wins.
  const auto changes = alignVideoCutsToBeats(*model, {10.5, 7.0, 6.0, 3.5, 2.4, -1, std::nan("")});
  // The locked V2 is aligned like the others: its first clip ends at 4.
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0], (VideoEditorBeatAlignmentChange{before[0].id, 3, 3.5}));
  EXPECT_EQ(changes[1], (VideoEditorBeatAlignmentChange{before[1].id, 6.5, 6.0}));
  EXPECT_EQ(changes[2], (VideoEditorBeatAlignmentChange{before[3].id, 4, 3.5}));
  EXPECT_NEAR(clip(*model, 0).trimEnd, 0.5, 1e-9);
  EXPECT_NEAR(length(clip(*model, 1)), 2.5, 1e-9);
  EXPECT_NEAR(clip(*model, 3).trimEnd, 0.5, 1e-9);
  // The last clip of each lane and the audio clip keep their ends.
  for (std::size_t index : {2, 4, 5}) EXPECT_EQ(clip(*model, index), before[index]) << index;

  ASSERT_TRUE(model->canUndo());
  model->undo();
  EXPECT_EQ(model->clips(), before);
}

TEST_F(VideoEditorBeatAlignmentTest, NothingUsableOrNothingToMoveRecordsNothing) {
  auto model = start(trimmedProject());
  const auto before = model->clips();
  struct Case {
    const char* name;
    std::vector<double> beats;
  };
  const std::vector<Case> cases{
      {"no beats", {}},
      {"only unusable beats", {-2, std::nan(""), INFINITY}},
      // Closer than 0.05 s to clip 1's start, or past what both sources hold.
      {"out of reach", {0.04, 20}},
      // Within 0.001 s of the first cut, clip 2 (from 3.0 to 6.0) and V2's first clip on their own ends.
      {"already on the beat", {3.0005, 4.0, 6.0}},
  };
  for (const Case& test : cases) {
    EXPECT_TRUE(alignVideoCutsToBeats(*model, test.beats).empty()) << test.name;
    EXPECT_EQ(model->clips(), before) << test.name;
    EXPECT_FALSE(model->canUndo()) << test.name;
  }
}

TEST_F(VideoEditorBeatAlignmentTest, AShortenedClipKeepsItsFadesInside) {
  auto seed = trimmedProject();
  seed.clips[0].fadeIn = 1;
  seed.clips[0].fadeOut = 2;
  auto model = start(seed);
  // V1's first clip and the locked V2's first clip both end on 1.5.
  const auto changes = alignVideoCutsToBeats(*model, {1.5});
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].clipID, model->clips()[0].id);
  EXPECT_NEAR(length(clip(*model, 0)), 1.5, 1e-9);
  EXPECT_EQ(clip(*model, 0).fadeIn, 1);
  EXPECT_NEAR(clip(*model, 0).fadeOut, 0.5, 1e-9);
}

}  // namespace
