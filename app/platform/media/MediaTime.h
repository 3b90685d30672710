#pragma once
// Media times: an integer count over a timescale (600,000 a second unless
// said otherwise), exact where seconds in a double are not, and ranges of
// them. Comparisons and sums work across timescales. Plain values.
#include <cstdint>
#include <compare>

namespace Orvanta {

inline constexpr std::int32_t mediaTimescale = 600'000;

struct MediaTime {
  std::int64_t value = 0;
  std::int32_t timescale = mediaTimescale;

  // Rounded to the nearest tick; non-finite seconds give zero.
  static MediaTime fromSeconds(double seconds, std::int32_t timescale = mediaTimescale);
  double seconds() const;
  // The same instant over another timescale, rounded to the nearest tick.
  MediaTime convertedTo(std::int32_t newTimescale) const;

  friend bool operator==(const MediaTime& a, const MediaTime& b);
  friend std::strong_ordering operator<=>(const MediaTime& a, const MediaTime& b);
  // Over the finer of the two timescales.
  friend MediaTime operator+(const MediaTime& a, const MediaTime& b);
  friend MediaTime operator-(const MediaTime& a, const MediaTime& b);
};

struct MediaTimeRange {
  MediaTime start;
  MediaTime duration;

  MediaTime end() const { return start + duration; }
  bool isEmpty() const { return duration.value <= 0; }
  // Start inclusive, end exclusive.
  bool contains(MediaTime time) const { return start <= time && time < end(); }
  bool operator==(const MediaTimeRange&) const = default;
};

}  // namespace Orvanta
