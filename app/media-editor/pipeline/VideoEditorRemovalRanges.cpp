/*
 * Works out what a cut timeline looks like. mergedRanges yields sorted, disjoint ranges, and the
 * other two functions count on that order and would miscount on overlaps.
 */
#include "app/media-editor/pipeline/VideoEditorRemovalRanges.h"

#include <algorithm>

namespace Orvanta {

std::vector<VideoEditorTimeRange> mergedRanges(std::vector<VideoEditorTimeRange> ranges) {
  // Empty ones go first: a NaN start would break the sort's ordering (the
  // test is also false for NaN at either end).
  std::erase_if(ranges, [](const auto& range) { return !(range.start < range.end); });
  std::stable_sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  std::vector<VideoEditorTimeRange> merged;
  for (const auto& range : ranges) {
    if (!merged.empty() && range.start <= merged.back().end) {
      // The max keeps a range lying inside an earlier one from shortening it: 0..10 followed by
      // 2..3 stays 0..10.
      merged.back().end = std::max(merged.back().end, range.end);
    } else {
      merged.push_back(range);
    }
  }
  return merged;
}

std::vector<VideoEditorTimeRange> remainingRanges(double lo, double hi, const std::vector<VideoEditorTimeRange>& removed) {
  std::vector<VideoEditorTimeRange> kept;
  double cursor = lo;
  for (const auto& range : removed) {
    if (!(cursor < range.end && range.start < hi)) continue;
    // With lo 0, hi 10 and 2..4 removed, this keeps 0..2, the cursor moves to 4 and the tail adds
    // 4..10.
    if (cursor < range.start) kept.push_back({cursor, std::min(hi, range.start)});
    cursor = std::max(cursor, range.end);
  }
  if (cursor < hi) kept.push_back({cursor, hi});
  return kept;
}

double shiftedTime(double time, const std::vector<VideoEditorTimeRange>& removed) {
  double total = 0;
  // With 2..4 removed, time 3 loses 1 and lands on 2, while time 5 loses 2 and lands on 3.
  for (const auto& range : removed) total += std::max(0.0, std::min(range.end, time) - range.start);
  return time - total;
}

}  // namespace Orvanta
