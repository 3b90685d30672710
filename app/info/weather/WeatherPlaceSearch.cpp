/*
 * Turns a typed place name into the location a forecast is asked for. The query goes to the
 * gazetteer; a failed lookup and an empty match list end as separate localized failures, and
 * otherwise the first match alone is converted.
 */
#include "app/info/weather/WeatherPlaceSearch.h"

#include <QCoreApplication>
#include <QStringList>

#include "app/info/weather/WeatherService.h"

namespace Orvanta {

WeatherLocation weatherLocation(const GazetteerPlace& place, const QString& query) {
  QStringList parts;
  for (const QString& part : {place.name, place.region, everydayCountryName(place.country)}) {
    // A region that repeats the place is dropped: "Kyoto", "Kyoto", "Japan" reads "Kyoto, Japan".
    if (!part.isEmpty() && !parts.contains(part)) parts.append(part);
  }
  WeatherLocation location;
  location.name = parts.isEmpty() ? query : parts.join(QStringLiteral(", "));
  location.latitude = place.latitude;
  location.longitude = place.longitude;
  // Empty strings are not copied, so the location's zone and country code keep their defaults.
  if (!place.timeZoneIdentifier.isEmpty()) location.timeZoneIdentifier = place.timeZoneIdentifier;
  if (!place.isoCountryCode.isEmpty()) location.countryCode = place.isoCountryCode;
  return location;
}

QCoro::Task<WeatherLocationLookup> GazetteerWeatherLocationSearch::searchLocation(QString query) {
  auto finding = Gazetteer::places(query);
  const auto found = co_await finding;
  if (!found) {
    co_return std::unexpected(WeatherLocationLookupFailure{
        localizedWeatherText(message(found.error()))});
  }
  if (found->empty()) {
    co_return std::unexpected(WeatherLocationLookupFailure{localizedMessage(WeatherServiceError::locationNotFound)});
  }
  co_return weatherLocation(found->front(), query);
}

}  // namespace Orvanta
