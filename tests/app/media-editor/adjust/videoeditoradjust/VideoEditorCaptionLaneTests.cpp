// The caption lane offscreen: which cue a time falls on, a press selecting
// and seeking, a sideways drag moving the whole cue as one step at release,
// and small or empty presses moving nothing.
#include <QTest>

#include <gtest/gtest.h>

#include "app/media-editor/adjust/VideoEditorCaptionLane.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"

namespace {

using namespace Orvanta;

TEST(CaptionLaneLookup, TheStartCountsTheEndDoesNotAndTouchingCuesGiveTheLater) {
  const std::vector<VideoEditorCaption> cues{{QUuid::createUuid(), 1, 2, "a"}, {QUuid::createUuid(), 2, 3, "b"},
                                             {QUuid::createUuid(), 5, 6, "c"}};
  const std::pair<double, int> cases[] = {{0.5, -1}, {1, 0}, {1.99, 0}, {2, 1}, {3, -1}, {4, -1}, {5.5, 2}, {6, -1}};
  for (const auto& [t, index] : cases) {
    const auto found = VideoEditorCaptionLane::captionAt(cues, t);
    EXPECT_EQ(found ? std::optional(found->id) : std::nullopt,
              index < 0 ? std::nullopt : std::optional(cues[std::size_t(index)].id))
        << t;
  }
}

class CaptionLaneTest : public OrvantaTest::ClipEditFixture {
 protected:
  void SetUp() override {
    editor = start();
    buildEmptyTimeline(*editor, 20);
    ASSERT_TRUE(editor->importCaptions("1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:05,000 --> 00:00:06,000\nTwo\n"));
    editor->selectCaption(std::nullopt);
    lane = std::make_unique<VideoEditorCaptionLane>(*editor);
    lane->setScale(50, 1000);
    lane->show();
  }
  QPoint at(double seconds) const { return QPoint(static_cast<int>(seconds * 50), 15); }
  void drag(double from, double to, int dy = 0) {
    QTest::mousePress(lane.get(), Qt::LeftButton, {}, at(from));
    QTest::mouseRelease(lane.get(), Qt::LeftButton, {}, at(to) + QPoint(0, dy));
  }

  std::unique_ptr<VideoEditorModel> editor;
  std::unique_ptr<VideoEditorCaptionLane> lane;
};

TEST_F(CaptionLaneTest, APressSelectsAndSeeksAndASidewaysDragMovesTheWholeCueOnce) {
  const auto depth = editor->undoDepth();
  drag(5.5, 5.5);
  EXPECT_EQ(editor->selectedCaptionID(), editor->captions()[1].id);
  EXPECT_DOUBLE_EQ(editor->currentTime(), 5);
  EXPECT_EQ(editor->undoDepth(), depth);
  // 2 points, or straight down: nothing moves.
  drag(5.5, 5.5 + 2.0 / 50);
  drag(5.5, 5.5, 12);
  EXPECT_DOUBLE_EQ(editor->captions()[1].start, 5);

  drag(5.5, 9.5);
  ASSERT_EQ(editor->undoDepth(), depth + 1);
  EXPECT_NEAR(editor->captions()[1].start, 9, 1.0 / 30);
  EXPECT_NEAR(editor->captions()[1].end - editor->captions()[1].start, 1, 1e-9);
  // Onto the first cue: refused with the timing message.
  drag(9.5, 1.2);
  EXPECT_EQ(editor->undoDepth(), depth + 1);
  EXPECT_TRUE(editor->feedback()->startsWith("Caption timing must stay"));

  // A press where no cue lies selects nothing.
  editor->selectCaption(std::nullopt);
  drag(3.5, 1.5);
  EXPECT_FALSE(editor->selectedCaptionID().has_value());
  EXPECT_DOUBLE_EQ(editor->captions()[0].start, 1);
}

}  // namespace
