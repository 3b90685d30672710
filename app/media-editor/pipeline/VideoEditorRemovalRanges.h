#pragma once
// The time arithmetic of removing stretches of the timeline and closing the
// space they leave: a clean list of removed ranges, the parts of a span that
// survive them, and where a time lands once they are gone. Pure; any thread.
#include <vector>

namespace Orvanta {

// Half-open: start ..< end, seconds on the timeline.
struct VideoEditorTimeRange {
  double start = 0;
  double end = 0;
  friend bool operator==(const VideoEditorTimeRange&, const VideoEditorTimeRange&) = default;
};

// Sorted by start (stable), empty and NaN ranges dropped, overlapping or
// touching ones joined.
std::vector<VideoEditorTimeRange> mergedRanges(std::vector<VideoEditorTimeRange> ranges);
// The parts of lo ..< hi no removed range covers, in time order; parts may be
// arbitrarily short. `removed` as mergedRanges gives it.
std::vector<VideoEditorTimeRange> remainingRanges(double lo, double hi, const std::vector<VideoEditorTimeRange>& removed);
// `time` less the removed length before it: a time inside a range lands on
// the range's start.
double shiftedTime(double time, const std::vector<VideoEditorTimeRange>& removed);

}  // namespace Orvanta
