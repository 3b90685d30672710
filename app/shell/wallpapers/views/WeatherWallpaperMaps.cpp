#include "app/shell/wallpapers/views/WeatherWallpaperMaps.h"

#include "app/info/weather/views/GFSWindMapView.h"
#include "app/shell/desktop/DesktopDashboardPalette.h"
#include "app/shell/model/AppModel.h"

namespace Orvanta {

DesktopWeatherWallpaperLayer::MapFactory weatherWallpaperMaps(WeatherModuleServices services,
                                                              std::shared_ptr<JMAForecastAreaMap> areas) {
  return [services = std::move(services), areas = std::move(areas)](AppModel& model, QSizeF size,
                                                                     QWidget* parent) -> QWidget* {
    const double latitude = model.weatherLatitude(), longitude = model.weatherLongitude();
    const JMAForecastAreaList list = areas ? areas->current() : nullptr;
    const bool covered = list && nearestJMAForecastArea(*list, latitude, longitude).has_value();
    GFSWindMapInputs inputs;
    inputs.precipitationTitle = covered ? QStringLiteral("RAIN") : QStringLiteral("PRECIP");
    inputs.latitude = latitude;
    inputs.longitude = longitude;
    inputs.mapSize = size;
    inputs.isWallpaper = true;
    inputs.fixedLayer = covered ? WeatherMapLayer::hybrid : WeatherMapLayer::wind;
    return new GFSWindMapView(services, model.defaults(), std::move(inputs),
                              DesktopDashboardPalette::forDarkAppearance(model.usesDarkDesktopAppearance()), 1.0,
                              parent);
  };
}

}  // namespace Orvanta
