#pragma once
// Installs the weather module's views for the desktop: the card, the
// expanded panel's workspace and the Rado Redozuz workspace, all fetching
// through one set of services. Call once at start, before any card is built.
// Thread: main thread.
#include "app/info/weather/views/WeatherModuleServices.h"

namespace Orvanta {

void installWeatherModuleViews(WeatherModuleServices services);

}  // namespace Orvanta
