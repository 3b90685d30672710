#include "core/Watchdog.h"

#include <unistd.h>

#include <optional>
#include <string_view>
#include <thread>

#include "core/NumberFormat.h"
#include "core/ProcessExitWatcher.h"

namespace KestrelwoodCore {

namespace {

std::optional<std::int32_t> watchedProcessID(int argc, const char* const* argv) {
  if (argc != 2 || argv[1] == nullptr) return std::nullopt;
  auto pid = parseInt32(std::string_view(argv[1]));
  if (!pid || *pid < 2) return std::nullopt;
  return pid;
}

}  // namespace

WatchdogDependencies defaultWatchdogDependencies() {
  return {
      .parentProcessID = [] { return static_cast<std::int32_t>(getppid()); },
      .waitForExit = [](std::int32_t pid) { ProcessExitWatcher::waitForExit(pid); },
      .sleep = [](TimeInterval duration) { std::this_thread::sleep_for(duration); },
      .makePowerController = []() -> std::unique_ptr<PowerControlling> { return std::make_unique<PowerController>(); },
  };
}

int runWatchdog(int argc, const char* const* argv, const WatchdogDependencies& dependencies) {
  const auto pid = watchedProcessID(argc, argv);
  if (!pid) return 0;

  // Once the watched parent has died this process is handed to another
  // parent, which is what ends the wait; an early return from the wait
  // (watching failed) is retried after a pause.
  if (dependencies.parentProcessID() == *pid) {
    do {
      dependencies.waitForExit(*pid);
      if (dependencies.parentProcessID() == *pid) dependencies.sleep(watchdogRetryInterval);
    } while (dependencies.parentProcessID() == *pid);
  }

  auto controller = dependencies.makePowerController();
  while (!controller->restoreClosedLidSleep()) dependencies.sleep(watchdogRetryInterval);
  return 0;
}

}  // namespace KestrelwoodCore
