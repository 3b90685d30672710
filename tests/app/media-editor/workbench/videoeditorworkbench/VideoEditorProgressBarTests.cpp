// The playback scrubber: its fraction and spoken value, a scrub's seeks and
// its one begin and end, the seconds its accessible actions step, and the
// fullscreen transport's bar wired to the model.
#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

#include "app/media-editor/workbench/VideoEditorProgressBar.h"

namespace {

using namespace Orvanta;

TEST(VideoEditorProgressBar, TheFractionAndValueAreClampedAndCutToWholePercents) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double time, duration, fraction;
    const char* value;
  } cases[] = {
      {5, 10, 0.5, "50 percent"},   {12, 10, 1, "100 percent"},   {9.99, 10, 0.999, "99 percent"},
      {-3, 10, 0, "0 percent"},     {4, 0, 0, "0 percent"},       {4, -1, 0, "0 percent"},
      {nan, 10, 0, "0 percent"},    {4, nan, 0, "0 percent"},
  };
  VideoEditorProgressBar bar;
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(VideoEditorProgressBar::progressFraction(c.time, c.duration), c.fraction) << c.time << "/" << c.duration;
    bar.setDuration(c.duration);
    bar.setCurrentTime(c.time);
    EXPECT_EQ(bar.valueText().toStdString(), c.value) << c.time << "/" << c.duration;
  }
}

struct Scrub {
  std::vector<double> seeks;
  std::vector<bool> editing;
  void wire(VideoEditorProgressBar& bar) {
    bar.onSeek = [this](double t) { seeks.push_back(t); };
    bar.onEditingChanged = [this](bool on) { editing.push_back(on); };
  }
};

TEST(VideoEditorProgressBar, AScrubSeeksAlongTheBarWithinTheTimelineAndBeginsAndEndsOnce) {
  QWidget host;
  host.resize(240, 40);
  auto* bar = new VideoEditorProgressBar(&host);
  bar->setGeometry(0, 0, 200, VideoEditorProgressBar::barHeight);
  bar->setDuration(10);
  Scrub scrub;
  scrub.wire(*bar);
  host.show();
  const int y = bar->height() / 2;
  QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(50, y));
  EXPECT_TRUE(bar->isDragging());
  QTest::mouseMove(bar, QPoint(-30, y));
  QTest::mouseMove(bar, QPoint(400, y));
  QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(100, y));
  EXPECT_EQ(scrub.seeks, (std::vector<double>{2.5, 0, 10, 5}));
  EXPECT_EQ(scrub.editing, (std::vector<bool>{true, false}));
  EXPECT_FALSE(bar->isDragging());

  // Going away in the middle of a scrub ends it.
  scrub = {};
  scrub.wire(*bar);
  QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(20, y));
  bar->hide();
  EXPECT_EQ(scrub.editing, (std::vector<bool>{true, false}));
  EXPECT_FALSE(bar->isDragging());
  bar->show();

  // Nothing to play: a click does nothing at all.
  scrub = {};
  scrub.wire(*bar);
  bar->setDuration(0);
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(50, y));
  EXPECT_TRUE(scrub.seeks.empty());
  EXPECT_TRUE(scrub.editing.empty());
}

TEST(VideoEditorProgressBar, ItsAccessibleActionsStepASecondWithinTheTimeline) {
  QWidget host;
  auto* bar = new VideoEditorProgressBar(&host);
  host.show();
  Scrub scrub;
  scrub.wire(*bar);
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(bar);
  ASSERT_TRUE(spoken && spoken->actionInterface());
  EXPECT_EQ(spoken->role(), QAccessible::Slider);
  EXPECT_EQ(spoken->text(QAccessible::Name), QStringLiteral("Video timeline position"));
  EXPECT_EQ(spoken->childCount(), 0);
  bar->setDuration(10);
  bar->setCurrentTime(10);
  EXPECT_EQ(spoken->text(QAccessible::Value), QStringLiteral("100 percent"));
  spoken->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
  bar->setCurrentTime(0.4);
  spoken->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
  bar->setCurrentTime(4);
  QTest::keyClick(bar, Qt::Key_Right);
  EXPECT_EQ(scrub.seeks, (std::vector<double>{10, 0, 5}));
  EXPECT_TRUE(scrub.editing.empty()) << "a step is no scrub";
}

}  // namespace
