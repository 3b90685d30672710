/*
 * Turns peaks and a time map into what a waveform strip draws, without keeping state. Values come
 * either from storedWaveformPeaks or from a read at the times waveformBarSourceTimes gives, and
 * waveformBarRects turns them into rectangles.
 */
#include "app/media-editor/timeline/VideoEditorTimelineWaveform.h"

#include <algorithm>
#include <cmath>

#include "app/media-editor/pipeline/VideoEditorTimelineScale.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"

namespace Orvanta {

std::vector<float> storedWaveformPeaks(std::span<const float> peaks, double trimStart, double trimEnd,
                                       double sourceDuration, const VideoEditorTimeMap& timeMap) {
  const auto n = static_cast<std::ptrdiff_t>(peaks.size());
  if (n == 0 || !(sourceDuration > 0)) return {};
  auto index = [](double value, std::ptrdiff_t lower, std::ptrdiff_t upper) {
    if (!std::isfinite(value)) return lower;
    // Clamped while still a double, because casting a value outside the integer's range is
    // undefined.
    return std::clamp(static_cast<std::ptrdiff_t>(std::clamp(value, -1e15, 1e15)), lower, upper);
  };
  // trimEnd is a length cut from the end, not a position. With 100 peaks over 10 s, trimStart 2.5
  // and trimEnd 5 give lo 25 and hi 50, so peaks 25 to 49. The lower bound lo + 1 keeps at least
  // one peak.
  if (timeMap.segments.size() < 2) {
    const auto lo = index(trimStart / sourceDuration * double(n), 0, n - 1);
    const auto hi = index((sourceDuration - trimEnd) / sourceDuration * double(n), lo + 1, n);
    return {peaks.begin() + lo, peaks.begin() + hi};
  }
  const double length = timelineLength(timeMap);
  std::vector<float> values(static_cast<std::size_t>(n));
  for (std::ptrdiff_t j = 0; j < n; ++j) {
    const double t = double(j) / double(std::max<std::ptrdiff_t>(n - 1, 1)) * length;
    const double s = sourceTimeAt(timeMap.segments, t);
    values[static_cast<std::size_t>(j)] = peaks[static_cast<std::size_t>(index(s / sourceDuration * double(n - 1), 0, n - 1))];
  }
  return values;
}

std::vector<double> waveformBarSourceTimes(const VideoEditorTimeMap& timeMap, int count) {
  std::vector<double> times(static_cast<std::size_t>(std::max(count, 0)), 0.0);
  const auto& segments = timeMap.segments;
  if (segments.empty()) return times;
  const double length = timelineLength(timeMap);
  for (int i = 0; i < count; ++i) {
    const double t = (i + 0.5) / count * length;
    // Finds the first segment that ends at or after t, so segments must be in timeline order; a
    // shared boundary belongs to the earlier one. Four bars over 8 s sample at 1, 3, 5 and 7 s.
    auto found = std::lower_bound(segments.begin(), segments.end(), t, [](const VideoEditorTimeMapSegment& s, double x) {
      return s.start + s.duration < x;
    });
    if (found == segments.end()) found = std::prev(segments.end());
    const double f = found->duration > 0 ? std::clamp((t - found->start) / found->duration, 0.0, 1.0) : 0.0;
    times[static_cast<std::size_t>(i)] = found->sourceStart + found->sourceDuration * f;
  }
  return times;
}

std::vector<QRectF> waveformBarRects(std::span<const float> values, int count, double width, double height,
                                     float gain) {
  if (values.empty() || count < 1 || !(width > 0) || !(height > 0)) return {};
  const auto bars = waveformBars(values, count);
  const auto m = static_cast<std::int64_t>(bars.size());
  const double c = count;
  // At a pitch of 4 points a bar is 2.6 wide; at 2 points the 0.75 minimum applies.
  const double barWidth = std::max(width / c - 1.4, 0.75);
  std::vector<QRectF> rects;
  rects.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    // Fewer bars than slots are repeated: 2 bars over 4 slots give indices 0, 0, 1, 1.
    const float v = gain * bars[static_cast<std::size_t>(std::min(i * m / count, m - 1))];
    const double amplitude = std::isnan(v) ? 0.0 : std::clamp<double>(v, 0, 1);
    const double h = std::max(height * amplitude, 1.0);
    rects.emplace_back(width * double(i) / c, (height - h) / 2, barWidth, h);
  }
  return rects;
}

}  // namespace Orvanta
