#pragma once
// Memory pressure from the kernel's pressure-stall information (PSI),
// <procRoot>/pressure/memory. Its avg10 figures are the share of the last ten
// seconds in which some (or all) runnable tasks were stalled waiting for
// memory. The level:
//   critical  when "full" avg10 >= 10 %  (all work stalled a tenth of the time)
//   warning   when "some" avg10 >= 10 %
//   normal    otherwise, and wherever PSI is absent or unreadable.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>

#include "core/SystemMemoryPressure.h"

namespace KestrelwoodCore {

inline constexpr double memoryPressureWarningSomePercent = 10.0;
inline constexpr double memoryPressureCriticalFullPercent = 10.0;

struct PressureStall {
  double someAvg10Percent = 0;
  double fullAvg10Percent = 0;  // 0 where the kernel gives no "full" line
};

// The "some avg10=..." and "full avg10=..." lines; no value without a
// readable "some" line.
std::optional<PressureStall> parsePressureStall(std::string_view text);
SystemMemoryPressure memoryPressureLevel(const std::optional<PressureStall>& stall);
SystemMemoryPressure readMemoryPressure(const std::filesystem::path& procRoot = "/proc");

// Watches the level on a thread of its own and hands each reading to
// `handler` on that thread: once at start, then every `refreshInterval`, and
// at once when the kernel's PSI trigger (registered where the kernel lets
// this process) reports a stall. Owned by one object; the destructor stops
// and joins the thread promptly. Should the thread not start, no reading is
// ever delivered.
class MemoryPressureWatcher {
 public:
  using Handler = std::function<void(SystemMemoryPressure)>;
  // The thread's name, cut to the kernel's 15 characters ("memory-pressure").
  static constexpr std::string_view queueLabel = "io.tessarine.memory-pressure";

  MemoryPressureWatcher(std::filesystem::path procRoot, std::chrono::milliseconds refreshInterval, Handler handler);
  MemoryPressureWatcher(const MemoryPressureWatcher&) = delete;
  MemoryPressureWatcher& operator=(const MemoryPressureWatcher&) = delete;
  ~MemoryPressureWatcher();

  bool isRunning() const { return thread_.joinable(); }

 private:
  void run();

  std::filesystem::path procRoot_;
  std::chrono::milliseconds refreshInterval_;
  Handler handler_;
  int stopEvent_ = -1;  // eventfd; written once to stop the thread
  std::thread thread_;
};

}  // namespace KestrelwoodCore
