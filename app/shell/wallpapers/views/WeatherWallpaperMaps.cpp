/*
 * Builds the factory that gives a wallpaper its map: a margin-free holder widget with the wind map
 * as its one child. The values the map was made from are kept beside it. Signals from the model
 * and the area map queue a check in the event loop, which takes those values afresh and swaps the
 * child when they differ. The holder is the context of the connections and queued calls, so they
 * end with it.
 */
#include "app/shell/wallpapers/views/WeatherWallpaperMaps.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/info/weather/views/GFSWindMapView.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// A null map and a list that is not there yet both give false, so such a place is treated as
// uncovered until a later check.
bool isCovered(const std::shared_ptr<JMAForecastAreaMap>& areas, double latitude, double longitude) {
  const JMAForecastAreaList list = areas ? areas->current() : nullptr;
  return list && nearestJMAForecastArea(*list, latitude, longitude).has_value();
}

// What a wallpaper's map is made from.
struct WallpaperMapPlace {
  bool dark = true;
  double latitude = 0, longitude = 0;
  bool covered = false;
  // Tells whether the map has to be made again. The coordinates are plain copies of the model's,
  // so exact comparison of the doubles is enough.
  friend bool operator==(const WallpaperMapPlace&, const WallpaperMapPlace&) = default;
};

WallpaperMapPlace wallpaperMapPlace(const std::shared_ptr<JMAForecastAreaMap>& areas, const AppModel& model) {
  return {model.usesDarkDesktopAppearance(), model.weatherLatitude(), model.weatherLongitude(),
          isCovered(areas, model.weatherLatitude(), model.weatherLongitude())};
}

// `carried`: the map this one replaces in other colours, whose zoom and
// wind it keeps.
QWidget* makeWindMap(const WeatherModuleServices& services, AppModel& model, QSizeF size,
                     const WallpaperMapPlace& place, const GFSWindMapView* carried, QWidget* parent) {
  GFSWindMapInputs inputs;
  inputs.precipitationTitle = place.covered ? QStringLiteral("RAIN") : QStringLiteral("PRECIP");
  inputs.latitude = place.latitude;
  inputs.longitude = place.longitude;
  inputs.mapSize = size;
  inputs.isWallpaper = true;
  inputs.fixedLayer = place.covered ? WeatherMapLayer::hybrid : WeatherMapLayer::wind;
  // The old map is read here and not kept, so the caller may delete it once the new one exists.
  if (carried) {
    inputs.initialZoomStep = carried->zoomStep();
    inputs.initialField = carried->field();
  }
  return new GFSWindMapView(services, model.defaults(), std::move(inputs),
                            DesktopDashboardPalette::forDarkAppearance(place.dark), 1.0, parent);
}

}  // namespace

DesktopWeatherWallpaperLayer::MapFactory weatherWallpaperMaps(WeatherModuleServices services,
                                                              std::shared_ptr<JMAForecastAreaMap> areas) {
  return [services = std::move(services), areas = std::move(areas)](AppModel& model, QSizeF size,
                                                                     QWidget* parent) -> QWidget* {
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    // Shared, because `follow` is copied into several connections and each copy must see the
    // values of the latest map.
    auto shown = std::make_shared<WallpaperMapPlace>(wallpaperMapPlace(areas, model));
    layout->addWidget(makeWindMap(services, model, size, *shown, nullptr, holder));
    // The map follows the desktop's appearance, the weather location and
    // the area map's arrival, made again once a turn has brought them all
    // (a new place changes latitude and longitude one after the other).
    auto pending = std::make_shared<bool>(false);
    // The model is held weakly, since a queued check can run after it is gone.
    const auto follow = [holder, layout, services, areas, shown, pending, size, model = QPointer<AppModel>(&model)] {
      if (*pending) return;
      *pending = true;
      QMetaObject::invokeMethod(
          holder,
          [holder, layout, services, areas, shown, pending, size, model] {
            *pending = false;
            if (!model) return;
            const WallpaperMapPlace now = wallpaperMapPlace(areas, *model);
            // A new latitude and longitude set in one turn send two signals: the first queues the
            // check, the second returns at `pending`, and the check sees both values. A change
            // that was undone by then ends here.
            if (now == *shown) return;
            // Something differs at this point, so an equal place and cover mean that the
            // appearance changed.
            const bool recoloured = now.latitude == shown->latitude && now.longitude == shown->longitude &&
                                    now.covered == shown->covered;
            *shown = now;
            QLayoutItem* item = layout->takeAt(0);
            const auto* old = item ? qobject_cast<GFSWindMapView*>(item->widget()) : nullptr;
            layout->addWidget(makeWindMap(services, *model, size, now, recoloured ? old : nullptr, holder));
            // Deleted after its successor has read the zoom and wind from it. A layout item does
            // not own its widget, so both are deleted.
            if (item) delete item->widget();
            delete item;
          },
          Qt::QueuedConnection);
    };
    QObject::connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, holder, follow);
    QObject::connect(&model, &AppModel::weatherLatitudeChanged, holder, follow);
    QObject::connect(&model, &AppModel::weatherLongitudeChanged, holder, follow);
    if (!areas) return holder;
    // Connected before the load below is started, so its arrival is not missed.
    QObject::connect(areas->notices(), &JMAForecastAreaNotices::arrived, holder, follow);
    // Brings the map into memory when nothing has asked for it yet.
    if (!areas->current()) [](std::shared_ptr<JMAForecastAreaMap> map) -> QCoro::Task<void> {
        // The map is a parameter, not a capture: parameters live in the coroutine's frame across
        // the wait, while captures would go with the temporary lambda.
        auto loading = map->areas();
        co_await loading;
      }(areas);
    return holder;
  };
}

}  // namespace Orvanta
