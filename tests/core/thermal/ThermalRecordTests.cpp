/*
 * Checks the temperature records: when a chip reading is fresh or hot enough to stop a session,
 * how a thermal state is parsed and judged, and how a stored sample turns into JSON and back. One
 * fixed instant and one filled-in sample feed the tests, so expected values stand as literals. The
 * JSON tests move from exact text, through a round trip in both date forms, to hand-written
 * records that must be taken or refused. The shared constants never change, so the tests can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/ChipTemperatureReading.h"
#include "core/JSONWriter.h"
#include "core/TemperatureSample.h"

using namespace KestrelwoodCore;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A whole second: the ISO 8601 form used below has no fraction, and a record with "14:05:00.5Z" is
// refused further down.
const Date kMarch9 = dateFromUnixSeconds(1741529100);  // 2025-03-09T14:05:00Z

// All three temperatures are set and differ, and the two flags are opposite, so a swapped pair
// shows up in the expected JSON. The halves and quarters are exact in binary, which lets the round
// trip compare with ==.
TemperatureSample sample() {
  return TemperatureSample::make(*UUID::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), kMarch9, 31.5,
                                 SystemThermalState::fair, true, false, 61.0, 44.25);
}
}  // namespace

TEST(ChipTemperatureReading, FreshnessWindowIncludesBothEnds) {
  const ChipTemperatureReading reading{kMarch9, 50.0, std::nullopt};
  const struct {
    // Ages are in seconds. 125 is still fresh and 125.001 is not; a reading dated after the moment
    // asked about (-0.001) is not fresh either.
    double age;
    bool fresh;
  } cases[] = {{0, true}, {125, true}, {125.001, false}, {-0.001, false}, {60, true}};
  for (const auto& c : cases) EXPECT_EQ(reading.isFresh(kMarch9 + TimeInterval(c.age)), c.fresh) << c.age;
}

TEST(ChipTemperatureReading, MaximumIgnoresAbsentAndNonFiniteValues) {
  EXPECT_EQ((ChipTemperatureReading{kMarch9, 70.0, std::nullopt}.maximumCelsius()), 70.0);
  EXPECT_EQ((ChipTemperatureReading{kMarch9, std::nullopt, std::nullopt}.maximumCelsius()), std::nullopt);
  // NaN compares false with everything, so a plain maximum could return it or drop it depending on
  // argument order. It has to be filtered out first.
  EXPECT_EQ((ChipTemperatureReading{kMarch9, kNaN, 40.0}.maximumCelsius()), 40.0);
  EXPECT_EQ((ChipTemperatureReading{kMarch9, 55.0, 81.5}.maximumCelsius()), 81.5);
}

TEST(ChipTemperatureReading, ShutdownOnlyAboveOneHundredDegrees) {
  for (bool closedLid : {false, true}) {
    EXPECT_EQ(ChipTemperatureReading::sessionCutoffCelsius(closedLid), 100.0);
    // The limit itself does not trip: 100.0 passes and 100.01 does not. The hot value sits in the
    // second slot next, so either sensor alone is enough.
    EXPECT_FALSE((ChipTemperatureReading{kMarch9, 100.0, 20.0}.requiresSessionShutdown(closedLid)));
    EXPECT_TRUE((ChipTemperatureReading{kMarch9, 20.0, 100.01}.requiresSessionShutdown(closedLid)));
    EXPECT_FALSE((ChipTemperatureReading{kMarch9, std::nullopt, std::nullopt}.requiresSessionShutdown(closedLid)));
  }
}

TEST(SystemThermalState, RawValuesAndShutdownRule) {
  EXPECT_EQ(systemThermalStateFromRawValue("serious"), SystemThermalState::serious);
  // Parsing is case-sensitive: "Nominal" is no raw value, although display names such as
  // "Critical" are capitalised.
  EXPECT_EQ(systemThermalStateFromRawValue("Nominal"), std::nullopt);
  EXPECT_EQ(systemThermalStateFromRawValue("hot"), std::nullopt);
  EXPECT_EQ(displayName(SystemThermalState::critical), "Critical");

  // A serious state needs a battery of at least 35.0 degrees, so 34.99, an absent value and NaN
  // all leave the session running. A critical state needs no battery value, and 90 degrees under a
  // nominal state is not enough.
  const struct {
    SystemThermalState state;
    std::optional<double> battery;
    bool shutdown;
  } cases[] = {
      {SystemThermalState::serious, 35.0, true},   {SystemThermalState::serious, 34.99, false},
      {SystemThermalState::serious, std::nullopt, false}, {SystemThermalState::serious, kNaN, false},
      {SystemThermalState::critical, std::nullopt, true}, {SystemThermalState::fair, 60.0, false},
      {SystemThermalState::nominal, 90.0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(requiresSessionShutdown(c.state, c.battery), c.shutdown) << rawValue(c.state);
  }
}

TEST(TemperatureSample, EncodesInFieldOrderAndLeavesAbsentTemperaturesOut) {
  // Comparing text fixes the key order and the number form too: 61.0 is written as 61.
  EXPECT_EQ(*writeJSON(encodeJSON(sample(), DateCodingStrategy::iso8601)),
            R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","recordedAt":"2025-03-09T14:05:00Z",)"
            R"("batteryCelsius":31.5,"cpuCelsius":61,"gpuCelsius":44.25,"thermalState":"fair",)"
            R"("sessionActive":true,"lidClosed":false})");

  auto bare = sample();
  bare.batteryCelsius = bare.cpuCelsius = bare.gpuCelsius = std::nullopt;
  const auto object = encodeJSON(bare, DateCodingStrategy::iso8601);
  std::vector<std::string> keys;
  // The expected order is not alphabetical, so the encoder has to return an object that keeps
  // insertion order; a plain nlohmann::json would sort its keys.
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "recordedAt", "thermalState", "sessionActive", "lidClosed"}));
}

TEST(TemperatureSample, RoundTripsThroughBothDateForms) {
  for (auto strategy : {DateCodingStrategy::iso8601, DateCodingStrategy::deferredToDate}) {
    // Going through text makes the decoder accept what a reader would get: keys in sorted order,
    // and the CPU temperature as the integer 61.
    const auto json = nlohmann::json::parse(*writeJSON(encodeJSON(sample(), strategy)));
    auto decoded = decodeTemperatureSample(json, strategy);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().message();
    EXPECT_EQ(*decoded, sample());
  }
}

TEST(TemperatureSample, DecodesOlderRecordsAndRejectsBadOnes) {
  // This record has no lidClosed and no chip temperatures, and it carries an unknown key. The flag
  // falls back to false, the temperatures stay absent and the extra key is ignored.
  const auto old = nlohmann::json::parse(
      R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","recordedAt":"2025-03-09T14:05:00Z",)"
      R"("batteryCelsius":30,"thermalState":"nominal","sessionActive":false,"extra":1})");
  auto decoded = decodeTemperatureSample(old, DateCodingStrategy::iso8601);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->cpuCelsius, std::nullopt);
  EXPECT_EQ(decoded->gpuCelsius, std::nullopt);
  EXPECT_FALSE(decoded->lidClosed);
  EXPECT_EQ(decoded->batteryCelsius, 30.0);

  // Each text breaks one rule. The last shows that an optional temperature may be missing but may
  // not have the wrong type.
  const char* bad[] = {
      R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","recordedAt":"2025-03-09T14:05:00Z","thermalState":"Nominal","sessionActive":false})",
      R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","recordedAt":"2025-03-09T14:05:00Z","thermalState":"hot","sessionActive":false})",
      R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","recordedAt":"2025-03-09T14:05:00Z","thermalState":"fair"})",
      R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","recordedAt":"2025-03-09T14:05:00.5Z","thermalState":"fair","sessionActive":false})",
      R"({"id":"nope","recordedAt":"2025-03-09T14:05:00Z","thermalState":"fair","sessionActive":false})",
      R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","recordedAt":"2025-03-09T14:05:00Z","thermalState":"fair","sessionActive":false,"cpuCelsius":"hot"})",
  };
  for (const char* text : bad) {
    EXPECT_FALSE(decodeTemperatureSample(nlohmann::json::parse(text), DateCodingStrategy::iso8601).has_value())
        << text;
  }
}

TEST(TemperatureSample, AddingChipTemperaturesReplacesBothValues) {
  // The reading is 999 seconds younger and has no GPU value. The sample's 44.25 is cleared, not
  // kept, so both chip values come from the same reading, while the time stays the sample's own.
  const auto merged = sample().addingChipTemperatures({kMarch9 + TimeInterval(999), 72.0, std::nullopt});
  EXPECT_EQ(merged.cpuCelsius, 72.0);
  EXPECT_EQ(merged.gpuCelsius, std::nullopt);
  EXPECT_EQ(merged.recordedAt, kMarch9);
  EXPECT_EQ(merged.batteryCelsius, 31.5);
  EXPECT_EQ(merged.id, sample().id);
}
