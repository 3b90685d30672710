// Trim and move drags through the time map, snapping and the frame grid,
// and undo and redo around open drags.
#include <cmath>

#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"

namespace {

using namespace Orvanta;

class DragTest : public OrvantaTest::ClipEditFixture {
 protected:
  // A second video lane free to take clips.
  VideoEditorSavedProject unlockedProject() const {
    auto seed = project();
    (*seed.tracks)[1].locked.reset();
    return seed;
  }
  // V1: a 6 s source trimmed to 1...4 at 2 s, then a 4 s clip at 6 s.
  VideoEditorSavedProject gappedProject(double rate) const {
    auto seed = project();
    seed.clips.erase(seed.clips.begin() + 1, seed.clips.begin() + 3);
    auto& a = seed.clips[0];
    a.sourceDuration = 6;
    a.trimStart = 1;
    a.trimEnd = 2;
    a.timelineStart = 2;
    VideoEditorClipAnimation animation;
    animation.rate = rate;
    a.animation = animation;
    seed.clips.insert(seed.clips.begin() + 1, OrvantaTest::clipEditSavedClip(v1, VideoEditorMediaKind::video));
    seed.clips[1].timelineStart = 6;
    return seed;
  }
  void holdOption(VideoEditorModel& model, bool held) {
    model.setModifierSource([held] { return held ? Qt::AltModifier : Qt::NoModifier; });
  }
  static double position(const VideoEditorModel& model, std::size_t index) {
    return model.timelineIndex().positions.value(id(model, index));
  }
  static double position(const VideoEditorModel& model, const QUuid& clipID) {
    return model.timelineIndex().positions.value(clipID);
  }
  static const VideoEditorClip& byID(const VideoEditorModel& model, const QUuid& clipID) {
    return *std::find_if(model.clips().begin(), model.clips().end(), [&](const auto& c) { return c.id == clipID; });
  }
};

TEST_F(DragTest, TrimEdgesStopAtNeighboursAndTheSourceThroughTheTimeMap) {
  struct Case {
    double rate;
    bool isStart;
    double value;
    VideoEditorModel::TrimDraft want;
  };
  const Case cases[] = {
      // The source's start comes before timeline 0 or the lane's start.
      {1, true, -5, {0, 2, 4, 1}},
      // At least 0.05 s of source is left before the end point.
      {1, true, 10, {3.95, 2, 0.05, 4.95}},
      // The end edge stops at the next clip's start (6 s).
      {1, false, 0, {1, 1, 4, 2}},
      // A 2x clip: the source runs twice as fast through the same bounds.
      {2, true, -5, {0, 2, 2, 1.5}},
      {2, false, 0, {1, 0, 2.5, 2}},
  };
  for (const auto& c : cases) {
    auto model = start(gappedProject(c.rate));
    holdOption(*model, true);
    const auto draft = model->updateTrim(id(*model, 0), c.isStart, c.value, 1000);
    ASSERT_TRUE(draft) << c.rate << " " << c.isStart << " " << c.value;
    EXPECT_NEAR(draft->start, c.want.start, 1e-9);
    EXPECT_NEAR(draft->end, c.want.end, 1e-9);
    EXPECT_NEAR(draft->duration, c.want.duration, 1e-9);
    EXPECT_NEAR(draft->timelineStart, c.want.timelineStart, 1e-9);
    EXPECT_TRUE(model->isTrimming());
    EXPECT_EQ(clip(*model, 0).trimStart, 1) << "the project is untouched until the drag ends";
  }
}

TEST_F(DragTest, TrimSnapsWithinSevenPointsAndAlignsVideoToTheFrameGrid) {
  auto model = start(gappedProject(1));
  const QUuid a = id(*model, 0);
  // The audio clip's end at 4 s is the nearest target; the edge sits at
  // value + 1 on the timeline.
  struct Case {
    double value;
    bool option;
    double want;
  };
  const Case cases[] = {{3.06, false, 3.0}, {3.08, false, 122.0 / 30 - 1}, {3.06, true, 122.0 / 30 - 1}};
  for (const auto& c : cases) {
    holdOption(*model, c.option);
    EXPECT_NEAR(model->updateTrim(a, true, c.value, 100)->start, c.want, 1e-9) << c.value << " " << c.option;
  }
  model->setSnappingEnabled(false);
  holdOption(*model, false);
  EXPECT_NEAR(model->updateTrim(a, true, 3.06, 100)->start, 122.0 / 30 - 1, 1e-9);
  model->endTrim();

  // 29.97 fps: edges land on multiples of 1001/30000 s; audio is never aligned.
  model->setFrameRate(VideoEditorFrameRate::fps2997);
  const double frame = 1001.0 / 30000;
  EXPECT_NEAR(model->updateTrim(a, true, 0.52, 1000)->timelineStart, std::round(1.52 / frame) * frame, 1e-9);
  const QUuid audio = model->clips().back().id;
  EXPECT_NEAR(model->updateTrim(audio, true, 0.52, 1000)->start, 0.52, 1e-12);
  model->endTrim();
  EXPECT_FALSE(model->updateTrim(audio, true, std::nan(""), 1000));
  EXPECT_FALSE(model->updateTrim(model->clips()[2].id, true, 1, 1000)) << "a clip on a locked track";
  EXPECT_FALSE(model->isTrimming());
}

// A title linked to the trimmed clip stays put while the clip is trimmed:
// its start (3.5 s) and end (4.5 s) are snap targets for either edge.
TEST_F(DragTest, TrimSnapsToTheEdgesOfTheClipsOwnTitle) {
  auto seed = gappedProject(1);
  seed.textClips = std::vector<VideoEditorTextClip>{OrvantaTest::clipEditTitle(3.5, 1, seed.clips[0].id)};
  auto model = start(seed);
  const QUuid a = id(*model, 0);
  struct Case {
    bool isStart;
    double value;
    double edge;
  };
  // The leading edge sits at value + 1 on the timeline, the trailing one at 7 - value.
  for (const auto& c : {Case{true, 2.46, 3.5}, Case{false, 2.45, 4.5}}) {
    const auto draft = model->updateTrim(a, c.isStart, c.value, 100);
    ASSERT_TRUE(draft);
    EXPECT_NEAR(c.isStart ? draft->timelineStart : draft->timelineStart + draft->duration, c.edge, 1e-9) << c.isStart;
    model->endTrim();
    model->undo();
  }
}

TEST_F(DragTest, EndTrimIsOneStepThatPinsTheTimelineAndFitsTheFades) {
  auto seed = project();
  seed.clips[0].fadeIn = 3;
  seed.clips[0].fadeOut = 1;
  auto model = start(seed);
  holdOption(*model, true);
  const auto depth = model->undoDepth();
  model->selectClip(id(*model, 0));
  for (double value : {1.0, 2.0, 2.5}) model->updateTrim(id(*model, 0), false, value, 1000);
  EXPECT_EQ(model->selectedClip()->trimEnd, 2.5) << "the selected clip shows the draft";
  EXPECT_EQ(timelineLength(model->selectedClip()->timeMap), 1.5);
  model->endTrim();
  EXPECT_EQ(model->undoDepth(), depth + 1);
  EXPECT_FALSE(model->isTrimming());
  EXPECT_EQ(clip(*model, 0).trimEnd, 2.5);
  EXPECT_EQ(clip(*model, 0).fadeIn, 1.5);
  EXPECT_EQ(clip(*model, 0).fadeOut, 0);
  // Every clip keeps its place: a gap opens where the trim took time away.
  EXPECT_EQ(clip(*model, 1).timelineStart, 4);
  EXPECT_EQ(position(*model, 1), 4);

  // A drag that ends where it began records nothing.
  model->updateTrim(id(*model, 1), true, 0.2, 1000);
  model->updateTrim(id(*model, 1), true, 0, 1000);
  model->endTrim();
  EXPECT_EQ(model->undoDepth(), depth + 1);
  model->undo();
  EXPECT_EQ(clip(*model, 0).trimEnd, 0);
  EXPECT_EQ(clip(*model, 0).fadeIn, 3);
}

TEST_F(DragTest, SnappedTimeTiesAndTheFrameGrid) {
  auto model = start();
  model->setFrameRate(VideoEditorFrameRate::fps25);
  struct Case {
    double time;
    double pointsPerSecond;
    bool aligns;
    double want;
  };
  const Case cases[] = {
      {1.019, 1000, true, 1.0},
      {1.021, 1000, true, 1.04},
      {4.06, 100, false, 4.0},
      {4.08, 100, true, 4.08},
      // 4 and 8 are as near; the one listed first (the first clip's end) wins.
      {6, 1, false, 4},
      // Below one point a second the reach is 7 s.
      {-3, 0.5, false, 0},
      {std::nan(""), 100, true, 0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(model->snappedTime(c.time, std::nullopt, false, c.pointsPerSecond, c.aligns), c.want, 1e-9) << c.time;
  }
  holdOption(*model, true);
  EXPECT_NEAR(model->snappedTime(4.05, std::nullopt, false, 100, true), 4.04, 1e-9);
  model->setAudioMode(true);
  EXPECT_EQ(model->snappedTime(4.07, std::nullopt, false, 100, true), 4.07);
}

TEST_F(DragTest, SingleMovesStayOnValidLanesAndFreeStarts) {
  auto model = start();
  holdOption(*model, true);
  const QUuid last = id(*model, 2), locked = id(*model, 3);
  // Down onto the locked lane, then onto the audio lane: the clip stays on V1.
  for (int offset : {1, 2, 9}) {
    const auto draft = model->updateMove(last, offset, 1, 1000);
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->trackID, v1);
    EXPECT_NEAR(draft->start, 9, 1e-9);
  }
  EXPECT_TRUE(model->isMoving());
  // Left into the middle clip without passing its centre: pushed to the free start.
  EXPECT_NEAR(model->updateMove(last, 0, -1.5, 1000)->start, 8, 1e-9);
  const auto depth = model->undoDepth();
  model->updateMove(last, 0, 0, 1000);
  model->endMove();
  EXPECT_EQ(model->undoDepth(), depth) << "released where it began";

  model->updateMove(last, 0, 2, 1000);
  model->endMove();
  EXPECT_FALSE(model->isMoving());
  EXPECT_EQ(model->undoDepth(), depth + 1);
  EXPECT_EQ(byID(*model, last).timelineStart, 10);
  EXPECT_EQ(clip(*model, 0).timelineStart, 0) << "the rest is pinned where it lay";
  EXPECT_EQ(model->clips().back().id, last) << "no later clip on its track: it goes last";
  // The lane's layout follows the move, and is kept while the zoom holds.
  const auto* lane = &model->laneLayout(v1, 10);
  EXPECT_EQ(lane->entries.back().offset, 100);
  EXPECT_EQ(&model->laneLayout(v1, 10), lane);
  EXPECT_EQ(model->laneLayout(v1, 20).entries.back().offset, 200);

  EXPECT_FALSE(model->updateMove(locked, 0, 1, 1000)) << "a clip on a locked track";
  EXPECT_FALSE(model->updateMove(last, 0, std::nan(""), 1000));
  model->nudgeClip(locked, 1);
  EXPECT_EQ(model->undoDepth(), depth + 1);

  // One frame at 25 fps, one step.
  model->setFrameRate(VideoEditorFrameRate::fps25);
  model->nudgeClip(last, 1);
  EXPECT_NEAR(*byID(*model, last).timelineStart, 10.04, 1e-9);
  EXPECT_EQ(model->undoDepth(), depth + 3);
  model->nudgeClip(id(*model, 0), 1);
  EXPECT_EQ(position(*model, 0), 0) << "a neighbour leaves no room";
  EXPECT_EQ(model->undoDepth(), depth + 3);
}

TEST_F(DragTest, ReorderOnCentreCrossingKeepsLeadingGaps) {
  auto seed = project();
  seed.clips[0].timelineStart = 1;
  auto model = start(seed);
  holdOption(*model, true);
  const QUuid first = id(*model, 0), second = id(*model, 1), third = id(*model, 2);
  // The second clip (5...9) left until its centre meets the first's (3).
  EXPECT_FALSE(model->updateMove(second, 0, -1.5, 1000)->isReordering);
  const auto left = model->updateMove(second, 0, -4, 1000);
  ASSERT_TRUE(left);
  EXPECT_TRUE(left->isReordering);
  EXPECT_EQ(left->insertBeforeID, first);
  EXPECT_EQ(left->start, 0);
  model->endMove();
  ASSERT_EQ(id(*model, 0), second);
  EXPECT_EQ(id(*model, 1), first);
  // The first clip's leading second stays before it.
  EXPECT_EQ(position(*model, 0), 0);
  EXPECT_EQ(position(*model, 1), 5);
  EXPECT_EQ(position(*model, 2), 9);

  // The front clip right past the next one's centre goes after it.
  const auto right = model->updateMove(second, 0, 6, 1000);
  ASSERT_TRUE(right);
  EXPECT_TRUE(right->isReordering);
  EXPECT_EQ(right->insertBeforeID, third);
  model->endMove();
  EXPECT_EQ(id(*model, 0), first);
  EXPECT_EQ(position(*model, 0), 1);
  model->undo();
  EXPECT_EQ(id(*model, 0), second);
}

TEST_F(DragTest, GroupsMoveByOneOffsetAcrossLanes) {
  auto model = start(unlockedProject());
  holdOption(*model, true);
  const QUuid first = id(*model, 0), last = id(*model, 2);
  model->selectClip(first);
  model->toggleClipSelection(last);
  // Down one lane: V2 holds a clip at 0...4, so the pair moves on by 4 s.
  const auto down = model->updateMove(first, 1, 0, 1000);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->trackID, v2);
  EXPECT_EQ(down->trackOffset, 1);
  EXPECT_EQ(down->start, 4);
  EXPECT_EQ(model->groupMoveTrackOffset(), 1);
  EXPECT_EQ(model->linkedMoveOffsets().value(last), 4);
  // Two lanes down is the audio lane: the group keeps its lane offset.
  EXPECT_EQ(model->updateMove(first, 2, 0, 1000)->trackOffset, 1);
  model->endMove();
  EXPECT_EQ(model->groupMoveTrackOffset(), 0);
  EXPECT_TRUE(model->linkedMoveOffsets().isEmpty());
  for (const QUuid& moved : {first, last}) EXPECT_EQ(byID(*model, moved).trackID, v2);
  EXPECT_EQ(model->timelineIndex().positions.value(first), 4);
  EXPECT_EQ(model->timelineIndex().positions.value(last), 12);
  EXPECT_EQ(model->status().selectedClipIDs.size(), 2u);
}

TEST_F(DragTest, ALinkedPartnerMovesInTimeButNeverChangesLane) {
  auto seed = unlockedProject();
  const QUuid link = QUuid::createUuid();
  seed.clips[2].linkedGroupID = link;
  seed.clips[4].linkedGroupID = link;
  auto model = start(seed);
  holdOption(*model, true);
  const QUuid video = id(*model, 2), audio = id(*model, 4);
  const auto draft = model->updateMove(video, 1, 3, 1000);
  ASSERT_TRUE(draft);
  EXPECT_EQ(draft->trackID, v1);
  EXPECT_EQ(draft->start, 11);
  model->endMove();
  EXPECT_EQ(model->timelineIndex().positions.value(audio), 3);
  EXPECT_EQ(model->timelineIndex().positions.value(video), 11);
}

TEST_F(DragTest, UndoAndRedoAroundOpenDrags) {
  auto model = start();
  holdOption(*model, true);
  const QUuid last = id(*model, 2);
  // An open drag is committed, then undone at once.
  model->updateMove(last, 0, 1, 1000);
  model->undo();
  EXPECT_FALSE(model->isMoving());
  EXPECT_EQ(position(*model, last), 8);
  EXPECT_TRUE(model->canRedo());
  model->redo();
  EXPECT_EQ(position(*model, last), 9);

  // Redo during a drag that moved nothing gives the redone state, and the
  // drag's end cannot take it back.
  model->undo();
  model->updateMove(id(*model, 1), 0, 0, 1000);
  model->redo();
  model->endMove();
  EXPECT_EQ(position(*model, last), 9);
  EXPECT_FALSE(model->isMoving());

  // A keyed edit right after an undo is a step of its own.
  model->setClipVolume(last, 0.5);
  model->undo();
  model->setClipVolume(last, 0.7);
  EXPECT_TRUE(model->canUndo());
  model->undo();
  EXPECT_EQ(byID(*model, last).volume, 1);
  EXPECT_EQ(position(*model, last), 9);
}

TEST_F(DragTest, FrameRateStepsAndTheFortyStepCap) {
  auto model = start();
  const auto depth = model->undoDepth();
  model->setFrameRate(VideoEditorFrameRate::fps30);
  EXPECT_EQ(model->undoDepth(), depth);
  model->setFrameRate(VideoEditorFrameRate::fps24);
  model->undo();
  EXPECT_EQ(model->frameRate(), VideoEditorFrameRate::fps30);
  for (int i = 0; i < 45; ++i) model->setFrameRate(i % 2 ? VideoEditorFrameRate::fps30 : VideoEditorFrameRate::fps60);
  EXPECT_EQ(model->undoDepth(), VideoEditorModel::undoLimit);
  for (std::size_t i = 0; i < VideoEditorModel::undoLimit; ++i) model->undo();
  EXPECT_FALSE(model->canUndo());
  EXPECT_TRUE(model->canRedo());
  // The five oldest steps were dropped: the sixth's state is reached.
  EXPECT_EQ(model->frameRate(), VideoEditorFrameRate::fps60);
}

}  // namespace

namespace {

using namespace Orvanta;

class ShutdownDragTest : public OrvantaTest::ClipEditFixture {};

TEST_F(ShutdownDragTest, ATrimUnderWayAtShutdownIsKept) {
  auto model = start();
  model->setModifierSource([] { return Qt::AltModifier; });
  const QUuid clipID = id(*model, 0);
  ASSERT_TRUE(model->updateTrim(clipID, true, 0.5, 1000));
  model->shutdown();
  EXPECT_FALSE(model->isTrimming());
  EXPECT_EQ(model->undoDepth(), 0u) << "the history goes with the editor";
  EXPECT_TRUE(model->clips().empty()) << "an empty timeline is left";
  model.reset();
  const auto reopened = restart();
  const auto kept = std::find_if(reopened->clips().begin(), reopened->clips().end(),
                                 [&](const auto& c) { return c.id == clipID; });
  ASSERT_NE(kept, reopened->clips().end());
  EXPECT_DOUBLE_EQ(kept->trimStart, 0.5);
}

}  // namespace
