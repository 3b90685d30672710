/*
 * Builds small sysfs-like trees and checks which CPU and GPU temperature the hwmon reader takes
 * from them. A case lists its devices as data, writeHwmon turns the list into files under
 * class/hwmon, and the reader gets the tree's root in place of the real /sys. The expected result
 * is the hottest accepted input for the CPU and the GPU separately, or nothing where no input
 * qualifies.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/platform/HwmonChipTemperatures.h"
#include "core/support/FakeTree.h"

using namespace KestrelwoodCore;

namespace {

struct FakeInput {
  std::string label;  // empty: no label file
  std::string millidegrees;
};

struct FakeDevice {
  std::string name;
  std::vector<FakeInput> inputs;
};

// List order decides the paths: the first device becomes hwmon0 and its first input temp1_input,
// since folders count from 0 and channels from 1.
void writeHwmon(const FakeTree& sys, const std::vector<FakeDevice>& devices) {
  for (std::size_t d = 0; d < devices.size(); ++d) {
    const std::filesystem::path folder = std::filesystem::path("class/hwmon") / ("hwmon" + std::to_string(d));
    sys.write(folder / "name", devices[d].name + "\n");
    for (std::size_t i = 0; i < devices[d].inputs.size(); ++i) {
      const std::string channel = "temp" + std::to_string(i + 1);
      sys.write(folder / (channel + "_input"), devices[d].inputs[i].millidegrees + "\n");
      // Only the label file is optional. An input with empty millidegrees still gets its file,
      // holding just a newline, which is how the unreadable "Core 4" case arises.
      if (!devices[d].inputs[i].label.empty()) sys.write(folder / (channel + "_label"), devices[d].inputs[i].label + "\n");
    }
  }
}

}  // namespace

// Values are in thousandths of a degree, so "61500" must read as 61.5. In the Tdie case the 90000
// of Tctl is left out and the hottest of 63.0, 62.0 and 64.5 wins. The accepted range includes
// both ends: 1000 and 125000 count, 999 and 125001 do not.
TEST(HwmonChipTemperatures, HottestDieInputOfTheKnownDrivers) {
  const struct {
    const char* name;
    std::vector<FakeDevice> devices;
    std::optional<double> cpu;
    std::optional<double> gpu;
  } cases[] = {
      {"intel package and cores",
       {{"coretemp", {{"Package id 0", "55000"}, {"Core 0", "61500"}, {"Core 1", "58000"}}}},
       61.5,
       std::nullopt},
      {"two sockets",
       {{"coretemp", {{"Package id 0", "50000"}}}, {"coretemp", {{"Package id 1", "67000"}}}},
       67.0,
       std::nullopt},
      {"coretemp inputs of other labels do not count", {{"coretemp", {{"Other", "90000"}}}}, std::nullopt, std::nullopt},
      {"amd Tctl alone", {{"k10temp", {{"Tctl", "71250"}, {"Tccd1", "66000"}}}}, 71.25, std::nullopt},
      {"amd Tctl carries an offset when Tdie is there",
       {{"k10temp", {{"Tctl", "90000"}, {"Tdie", "63000"}, {"Tccd1", "62000"}, {"Tccd2", "64500"}}}},
       64.5,
       std::nullopt},
      {"zenpower", {{"zenpower", {{"Tdie", "48000"}}}}, 48.0, std::nullopt},
      {"arm board without labels", {{"cpu_thermal", {{"", "43312"}}}}, 43.312, std::nullopt},
      {"amdgpu memory is not the die",
       {{"amdgpu", {{"edge", "45000"}, {"junction", "52000"}, {"mem", "80000"}}}},
       std::nullopt,
       52.0},
      {"nouveau and xe",
       {{"nouveau", {{"", "47000"}}}, {"xe", {{"pkg", "49000"}, {"vram", "70000"}}}},
       std::nullopt,
       49.0},
      {"other devices are not chips",
       {{"nvme", {{"Composite", "70000"}}}, {"acpitz", {{"", "99000"}}}, {"k10temp", {{"Tctl", "40000"}}}},
       40.0,
       std::nullopt},
      {"plausible range ends", {{"k10temp", {{"Tccd1", "1000"}}}, {"radeon", {{"", "125000"}}}}, 1.0, 125.0},
      {"implausible and unreadable values are skipped",
       {{"coretemp", {{"Core 0", "999"}, {"Core 1", "125001"}, {"Core 2", "-5000"}, {"Core 3", "n/a"}, {"Core 4", ""}}},
        {"amdgpu", {{"edge", "0"}}}},
       std::nullopt,
       std::nullopt},
  };
  for (const auto& c : cases) {
    // A new tree for each case keeps device folders of a longer list from showing up in the next
    // one.
    FakeTree sys;
    writeHwmon(sys, c.devices);
    const Date before = dateNow();
    const auto reading = HwmonChipTemperatureReader(sys.root()).read();
    EXPECT_EQ(reading.cpuCelsius, c.cpu) << c.name;
    EXPECT_EQ(reading.gpuCelsius, c.gpu) << c.name;
    EXPECT_GE(reading.recordedAt, before) << c.name;
  }
}

TEST(HwmonChipTemperatures, NoHwmonGivesAnEmptyReading) {
  FakeTree sys;
  sys.write("class/hwmon/hwmon0/temp1_input", "50000\n");  // a device without a name
  const auto reading = HwmonChipTemperatureReader(sys.root()).read();
  EXPECT_EQ(reading.cpuCelsius, std::nullopt);
  EXPECT_EQ(reading.gpuCelsius, std::nullopt);
  // A root that does not exist must also end in an empty reading, whose maximum is then empty too.
  EXPECT_EQ(HwmonChipTemperatureReader(sys.root() / "missing").read().maximumCelsius(), std::nullopt);
}
