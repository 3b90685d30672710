#pragma once
// The weather service's shared vocabulary: the six weather categories that
// turn JMA codes and texts into pictures, the service's errors with their
// fixed texts, the temperature text every weather view shows, and the
// forecast readings the model and the assistant's snapshot ask for.
//
// Pure values and functions: any thread; nothing here fails or does I/O.
#include <QDateTime>
#include <QString>

#include <optional>
#include <string_view>

#include "app/interfaces/info/WeatherForecast.h"

namespace Orvanta {

// A fixed English text of the weather service in the user's language (the
// text is the string table's key and fallback).
QString localizedWeatherText(std::string_view english);

enum class JMAWeatherCategory { clear, partlyCloudy, overcast, rain, snow, thunderstorms };

// "Clear", "Partly cloudy", "Overcast", "Rain", "Snow", "Thunderstorms".
std::string_view label(JMAWeatherCategory category);
QString localizedLabel(JMAWeatherCategory category);

// A JMA weather code (base-10, optional sign): 119, 219, 240, 350, 450 are
// thunderstorms, otherwise the hundreds digit decides; anything else is
// overcast.
JMAWeatherCategory weatherCategoryForCode(const QString& weatherCode);
// JMA's Japanese text by the first character found of thunder, snow, rain,
// clear sky; overcast without any.
JMAWeatherCategory weatherCategoryForText(const QString& weatherText);
// Thunder or rain only; none for a dry text.
std::optional<JMAWeatherCategory> precipitationCategoryForText(const QString& weatherText);

// The precipitation category of the first period on that instant's day in
// Japan; none when no period falls on it.
std::optional<JMAWeatherCategory> weatherCategory(const JMAForecast& forecast, const QDateTime& on);

// The largest probability of the periods overlapping [from, from + hours).
std::optional<int> maximumPrecipitationProbability(const JMAForecast& forecast, const QDateTime& from, int hours);
// The largest probability of the hours stamped in [from, from + hours).
std::optional<int> maximumPrecipitationProbability(const AppleWeatherForecast& forecast, const QDateTime& from,
                                                   int hours);

// Degrees Celsius to the nearest half degree in the user's locale ("12°C",
// "12.5°C"); "—" for none or a value that is not finite.
QString formattedTemperature(std::optional<double> celsius);

enum class WeatherServiceError { locationNotFound, areaMapUnavailable, outsideJMAForecastArea, forecastAreaMissing };

std::string_view message(WeatherServiceError error);
QString localizedMessage(WeatherServiceError error);

// The readings the model installs (docs/names.md).
class WeatherForecastService final : public WeatherForecastServicing {
 public:
  std::optional<int> maximumPrecipitationProbability(const JMAForecast& forecast, const QDateTime& from,
                                                     int hours) const override;
  std::optional<int> maximumPrecipitationProbability(const AppleWeatherForecast& forecast, const QDateTime& from,
                                                     int hours) const override;
  std::optional<JMARainMention> rainMention(const JMAForecast& forecast, const QDateTime& on) const override;
};

}  // namespace Orvanta
