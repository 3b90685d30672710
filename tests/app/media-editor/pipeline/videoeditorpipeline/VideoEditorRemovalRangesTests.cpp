// The removal arithmetic: merging, the surviving parts of a span and the
// shifted time, on tables of cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/media-editor/pipeline/VideoEditorRemovalRanges.h"

namespace {

using namespace Orvanta;
using Ranges = std::vector<VideoEditorTimeRange>;

TEST(VideoEditorRemovalRangesTest, MergingSortsDropsEmptyAndJoinsOverlappingOrTouching) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    Ranges input;
    Ranges expected;
  } cases[] = {
      {{{5, 7}, {1, 3}, {2, 4}, {4, 4.5}}, {{1, 4.5}, {5, 7}}},
      {{}, {}},
      {{{3, 3}, {4, 2}, {nan, 5}, {1, nan}}, {}},
      // A NaN start among them no longer leaves the list unsorted.
      {{{5, 7}, {nan, 6}, {1, 3}}, {{1, 3}, {5, 7}}},
      {{{0, 10}, {2, 3}}, {{0, 10}}},
      {{{1, 2}, {2.5, 3}}, {{1, 2}, {2.5, 3}}},
  };
  // In the first case the sorted input is 1-3, 2-4, 4-4.5, 5-7. The first two overlap and the
  // third touches at 4, giving 1-4.5; the gap up to 5 keeps 5-7 apart.
  for (const auto& c : cases) EXPECT_EQ(mergedRanges(c.input), c.expected);
}

TEST(VideoEditorRemovalRangesTest, RemainingPartsLeaveOutEveryRemovedRange) {
  const struct {
    double lo, hi;
    Ranges removed;
    Ranges expected;
  } cases[] = {
      {0, 10, {{2, 3}, {5, 12}}, {{0, 2}, {3, 5}}},
      {4, 6, {{0, 10}}, {}},
      {4, 6, {}, {{4, 6}}},
      {4, 6, {{6, 8}, {0, 4}}, {{4, 6}}},
      {8, 20, {{10, 14}}, {{8, 10}, {14, 20}}},
  };
  // Removed ranges may reach past the span, as 5-12 does in 0-10, and may come unsorted. Those
  // that only touch its ends, 0-4 and 6-8 around 4-6, take nothing away.
  for (const auto& c : cases) EXPECT_EQ(remainingRanges(c.lo, c.hi, c.removed), c.expected) << c.lo << ".." << c.hi;
}

TEST(VideoEditorRemovalRangesTest, ShiftedTimeSubtractsOnlyWhatLiesBefore) {
  const Ranges removed{{2, 3}, {5, 7}};
  // A time inside a removed range lands on the cut: 2.5 becomes 2. For 6, one second goes for 2-3
  // and one for the part of 5-7 already passed, giving 4.
  const std::pair<double, double> cases[] = {{1, 1}, {2, 2}, {2.5, 2}, {3, 2}, {4, 3}, {6, 4}, {8, 5}};
  for (const auto& [time, expected] : cases) EXPECT_DOUBLE_EQ(shiftedTime(time, removed), expected) << time;
}

}  // namespace
