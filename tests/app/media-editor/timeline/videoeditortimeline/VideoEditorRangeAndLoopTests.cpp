// The timeline range form and the loop band over a real model: the range
// they open on and accept, the loop they set with one undo step each, and
// the band's drags kept within the timeline and a frame apart.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/timeline/VideoEditorLoopBand.h"
#include "app/media-editor/timeline/VideoEditorRangeControls.h"
#include "app/platform/media/MediaComposition.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"

namespace {

using namespace Orvanta;

TEST(VideoEditorExportRangeTest, ValidityAndTheRangeItOpensOn) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::tuple<double, double, bool> cases[] = {
      {0, 12, true}, {2, 3, true}, {3, 3, false}, {-0.1, 3, false}, {0, 12.001, false}, {nan, 3, false},
      {0, double(INFINITY), false},
  };
  for (const auto& [start, end, valid] : cases) EXPECT_EQ(exportRangeIsValid(start, end, 12), valid) << start << " " << end;
  // The loop range, enabled or not, wins over the selection; the end stops at the duration.
  EXPECT_EQ(initialExportRange(std::nullopt, {0, 16}, 12), std::make_pair(0.0, 12.0));
  EXPECT_EQ(initialExportRange(VideoEditorLoopRange{2, 5, false}, {0, 16}, 12), std::make_pair(2.0, 5.0));
  EXPECT_EQ(initialExportRange(VideoEditorLoopRange{2, 20, true}, {0, 16}, 12), std::make_pair(2.0, 12.0));
}

// Seconds as the range form and the marker sheet write them: up to three
// decimals, none trailing, in the user's number format.
TEST(VideoEditorExportRangeTest, SecondsAreWrittenWithoutTrailingZerosInTheUsersFormat) {
  const QLocale before;
  const std::tuple<QLocale::Language, double, const char*> cases[] = {
      {QLocale::English, 2.5, "2.5"},    {QLocale::English, 1, "1"},      {QLocale::English, 0.125, "0.125"},
      {QLocale::English, 12.0004, "12"}, {QLocale::English, 0, "0"},      {QLocale::German, 2.5, "2,5"},
      {QLocale::German, 1, "1"},         {QLocale::German, 1.25, "1,25"},
  };
  for (const auto& [language, seconds, text] : cases) {
    QLocale::setDefault(QLocale(language));
    EXPECT_EQ(rangeSecondsText(seconds), QString::fromUtf8(text)) << seconds;
  }
  QLocale::setDefault(before);
}

TEST(VideoEditorLoopBandTest, DragsStayInTheTimelineAndAFrameApart) {
  const double frame = 1.0 / 30;
  const VideoEditorLoopRange loop{2, 6, true};
  const struct {
    VideoEditorLoopRange origin;
    bool isIn;
    double dx, pps;
    double start, end;
  } cases[] = {
      {loop, true, 100, 100, 3, 6},
      {loop, true, 10'000, 100, 6 - frame, 6},
      {loop, true, -10'000, 100, 0, 6},
      {loop, false, 10'000, 100, 2, 12},
      {loop, false, -10'000, 100, 2, 2 + frame},
      // Below one point a second a point drags a second.
      {loop, false, 3, 0.5, 2, 9},
      // Already shorter than a frame: never shorter than it was.
      {{2, 2.01, true}, true, 50, 100, 2, 2.01},
      {{2, 2.01, true}, false, -50, 100, 2, 2.01},
      {loop, true, std::nan(""), 100, 0, 6},
  };
  for (const auto& c : cases) {
    const auto [start, end] = loopBandDragRange(c.origin, c.isIn, c.dx, c.pps, 12, frame);
    EXPECT_NEAR(start, c.start, 1e-9) << c.isIn << " " << c.dx;
    EXPECT_NEAR(end, c.end, 1e-9) << c.isIn << " " << c.dx;
  }
}

class RangeModelTest : public OrvantaTest::ClipEditFixture {
 protected:
  // A 12 s built timeline.
  void SetUp() override {
    editor = start();
    clock->advance(1);
    MediaComposition composition;
    composition.addTrack(MediaTrackKind::video, 1);
    composition.insertEmptyTimeRange({MediaTime::fromSeconds(0), MediaTime::fromSeconds(12)});
    editor->adoptComposition(composition, {});
    ASSERT_DOUBLE_EQ(editor->duration(), 12);
  }
  std::unique_ptr<VideoEditorModel> editor;
};

TEST_F(RangeModelTest, TheFormLoopsAndExportsOnlyAValidRange) {
  editor->selectClip(id(*editor, 1));
  int exports = 0;
  VideoEditorRangeControls form(*editor, [&](std::pair<double, double>, VideoEditorExportResolution) { ++exports; });
  form.show();
  // No loop: the selection's span; a later selection is taken on demand.
  EXPECT_EQ(std::make_pair(form.start(), form.end()), std::make_pair(4.0, 8.0));
  EXPECT_FALSE(form.message()->isVisible());
  editor->selectClip(id(*editor, 2));
  ASSERT_TRUE(form.useSelectionButton()->isEnabled());
  form.useSelectionButton()->click();
  EXPECT_EQ(std::make_pair(form.start(), form.end()), std::make_pair(8.0, 12.0));
  form.startField()->setText(QLocale().toString(0.0));
  emit form.startField()->textEdited(form.startField()->text());
  // Typed text that does not parse leaves the point; a parsed one moves it and shows rounded.
  QTest::keyClicks(form.startField(), QStringLiteral("x"));
  EXPECT_DOUBLE_EQ(form.start(), 0);
  form.startField()->clear();
  QTest::keyClicks(form.startField(), QLocale().toString(1.23456, 'f', 5));
  EXPECT_DOUBLE_EQ(form.start(), 1.23456);
  emit form.startField()->editingFinished();
  EXPECT_EQ(form.startField()->text(), QLocale().toString(1.235, 'f', 3));
  // Out before In: the message shows and both actions stop.
  editor->seek(1);
  form.endAtPlayhead()->click();
  EXPECT_DOUBLE_EQ(form.end(), editor->currentTime());
  EXPECT_TRUE(form.message()->isVisible());
  EXPECT_FALSE(form.loopButton()->isEnabled());
  EXPECT_FALSE(form.exportButton()->isEnabled());
  form.exportButton()->click();
  EXPECT_EQ(exports, 0);
  form.endField()->clear();
  QTest::keyClicks(form.endField(), QLocale().toString(3.0));
  ASSERT_TRUE(form.loopButton()->isEnabled());
  const auto depth = editor->undoDepth();
  form.loopButton()->click();
  form.loopButton()->click();
  ASSERT_TRUE(editor->loopRange().has_value());
  EXPECT_DOUBLE_EQ(editor->loopRange()->start, 1.23456);
  EXPECT_DOUBLE_EQ(editor->loopRange()->end, 3);
  EXPECT_TRUE(editor->loopRange()->enabled);
  EXPECT_EQ(editor->undoDepth(), depth + 1);
  // A changed point at once after is a step of its own, though the clock stands still.
  form.endField()->clear();
  QTest::keyClicks(form.endField(), QLocale().toString(4.0));
  form.loopButton()->click();
  EXPECT_EQ(editor->undoDepth(), depth + 2);
  // Media that is missing stops the export, not the loop, and says nothing.
  EXPECT_FALSE(editor->canExport());
  EXPECT_FALSE(form.exportButton()->isEnabled());
  EXPECT_FALSE(form.message()->isVisible());
  // A new form opens on the loop range.
  VideoEditorRangeControls again(*editor, {});
  EXPECT_DOUBLE_EQ(again.start(), 1.23456);
  EXPECT_DOUBLE_EQ(again.end(), 4);
}

TEST_F(RangeModelTest, AHandleDragIsOneStepAndAdjustmentsStepByFrames) {
  QWidget host;
  host.resize(1200, 40);
  VideoEditorLoopBand band(*editor, &host);
  band.setGeometry(0, 0, 1200, 28);
  band.setPointsPerSecond(100);
  host.show();
  EXPECT_FALSE(band.handle(true)->isVisible());
  editor->setLoopRange(2, 6, false);
  ASSERT_TRUE(band.handle(true)->isVisible());
  EXPECT_EQ(band.handle(true)->x(), 200);
  EXPECT_EQ(band.handle(false)->geometry().right() + 1, 600);
  const auto depth = editor->undoDepth();
  auto* in = band.handle(true);
  const QPoint grip(3, 8);
  const QPoint pressed = in->mapToGlobal(grip);
  QTest::mousePress(in, Qt::LeftButton, {}, grip);
  QTest::mouseMove(in, in->mapFromGlobal(pressed + QPoint(50, 0)));
  // The handle follows the range; the drag still counts from where it began.
  QTest::mouseMove(in, in->mapFromGlobal(pressed + QPoint(100, 0)));
  QTest::mouseRelease(in, Qt::LeftButton, {}, in->mapFromGlobal(pressed + QPoint(100, 0)));
  ASSERT_TRUE(editor->loopRange().has_value());
  EXPECT_NEAR(editor->loopRange()->start, 3, 0.02);
  EXPECT_FALSE(editor->loopRange()->enabled);
  EXPECT_EQ(editor->undoDepth(), depth + 1);
  EXPECT_EQ(band.handle(true)->x(), int(std::lround(editor->loopRange()->start * 100)));
  // One frame a step, each its own step; past the timeline the model refuses.
  const double start = editor->loopRange()->start;
  band.handle(true)->adjust(-1);
  band.handle(true)->adjust(-1);
  const auto frame = frameDuration(editor->frameRate());
  EXPECT_NEAR(editor->loopRange()->start, start - 2.0 * frame.value / frame.timescale, 1e-9);
  EXPECT_EQ(editor->undoDepth(), depth + 3);
  editor->setLoopRange(0, 6);
  const auto before = editor->undoDepth();
  band.handle(true)->adjust(-1);
  EXPECT_DOUBLE_EQ(editor->loopRange()->start, 0);
  EXPECT_EQ(editor->undoDepth(), before);
  editor->undo();
  editor->undo();
  editor->undo();
  editor->undo();
  EXPECT_NEAR(editor->loopRange()->start, 2, 1e-9) << "the drag undoes in one step";
}

}  // namespace
