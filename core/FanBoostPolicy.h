#pragma once
// The fan boost decision for one tick: forced maximum, automatic control, or
// stop. Plain value; its only memory is whether the last decision was to
// boost, which gives the 8 °C hysteresis. Reads no clock (`now` is passed in).
#include "core/ChipTemperatureReading.h"
#include "core/Date.h"
#include "core/FanBoostRecords.h"
#include "core/TemperatureSample.h"

namespace KestrelwoodCore {

struct FanBoostPolicy {
  enum class Action { automatic, maximum, stop };

  // A reading older than this, or dated after `now`, stops the boost.
  static constexpr double maximumReadingAgeSeconds = 10.0;

  bool boosting = false;

  // The first rule that applies decides: an invalid configuration, a stale
  // or future reading, or a missing/implausible chip value stops; a serious
  // or critical thermal state or a chip above its threshold boosts; both
  // chips below their release temperatures end a boost; otherwise the last
  // decision holds.
  Action action(const FanBoostConfiguration& configuration, const ChipTemperatureReading& reading,
                SystemThermalState state, Date now);
};

}  // namespace KestrelwoodCore
