// The history plot's series, repeated points and nearest-sample search, and
// where the hover card goes and what it says.
#include <QLocale>

#include <gtest/gtest.h>

#include "app/system/thermal/TemperatureHistoryHover.h"
#include "app/system/thermal/TemperatureHistoryPlot.h"

namespace {

using namespace Orvanta;
using KestrelwoodCore::TemperatureSample;

// The cut-off and each sample time in these tests are offsets from this instant, so a sample at
// -500 is still a valid positive time.
constexpr double start = 1'000'000;  // seconds since the reference date

// Each call draws a new random id, so two calls with the same arguments give different samples. A
// test that compares ids has to keep its samples in a vector. Passing std::nullopt as battery
// makes a sample without a battery reading.
TemperatureSample sampleAt(double offset, std::optional<double> battery = 30, bool session = false,
                           bool lidClosed = false) {
  TemperatureSample sample = TemperatureSample::make(KestrelwoodCore::UUID::random(),
                                                     KestrelwoodCore::dateFromReferenceSeconds(start + offset), battery,
                                                     KestrelwoodCore::SystemThermalState::nominal, session, lidClosed);
  return sample;
}

// With since at 0 the cut-off falls on start itself: sampleAt(0) is kept, sampleAt(-500) is
// dropped.
TemperatureHistoryPlot plotOf(const std::vector<TemperatureSample>& samples, double since = 0) {
  return TemperatureHistoryPlot(samples, KestrelwoodCore::dateFromReferenceSeconds(start + since),
                                TemperatureHistorySensor::battery);
}

// Gives one entry per plotted point, not per sample, so the list grows when a point is repeated
// and shrinks when a sample is skipped.
std::vector<int> segments(const TemperatureHistoryPlot& plot) {
  std::vector<int> made;
  for (const auto& point : plot.points()) made.push_back(point.segment);
  return made;
}

TEST(TemperatureHistoryPlot, SeriesSplitOnGapsOverNinetySecondsAndRepeatAtModeChanges) {
  struct Case {
    const char* name;
    std::vector<TemperatureSample> samples;
    std::vector<int> segments;
  };
  // A mode change within 90 s repeats the earlier point in the new series, so two samples give {0,
  // 1, 1}. Over a 300 s gap nothing is repeated and the result is {0, 1}. The unread sample at 60
  // is followed by one at 85, so its plotted neighbours are still under 90 s apart.
  const Case cases[] = {
      {"90 s keeps", {sampleAt(0), sampleAt(90)}, {0, 0}},
      {"91 s splits", {sampleAt(0), sampleAt(91)}, {0, 1}},
      {"a session starts", {sampleAt(0), sampleAt(60, 31, true)}, {0, 1, 1}},
      {"a mode change over a gap", {sampleAt(0), sampleAt(300, 31, true)}, {0, 1}},
      {"the lid alone is monitoring", {sampleAt(0), sampleAt(60, 31, false, true)}, {0, 0}},
      {"an unread sample is skipped", {sampleAt(0), sampleAt(60, std::nullopt), sampleAt(85)}, {0, 0}},
      {"too old is skipped", {sampleAt(-500), sampleAt(0)}, {0}},
  };
  for (const auto& c : cases) {
    const auto plot = plotOf(c.samples);
    EXPECT_EQ(segments(plot), c.segments) << c.name;
  }

  // The repeated point keeps the first sample's id but takes segment 1 and the new mode. The pair
  // of sample id and segment therefore stays unique, though two points come from one sample.
  const std::vector<TemperatureSample> change{sampleAt(0, 28), sampleAt(60, 35, true)};
  const auto plot = plotOf(change);
  ASSERT_EQ(plot.points().size(), 3U);
  EXPECT_EQ(plot.points()[0].id, (TemperatureHistoryPlot::Point::ID{change[0].id, 0}));
  EXPECT_EQ(plot.points()[1].id, (TemperatureHistoryPlot::Point::ID{change[0].id, 1}));
  EXPECT_EQ(plot.points()[1].mode, TemperatureHistoryMode::sessionLidOpen);
  EXPECT_EQ(plot.points()[2].id, (TemperatureHistoryPlot::Point::ID{change[1].id, 1}));
  EXPECT_EQ(plot.low(), 28);
  EXPECT_EQ(plot.high(), 35);
  EXPECT_EQ(rawValue(TemperatureHistoryMode::sessionLidClosed), QStringLiteral("Session \u00B7 Lid closed"));
  // The separator is part of the raw value: a hyphen in place of the middle dot is not recognised.
  EXPECT_FALSE(temperatureHistoryModeFromRawValue(QStringLiteral("Session - Lid open")));
}

TEST(TemperatureHistoryPlot, NearestSampleWithinFortyFiveSeconds) {
  const std::vector<TemperatureSample> samples{sampleAt(0), sampleAt(60), sampleAt(120)};
  const auto plot = plotOf(samples);
  // Asserted first because the tie rule depends on it: an ordered plot gives a tie to the earlier
  // sample, an unordered one to the later point.
  ASSERT_TRUE(plot.chronological());
  EXPECT_EQ(plot.nearestSampleIndex(start + 30), 0U) << "equidistant goes to the earlier";
  EXPECT_EQ(plot.nearestSampleIndex(start + 31), 1U);
  EXPECT_EQ(plot.nearestSampleIndex(start + 165), 2U);
  // The reach of 45 s is inclusive: 165 is 45 s after the last sample and finds it, 166 is 46 s
  // after and finds none.
  EXPECT_EQ(plot.nearestSampleIndex(start + 166), std::nullopt);
  EXPECT_EQ(plot.nearestSampleIndex(start - 45), 0U);
  EXPECT_EQ(plot.nearestSampleIndex(std::nan("")), std::nullopt);
  EXPECT_EQ(plotOf({}).nearestSampleIndex(start), std::nullopt);

  // Out of order: a scan whose ties go to the later point.
  const std::vector<TemperatureSample> shuffled{sampleAt(60), sampleAt(0), sampleAt(40)};
  // The distances from 30 are 30, 30 and 10, so index 2 wins; from -10 they are 70, 10 and 50, so
  // index 1 wins.
  const auto scanned = plotOf(shuffled);
  EXPECT_FALSE(scanned.chronological());
  EXPECT_EQ(segments(scanned), (std::vector<int>{0, 0, 0})) << "going back in time starts no series";
  // "Later" means later in the list: index 1 is the sample at 0, the older of the two.
  EXPECT_EQ(plotOf({sampleAt(60), sampleAt(0)}).nearestSampleIndex(start + 30), 1U) << "a tie goes to the later point";
  EXPECT_EQ(scanned.nearestSampleIndex(start + 30), 2U);
  EXPECT_EQ(scanned.nearestSampleIndex(start - 10), 1U);
}

TEST(TemperatureHistoryHover, TheCardStaysInsideThePlotArea) {
  const QRectF area(40, 20, 600, 300);
  EXPECT_EQ(hoverCardFrame(area, {100, 200}), QRectF(112, 28, 240, 0)) << "12 right of the dot";
  // 600 + 12 would put the right end at 852, past the area's edge at 640, so the left moves back
  // to 640 - 240 = 400.
  EXPECT_EQ(hoverCardFrame(area, {600, 200}), QRectF(400, 28, 240, 0)) << "ends on the right edge";
  EXPECT_EQ(hoverCardFrame(QRectF(40, 20, 200, 300), {150, 100}), QRectF(40, 28, 200, 0)) << "narrow: the whole width";
  EXPECT_TRUE(plotAreaContains(area, {40, 20}));
  // Left and top edges count as inside, right and bottom do not. QRectF::contains also accepts
  // points on the far edges, so it cannot replace this check.
  EXPECT_FALSE(plotAreaContains(area, {640, 100})) << "the right edge is outside";
  EXPECT_FALSE(plotAreaContains(area, {100, 320})) << "the bottom edge is outside";

  const auto sample = sampleAt(0, 54.25);
  // QStringList::value returns an empty string for a missing line, so a short list fails the
  // comparison instead of reading out of range.
  EXPECT_EQ(hoverReadoutLines(sample, 54.25, QStringLiteral("CPU"), QLocale(QLocale::English)).value(0),
            QStringLiteral("CPU \u00B7 54.25 °C"));
  EXPECT_EQ(hoverReadoutLines(sample, 54.25, QStringLiteral("CPU"), QLocale(QLocale::German)).value(0),
            QStringLiteral("CPU \u00B7 54,25 °C"));
  EXPECT_EQ(hoverReadoutLines(sample, 54.25, QStringLiteral("CPU")).value(2), QStringLiteral("Nominal"));
}

}  // namespace
