#include "app/info/weather/WeatherForecastInterval.h"

#include <QCoreApplication>

#include "app/info/weather/WeatherService.h"
#include "app/platform/settings/UserDefaults.h"

namespace Orvanta {

std::optional<WeatherForecastInterval> weatherForecastInterval(long long rawValue) {
  if (rawValue == 1) return WeatherForecastInterval::hourly;
  if (rawValue == 3) return WeatherForecastInterval::threeHourly;
  return std::nullopt;
}

std::string_view label(WeatherForecastInterval interval) {
  return interval == WeatherForecastInterval::hourly ? "1 hour" : "3 hours";
}

QString localizedLabel(WeatherForecastInterval interval) {
  return localizedWeatherText(label(interval));
}

WeatherForecastInterval storedWeatherForecastInterval(const UserDefaults& defaults) {
  const QString key = QString::fromLatin1(weatherForecastIntervalKey);
  if (!defaults.object(key)) return WeatherForecastInterval::threeHourly;
  return weatherForecastInterval(defaults.integer(key)).value_or(WeatherForecastInterval::threeHourly);
}

void storeWeatherForecastInterval(UserDefaults& defaults, WeatherForecastInterval interval) {
  defaults.set(QString::fromLatin1(weatherForecastIntervalKey), static_cast<std::int64_t>(interval));
}

}  // namespace Orvanta
