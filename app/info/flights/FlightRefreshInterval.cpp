/*
 * Maps a refresh choice to its translated title and to its wait in seconds.
 */
#include "app/info/flights/FlightRefreshInterval.h"

#include <QCoreApplication>

namespace Orvanta {

QString title(FlightTrackerRefreshInterval interval) {
  // Stays in force for a value that matches no case.
  const char* english = "Manual";
  switch (interval) {
    case FlightTrackerRefreshInterval::manual: english = "Manual"; break;
    case FlightTrackerRefreshInterval::fifteenMinutes: english = "Every 15 minutes"; break;
    case FlightTrackerRefreshInterval::thirtyMinutes: english = "Every 30 minutes"; break;
    case FlightTrackerRefreshInterval::sixtyMinutes: english = "Every 60 minutes"; break;
  }
  return QCoreApplication::translate("Orvanta::FlightTracker", english);
}

std::optional<double> duration(FlightTrackerRefreshInterval interval) {
  if (interval == FlightTrackerRefreshInterval::manual) return std::nullopt;
  // The enumerator's integer value is taken as minutes, so 15 gives 900.0 seconds.
  return static_cast<int>(interval) * 60.0;
}

}  // namespace Orvanta
