/*
 * Forces numbers into a range, handling the values that plain comparisons or a narrowing cast
 * would let through wrongly.
 */
#include "app/platform/settings/SettingsRanges.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orvanta::Settings {

double clamped(double value, const DoubleRange& range) {
  if (!std::isfinite(value) && range.nonFinite) return *range.nonFinite;
  // NaN compares false with everything, so the min and max below would return it unchanged.
  if (std::isnan(value)) return range.lower;
  return std::min(std::max(value, range.lower), range.upper);
}

int clamped(std::int64_t value, IntegerRange range) {
  // Clamping happens in 64 bits, before the cast could wrap.
  return static_cast<int>(std::clamp<std::int64_t>(value, range.lower, range.upper));
}

int saturatedInt(std::int64_t value) {
  return clamped(value, {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()});
}

}  // namespace Orvanta::Settings
