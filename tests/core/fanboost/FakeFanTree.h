#pragma once
// A hwmon tree with one fan device (two fans, pwm control) and the CPU and
// GPU temperature devices, for the fan hardware and the helper's tests.
#include <sys/stat.h>

#include <optional>
#include <string>
#include <utility>

#include "core/AtomicFile.h"
#include "core/platform/ProcFS.h"
#include "core/support/FakeTree.h"

class FakeFanTree : public FakeTree {
 public:
  static constexpr const char* fanDevice = "class/hwmon/hwmon2";

  // Fan 1 sits in the driver's automatic mode 5, fan 2 in mode 2.
  FakeFanTree() {
    write("class/hwmon/hwmon0/name", "coretemp\n");
    write("class/hwmon/hwmon0/temp1_label", "Package id 0\n");
    write("class/hwmon/hwmon1/name", "amdgpu\n");
    setChips(50, 45);
    write(std::string(fanDevice) + "/name", "nct6775\n");
    setFan(1, 2000, 1200, 5000, 100, 5);
    setFan(2, 2100, 1300, 5200, 90, 2);
  }

  // Replaced in one step: a running helper never reads a half-written value.
  void setChips(double cpuCelsius, double gpuCelsius) const {
    for (const auto& [device, celsius] : {std::pair{"hwmon0", cpuCelsius}, std::pair{"hwmon1", gpuCelsius}}) {
      const auto path = root() / "class" / "hwmon" / device / "temp1_input";
      std::filesystem::create_directories(path.parent_path());
      const auto text = std::to_string(static_cast<long>(celsius * 1000)) + "\n";
      EXPECT_TRUE(KestrelwoodCore::writeFileAtomically(path, text, 0644).has_value());
    }
  }

  void setFan(int channel, long actual, long minimum, long maximum, long duty, long mode) const {
    const std::string fan = std::string(fanDevice) + "/fan" + std::to_string(channel);
    write(fan + "_input", std::to_string(actual) + "\n");
    write(fan + "_min", std::to_string(minimum) + "\n");
    write(fan + "_max", std::to_string(maximum) + "\n");
    setAttribute("pwm" + std::to_string(channel), duty);
    setAttribute("pwm" + std::to_string(channel) + "_enable", mode);
  }

  void setAttribute(const std::string& name, long value) const {
    write(std::string(fanDevice) + "/" + name, std::to_string(value) + "\n");
  }
  std::optional<std::int64_t> attribute(const std::string& name) const {
    return KestrelwoodCore::readKernelInteger(root() / fanDevice / name);
  }
  std::filesystem::path attributePath(const std::string& name) const { return root() / fanDevice / name; }
};
