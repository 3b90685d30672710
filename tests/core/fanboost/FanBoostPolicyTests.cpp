/*
 * Checks the boost decision as a table: each row gives thresholds, two chip readings, their age,
 * the system's thermal state and the remembered boosting flag, and states the expected action and
 * the flag afterwards. One parameterised test feeds a row into a new policy and compares both
 * results. The flag matters because the same temperatures can lead to different actions depending
 * on whether a boost is already running.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <limits>

#include "core/FanBoostPolicy.h"

using namespace KestrelwoodCore;
using Action = FanBoostPolicy::Action;

namespace {
constexpr double kNaNReading = std::numeric_limits<double>::quiet_NaN();
// A fixed clock keeps the reading ages in the table independent of when the tests run.
const Date kNow = dateFromUnixSeconds(1741529100);

struct PolicyCase {
  const char* what;
  FanBoostConfiguration configuration;
  std::optional<double> cpu;
  std::optional<double> gpu;
  // Subtracted from the clock to date the reading, so a negative age puts the reading in the
  // future.
  double ageSeconds;
  SystemThermalState state;
  bool boostingBefore;
  Action action;
  bool boostingAfter;
};

constexpr auto nominal = SystemThermalState::nominal;
// With both thresholds at 80 the release lies at 72, so 72 to 80 is the band in which the previous
// state is kept.
const FanBoostConfiguration k80{80, 80};

// A boost starts only above a threshold: 80.0 does not start one, 80.01 does. It ends only when
// both chips are below the release, so a CPU at exactly 72.0 still holds it. Unusable readings
// outrank thermal pressure: with the CPU absent, even the critical state gives stop.
const PolicyCase kCases[] = {
    // Hysteresis: at the threshold nothing changes; a boost holds until both chips are below threshold - 8.
    {"at the threshold, idle", k80, 80.0, 50.0, 0, nominal, false, Action::automatic, false},
    {"at the threshold, boosting", k80, 80.0, 50.0, 0, nominal, true, Action::maximum, true},
    {"just above the threshold", k80, 80.01, 50.0, 0, nominal, false, Action::maximum, true},
    {"GPU above its threshold", FanBoostConfiguration{90, 70}, 50.0, 70.5, 0, nominal, false, Action::maximum, true},
    {"in the band, boosting", k80, 75.0, 50.0, 0, nominal, true, Action::maximum, true},
    {"CPU at the release, boosting", k80, 72.0, 50.0, 0, nominal, true, Action::maximum, true},
    {"CPU below, GPU in the band", k80, 71.9, 72.0, 0, nominal, true, Action::maximum, true},
    {"both below the release", k80, 71.9, 71.9, 0, nominal, true, Action::automatic, false},
    {"in the band, idle", k80, 75.0, 75.0, 0, nominal, false, Action::automatic, false},
    // Thermal pressure forces the maximum on cool chips.
    {"serious state", k80, 40.0, 40.0, 0, SystemThermalState::serious, false, Action::maximum, true},
    {"critical state", k80, 40.0, 40.0, 0, SystemThermalState::critical, false, Action::maximum, true},
    {"fair state", k80, 40.0, 40.0, 0, SystemThermalState::fair, true, Action::automatic, false},
    // Stale, future or unusable readings stop, whatever the memory says.
    {"reading 10 s old", k80, 90.0, 50.0, 10.0, nominal, false, Action::maximum, true},
    {"reading 10.001 s old", k80, 90.0, 50.0, 10.001, nominal, true, Action::stop, false},
    {"reading from the future", k80, 90.0, 50.0, -1.0, nominal, true, Action::stop, false},
    {"GPU absent", k80, 60.0, std::nullopt, 0, nominal, true, Action::stop, false},
    {"CPU absent", k80, std::nullopt, 60.0, 0, SystemThermalState::critical, false, Action::stop, false},
    {"CPU NaN", k80, kNaNReading, 60.0, 0, nominal, false, Action::stop, false},
    {"CPU below 1 °C", k80, 0.5, 60.0, 0, nominal, false, Action::stop, false},
    {"GPU above 125 °C", k80, 60.0, 125.5, 0, nominal, false, Action::stop, false},
    {"GPU at 125 °C", k80, 60.0, 125.0, 0, nominal, false, Action::maximum, true},
    {"invalid configuration", FanBoostConfiguration{60, 80}, 90.0, 90.0, 0, nominal, true, Action::stop, false},
};

class FanBoostPolicyTable : public testing::TestWithParam<PolicyCase> {};
}  // namespace

TEST_P(FanBoostPolicyTable, DecidesAndRemembers) {
  const auto& c = GetParam();
  FanBoostPolicy policy;
  // Seeds the memory that an earlier decision would have left, so each row needs only one call.
  policy.boosting = c.boostingBefore;
  const ChipTemperatureReading reading{kNow - TimeInterval(c.ageSeconds), c.cpu, c.gpu};
  EXPECT_EQ(policy.action(c.configuration, reading, c.state, kNow), c.action);
  EXPECT_EQ(policy.boosting, c.boostingAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, FanBoostPolicyTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PolicyCase>& info) {
                           std::string name;
                           for (const char* c = info.param.what; *c != '\0'; ++c) {
                             // Test names may hold only letters, digits and underscores, so the
                             // rest is dropped: "fair state" becomes "fairstate". Descriptions
                             // must stay distinct after that. The cast is needed because the bytes
                             // of the degree sign can be negative as plain char, which isalnum
                             // does not allow.
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });
