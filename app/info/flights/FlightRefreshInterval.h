#pragma once
// The flight refresh choices as the settings offer them: titles and the
// wait between automatic refreshes (none for manual). Pure; any thread.
#include <QString>

#include <array>
#include <optional>

#include "app/model/settings-store/FeedSettingsTypes.h"

namespace Orvanta {

inline constexpr std::array<FlightTrackerRefreshInterval, 4> allFlightTrackerRefreshIntervals{
    FlightTrackerRefreshInterval::manual, FlightTrackerRefreshInterval::fifteenMinutes,
    FlightTrackerRefreshInterval::thirtyMinutes, FlightTrackerRefreshInterval::sixtyMinutes};

// "Manual", "Every 15 minutes", ..., or their translations.
QString title(FlightTrackerRefreshInterval interval);
// Seconds; none for manual.
std::optional<double> duration(FlightTrackerRefreshInterval interval);

}  // namespace Orvanta
