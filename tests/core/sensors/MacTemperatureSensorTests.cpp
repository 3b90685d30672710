/*
 * Checks the battery and lid lookups on their own, then the sensor that combines them with a
 * thermal state and chip temperatures. The sensor takes its sysfs root, procfs root, thermal state
 * source and controller transport as options, so the tests put fakes in each place. Chip readings
 * depend on the CPU brand in cpuinfo, and the fakes give hwmon and the controller different
 * temperatures so that the result shows which one answered.
 */
#include <gtest/gtest.h>

#include "core/MacTemperatureSensor.h"
#include "core/platform/Lid.h"
#include "core/platform/PowerSupply.h"
#include "core/support/FakeSMC.h"
#include "core/support/FakeTree.h"

using namespace KestrelwoodCore;

namespace {

class FixedThermalState final : public ThermalStateSource {
 public:
  explicit FixedThermalState(SystemThermalState state) : state_(state) {}
  SystemThermalState thermalState() const override { return state_; }

 private:
  SystemThermalState state_;
};

// Implements only what every conformer must.
class SampleOnlySensor final : public TemperatureReading {
 public:
  // readChipTemperatures is not overridden here, so calling it on this class reaches the default
  // of the base class.
  TemperatureSample read(bool sessionActive) const override {
    return TemperatureSample::make(UUID::random(), dateNow(), std::nullopt, SystemThermalState::nominal, sessionActive,
                                   false);
  }
};

}  // namespace

// The attribute holds whole tenths of a degree: "305" becomes 30.5, and "1000" becomes 100.0, the
// highest value accepted. "30.5" is refused because the text has to be an integer.
TEST(BatteryTemperature, TenthsOfADegreeWithinZeroToHundred) {
  const struct {
    const char* temp;  // nullptr: no temp attribute
    std::optional<double> celsius;
  } cases[] = {
      {"305", 30.5}, {"0", 0.0},  {"1000", 100.0},        {"1001", std::nullopt}, {"-5", std::nullopt},
      {"abc", std::nullopt}, {"", std::nullopt}, {"30.5", std::nullopt}, {nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    FakeTree sys;
    // A supply without a temp file stands beside the battery, so the lookup has to get past it.
    sys.write("class/power_supply/AC/online", "1\n");
    sys.write("class/power_supply/BAT0/type", "Battery\n");
    if (c.temp) sys.write("class/power_supply/BAT0/temp", std::string(c.temp) + "\n");
    EXPECT_EQ(batteryCelsius(sys.root()), c.celsius) << (c.temp ? c.temp : "no temp");
  }

  FakeTree sys;
  sys.write("class/power_supply/hidpp_battery_0/temp", "250\n");  // a mouse, not the machine
  EXPECT_EQ(batteryCelsius(sys.root()), std::nullopt);
  // BAT1 is written first and is warmer, yet the expected value is the 31.2 of BAT0, so neither
  // creation order nor the higher temperature decides.
  sys.write("class/power_supply/BAT1/temp", "400\n");
  sys.write("class/power_supply/BAT0/temp", "312\n");
  EXPECT_EQ(batteryCelsius(sys.root()), 31.2);
}

// Both the "state:" prefix and the exact word matter: "closedish" and a bare "closed" count as not
// closed. A missing lid folder counts the same way, as on a machine without a lid.
TEST(LidState, ClosedOnlyWhenTheButtonSaysSo) {
  const struct {
    const char* state;
    bool closed;
  } cases[] = {
      {"state:      closed\n", true},
      {"state:      open\n", false},
      {"state:      closedish\n", false},
      {"closed\n", false},
      {"", false},
  };
  for (const auto& c : cases) {
    FakeTree proc;
    proc.write("acpi/button/lid/LID0/state", c.state);
    EXPECT_EQ(isLidClosed(proc.root()), c.closed) << c.state;
  }
  FakeTree none;
  EXPECT_FALSE(isLidClosed(none.root()));
}

TEST(MacTemperatureSensor, SampleFromBatteryThermalStateAndLid) {
  FakeTree sys, proc;
  sys.write("class/power_supply/BAT0/temp", "312\n");
  // The folder is LID here and LID0 in the lid test; the lookup must not depend on one fixed name.
  proc.write("acpi/button/lid/LID/state", "state:      closed\n");
  const MacTemperatureSensor sensor({.sysRoot = sys.root(),
                                     .procRoot = proc.root(),
                                     .thermalStateSource = std::make_shared<FixedThermalState>(SystemThermalState::serious)});
  const Date before = dateNow();
  const TemperatureSample first = sensor.read(true);
  EXPECT_EQ(first.batteryCelsius, 31.2);
  EXPECT_EQ(first.thermalState, SystemThermalState::serious);
  EXPECT_TRUE(first.lidClosed);
  EXPECT_TRUE(first.sessionActive);
  EXPECT_EQ(first.cpuCelsius, std::nullopt);
  EXPECT_EQ(first.gpuCelsius, std::nullopt);
  EXPECT_GE(first.recordedAt, before);
  EXPECT_LE(first.recordedAt, dateNow());

  // The same sensor is read twice: each sample needs its own id, and sessionActive follows the
  // argument of that call.
  const TemperatureSample second = sensor.read(false);
  EXPECT_NE(second.id, first.id);
  EXPECT_FALSE(second.sessionActive);

  FakeTree bare;
  // With no thermal state source given and nothing in the trees, the sample falls back to nominal,
  // an open lid and no battery value.
  const auto empty = MacTemperatureSensor({.sysRoot = bare.root(), .procRoot = bare.root()}).read(false);
  EXPECT_EQ(empty.batteryCelsius, std::nullopt);
  EXPECT_EQ(empty.thermalState, SystemThermalState::nominal);
  EXPECT_FALSE(empty.lidClosed);
}

// A machine whose hwmon reads 66 °C and whose controller reads 58 °C.
struct ChipMachine {
  ChipMachine() {
    sys.write("class/hwmon/hwmon0/name", "k10temp\n");
    sys.write("class/hwmon/hwmon0/temp1_input", "66000\n");
    sys.write("class/hwmon/hwmon0/temp1_label", "Tctl\n");
    smc->setFloat("Tp09", 58.0f);
  }
  // Each call makes a new sensor, which has no remembered brand, but all of them share one
  // transport, so the counters in smc add up across sensors.
  MacTemperatureSensor sensor() const {
    return MacTemperatureSensor({.sysRoot = sys.root(), .procRoot = proc.root(), .smcTransport = transport});
  }
  // The transport's initializer uses smc, so smc has to be declared before it. The constructor
  // body runs after both exist.
  FakeTree sys, proc;
  std::shared_ptr<FakeSMCState> smc = std::make_shared<FakeSMCState>();
  std::shared_ptr<FakeSMCTransport> transport = std::make_shared<FakeSMCTransport>(smc);
};

TEST(MacTemperatureSensor, ChipTemperaturesFromTheControllerOnKnownChipsElseHwmon) {
  ChipMachine machine;
  machine.proc.write("cpuinfo", "model name\t: AMD Ryzen 7 5800X 8-Core Processor\n");
  EXPECT_EQ(machine.sensor().readChipTemperatures().cpuCelsius, 66.0);
  // On an unknown brand the controller must not even be opened, so the count stays 0 while hwmon
  // supplies the 66.
  EXPECT_EQ(machine.smc->opened, 0);

  machine.proc.write("cpuinfo", "model name\t: Apple M1 Max\n");
  const auto reading = machine.sensor().readChipTemperatures();
  EXPECT_EQ(reading.cpuCelsius, 58.0);
  EXPECT_EQ(reading.gpuCelsius, std::nullopt);
  EXPECT_EQ(machine.smc->opened, 1);
}

// The brand is read at the first chip reading, not when the sensor is made
// (a start makes one and reads no chip), and only once.
TEST(MacTemperatureSensor, TheBrandIsReadAtTheFirstChipReadingOnce) {
  ChipMachine machine;
  // cpuinfo does not exist yet at this point. A brand read during construction would find nothing,
  // and the 58 expected below would not come back.
  const MacTemperatureSensor sensor = machine.sensor();
  machine.proc.write("cpuinfo", "model name\t: Apple M1 Max\n");
  const MacTemperatureSensor copy = sensor;
  EXPECT_EQ(sensor.readChipTemperatures().cpuCelsius, 58.0);
  machine.proc.write("cpuinfo", "model name\t: AMD Ryzen 7 5800X 8-Core Processor\n");
  EXPECT_EQ(sensor.readChipTemperatures().cpuCelsius, 58.0);
  // The copy was made before any reading and takes its first one after the file changed to AMD. It
  // still returns 58.0, so copies have to share the remembered brand.
  EXPECT_EQ(copy.readChipTemperatures().cpuCelsius, 58.0);
  // Only the brand is remembered: each of the three readings opens its own connection.
  EXPECT_EQ(machine.smc->opened, 3);
}

TEST(TemperatureReading, DefaultChipReadingIsEmptyAndDatedNow) {
  const SampleOnlySensor sensor;
  const Date before = dateNow();
  const auto reading = sensor.readChipTemperatures();
  EXPECT_GE(reading.recordedAt, before);
  EXPECT_LE(reading.recordedAt, dateNow());
  EXPECT_EQ(reading.cpuCelsius, std::nullopt);
  EXPECT_EQ(reading.gpuCelsius, std::nullopt);
}
