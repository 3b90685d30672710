/*
 * Checks the CSV export as one string, so header, field order, rounding and line breaks are fixed
 * together. Each case pairs a sample with its expected line, and the loop joins those lines behind
 * the header to compare with one encode call.
 */
#include "core/TemperatureCSV.h"

#include "HistoryTestSupport.h"

using namespace HistoryTest;

namespace {

constexpr const char* kHeader =
    "timestamp,battery_celsius,thermal_state,session_active,lid_closed,cpu_max_celsius,gpu_max_celsius";

TEST(TemperatureCSV, EmptyListIsTheHeaderAlone) { EXPECT_EQ(TemperatureCSV::encode({}), kHeader); }

TEST(TemperatureCSV, OneLinePerSampleInInputOrder) {
  ScopedEnvironment tokyo("TZ", "Asia/Tokyo");  // the timestamps stay in UTC
  const UUID repeated = UUID::random();
  struct Case {
    TemperatureSample sample;
    const char* line;
  };
  // Times run 14:05, 14:06, 14:00, 14:00 and two samples share an id, so sorting or dropping
  // duplicates would fail. Missing readings leave empty fields; 88.999 rounds to 89.00.
  const Case cases[] = {
      {TemperatureSample::make(UUID::random(), at("2025-03-09T14:05:00Z"), std::nullopt, SystemThermalState::nominal,
                               false, false),
       "2025-03-09T14:05:00Z,,nominal,false,false,,"},
      {TemperatureSample::make(UUID::random(), at("2025-03-09T14:06:00Z") + TimeInterval(0.75), 31.456,
                               SystemThermalState::serious, true, true, 40.0, -3.5),
       "2025-03-09T14:06:00Z,31.46,serious,true,true,40.00,-3.50"},
      {TemperatureSample::make(repeated, at("2025-03-09T14:00:00Z"), 0.004, SystemThermalState::critical, true, false,
                               std::nullopt, 88.999),
       "2025-03-09T14:00:00Z,0.00,critical,true,false,,89.00"},
      {TemperatureSample::make(repeated, at("2025-03-09T14:00:00Z"), -12.0, SystemThermalState::fair, false, true,
                               65.0),
       "2025-03-09T14:00:00Z,-12.00,fair,false,true,65.00,"},
  };
  std::vector<TemperatureSample> samples;
  std::string expected = kHeader;
  for (const auto& c : cases) {
    samples.push_back(c.sample);
    // The line feed goes before each line, so the text ends without one.
    expected += std::string("\n") + c.line;
  }
  EXPECT_EQ(TemperatureCSV::encode(samples), expected);
}

}  // namespace
