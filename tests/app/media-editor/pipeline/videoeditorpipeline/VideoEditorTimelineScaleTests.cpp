// The waveform bars and the timeline's scale, on tables of cases.
#include <gtest/gtest.h>

#include <limits>

#include "app/media-editor/pipeline/VideoEditorTimelineScale.h"

namespace {

using namespace Orvanta;

// Width 5 gives 2 bars, not 3, and width 1, whose half is below one bar, still gives 1. The cap of
// 16384 applies to finite widths: positive infinity gives 1, like NaN and negative widths.
TEST(VideoEditorTimelineScaleTest, BarCountIsHalfTheWidthWithinOneAnd16384) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<double, std::int64_t> cases[] = {
      {300, 150}, {1, 1}, {0, 1}, {40000, 16384}, {inf, 1}, {-inf, 1}, {std::nan(""), 1}, {-20, 1}, {5, 2}};
  for (const auto& [width, count] : cases) EXPECT_EQ(waveformBarCount(width), count) << width;
}

TEST(VideoEditorTimelineScaleTest, BarsTakeTheLargestValueOfEachSpan) {
  const std::vector<float> peaks{1, 5, 2, 8, 3, 0};
  // Spans may differ in length. Four bars over six peaks are 1.5 peaks each, so with bounds
  // rounded down they hold peak 0, peaks 1 and 2, peak 3, and peaks 4 and 5: 1, 5, 8, 3. Asking
  // for more bars than peaks returns the peaks unstretched.
  const std::pair<std::int64_t, std::vector<float>> cases[] = {
      {3, {5, 8, 3}}, {4, {1, 5, 8, 3}}, {10, peaks}, {6, peaks}, {1, {8}}, {0, {}}, {-3, {}}};
  for (const auto& [count, bars] : cases) EXPECT_EQ(waveformBars(peaks, count), bars) << count;
  EXPECT_TRUE(waveformBars({}, 4).empty());
  // A sub-range of a clip's peaks.
  EXPECT_EQ(waveformBars(std::span(peaks).subspan(2, 3), 2), (std::vector<float>{2, 8}));
}

TEST(VideoEditorTimelineScaleTest, ScaleFollowsViewportExtentAndClampedZoom) {
  const double nan = std::nan("");
  // The rows fit a content width of viewport less 72, at least 1, times the zoom. Zoom is held
  // from 0.5 to 32, with NaN read as 0.5. At 0.25 the points per second halve to 46.4 but the
  // width stays 928, so 20 s are covered. A zero or non-finite extent counts as 0.05 s.
  const struct {
    double viewport, extent, zoom;
    double width, pps, seconds;
  } cases[] = {
      {1000, 10, 1, 928, 92.8, 10},       {1000, 10, 0.25, 928, 46.4, 20},   {1000, 10, 100, 29696, 2969.6, 10},
      {1000, 0, 1, 928, 18560, 0.05},     {1000, nan, 1, 928, 18560, 0.05},  {1000, 10, nan, 928, 46.4, 20},
      {50, 10, 1, 1, 0.1, 10},            {800, 20, 1, 728, 36.4, 20},       {800, 20, 2, 1456, 72.8, 20},
      {1000, std::numeric_limits<double>::infinity(), 1, 928, 18560, 0.05},
  };
  for (const auto& c : cases) {
    const auto scale = timelineScale(c.viewport, c.extent, c.zoom);
    EXPECT_NEAR(scale.contentWidth, c.width, 1e-9) << c.viewport << " " << c.extent << " " << c.zoom;
    EXPECT_NEAR(scale.pointsPerSecond, c.pps, 1e-9) << c.viewport << " " << c.extent << " " << c.zoom;
    EXPECT_NEAR(scale.secondsCovered, c.seconds, 1e-9) << c.viewport << " " << c.extent << " " << c.zoom;
  }
}

}  // namespace
