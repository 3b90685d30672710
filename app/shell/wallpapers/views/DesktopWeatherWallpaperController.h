#pragma once
// The weather module's live wind map as a wallpaper: one backdrop layer per
// screen, lowest of the layers, filling the screen or as a centred card on
// black (dark desktop) or white. The map exists only while its layer is
// active: the mode is on, the machine awake, the session in front and the
// screen at least partly visible; otherwise the layer is empty.
//
// Owner: the application delegate. Thread: main thread only. Nothing
// fails: without a model, with the mode off or the dashboard hidden no
// layer is built.
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QSizeF>

#include <functional>
#include <vector>

#include "app/common/DesktopTypes.h"
#include "app/shell/wallpapers/views/DesktopBackdrop.h"
#include "app/shell/wallpapers/views/WallpaperScreenLayers.h"
#include "app/shell/wallpapers/views/WallpaperSessionActivity.h"

namespace Orvanta {

class AppModel;

// Where the map sits in a layer of the given size.
struct WeatherWallpaperGeometry {
  QSizeF mapSize;
  double cornerRadius = 0;
  static WeatherWallpaperGeometry forMode(DesktopWeatherWallpaperMode mode, QSizeF layerSize);
};

class DesktopWeatherWallpaperLayer final : public DesktopBackdropLayer {
 public:
  using MapFactory = std::function<QWidget*(AppModel& model, QSizeF mapSize, QWidget* parent)>;

  DesktopWeatherWallpaperLayer(QPointer<AppModel> model, MapFactory makeMap);
  static inline const QString windowTitle = QStringLiteral("Orvanta Weather Wallpaper");

  bool isActive() const { return isActive_; }
  // Active makes the map; inactive removes it.
  void setActive(bool active);
  QWidget* map() const { return map_; }
  WeatherWallpaperGeometry geometryNow() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeMap();

  QPointer<AppModel> model_;
  MapFactory makeMap_;
  bool isActive_ = false;
  QPointer<QWidget> map_;
};

class DesktopWeatherWallpaperController {
 public:
  explicit DesktopWeatherWallpaperController(DesktopBackdrop& backdrop);
  ~DesktopWeatherWallpaperController();

  void setModel(AppModel* model) { model_ = model; }
  // Rebuilds the layers from the model's mode and the dashboard's visibility.
  void refresh();
  void removeWindows();
  void updateActivity();
  void sessionActivityChanged(const QString& reason, bool suspended);
  void occlusionChanged() { updateActivity(); }

  std::function<bool(QScreen*)> isScreenVisible;
  // Makes the screen's map; none leaves the card empty.
  DesktopWeatherWallpaperLayer::MapFactory makeMap;

  using Entry = WallpaperScreenLayer<DesktopWeatherWallpaperLayer>;
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  DesktopBackdrop& backdrop_;
  QPointer<AppModel> model_;
  std::vector<Entry> entries_;
  WallpaperSessionActivity session_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Orvanta
