/*
 * Keeps one process-wide weak reference to the runner: installing replaces the previous one, and a
 * lookup gives null once the owner has let go.
 */
#include "app/commands/control/AICapabilityCommandRunning.h"

namespace Orvanta {

namespace {
std::weak_ptr<AICapabilityCommandRunning>& runnerSlot() {
  static std::weak_ptr<AICapabilityCommandRunning> runner;
  return runner;
}
}  // namespace

void installCapabilityCommandRunner(std::shared_ptr<AICapabilityCommandRunning> runner) {
  runnerSlot() = std::move(runner);
}

std::shared_ptr<AICapabilityCommandRunning> installedCapabilityCommandRunner() { return runnerSlot().lock(); }

}  // namespace Orvanta
