/*
 * Converts, compares and adds times kept as integer counts over a timescale. Changes of scale
 * share one rounding helper, while comparison cross-multiplies in 128 bits and never rounds.
 */
#include "app/platform/media/MediaTime.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Orvanta {

namespace {

using Wide = __int128;

std::int64_t rescaled(std::int64_t value, std::int32_t from, std::int32_t to) {
  if (from == to || from <= 0) return value;
  // Round half away from zero.
  const Wide product = static_cast<Wide>(value) * to;
  // Integer division truncates toward zero, so the half takes the product's sign: 5 ticks of 10
  // become 1 of 1, and -5 become -1.
  const Wide half = from / 2;
  return static_cast<std::int64_t>(product >= 0 ? (product + half) / from : (product - half) / from);
}

std::int32_t finer(std::int32_t a, std::int32_t b) { return std::max(a, b); }

}  // namespace

MediaTime MediaTime::fromSeconds(double seconds, std::int32_t timescale) {
  if (!std::isfinite(seconds) || timescale <= 0) return {0, timescale > 0 ? timescale : mediaTimescale};
  return {static_cast<std::int64_t>(std::llround(seconds * timescale)), timescale};
}

double MediaTime::seconds() const {
  return timescale > 0 ? static_cast<double>(value) / timescale : 0;
}

MediaTime MediaTime::convertedTo(std::int32_t newTimescale) const {
  return {rescaled(value, timescale, newTimescale), newTimescale};
}

bool operator==(const MediaTime& a, const MediaTime& b) { return (a <=> b) == 0; }

// Needs positive timescales. 1 over 2 equals 300,000 over 600,000, since both products are
// 600,000.
std::strong_ordering operator<=>(const MediaTime& a, const MediaTime& b) {
  const Wide left = static_cast<Wide>(a.value) * b.timescale;
  const Wide right = static_cast<Wide>(b.value) * a.timescale;
  return left < right ? std::strong_ordering::less
                      : (left > right ? std::strong_ordering::greater : std::strong_ordering::equal);
}

MediaTime operator+(const MediaTime& a, const MediaTime& b) {
  // Exact when the larger timescale is a multiple of the smaller; otherwise one operand is rounded
  // first: in 1/3 + 1/2, the half becomes 2/3.
  const std::int32_t scale = finer(a.timescale, b.timescale);
  return {a.convertedTo(scale).value + b.convertedTo(scale).value, scale};
}

MediaTime operator-(const MediaTime& a, const MediaTime& b) {
  const std::int32_t scale = finer(a.timescale, b.timescale);
  return {a.convertedTo(scale).value - b.convertedTo(scale).value, scale};
}

}  // namespace Orvanta
