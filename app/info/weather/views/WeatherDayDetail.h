#pragma once
// The forecast day detail: the chosen day's timed rows (time, symbol,
// condition, temperature, chance of precipitation) at the stored 1- or
// 3-hour spacing, the source caption with the Apple Weather attribution,
// and the hourly fallback notice when an hourly fetch for a JMA place
// failed. JMA days are read in Japan time, Apple Weather days in the
// place's zone; times are shown in that zone.
//
// The rows are a pure function of the inputs; the view rebuilds itself
// when the interval picker or its hourly inputs change. Owner: the parent
// (the module's day popover). Thread: main thread. Nothing fails: missing
// values show "—" and an empty day says so.
#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QTimeZone>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/interfaces/info/WeatherForecast.h"
#include "app/info/weather/WeatherForecastInterval.h"
#include "app/kit/palette/DesktopDashboardPalette.h"

class QVBoxLayout;

namespace Orvanta {

class RemoteImageLoader;
class UserDefaults;

struct WeatherDayForecastRow {
  QDateTime date;
  QString condition;
  QString symbol;
  std::optional<double> temperature;
  std::optional<int> precipitation;

  friend bool operator==(const WeatherDayForecastRow&, const WeatherDayForecastRow&) = default;
};

const QTimeZone& jmaForecastTimeZone();
// 雷 > 雪 > 雨 > 晴, else cloud.
QString jmaWeatherSymbolName(const QString& weatherText);
// Japan for a JMA forecast, else the place's zone.
QTimeZone weatherDayZone(const ServerlessWeatherForecast& forecast, const QTimeZone& placeZone);
// What the rows come from; none while hourly data for a JMA place loads.
std::optional<ServerlessWeatherForecast> weatherDayDisplayForecast(
    const ServerlessWeatherForecast& forecast, WeatherForecastInterval interval,
    const std::optional<AppleWeatherForecast>& hourlyForecast, bool hourlyFailed);
// The rows of the day that holds `date` in `dayZone`, earliest first.
std::vector<WeatherDayForecastRow> weatherDayRows(const ServerlessWeatherForecast& displayForecast,
                                                  const QDateTime& date, const QTimeZone& dayZone,
                                                  WeatherForecastInterval interval);
// The chance of precipitation's text ("30%", "—").
QString weatherPrecipitationText(std::optional<int> percent);

// The Apple Weather mark (loaded, drawn in the ink colour) or its name on a
// capsule, linking to the legal page; the link opens only over https.
class AppleWeatherAttributionView final : public QToolButton {
  Q_OBJECT

 public:
  AppleWeatherAttributionView(const AppleWeatherForecast& forecast, const DesktopDashboardPalette& palette,
                              RemoteImageLoader* loader, QWidget* parent = nullptr);

  bool showsMark() const { return !mark_.isNull(); }
  void setMark(const QImage& mark);
  // The mark's or the name's colour: the ink at 0.6, brighter while hovered.
  QColor labelColor() const;
  // The 44 × 9 frame with its padding.
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QUrl link_;
  QColor ink_;
  QImage mark_;
};

// "Hourly forecast unavailable · showing JMA 3-hour forecast" and Retry.
class HourlyForecastFallbackNotice final : public QWidget {
  Q_OBJECT

 public:
  HourlyForecastFallbackNotice(std::function<void()> onRetry, QWidget* parent = nullptr);
};

class WeatherDayForecastView final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int panelWidth = 360;
  static constexpr int rowHeight = 36;
  static constexpr int maximumListHeight = 360;

  WeatherDayForecastView(UserDefaults& defaults, ServerlessWeatherForecast forecast, QDateTime date,
                         QTimeZone placeZone, const DesktopDashboardPalette& palette,
                         RemoteImageLoader* attributionLoader, QWidget* parent = nullptr);

  // The module sets exactly one when its hourly fetch ends, and clears both
  // when it starts one.
  void setHourly(std::optional<AppleWeatherForecast> hourlyForecast, bool hourlyFailed);
  // A new appearance or text size: built again in its colours, the fonts
  // read anew.
  void setAppearance(const DesktopDashboardPalette& palette);
  std::function<void()> onRetry;
  // After every rebuild, for the popover to fit its new content.
  std::function<void()> onContentChange;

  const std::vector<WeatherDayForecastRow>& rows() const { return rows_; }

 private:
  void rebuild();

  UserDefaults& defaults_;
  ServerlessWeatherForecast forecast_;
  QDateTime date_;
  QTimeZone placeZone_;
  DesktopDashboardPalette palette_;
  RemoteImageLoader* attributionLoader_;
  std::optional<AppleWeatherForecast> hourlyForecast_;
  bool hourlyFailed_ = false;
  std::vector<WeatherDayForecastRow> rows_;
  QVBoxLayout* content_;
  QWidget* body_ = nullptr;
};

}  // namespace Orvanta
