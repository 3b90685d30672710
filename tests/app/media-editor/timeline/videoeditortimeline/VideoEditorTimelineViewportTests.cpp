// The timeline's viewport over a real scroll area: the range published one
// turn after a scroll and only when it changed, scrolling clamped to the
// content, keep-in-view's 24-point margin, the zoom's re-anchoring, and the
// ruler following it.
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/media-editor/timeline/MediaTimelineRuler.h"
#include "app/media-editor/timeline/VideoEditorTimelineViewport.h"
#include "app/support/EventWait.h"

namespace {

using namespace Orvanta;

// Drives the timeline viewport through a real scroll area holding a 3000-point-wide widget. A test
// moves the scroll bar or calls the viewport, lets posted events run with settle(), then reads the
// published range, since the range lags the bar by a turn. Two plain tests need no scroll area:
// one reads the default ranges, the other checks the autoscroll step as a pure function.
class TimelineViewportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content_ = new QWidget;
    // 80 high fits the 120-high area, so only horizontal scrolling matters.
    content_->resize(3000, 80);
    area_.setWidget(content_);
    area_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_.resize(620, 120);
    area_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area_));
    // Measured rather than taken as 620, because the area's frame can use part of that width.
    viewportWidth_ = area_.viewport()->width();
    viewport_.attach(&area_);
    // A new viewport reports 0 to 1200, so an upper end equal to the measured width shows that the
    // attached area's range has been published.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewport_.visibleRange().upper == viewportWidth_; }, 2000));
  }

  double lower() const { return viewport_.visibleRange().lower; }
  // The scroll bar moves at once; the range follows a turn later.
  void settle() { EXPECT_TRUE(OrvantaTest::waitForPostedEvents()); }

  QScrollArea area_;
  // Owned by area_ once setWidget has taken it, so the fixture never deletes it.
  QWidget* content_ = nullptr;
  int viewportWidth_ = 0;
  // Declared after area_, so it is destroyed first, while the scroll area it is attached to still
  // exists.
  VideoEditorTimelineViewport viewport_;
};

TEST(TimelineVisibleRange, ANewViewportAndTheDefaultRange) {
  VideoEditorTimelineViewport viewport;
  EXPECT_EQ(viewport.visibleRange(), (VideoEditorVisibleRange{0, 1200}));
  // A default range is unbounded, unlike the 0 to 1200 of a new viewport.
  const VideoEditorVisibleRange everything;
  EXPECT_EQ(everything.lower, -std::numeric_limits<double>::max());
  EXPECT_EQ(everything.upper, std::numeric_limits<double>::max());
  // Without a scroll area nothing moves and nothing fails.
  viewport.scrollToX(300);
  viewport.keepInView(5000);
  EXPECT_EQ(viewport.visibleRange(), (VideoEditorVisibleRange{0, 1200}));
}

TEST(TimelineAutoscroll, StepsByHalfTheDepthIntoEitherEdgeZoneAtMostEighteen) {
  struct Case {
    double d;
    double step;
  };
  // With a length of 600 the zones are 36 deep: 10 lies 26 inside the left one, giving -13, and
  // 570 lies 6 inside the right one, giving 3. At -40 half the depth would be 38, so the cap of 18
  // applies. Not-a-number gives no step.
  const Case cases[] = {{10, -13}, {-40, -18}, {0, -18}, {35, -0.5}, {36, 0}, {300, 0},
                        {564, 0},  {570, 3},   {590, 13}, {700, 18}, {std::nan(""), 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(timelineAutoscrollStep(c.d, 600), c.step) << c.d;
}

TEST_F(TimelineViewportTest, ScrollingPublishesTheRangeOnTheNextTurnOnlyWhenItChanged) {
  QSignalSpy changed(&viewport_, &VideoEditorTimelineViewport::visibleRangeChanged);
  area_.horizontalScrollBar()->setValue(400);
  EXPECT_EQ(lower(), 0) << "not inside the scroll bar's own change";
  settle();
  EXPECT_EQ(viewport_.visibleRange(), (VideoEditorVisibleRange{400, 400.0 + viewportWidth_}));
  EXPECT_EQ(changed.count(), 1);
  area_.horizontalScrollBar()->setValue(401);
  // Both moves fall in one turn, so only the final position is compared with the published 400.
  area_.horizontalScrollBar()->setValue(400);
  settle();
  EXPECT_EQ(lower(), 400);
  EXPECT_EQ(changed.count(), 1) << "back where it was: nothing observable";
  // A wider window moves the right end.
  area_.resize(820, 120);
  EXPECT_TRUE(QTest::qWaitFor([&] { return viewport_.visibleRange().upper == 400.0 + area_.viewport()->width(); },
                              2000));
}

TEST_F(TimelineViewportTest, ScrollingToXStaysWithinTheContent) {
  const double maximum = 3000 - viewportWidth_;
  const std::pair<double, double> cases[] = {{-50, 0}, {std::nan(""), 0}, {250, 250}, {1e6, maximum}};
  for (const auto& [x, landed] : cases) {
    viewport_.scrollToX(x);
    settle();
    EXPECT_EQ(lower(), landed) << x;
  }
  // Content narrower than the view: always 0.
  content_->resize(300, 80);
  viewport_.scrollToX(100);
  settle();
  EXPECT_EQ(lower(), 0);
}

TEST_F(TimelineViewportTest, KeepInViewScrollsOnlyNearOrPastTheEnds) {
  viewport_.scrollToX(500);
  settle();
  const double upper = viewport_.visibleRange().upper, width = upper - 500;
  viewport_.keepInView(upper - 24);
  settle();
  EXPECT_EQ(lower(), 500) << "24 points from the end stays";
  viewport_.keepInView(upper - 23);
  settle();
  // Past the margin, the point lands a fifth of the width from the left edge, rounded because
  // scroll bar values are whole numbers.
  EXPECT_EQ(lower(), std::lround(upper - 23 - width * 0.2));
  viewport_.keepInView(100);
  settle();
  EXPECT_EQ(lower(), 0) << "left of the range: a fifth in, clamped at the start";
}

TEST_F(TimelineViewportTest, AZoomKeepsTheAnchorAtItsDistanceFromTheLeftEdge) {
  viewport_.scrollToX(200);
  settle();
  // The playhead at 500, 300 points from the edge; the content doubles.
  viewport_.rescale(1, 2, 500);
  content_->resize(6000, 80);
  settle();
  EXPECT_EQ(lower(), 1000 - 300);
}

TEST_F(TimelineViewportTest, TheRulerFollowsTheViewport) {
  MediaTimelineRuler ruler;
  ruler.followViewport(&viewport_);
  // The ruler takes the current range on following, before any scroll.
  EXPECT_EQ(ruler.visibleRange(), viewport_.visibleRange());
  viewport_.scrollToX(700);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ruler.visibleRange().lower == 700; }, 2000));
}

}  // namespace
