#pragma once
// The dashboard's forecast panels: the JMA panel (header, the today strip
// of 3-hour or hourly cells, day chips, detail rows, the source line) and
// the Apple Weather panel (header, hourly strip, current conditions and
// detail rows, day chips), with the pure choices behind them. JMA dates are
// read in Japan time, Apple Weather dates in the place's zone.
//
// The panels keep no state: the dashboard rebuilds them from its own.
// Owner: the dashboard. Thread: main thread. Missing values read "—".
#include <QDateTime>
#include <QStringList>
#include <QTimeZone>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "app/interfaces/info/WeatherForecast.h"
#include "app/info/weather/WeatherForecastInterval.h"
#include "app/info/weather/WeatherService.h"
#include "app/kit/palette/DesktopDashboardPalette.h"

namespace Orvanta {

class RemoteImageLoader;

// Today's JMA 3-hour periods (Japan's day) from half an hour ago, at most 5.
std::vector<JMAHourlyPeriod> todayThreeHourPeriods(const JMAForecast& forecast, const QDateTime& now);
// Today's hours on the step in the place's zone from half an hour ago; when
// none, the next hours on the step from now on any day; at most 5.
std::vector<AppleWeatherPeriod> todayHourlyPeriods(const AppleWeatherForecast& forecast, const QDateTime& now,
                                                   const QTimeZone& zone, WeatherForecastInterval interval);
// "TODAY" (only when allowed and on now's day) or the upper-cased weekday.
QString weatherDayLabel(const QDateTime& date, bool allowsToday, const QTimeZone& zone, const QDateTime& now);
// The locale's hour alone ("j").
QString weatherHourLabel(const QDateTime& date, const QTimeZone& zone);
// The Japanese name for a reader whose first language is Japanese.
QString localizedAreaName(const JMAForecast& forecast, const QStringList& preferredLanguages);
QString weatherSymbolName(JMAWeatherCategory category);
QColor weatherSymbolColor(JMAWeatherCategory category, const DesktopDashboardPalette& palette);
// A day chip's kind: rain or thunder named in the text, else the code's.
JMAWeatherCategory jmaDayCategory(const JMAForecastPeriod& period);
// The first `days` items (all when fewer; none for a negative count).
template <typename T>
std::vector<T> firstDays(const std::vector<T>& items, int days) {
  const auto count = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(days, 0)), 0, items.size());
  return {items.begin(), items.begin() + static_cast<std::ptrdiff_t>(count)};
}

// The one-line status (a symbol, the message, space) in the system's caption
// 2, framed `height` points high (67 for the dashboard's own, 54 inside a
// forecast); neither follows the text size.
QWidget* weatherStatusRow(const QString& message, const QString& systemImage, const DesktopDashboardPalette& palette,
                          int height, QWidget* parent);

struct WeatherPanelInputs {
  DesktopDashboardPalette palette;
  double scale = 1;
  QString locationName;
  QTimeZone placeZone;
  int forecastDays = 5;
  bool showsDetails = false;
  WeatherForecastInterval interval = WeatherForecastInterval::threeHourly;
  std::optional<AppleWeatherForecast> hourlyForecast;
  bool hourlyFailed = false;
  QDateTime now;
  QStringList preferredLanguages;
  RemoteImageLoader* attributionLoader = nullptr;
  std::function<void(QDateTime)> selectDay;
  std::function<void()> retryHourly;
};

QWidget* jmaForecastPanel(const JMAForecast& forecast, const WeatherPanelInputs& inputs, QWidget* parent);
QWidget* appleForecastPanel(const AppleWeatherForecast& forecast, const WeatherPanelInputs& inputs, QWidget* parent);

}  // namespace Orvanta
