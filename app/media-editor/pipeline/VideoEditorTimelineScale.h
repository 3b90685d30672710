#pragma once
// Sizes on screen made into the numbers the timeline draws with: how many
// waveform bars a width holds, the bars from a run of peaks, and the
// timeline's content width and scale at a zoom. Pure; any thread.
#include <cstdint>
#include <span>
#include <vector>

namespace Orvanta {

// One bar per two points, 1...16384; 1 for a width that is not finite.
std::int64_t waveformBarCount(double width);

// The run cut into min(count, peaks) spans in order, each bar the largest
// value of its span; nothing for an empty run or a count below 1.
std::vector<float> waveformBars(std::span<const float> peaks, std::int64_t count);

struct VideoEditorTimelineScale {
  double contentWidth = 0;
  double pointsPerSecond = 0;
  // Seconds the content width spans.
  double secondsCovered = 0;
};

// The viewport less 72 points (at least 1) times the zoom (0.5...32) over
// the extent (at least 0.05 s); below zoom 1 the content keeps the usable
// width and spans more than the extent.
VideoEditorTimelineScale timelineScale(double viewportWidth, double extent, double zoom);

}  // namespace Orvanta
