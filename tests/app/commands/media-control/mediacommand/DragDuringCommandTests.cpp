// The assistant moves a clip to another track while the user still drags it
// in the timeline: the open drag becomes its own step, the command moves the
// clip, and the drag goes on from where the clip now stands.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/app/commands/media-control/mediacommand/MediaCommandFixture.h"

namespace {

using namespace Orvanta;

class CommandDuringDrag : public OrvantaTest::MediaCommandFixture {
 protected:
  const VideoEditorClip& clip(const char* name) {
    const QUuid id = alias(name);
    return *std::ranges::find(editor().clips(), id, &VideoEditorClip::id);
  }
  double start(const char* name) { return editor().timelinePosition(alias(name)).value_or(-1); }
  static std::string idText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toStdString(); }
  // A second video track the clips may go to (the seed's VIDEO 2 is locked).
  QUuid addedVideoTrack() {
    model();
    EXPECT_TRUE(run("add_track", {{"kind", "video"}}));
    const auto added = std::ranges::find_if(editor().tracks(), [&](const auto& t) {
      return t.kind == VideoEditorMediaKind::video && t.id != alias("TV1") && t.id != alias("TV2");
    });
    return added == editor().tracks().end() ? QUuid() : added->id;
  }
  AIControlReply moveToTrack(const char* name, const QUuid& track) {
    return run("move_clip", {{"id", idText(alias(name))}, {"track_id", idText(track)}});
  }
};

TEST_F(CommandDuringDrag, AMoveToAnotherTrackEndsTheDragAndTheDragGoesOnFromThere) {
  const QUuid track = addedVideoTrack();
  ASSERT_FALSE(track.isNull());
  ASSERT_EQ(start("V1"), 0);
  ASSERT_EQ(start("V2"), 4);

  // V1 dragged 5 s right, past V2's centre: a reorder of VIDEO 1.
  const auto reorder = editor().updateMove(alias("V1"), 0, 5, 100);
  ASSERT_TRUE(reorder && reorder->isReordering);

  const auto moved = moveToTrack("V1", track);
  ASSERT_TRUE(moved) << message(moved.error()).toStdString();
  EXPECT_FALSE(editor().isMoving());
  EXPECT_EQ(clip("V1").trackID, track);
  EXPECT_EQ(start("V2"), 0);

  // The lane's drag is still open: its next step and its release act on
  // the clip where the command left it.
  const auto continued = editor().updateMove(alias("V1"), 0, 5, 100);
  ASSERT_TRUE(continued);
  EXPECT_EQ(continued->trackID, track);
  EXPECT_FALSE(continued->isReordering);
  editor().endMove();
  EXPECT_EQ(clip("V1").trackID, track);
  EXPECT_NEAR(start("V1"), 5, 1e-9);
  EXPECT_EQ(clip("V2").trackID, alias("TV1"));

  // Three steps: the reorder, the command's move, the rest of the drag.
  for (int step = 0; step < 3; ++step) editor().undo();
  EXPECT_EQ(clip("V1").trackID, alias("TV1"));
  EXPECT_EQ(start("V1"), 0);
  EXPECT_EQ(start("V2"), 4);
}

TEST_F(CommandDuringDrag, AReleaseRightAfterTheCommandLeavesTheClipWhereTheCommandPutIt) {
  const QUuid track = addedVideoTrack();
  ASSERT_FALSE(track.isNull());
  ASSERT_TRUE(editor().updateMove(alias("V1"), 0, 5, 100));
  ASSERT_TRUE(moveToTrack("V1", track));
  // The lane lets go right after the command.
  editor().endMove();
  EXPECT_EQ(clip("V1").trackID, track);
  EXPECT_EQ(start("V1"), 0);
}

// A clip removed while it is dragged: the drag's next step finds nothing to
// move, and its release changes nothing more.
TEST_F(CommandDuringDrag, AClipRemovedWhileDraggedEndsItsDragWithNothingMoved) {
  model();
  ASSERT_TRUE(editor().updateMove(alias("V1"), 0, 5, 100));
  ASSERT_TRUE(run("remove", {{"id", idText(alias("V1"))}}));
  EXPECT_FALSE(editor().updateMove(alias("V1"), 0, 5, 100));
  EXPECT_FALSE(editor().isMoving());
  const auto depth = editor().undoDepth();
  editor().endMove();
  EXPECT_EQ(editor().undoDepth(), depth);
  EXPECT_EQ(editor().clips().size(), 3u);
  EXPECT_EQ(start("V2"), 0);
}

}  // namespace
