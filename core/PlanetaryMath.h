#pragma once
// Small pieces shared by the moon and planet models. Pure, thread-safe.
#include <cmath>

#include "core/Date.h"

namespace KestrelwoodCore {

// Days (not centuries) since J2000.0 (2000-01-01T12:00:00Z), with no
// leap-second or time-scale correction; the operation order is kept so that
// every model sees the same rounding.
inline double daysSinceJ2000(Date date) { return unixSeconds(date) / 86400.0 + 2440587.5 - 2451545.0; }

// Into 0 <= x < fullTurn (360 for degrees, 2π for radians): fmod keeps the
// dividend's sign, so a negative remainder gets one turn added.
inline double wrapAngle(double angle, double fullTurn) {
  double wrapped = std::fmod(angle, fullTurn);
  if (wrapped < 0) wrapped += fullTurn;
  return wrapped;
}

inline Date addingSeconds(Date date, double seconds) { return date + TimeInterval(seconds); }

}  // namespace KestrelwoodCore
