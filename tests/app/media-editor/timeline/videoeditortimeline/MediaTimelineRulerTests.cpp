// The ruler's tick layout, its three time formatters and what it draws: a
// tick and label where the layout puts them, nothing outside the widened
// visible range or past the duration, no repaint for a scroll that keeps
// the same ticks.
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <tuple>

#include "app/media-editor/timeline/MediaTimelineRuler.h"

namespace {

using namespace Orvanta;
using Layout = MediaTimelineRuler::TickLayout;

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::nan("");

TEST(MediaTimelineRulerLayout, StepsAreOneTwoOrFiveTimesAPowerOfTenFromTheZoom) {
  const std::pair<double, double> cases[] = {{90, 1},    {500, 1}, {89.9, 2}, {42, 2},  {41.9, 5},
                                             {12, 5},    {11.99, 10}, {6, 10}, {1, 100}, {0.5, 200}};
  for (const auto& [pointsPerSecond, step] : cases) {
    const auto layout = MediaTimelineRuler::tickLayout({0, 1000}, 1e6, pointsPerSecond, 1e6);
    ASSERT_TRUE(layout) << pointsPerSecond;
    EXPECT_EQ(layout->step, step) << pointsPerSecond;
    EXPECT_EQ(layout->first, 0) << pointsPerSecond;
  }
}

TEST(MediaTimelineRulerLayout, NothingForValuesThatCannotBeLaidOut) {
  const std::tuple<VideoEditorVisibleRange, double, double, double> cases[] = {
      {{0, 500}, 10, 0, 500},   {{0, 500}, 10, -5, 500},  {{0, 500}, 10, nan, 500}, {{0, 500}, 10, inf, 500},
      {{0, 500}, 10, 50, 0},    {{0, 500}, 10, 50, nan},  {{0, 500}, -1, 50, 500},  {{0, 500}, nan, 50, 500},
      {{0, 500}, inf, 50, 500}, {{700, 900}, 10, 50, 500},
  };
  for (const auto& [range, duration, pointsPerSecond, width] : cases) {
    EXPECT_FALSE(MediaTimelineRuler::tickLayout(range, duration, pointsPerSecond, width))
        << range.lower << " " << duration << " " << pointsPerSecond << " " << width;
  }
}

TEST(MediaTimelineRulerLayout, TicksCoverTheWidenedVisibleRangeUpToTheDurationAndAtMost512) {
  // From 1000 points at 50 per second: (1000 − 64) ÷ 50 is 18.72 s, so the
  // first 2-second tick is at 18 s; the end, (1500 + 64) ÷ 50 = 31.28 s.
  EXPECT_EQ(MediaTimelineRuler::tickLayout({1000, 1500}, 1000, 50, 10'000), (Layout{18, 2, 8}));
  EXPECT_EQ(MediaTimelineRuler::tickLayout({1000, 1500}, 20, 50, 10'000), (Layout{18, 2, 2}));
  // The canvas ends the window too.
  EXPECT_EQ(MediaTimelineRuler::tickLayout({0, 1500}, 1000, 50, 400), (Layout{0, 2, 5}));
  EXPECT_EQ(MediaTimelineRuler::tickLayout({0, 800}, 0, 90, 800), (Layout{0, 1, 1}));
  // The default range: everything is visible.
  EXPECT_EQ(MediaTimelineRuler::tickLayout({}, 1e9, 90, 1e12), (Layout{0, 1, 512}));
  // So far in that a step of one second is lost in rounding: one tick.
  const auto far = MediaTimelineRuler::tickLayout({1e18, 1e18 + 800}, 1e30, 100, 1e30);
  ASSERT_TRUE(far);
  EXPECT_EQ(far->count, 1);
}

TEST(MediaTimelineRulerLabels, TickTimeAndPreciseLabels) {
  const std::pair<double, const char*> ticks[] = {{65.27, "1:05.2"}, {0, "0:00.0"},  {600, "10:00.0"},
                                                  {59.99, "0:59.9"}, {-2, "0:00.0"}, {nan, "0:00.0"},
                                                  {inf, "0:00.0"},   {1e300, "0:00.0"}};
  for (const auto& [seconds, text] : ticks) EXPECT_EQ(MediaTimelineRuler::tickLabel(seconds), text) << seconds;

  using enum RoundingRule;
  const std::tuple<double, RoundingRule, const char*> times[] = {
      {0, toNearestOrAwayFromZero, "0:00"},    {59.6, toNearestOrAwayFromZero, "1:00"},
      {605, towardZero, "10:05"},              {3725, towardZero, "62:05"},
      {7.9, towardZero, "0:07"},               {7.9, down, "0:07"},
      {7.1, up, "0:08"},                       {7.1, awayFromZero, "0:08"},
      {2.5, toNearestOrAwayFromZero, "0:03"},  {2.5, toNearestOrEven, "0:02"},
      {3.5, toNearestOrEven, "0:04"},          {2.6, toNearestOrEven, "0:03"},
      {-3, toNearestOrAwayFromZero, "0:00"},   {-3, up, "0:00"},
      {nan, towardZero, "0:00"},               {1e300, toNearestOrAwayFromZero, "0:00"},
  };
  for (const auto& [seconds, rule, text] : times) {
    EXPECT_EQ(MediaTimelineRuler::timeLabel(seconds, rule), text) << seconds << " " << int(rule);
  }

  const std::pair<double, const char*> precise[] = {{5.5, "0:05.50"},  {59.996, "1:00.00"}, {61.25, "1:01.25"},
                                                    {0, "0:00.00"},    {3599.999, "60:00.00"}, {inf, "—"},
                                                    {nan, "—"},        {1e300, "—"}};
  for (const auto& [seconds, text] : precise) {
    EXPECT_EQ(MediaTimelineRuler::preciseTimeLabel(seconds), QString::fromUtf8(text)) << seconds;
  }
}

// Whether anything is painted in the column band [x − 1, x + 1] at the
// height of the ticks.
bool tickDrawnNear(const QImage& image, int x) {
  for (int column = std::max(x - 1, 0); column <= x + 1 && column < image.width(); ++column) {
    if (qAlpha(image.pixel(column, image.height() - 4)) > 0) return true;
  }
  return false;
}

QImage drawn(MediaTimelineRuler& ruler) {
  QImage image(ruler.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  ruler.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  return image;
}

TEST(MediaTimelineRulerDrawing, TicksAndLabelsWhereTheLayoutPutsThemAndNowhereElse) {
  MediaTimelineRuler ruler;
  ruler.resize(500, 28);
  ruler.setPointsPerSecond(50);
  ruler.setDuration(5);
  const QImage image = drawn(ruler);
  // 2-second ticks at 0, 100 and 200 points; none at 6 s, past the end.
  for (const int x : {0, 100, 200}) EXPECT_TRUE(tickDrawnNear(image, x)) << x;
  for (const int x : {50, 150, 300}) EXPECT_FALSE(tickDrawnNear(image, x)) << x;
  // Each tick's label stands right of it, above the tick band.
  bool labelled = false;
  for (int y = 8; y < 19; ++y) {
    for (int x = 103; x < 140; ++x) labelled = labelled || qAlpha(image.pixel(x, y)) > 0;
  }
  EXPECT_TRUE(labelled);
  EXPECT_EQ(qAlpha(image.pixel(60, 12)), 0) << "labels only beside their ticks";

  // Scrolled to 1000...1500: the first tick drawn is 18 s, at 900 points.
  ruler.resize(2000, 28);
  ruler.setDuration(100);
  ruler.setVisibleRange({1000, 1500});
  const QImage scrolled = drawn(ruler);
  EXPECT_FALSE(tickDrawnNear(scrolled, 800));
  EXPECT_TRUE(tickDrawnNear(scrolled, 900));
  EXPECT_TRUE(tickDrawnNear(scrolled, 1200));
  EXPECT_FALSE(tickDrawnNear(scrolled, 1700));

  ruler.setPointsPerSecond(0);
  const QImage none = drawn(ruler);
  EXPECT_FALSE(tickDrawnNear(none, 900));
}

class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST(MediaTimelineRulerDrawing, AScrollThatKeepsTheSameTicksDoesNotRepaint) {
  MediaTimelineRuler ruler;
  ruler.resize(2000, 28);
  ruler.setPointsPerSecond(50);
  ruler.setDuration(100);
  ruler.setVisibleRange({1000, 1500});
  ruler.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&ruler));
  PaintCounter counter;
  ruler.installEventFilter(&counter);
  QCoreApplication::processEvents();
  counter.paints = 0;
  // 1010 − 64 still gives 18 s; 1500 + 64 + 10 still ends below 32 s.
  ruler.setVisibleRange({1010, 1510});
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 0);
  ruler.setVisibleRange({1200, 1700});
  EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 2000)) << "new ticks are painted";
  counter.paints = 0;
  ruler.setDuration(100);
  ruler.setPointsPerSecond(50);
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 0) << "equal values repaint nothing";
}

}  // namespace
