#pragma once
// The watchdog program's whole run: wait for the watched process (normally the
// parent that started it) to exit, then restore closed-lid sleep, retrying
// every 2 seconds without limit. Single-threaded; the wait blocks the caller.
// The dependencies stand in for the process table, the clock and the
// controller so that tests can drive every branch.
#include <cstdint>
#include <functional>
#include <memory>

#include "core/Date.h"
#include "core/PowerController.h"

namespace KestrelwoodCore {

inline constexpr TimeInterval watchdogRetryInterval{2.0};

struct WatchdogDependencies {
  std::function<std::int32_t()> parentProcessID;
  std::function<void(std::int32_t pid)> waitForExit;
  std::function<void(TimeInterval duration)> sleep;
  std::function<std::unique_ptr<PowerControlling>()> makePowerController;
};

// getppid, ProcessExitWatcher::waitForExit, a thread sleep and a PowerController.
WatchdogDependencies defaultWatchdogDependencies();

// `argv` as main receives it: the program path and exactly one decimal process
// id of 2 or more; anything else ends the run at once. Returns the exit
// status, which is always 0.
int runWatchdog(int argc, const char* const* argv, const WatchdogDependencies& dependencies);

}  // namespace KestrelwoodCore
