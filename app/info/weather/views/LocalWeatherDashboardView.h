#pragma once
// The weather module's dashboard: the header (title, location, interval,
// expand and Rado Redozuz buttons), the place's forecast panel, the rain
// outlook, one of the three maps by the shared layer choice, and the
// warnings. It shows a handed-in forecast at once and asks for a new one
// when that is 3 hours old (at once without a fetch time), then every 3
// hours on the continuous clock; hourly data for a JMA place on the 1-hour
// interval. Every forecast and radar frame it gets is reported to its owner.
//
// Nothing runs while it is hidden: its loops start when it is shown and end
// when it is hidden. A failure shows only while no forecast is on screen.
//
// Owner: the weather card or the workspace. Thread: main thread.
#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QTimeZone>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/interfaces/info/WeatherForecast.h"
#include "app/info/weather/WeatherForecastInterval.h"
#include "app/info/weather/views/WeatherDayDetail.h"
#include "app/info/weather/views/WeatherModuleServices.h"
#include "app/info/weather-maps/GFSWindField.h"
#include "app/platform/clocks/KeyedRefreshLoop.h"
#include "app/kit/palette/DesktopDashboardPalette.h"

class QVBoxLayout;

namespace Orvanta {

class AppModel;
class UserDefaults;
class WeatherWarningsView;

struct LocalWeatherDashboardInputs {
  QString locationName;
  double latitude = 0;
  double longitude = 0;
  QString timeZoneIdentifier;
  int forecastDays = 5;
  std::function<void(const ServerlessWeatherForecast& forecast, const QDateTime& fetchedAt)> onForecastUpdate;
  std::function<void(const JMARadarFrame& frame, const QDateTime& fetchedAt)> onRadarUpdate;
  std::optional<ServerlessWeatherForecast> initialForecast;
  std::optional<QDateTime> initialForecastFetchedAt;
  std::optional<GFSWindField> initialWindField;
  std::optional<QImage> initialWindBaseMap;
  bool refreshesData = true;
  bool showsDetails = false;
  QSizeF mapSize;
  std::function<void()> onExpand;
  std::function<void()> onFullDesktop;
  // Enables the location button and "Choose a location".
  AppModel* locationModel = nullptr;
  // Off in the desktop card, whose own title row names the module.
  bool showsTitle = true;
  // The card's title-row accessory, where the header's controls then stand
  // beside the card's title instead of leading the dashboard; it holds a
  // horizontal layout.
  QWidget* titleRow = nullptr;
  DesktopDashboardPalette palette = DesktopDashboardPalette::darkWallpaper();
  // The ink's opacity for the texts that set no colour of their own (the
  // workspace's dashboard draws them softer than the card's).
  double defaultInkOpacity = 1;
  double scale = 1;
};

class LocalWeatherDashboardView final : public QWidget {
  Q_OBJECT

 public:
  static constexpr double forecastRefreshSeconds = 10'800;
  static constexpr QSizeF cardMapSize{302, 108};
  static constexpr double compactTimelineHeight = 66;

  enum class LoadState { loading, loaded, failed };

  LocalWeatherDashboardView(WeatherModuleServices services, UserDefaults& defaults, LocalWeatherDashboardInputs inputs,
                            QWidget* parent = nullptr);
  ~LocalWeatherDashboardView() override;

  LoadState state() const { return state_; }
  const std::optional<ServerlessWeatherForecast>& forecast() const { return forecast_; }
  const std::optional<AppleWeatherForecast>& hourlyForecast() const { return hourlyForecast_; }
  bool hourlyFailed() const { return hourlyFailed_; }
  int forecastRevision() const { return forecastRevision_; }
  // The place key: both coordinates in their shortest round-trip form and
  // the zone, joined by commas.
  QString placeKey() const;
  QString hourlyTaskID() const;
  // The map on screen: the radar, the timeline or the wind map.
  QWidget* map() const { return map_; }
  WeatherWarningsView* warnings() const { return warnings_; }
  // The header row: the title (unless the card shows it), the location
  // button, the interval picker and the expand and Rado Redozuz buttons.
  QWidget* header() const { return header_; }

  // A new appearance or text size restyles the dashboard where it stands:
  // the forecast, the hourly data, the retry count, the interval and the
  // map's zoom, wind field and radar frame are kept, so nothing is asked
  // again but the map's picture in the new colours.
  void setAppearance(const DesktopDashboardPalette& palette, double scale);
  const DesktopDashboardPalette& palette() const { return inputs_.palette; }

  void selectDay(const QDateTime& date);
  WeatherDayForecastView* dayDetail() const { return dayDetail_; }
  void retryHourlyForecast();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void applyInk();
  void startForecast();
  void redecideForecast();
  void stopTasks();
  void applyFetch(WeatherForecastResult result);
  void restartHourly();
  void rebuildForecastArea();
  // What a map made again in new colours starts from.
  struct MapCarry {
    std::optional<int> zoomStep;
    std::optional<GFSWindField> windField;
    std::optional<JMARadarFrame> radarFrame;
  };
  void rebuildMap(const MapCarry& carry = {});
  QWidget* makeHeader();
  QTimeZone placeZone() const;
  QString mapKey() const;

  WeatherModuleServices services_;
  UserDefaults& defaults_;
  LocalWeatherDashboardInputs inputs_;
  LoadState state_ = LoadState::loading;
  std::optional<ServerlessWeatherForecast> forecast_;
  std::optional<QDateTime> forecastFetchedAt_;
  WeatherForecastInterval interval_;
  std::optional<AppleWeatherForecast> hourlyForecast_;
  bool hourlyFailed_ = false;
  int hourlyRetryCount_ = 0;
  int forecastRevision_ = 0;
  std::optional<QString> hourlyKey_;
  int hourlyGeneration_ = 0;

  QVBoxLayout* column_;
  QPointer<QWidget> header_;  // in the card, a child of the title row
  QWidget* forecastArea_ = nullptr;
  QWidget* map_ = nullptr;
  std::optional<QString> shownMapKey_;
  QWidget* mapSlot_;
  WeatherWarningsView* warnings_;
  QPointer<QWidget> popover_;
  QPointer<WeatherDayForecastView> dayDetail_;
  std::unique_ptr<ClockTimer> initialWait_;
  std::unique_ptr<KeyedRefreshLoop<WeatherForecastResult>> refresh_;
};

}  // namespace Orvanta
