#pragma once
// Decides, once per temperature sample, whether a running keep-awake session
// must end because of thermal pressure ("serious" or "critical"): a cool
// battery (0 to below 35 °C) buys a fixed grace measured from the first sample
// of the spell; anything else ends the session at once. A plain value: the
// caller owns it, passes in its own monotonic uptime and serialises calls.
#include <optional>

#include "core/Date.h"
#include "core/TemperatureSample.h"

namespace KestrelwoodCore {

class SessionThermalSafety {
 public:
  static constexpr double graceSeconds = 30.0;

  // Seconds of grace left in the current spell; absent when no grace runs.
  std::optional<double> graceRemaining() const { return graceRemaining_; }

  // True: end the session now. `uptime` is the caller's monotonic clock.
  bool requiresShutdown(SystemThermalState state, std::optional<double> batteryCelsius, TimeInterval uptime);

 private:
  std::optional<double> pressureStartedAt_;  // uptime of the spell's first sample
  std::optional<double> graceRemaining_;
};

}  // namespace KestrelwoodCore
