#pragma once
// The wind map: the GFS 10 m wind as particles over the grey base map, or
// over the JMA rain picture in the hybrid layer (only under the title
// "RAIN"), with the layer buttons and the forecast's valid time above, the
// speed legend (and the rain line in the hybrid layer) below, the map
// data's attribution and the zoom control at the bottom.
//
// Three loops run only while the map is on screen: the wind every 3 hours
// (keyed by place, zoom and size), the rain picture every 300 s and the
// base map once (both keyed also by appearance and the hybrid choice, each
// started 0.2 s after its key settles). Failures keep what is shown; the
// wind's failure shows only while no field is on screen.
//
// Owner: the dashboard (or the weather wallpaper, with `isWallpaper`).
// Thread: main thread.
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/info/weather/views/WeatherModuleServices.h"
#include "app/info/weather-maps/GFSWindField.h"
#include "app/platform/clocks/KeyedRefreshLoop.h"
#include "app/kit/palette/DesktopDashboardPalette.h"

namespace Orvanta {

class UserDefaults;
class WeatherLayerButtons;
class WeatherMapCanvas;
class WindParticleLayer;

struct GFSWindMapInputs {
  QString precipitationTitle;
  double latitude = 0;
  double longitude = 0;
  std::optional<GFSWindField> initialField;
  std::optional<QImage> initialBaseMap;
  bool refreshesData = true;
  QSizeF mapSize;
  bool isWallpaper = false;
  // The zoom a map made again in new colours keeps.
  std::optional<int> initialZoomStep;
  // A layer the owner fixes (the wallpaper's); none follows the stored choice.
  std::optional<WeatherMapLayer> fixedLayer;
};

class GFSWindMapView final : public QWidget {
  Q_OBJECT

 public:
  static constexpr double windRefreshSeconds = 10'800;
  static constexpr double rainRefreshSeconds = 300;
  static constexpr double pictureDebounceSeconds = 0.2;
  static constexpr int windFadeMs = 300;

  GFSWindMapView(WeatherModuleServices services, UserDefaults& defaults, GFSWindMapInputs inputs,
                 const DesktopDashboardPalette& palette, double scale, QWidget* parent = nullptr);
  ~GFSWindMapView() override;

  bool showsHybridRain() const;
  MapCoordinateRegion mapRegion() const;
  QString windTaskKey() const;
  QString overlayTaskKey() const;
  int zoomStep() const { return zoomStep_; }
  void zoomOut();
  void zoomIn();

  const std::optional<GFSWindField>& field() const { return field_; }
  bool failed() const { return failed_; }
  bool rainFailed() const { return rainFailed_; }
  const std::optional<JMARadarFrame>& rainFrame() const { return rainFrame_; }
  QString headerText() const;
  QString rainStatusText() const;
  // The picture on screen: the rain in the hybrid layer, else the base map.
  QImage shownPicture() const;
  WindParticleLayer* particles() const { return particles_; }
  WeatherMapCanvas* canvas() const { return canvas_; }

  std::function<void(const JMARadarFrame& frame, const QDateTime& shownAt)> onRadarUpdate;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // The wallpaper's header and legend, laid over the map as one layer.
  QWidget* wallpaperLegend(QWidget* legend);
  struct Rain {
    JMARadarFrame frame;
    QImage image;
    // The base map under the rain names its data as the plain map does.
    QString attribution;
  };
  using RainResult = std::optional<Rain>;

  void layerChanged();
  void restartLoops();
  void showState();

  WeatherModuleServices services_;
  UserDefaults& defaults_;
  GFSWindMapInputs inputs_;
  DesktopDashboardPalette palette_;
  double scale_;
  WeatherMapLayer layer_;
  int zoomStep_ = 2;
  std::optional<GFSWindField> field_;
  bool failed_ = false;
  // Set while a fetched field or base map is being shown, which fade in.
  bool fadesWind_ = false;
  bool fadesBaseMap_ = false;
  std::optional<QImage> baseMap_;
  std::optional<QImage> rainImage_;
  std::optional<JMARadarFrame> rainFrame_;
  bool rainFailed_ = false;
  std::optional<QString> overlayKey_;
  std::unique_ptr<ClockTimer> overlayDelay_;

  WeatherLayerButtons* buttons_ = nullptr;
  QLabel* header_;
  WeatherMapCanvas* canvas_;
  WindParticleLayer* particles_;
  QLabel* windStatus_;
  QWidget* windFailure_;
  QProgressBar* windSpinner_;
  QWidget* rainRow_;
  QLabel* rainStatus_;
  QLabel* rainTime_;
  std::unique_ptr<KeyedRefreshLoop<GFSWindResult>> wind_;
  std::unique_ptr<KeyedRefreshLoop<RainResult>> rain_;
  std::unique_ptr<KeyedRefreshLoop<WeatherMapPictureResult>> base_;
};

}  // namespace Orvanta
