#pragma once
// The weather service's records that the application model caches for the
// weather location (a forecast from one of two providers, the radar frame's
// metadata), and the service's readings of a forecast. The weather service
// fills the caches and installs its readings on the model.
//
// Records: plain values, any thread. WeatherForecastServicing: main thread;
// nothing fails.
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>
#include <vector>

namespace Orvanta {

struct JMAForecastPeriod {
  QDateTime start;
  QString weatherCode;
  QString weatherText;

  friend bool operator==(const JMAForecastPeriod&, const JMAForecastPeriod&) = default;
};

struct JMAHourlyPeriod {
  QDateTime date;
  QString weatherText;
  std::optional<double> temperatureCelsius;
  // Percent.
  std::optional<int> precipitationProbability;

  friend bool operator==(const JMAHourlyPeriod&, const JMAHourlyPeriod&) = default;
};

struct JMAPrecipitationPeriod {
  QDateTime start;
  QDateTime end;
  // Percent.
  int probability = 0;

  friend bool operator==(const JMAPrecipitationPeriod&, const JMAPrecipitationPeriod&) = default;
};

struct JMAForecast {
  // The forecast area's Japanese name.
  QString areaName;
  QString areaEnglishName;
  // The issuing meteorological office.
  QString publishingOffice;
  QDateTime issuedAt;
  std::vector<JMAForecastPeriod> periods;
  std::vector<JMAHourlyPeriod> hourly;
  std::vector<JMAPrecipitationPeriod> precipitationPeriods;

  friend bool operator==(const JMAForecast&, const JMAForecast&) = default;
};

struct AppleWeatherPeriod {
  QDateTime date;
  QString condition;
  // The condition's symbol name (an SF Symbols name, which the views map to
  // their own pictures).
  QString symbolName;
  double temperatureCelsius = 0;
  // Percent.
  int precipitationProbability = 0;

  friend bool operator==(const AppleWeatherPeriod&, const AppleWeatherPeriod&) = default;
};

struct AppleWeatherDay {
  QDateTime date;
  QString condition;
  QString symbolName;
  double highTemperatureCelsius = 0;
  double lowTemperatureCelsius = 0;

  friend bool operator==(const AppleWeatherDay&, const AppleWeatherDay&) = default;
};

struct AppleWeatherForecast {
  double currentTemperatureCelsius = 0;
  QString currentCondition;
  QString currentSymbolName;
  std::vector<AppleWeatherPeriod> hourly;
  std::vector<AppleWeatherDay> daily;
  // The provider's legal page and its mark for a light appearance.
  QUrl attributionURL;
  QUrl attributionMarkURL;

  friend bool operator==(const AppleWeatherForecast&, const AppleWeatherForecast&) = default;
};

// The forecast of the provider that serves the location; forecasts of
// different providers never compare equal.
struct ServerlessWeatherForecast {
  std::variant<JMAForecast, AppleWeatherForecast> forecast;

  friend bool operator==(const ServerlessWeatherForecast&, const ServerlessWeatherForecast&) = default;
};

// A precipitation-radar image's metadata; only the image shows rain.
struct JMARadarFrame {
  QString baseTime;
  QString validTime;
  QDateTime observedAt;
};

enum class JMARainMention { rain, thunder };

class WeatherForecastServicing {
 public:
  virtual ~WeatherForecastServicing() = default;
  // The largest probability (percent) in the `hours` after `from`; none
  // when no period falls there.
  virtual std::optional<int> maximumPrecipitationProbability(const JMAForecast& forecast, const QDateTime& from,
                                                             int hours) const = 0;
  virtual std::optional<int> maximumPrecipitationProbability(const AppleWeatherForecast& forecast,
                                                             const QDateTime& from, int hours) const = 0;
  // Whether the detailed forecast for that instant's day mentions rain or
  // thunder.
  virtual std::optional<JMARainMention> rainMention(const JMAForecast& forecast, const QDateTime& on) const = 0;
};

}  // namespace Orvanta
