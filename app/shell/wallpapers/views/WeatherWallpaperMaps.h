#pragma once
// The weather wallpaper's map: the weather module's wind map in its
// wallpaper form, its layer fixed to hybrid with the title "RAIN" where
// JMA's forecast areas hold the weather location, else to wind under
// "PRECIP", in the dashboard palette of the desktop's appearance. The map
// sits in a holder that makes it again when the desktop's appearance or the
// weather location changes, or the area map arrives and the choice changes
// (so a wallpaper made before the first load comes right); in other colours
// it keeps its zoom and wind.
#include <memory>

#include "app/info/weather/JMAForecastAreaMap.h"
#include "app/info/weather/views/WeatherModuleServices.h"
#include "app/shell/wallpapers/views/DesktopWeatherWallpaperController.h"

namespace Orvanta {

// `areas` may be null: then no place counts as covered.
DesktopWeatherWallpaperLayer::MapFactory weatherWallpaperMaps(WeatherModuleServices services,
                                                              std::shared_ptr<JMAForecastAreaMap> areas);

}  // namespace Orvanta
