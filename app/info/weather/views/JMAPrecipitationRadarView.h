#pragma once
// The precipitation panel for JMA places: the layer buttons and a status
// badge (the frame's observation time, "LIVE" while loading, a no-network
// mark after a failure with nothing shown), the map with the newest
// nowcast frame, and the legend of the four rain bands.
//
// The newest frame is asked for when the panel comes on screen and every
// 300 s after each answer, on the continuous clock, only while it is shown.
// A failure keeps the last frame. Every fetched frame is reported, equal or
// not. "Loading radar map…" covers the map until its first picture, or 1.25 s.
//
// JapanRadarMap is its map: one picture of the frame over the grey map
// around the place, rendered 0.2 s after its inputs settle (frame, zoom,
// size, appearance), the last picture kept while the next renders or when
// it fails.
//
// Owner: the dashboard. Thread: main thread.
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/interfaces/info/WeatherForecast.h"
#include "app/info/weather/views/WeatherModuleServices.h"
#include "app/platform/clocks/KeyedRefreshLoop.h"
#include "app/kit/palette/DesktopDashboardPalette.h"

namespace Orvanta {

class UserDefaults;
class WeatherMapCanvas;

// The zoom's wait: a white spinner on a dark disc, centred on the map.
// It comes and goes in 0.12 s.
class MapZoomLoadingIndicator final : public QWidget {
 public:
  explicit MapZoomLoadingIndicator(QWidget* parent);
  void setShown(bool shown);
  bool isShown() const { return shown_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QTimer turn_;
  QVariantAnimation fade_;
  bool shown_ = false;
  int step_ = 0;
};

class JapanRadarMap final : public QWidget {
  Q_OBJECT

 public:
  JapanRadarMap(WeatherModuleServices services, JMARadarFrame frame, double latitude, double longitude,
                const DesktopDashboardPalette& palette, double scale, QWidget* parent = nullptr);
  ~JapanRadarMap() override;

  void setFrame(const JMARadarFrame& frame);
  int zoomStep() const { return zoomStep_; }
  void setZoomStep(int step);
  void zoomOut();
  void zoomIn();
  bool isRendering() const { return isRendering_; }
  bool failed() const { return failed_; }
  bool showsZoomLoadingIndicator() const { return showsZoomLoadingIndicator_; }
  int imageRevision() const { return imageRevision_; }
  WeatherMapCanvas* canvas() const { return canvas_; }
  // The render's key: frame, place, zoom, appearance and picture size.
  QString renderTaskID() const;

  std::function<void()> onMapReady;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void restart();
  void apply(WeatherMapPictureResult result);
  void refreshControls();

  WeatherModuleServices services_;
  JMARadarFrame frame_;
  double latitude_;
  double longitude_;
  DesktopDashboardPalette palette_;
  int zoomStep_ = 2;
  std::optional<int> lastRenderedZoomStep_;
  bool failed_ = false;
  bool isRendering_ = false;
  bool showsZoomLoadingIndicator_ = false;
  int imageRevision_ = 0;
  WeatherMapCanvas* canvas_;
  QWidget* failure_;
  MapZoomLoadingIndicator* zoomIndicator_;
  std::unique_ptr<ClockTimer> indicatorDelay_;
  std::unique_ptr<ClockTimer> renderDelay_;
  std::optional<QString> renderKey_;
  std::unique_ptr<KeyedRefreshLoop<WeatherMapPictureResult>> render_;
};

class JMAPrecipitationRadarView final : public QWidget {
  Q_OBJECT

 public:
  static constexpr double refreshSeconds = 300;
  static constexpr double mapReadyFallbackSeconds = 1.25;

  enum class LoadState { loading, loaded, failed };

  JMAPrecipitationRadarView(WeatherModuleServices services, UserDefaults& defaults, double latitude, double longitude,
                            double mapHeight, const DesktopDashboardPalette& palette, double scale,
                            QWidget* parent = nullptr);
  ~JMAPrecipitationRadarView() override;

  LoadState state() const { return state_; }
  const std::optional<JMARadarFrame>& frame() const { return frame_; }
  // Shows a frame on hand at once (a map made again in new colours), at the
  // zoom it had; the refresh goes on from there.
  void startFrom(const JMARadarFrame& frame, std::optional<int> zoomStep);
  const std::optional<QString>& renderedFrameID() const { return renderedFrameID_; }
  QString badgeText() const;
  bool showsMapCover() const;
  JapanRadarMap* map() const { return map_; }

  std::function<void(const JMARadarFrame& frame, const QDateTime& fetchedAt)> onFrameUpdate;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void apply(WeatherResult<JMARadarFrame> result);
  void showState();
  void markRendered(const QString& validTime);

  WeatherModuleServices services_;
  double latitude_;
  double longitude_;
  DesktopDashboardPalette palette_;
  double scale_;
  LoadState state_ = LoadState::loading;
  std::optional<JMARadarFrame> frame_;
  std::optional<QString> renderedFrameID_;
  QLabel* badge_;
  QWidget* area_;
  QWidget* placeholder_ = nullptr;
  JapanRadarMap* map_ = nullptr;
  QWidget* cover_ = nullptr;
  std::unique_ptr<ClockTimer> fallback_;
  std::optional<QString> fallbackKey_;
  std::unique_ptr<KeyedRefreshLoop<WeatherResult<JMARadarFrame>>> refresh_;
};

}  // namespace Orvanta
