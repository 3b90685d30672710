/*
 * Turns widths, peaks and zoom into drawing numbers by plain arithmetic, with unusable input
 * replaced before it reaches a division or an integer cast.
 */
#include "app/media-editor/pipeline/VideoEditorTimelineScale.h"

#include <algorithm>
#include <cmath>

namespace Orvanta {

std::int64_t waveformBarCount(double width) {
  if (!std::isfinite(width)) return 1;
  const double half = std::min(std::max(width, 0.0) / 2, 16384.0);
  return std::max<std::int64_t>(static_cast<std::int64_t>(std::trunc(half)), 1);
}

std::vector<float> waveformBars(std::span<const float> peaks, std::int64_t count) {
  const auto n = static_cast<std::int64_t>(peaks.size());
  if (n == 0 || count < 1) return {};
  const std::int64_t m = std::min(count, n);
  std::vector<float> bars;
  bars.reserve(static_cast<std::size_t>(m));
  for (std::int64_t i = 0; i < m; ++i) {
    // Since m is at most n, no span is empty, and each span starts where the last ended: 5 peaks
    // in 2 bars give 0 to 2 and 2 to 5, ends excluded.
    const std::int64_t from = i * n / m;
    const std::int64_t to = (i + 1) * n / m;
    float value = peaks[static_cast<std::size_t>(from)];
    for (std::int64_t j = from + 1; j < to; ++j) {
      if (value < peaks[static_cast<std::size_t>(j)]) value = peaks[static_cast<std::size_t>(j)];
    }
    bars.push_back(value);
  }
  return bars;
}

VideoEditorTimelineScale timelineScale(double viewportWidth, double extent, double zoom) {
  const double usable = std::isfinite(viewportWidth) ? std::max(viewportWidth - 72, 1.0) : 1.0;
  // NaN is tested first because no comparison would catch it.
  const double usedZoom = std::isnan(zoom) || zoom < 0.5 ? 0.5 : std::min(zoom, 32.0);
  const double zoomedWidth = usable * usedZoom;
  const double usedExtent = !std::isfinite(extent) || extent < 0.05 ? 0.05 : extent;
  const double pointsPerSecond = zoomedWidth / usedExtent;
  // Viewport 1072, extent 10 and zoom 0.5 give 500 zoomed points, 50 per second, and a content
  // width of 1000 that covers 20 s.
  const double contentWidth = std::max(usable, zoomedWidth);
  return {contentWidth, pointsPerSecond, contentWidth / pointsPerSecond};
}

}  // namespace Orvanta
