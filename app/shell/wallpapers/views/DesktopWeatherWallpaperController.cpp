/*
 * Builds a weather layer per screen and decides when each holds a live map widget. refresh()
 * rebuilds the layers from the model's settings, then updateActivity() switches each on or off by
 * mode, session state and screen visibility; later session and occlusion changes rerun only that
 * second step. A layer switched on asks the factory for a map and centres it over the painted
 * ground.
 */
#include "app/shell/wallpapers/views/DesktopWeatherWallpaperController.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/model/AppModel.h"

namespace Orvanta {

// Off takes the card branch too. A 1920x1080 layer gives 1248x702 before the caps, so 960x600;
// 1280x800 stays under them at 832x520.
WeatherWallpaperGeometry WeatherWallpaperGeometry::forMode(DesktopWeatherWallpaperMode mode, QSizeF layerSize) {
  if (mode == DesktopWeatherWallpaperMode::fullScreen) return {layerSize, 0};
  return {QSizeF(std::min(0.65 * layerSize.width(), 960.0), std::min(0.65 * layerSize.height(), 600.0)), 16};
}

DesktopWeatherWallpaperLayer::DesktopWeatherWallpaperLayer(QPointer<AppModel> model, MapFactory makeMap)
    : DesktopBackdropLayer(DesktopBackdropLevel::weather), model_(std::move(model)), makeMap_(std::move(makeMap)) {
  setWindowTitle(windowTitle);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The card's ground is black or white with the desktop's appearance.
  if (model_) connect(model_.data(), &AppModel::usesDarkDesktopAppearanceChanged, this, [this] { update(); });
}

WeatherWallpaperGeometry DesktopWeatherWallpaperLayer::geometryNow() const {
  const auto mode = model_ ? model_->desktopWeatherWallpaper() : DesktopWeatherWallpaperMode::off;
  return WeatherWallpaperGeometry::forMode(mode, QSizeF(size()));
}

void DesktopWeatherWallpaperLayer::setActive(bool active) {
  if (active == isActive_) return;
  isActive_ = active;
  // An inactive layer holds no map, so nothing of it runs.
  delete map_.data();
  if (active && model_ && makeMap_) {
    // Qt doesn't show a child added to an already visible parent by itself, hence show() once the
    // map is placed.
    map_ = makeMap_(*model_, geometryNow().mapSize, this);
    if (map_) {
      map_->setAttribute(Qt::WA_TransparentForMouseEvents);
      placeMap();
      map_->show();
    }
  }
  // Repainting draws or clears the ground and also gives a new map its mask, which only
  // paintEvent() sets.
  update();
}

void DesktopWeatherWallpaperLayer::placeMap() {
  if (!map_) return;
  const QSizeF mapSize = geometryNow().mapSize;
  const QSize whole(qRound(mapSize.width()), qRound(mapSize.height()));
  map_->setGeometry(QRect(QPoint((width() - whole.width()) / 2, (height() - whole.height()) / 2), whole));
}

void DesktopWeatherWallpaperLayer::resizeEvent(QResizeEvent* event) {
  DesktopBackdropLayer::resizeEvent(event);
  placeMap();
}

void DesktopWeatherWallpaperLayer::paintEvent(QPaintEvent*) {
  if (!isActive_) return;
  const WeatherWallpaperGeometry geometry = geometryNow();
  const QRectF card(QPointF((width() - geometry.mapSize.width()) / 2, (height() - geometry.mapSize.height()) / 2),
                    geometry.mapSize);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(card, geometry.cornerRadius, geometry.cornerRadius);
  const bool dark = !model_ || model_->usesDarkDesktopAppearance();
  painter.fillPath(path, dark ? Qt::black : Qt::white);
  // A mask uses the map's own coordinates, so the card's path is moved to the origin before it
  // cuts the corners.
  if (map_) map_->setMask(QRegion(path.translated(-card.topLeft()).toFillPolygon().toPolygon()));
}

DesktopWeatherWallpaperController::DesktopWeatherWallpaperController(DesktopBackdrop& backdrop)
    : backdrop_(backdrop) {}

DesktopWeatherWallpaperController::~DesktopWeatherWallpaperController() {
  *alive_ = false;
  for (auto& entry : entries_) delete entry.layer.data();
}

void DesktopWeatherWallpaperController::refresh() {
  removeWindows();
  if (model_ && model_->desktopWeatherWallpaper() != DesktopWeatherWallpaperMode::off &&
      model_->showsDesktopTemperaturePanel()) {
    // Each layer copies the model pointer and makeMap as they are now; a later change to either
    // needs another refresh().
    entries_ = addWallpaperScreenLayers<DesktopWeatherWallpaperLayer>(
        backdrop_, [this] { return new DesktopWeatherWallpaperLayer(model_, makeMap); });
  }
  updateActivity();
  // setActive() ignores an unchanged state, so this second pass touches only layers whose
  // conditions changed meanwhile.
  updateAgainNextTurn(alive_, [this] { updateActivity(); });
}

void DesktopWeatherWallpaperController::removeWindows() { removeWallpaperScreenLayers(backdrop_, entries_); }

void DesktopWeatherWallpaperController::updateActivity() {
  // A map needs a model to read its place from, and a mode that is on.
  const bool on = model_ && model_->desktopWeatherWallpaper() != DesktopWeatherWallpaperMode::off;
  for (auto& entry : entries_) {
    if (!entry.layer) continue;
    // Without a callback each screen counts as visible; with one, an entry whose screen is null
    // counts as hidden.
    const bool visible = !isScreenVisible || (entry.screen && isScreenVisible(entry.screen));
    entry.layer->setActive(on && session_.allowsDrawing() && visible);
  }
}

void DesktopWeatherWallpaperController::sessionActivityChanged(const QString& reason, bool suspended) {
  session_.apply(reason, suspended);
  updateActivity();
}

}  // namespace Orvanta
