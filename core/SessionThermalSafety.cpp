/*
 * Tracks one spell of thermal pressure across samples: the first raised sample fixes its start,
 * and only a nominal or fair state clears it.
 */
#include "core/SessionThermalSafety.h"

#include <cmath>

namespace KestrelwoodCore {

namespace {

constexpr double coolBatteryLimitCelsius = 35.0;

bool isCoolBattery(std::optional<double> batteryCelsius) {
  return batteryCelsius && std::isfinite(*batteryCelsius) && *batteryCelsius >= 0.0 &&
         *batteryCelsius < coolBatteryLimitCelsius;
}

}  // namespace

bool SessionThermalSafety::requiresShutdown(SystemThermalState state, std::optional<double> batteryCelsius,
                                            TimeInterval uptime) {
  if (state == SystemThermalState::nominal || state == SystemThermalState::fair) {
    pressureStartedAt_.reset();
    graceRemaining_.reset();
    return false;
  }
  // Kept when a warm battery ends the grace, so a battery that cools again gets no fresh 30
  // seconds. With a start at 100, a sample at 120 leaves 10 and one at 130 returns true.
  if (!pressureStartedAt_) pressureStartedAt_ = uptime.count();
  if (!isCoolBattery(batteryCelsius)) {
    graceRemaining_.reset();
    return true;
  }
  const double elapsed = uptime.count() - *pressureStartedAt_;
  // A clock that moved back keeps the full grace rather than a longer one.
  const double remaining = elapsed < 0 ? graceSeconds : graceSeconds - elapsed;
  if (remaining > 0) {
    graceRemaining_ = remaining;
    return false;
  }
  graceRemaining_.reset();
  return true;
}

}  // namespace KestrelwoodCore
