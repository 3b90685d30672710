/*
 * Holds the distance formula used for choosing a station and the last step of building a forecast,
 * which reads the level and trend off samples already in place.
 */
#include "app/info/tides-quakes/TideForecastRules.h"

namespace Orvanta {

double greatCircleKilometres(double latitude, double longitude, double otherLatitude, double otherLongitude) {
  constexpr double radians = 3.141592653589793 / 180.0;
  const double phi1 = latitude * radians;
  const double phi2 = otherLatitude * radians;
  const double deltaPhi = phi2 - phi1;
  const double deltaLambda = (otherLongitude - longitude) * radians;
  const double a = std::pow(std::sin(deltaPhi / 2), 2) +
                   std::cos(phi1) * std::cos(phi2) * std::pow(std::sin(deltaLambda / 2), 2);
  // atan2 yields half the central angle, hence the diameter as factor: equal points give 0,
  // opposite ones about 20,015 km.
  return 12742.0 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

void finishTideForecast(TideForecast& forecast, KestrelwoodCore::Date now) {
  const auto& samples = forecast.samples;
  std::size_t current = 0;
  for (std::size_t index = 1; index < samples.size(); ++index) {
    if (std::abs((samples[index].date - now).count()) < std::abs((samples[current].date - now).count())) {
      current = index;
    }
  }
  forecast.currentLevelMeters = samples[current].levelMeters;
  forecast.trend = TideTrend::steady;
  if (current + 1 < samples.size()) {
    // The trend looks one sample ahead: 1.200 to 1.204 m stays steady and 1.200 to 1.210 m is
    // rising. The last sample has no successor, so it stays steady.
    const double change = samples[current + 1].levelMeters - samples[current].levelMeters;
    if (change > 0.005) forecast.trend = TideTrend::rising;
    if (change < -0.005) forecast.trend = TideTrend::falling;
  }
  if (forecast.events.size() > maximumTideEvents) forecast.events.resize(maximumTideEvents);
}

}  // namespace Orvanta
