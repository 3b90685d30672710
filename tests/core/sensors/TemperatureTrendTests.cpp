/*
 * Checks how a list of timed battery samples is reduced to rising, steady, falling or unavailable,
 * and how those results convert to and from text. The expected trend compares the earliest and the
 * latest battery value inside the window, whatever the list order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/TemperatureTrend.h"

using namespace KestrelwoodCore;

namespace {

// A sample `minutes` after a fixed start; NaN battery means none.
TemperatureSample at(double minutes, std::optional<double> battery) {
  // Ten minutes are 600 seconds, which is why a 600-second window just includes at(0) when the
  // newest sample is at(10), and a 300-second one leaves it out.
  return TemperatureSample::make(UUID::random(), dateFromUnixSeconds(1'700'000'000 + minutes * 60), battery,
                                 SystemThermalState::nominal, false, false);
}

}  // namespace

// In the unsorted case the ends are 30.0 and 31.0, a rise of 1.0, and the 35.0 between them has no
// effect. In the ties case the right pair is 30.0 and 30.2, a change of 0.2 and so steady; picking
// 29.0 or 40.0 would give rising.
TEST(TemperatureTrend, DetectOverWindow) {
  const auto none = std::nullopt;
  const struct {
    const char* name;
    std::vector<TemperatureSample> samples;
    double windowSeconds;
    TemperatureTrend expected;
  } cases[] = {
      {"no samples", {}, 1800, TemperatureTrend::unavailable},
      {"no battery temperatures", {at(0, none), at(10, none)}, 1800, TemperatureTrend::unavailable},
      {"rising", {at(0, 30.0), at(10, 31.0)}, 1800, TemperatureTrend::rising},
      {"steady", {at(0, 30.0), at(10, 30.3)}, 1800, TemperatureTrend::steady},
      {"falling", {at(0, 31.0), at(10, 30.0)}, 1800, TemperatureTrend::falling},
      {"only the latest inside the window", {at(0, 30.0), at(10, 31.0)}, 300, TemperatureTrend::unavailable},
      {"window edge is inside", {at(0, 30.0), at(10, 31.0)}, 600, TemperatureTrend::rising},
      {"exactly the minimum rises", {at(0, 30.0), at(10, 30.5)}, 1800, TemperatureTrend::rising},
      {"exactly the minimum falls", {at(0, 30.5), at(10, 30.0)}, 1800, TemperatureTrend::falling},
      {"unsorted", {at(10, 31.0), at(0, 30.0), at(5, 35.0)}, 1800, TemperatureTrend::rising},
      {"samples without battery are skipped, not zero",
       {at(0, none), at(2, 30.0), at(6, none), at(10, 30.2)},
       1800,
       TemperatureTrend::steady},
      {"latest without battery does not count", {at(0, 30.0), at(5, 31.0), at(10, none)}, 1800, TemperatureTrend::rising},
      {"single instant", {at(10, 30.0), at(10, 32.0)}, 1800, TemperatureTrend::unavailable},
      // On equal latest times the later in the list is b1; on equal earliest
      // times the earlier in the list is b0.
      {"ties pick by list order", {at(0, 30.0), at(0, 29.0), at(10, 40.0), at(10, 30.2)}, 1800, TemperatureTrend::steady},
  };
  for (const auto& c : cases) {
    // The 0.5 is the smallest change that counts, in either direction. 30.0 and 30.5 are exact in
    // binary, so the boundary cases do not hinge on rounding.
    EXPECT_EQ(detectTemperatureTrend(c.samples, TimeInterval(c.windowSeconds), 0.5), c.expected) << c.name;
  }
}

TEST(TemperatureTrend, RawValues) {
  for (const auto trend : {TemperatureTrend::rising, TemperatureTrend::steady, TemperatureTrend::falling,
                           TemperatureTrend::unavailable}) {
    EXPECT_EQ(temperatureTrendFromRawValue(rawValue(trend)), trend);
  }
  EXPECT_EQ(rawValue(TemperatureTrend::unavailable), "unavailable");
  // Parsing is case-sensitive, and unknown text gives no trend instead of falling back to
  // unavailable.
  EXPECT_EQ(temperatureTrendFromRawValue("Rising"), std::nullopt);
}
