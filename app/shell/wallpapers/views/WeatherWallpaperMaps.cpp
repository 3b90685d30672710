#include "app/shell/wallpapers/views/WeatherWallpaperMaps.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/info/weather/views/GFSWindMapView.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

bool isCovered(const std::shared_ptr<JMAForecastAreaMap>& areas, double latitude, double longitude) {
  const JMAForecastAreaList list = areas ? areas->current() : nullptr;
  return list && nearestJMAForecastArea(*list, latitude, longitude).has_value();
}

QWidget* makeWindMap(const WeatherModuleServices& services, AppModel& model, QSizeF size, bool covered,
                     QWidget* parent) {
  GFSWindMapInputs inputs;
  inputs.precipitationTitle = covered ? QStringLiteral("RAIN") : QStringLiteral("PRECIP");
  inputs.latitude = model.weatherLatitude();
  inputs.longitude = model.weatherLongitude();
  inputs.mapSize = size;
  inputs.isWallpaper = true;
  inputs.fixedLayer = covered ? WeatherMapLayer::hybrid : WeatherMapLayer::wind;
  return new GFSWindMapView(services, model.defaults(), std::move(inputs),
                            DesktopDashboardPalette::forDarkAppearance(model.usesDarkDesktopAppearance()), 1.0, parent);
}

}  // namespace

DesktopWeatherWallpaperLayer::MapFactory weatherWallpaperMaps(WeatherModuleServices services,
                                                              std::shared_ptr<JMAForecastAreaMap> areas) {
  return [services = std::move(services), areas = std::move(areas)](AppModel& model, QSizeF size,
                                                                     QWidget* parent) -> QWidget* {
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    const bool covered = isCovered(areas, model.weatherLatitude(), model.weatherLongitude());
    layout->addWidget(makeWindMap(services, model, size, covered, holder));
    if (!areas) return holder;
    auto shownCover = std::make_shared<bool>(covered);
    QObject::connect(areas->notices(), &JMAForecastAreaNotices::arrived, holder,
                     [holder, layout, services, areas, shownCover, size, model = QPointer<AppModel>(&model)] {
                       if (!model) return;
                       const bool now = isCovered(areas, model->weatherLatitude(), model->weatherLongitude());
                       if (now == *shownCover) return;
                       *shownCover = now;
                       while (auto* item = layout->takeAt(0)) {
                         delete item->widget();
                         delete item;
                       }
                       layout->addWidget(makeWindMap(services, *model, size, now, holder));
                     });
    // Brings the map into memory when nothing has asked for it yet.
    if (!areas->current()) [](std::shared_ptr<JMAForecastAreaMap> map) -> QCoro::Task<void> {
        auto loading = map->areas();
        co_await loading;
      }(areas);
    return holder;
  };
}

}  // namespace Orvanta
