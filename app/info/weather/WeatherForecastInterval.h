#pragma once
// The spacing of the timed forecast rows, one hour or three, stored as its
// raw value under "weatherForecastInterval" in the standard settings; any
// other stored value, or none, reads as three hours.
//
// Thread: main thread (the settings'). Nothing fails.
#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace Orvanta {

class UserDefaults;

enum class WeatherForecastInterval { hourly = 1, threeHourly = 3 };

inline constexpr std::array allWeatherForecastIntervals{WeatherForecastInterval::hourly,
                                                        WeatherForecastInterval::threeHourly};
inline constexpr const char* weatherForecastIntervalKey = "weatherForecastInterval";

std::optional<WeatherForecastInterval> weatherForecastInterval(long long rawValue);
// "1 hour", "3 hours".
std::string_view label(WeatherForecastInterval interval);
QString localizedLabel(WeatherForecastInterval interval);

WeatherForecastInterval storedWeatherForecastInterval(const UserDefaults& defaults);
void storeWeatherForecastInterval(UserDefaults& defaults, WeatherForecastInterval interval);

}  // namespace Orvanta
