// The temperature module's numbers: which samples the graph plots, its
// ranges, and the texts of missing and present readings.
#include <gtest/gtest.h>

#include "app/system/TemperatureContent.h"

namespace {

using KestrelwoodCore::Date;
using KestrelwoodCore::TemperatureSample;
using KestrelwoodCore::TemperatureTrend;
using Orvanta::TemperatureGraphRange;

// Offsets count from one fixed instant, so results do not depend on the clock; negative offsets
// lie before it.
Date at(double seconds) { return KestrelwoodCore::dateFromUnixSeconds(1'750'000'000 + seconds); }

// Time and battery reading are the only inputs that matter to these tests. The id is random, so
// samples must be compared by their fields, not as wholes.
TemperatureSample sample(double seconds, std::optional<double> battery) {
  return TemperatureSample::make(KestrelwoodCore::UUID::random(), at(seconds), battery,
                                 KestrelwoodCore::SystemThermalState::nominal, false, false);
}

TEST(TemperatureGraph, PlotsTheHourEndingAtTheLastSampleWithBatteryReadingsOnly) {
  // The hour runs from -3600 to 0 and includes its start: the sample at -3600 stays, the one a
  // millisecond earlier falls out. The two samples without a battery reading are dropped as well,
  // which leaves 31 and 32 in their original order.
  const std::vector<TemperatureSample> samples{
      sample(-3600.001, 30), sample(-3600, 31), sample(-1800, std::nullopt), sample(-60, 32),
      sample(0, std::nullopt)};
  const auto plotted = Orvanta::lastHourSamples(samples);
  // ASSERT stops the test here on a wrong count, before the indexing below could run past the end.
  ASSERT_EQ(plotted.size(), 2u);
  EXPECT_EQ(plotted[0].batteryCelsius, 31);
  EXPECT_EQ(plotted[1].batteryCelsius, 32);
  // The last sample sets the hour even without a battery reading.
  const auto domain = Orvanta::temperatureGraphDomain(samples, at(999));
  // The passed time, at(999), is ignored because there are samples.
  EXPECT_EQ(domain.end, at(0));
  EXPECT_EQ(domain.start, at(-3600));
}

TEST(TemperatureGraph, WithoutSamplesTheHourEndsNow) {
  const auto domain = Orvanta::temperatureGraphDomain({}, at(500));
  EXPECT_EQ(domain.end, at(500));
  // 500 - 3600 = -3100.
  EXPECT_EQ(domain.start, at(-3100));
  EXPECT_TRUE(Orvanta::lastHourSamples({}).empty());
}

TEST(TemperatureGraph, RangeLeavesHalfADegreeAndIsNeverNarrowerThanTwo) {
  struct Case {
    std::vector<double> values;
    TemperatureGraphRange expected;
  };
  // No values give the fixed range 20 to 50. Otherwise half a degree is added at each end, so 30
  // to 34 becomes 29.5 to 34.5. If the result is narrower than two degrees, it is widened around
  // its middle: 30 and 30.6 first give 29.5 to 31.1, only 1.6 wide, so the range becomes 30.3 plus
  // and minus 1.
  const std::vector<Case> cases{
      {{}, {20, 50}},
      {{35, 35, 35}, {34, 36}},
      {{30, 32, 34}, {29.5, 34.5}},
      {{30, 30.6}, {29.3, 31.3}},
  };
  for (const auto& c : cases) {
    std::vector<TemperatureSample> plotted;
    for (std::size_t i = 0; i < c.values.size(); ++i) plotted.push_back(sample(double(i), c.values[i]));
    const auto range = Orvanta::temperatureGraphRange(plotted);
    // A small tolerance is needed because values such as 30.6 have no exact binary form.
    EXPECT_NEAR(range.lower, c.expected.lower, 1e-9) << c.values.size();
    EXPECT_NEAR(range.upper, c.expected.upper, 1e-9) << c.values.size();
  }
}

TEST(TemperatureTexts, MissingReadingsShowADashAndValuesOneDecimal) {
  EXPECT_EQ(Orvanta::batteryTemperatureText(std::nullopt), QStringLiteral("\u2014"));
  // A sample without a battery reading must look the same as no sample at all.
  EXPECT_EQ(Orvanta::batteryTemperatureText(sample(0, std::nullopt)), QStringLiteral("\u2014"));
  // Rounding can carry into the whole degrees, and the zero decimal is kept: 9.96 gives 10.0, not
  // 10.
  EXPECT_EQ(Orvanta::batteryTemperatureText(sample(0, 9.96)), QStringLiteral("10.0"));
  EXPECT_EQ(Orvanta::batteryTemperatureText(sample(0, 36.46)), QStringLiteral("36.5"));
  EXPECT_EQ(Orvanta::chipTemperatureLabel(QStringLiteral("CPU"), 61.3), QStringLiteral("CPU 61.3 \u00B0C"));
  // The unit goes away together with the value; only the name and the dash remain.
  EXPECT_EQ(Orvanta::chipTemperatureLabel(QStringLiteral("GPU"), std::nullopt), QStringLiteral("GPU \u2014"));
  EXPECT_EQ(Orvanta::temperatureTrendLabel(TemperatureTrend::unavailable), QStringLiteral("Collecting"));
  EXPECT_EQ(Orvanta::temperatureTrendSymbol(TemperatureTrend::unavailable), QStringLiteral("minus"));
  EXPECT_EQ(Orvanta::temperatureTrendSymbol(TemperatureTrend::rising), QStringLiteral("arrow.up.right"));
}

}  // namespace
