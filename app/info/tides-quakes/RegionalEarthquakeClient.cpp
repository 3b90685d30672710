/*
 * Chooses between two earthquake sources by coordinate and passes the request to the one chosen.
 * recentEarthquakes does both steps in one call and keeps the typed failure. The overridden
 * methods offer the same steps as separate calls, the area question and one fetch for each source,
 * and report failures as display text.
 */
#include "app/info/tides-quakes/RegionalEarthquakeClient.h"

namespace Orvanta {

namespace {

// Only the text survives, so a caller can no longer tell a cancellation from another failure by
// its type.
EarthquakeFetch asFetch(OfficialDataResult<EarthquakeFeed> result) {
  if (!result) return std::unexpected(localizedDescription(result.error()));
  return std::move(*result);
}

}  // namespace

QCoro::Task<bool> isInJMAForecastArea(std::shared_ptr<JMAForecastAreaMap> areas, double latitude,
                                      double longitude) {
  if (!areas) co_return false;
  auto loading = areas->areas();
  const JMAForecastAreaList list = co_await loading;
  // A list that tests false counts as outside, like a missing map.
  co_return list && nearestJMAForecastArea(*list, latitude, longitude).has_value();
}

RegionalEarthquakeClient::RegionalEarthquakeClient(QNetworkAccessManager* session, ServiceHosts hosts,
                                                   std::shared_ptr<JMAForecastAreaMap> areas,
                                                   std::shared_ptr<Clock> clock)
    : jma_(session, hosts), usgs_(session, hosts), areas_(std::move(areas)), clock_(std::move(clock)) {}

QCoro::Task<OfficialDataResult<EarthquakeFeed>> RegionalEarthquakeClient::recentEarthquakes(
    double latitude, double longitude, QString locationName, QString countryCode, KestrelwoodCore::Date now,
    std::stop_token stop) {
  // The qualifier is needed: inside the class, the member of the same name hides the free
  // function.
  auto choosing = Orvanta::isInJMAForecastArea(areas_, latitude, longitude);
  const bool inJMAArea = co_await choosing;
  // The area lookup takes no stop token, so a stop requested meanwhile is caught here, before
  // either source is asked.
  if (stop.stop_requested()) co_return std::unexpected(OfficialDataFailure(HTTPExchangeError::cancelled));
  if (inJMAArea) {
    auto fetching = jma_.recentEarthquakes(now, stop);
    co_return co_await fetching;
  }
  auto fetching = usgs_.recentEarthquakes(locationName, countryCode, now, stop);
  co_return co_await fetching;
}

QCoro::Task<bool> RegionalEarthquakeClient::isInJMAForecastArea(double latitude, double longitude) {
  auto choosing = Orvanta::isInJMAForecastArea(areas_, latitude, longitude);
  co_return co_await choosing;
}

QCoro::Task<EarthquakeFetch> RegionalEarthquakeClient::fetchJMAFeed() {
  // This call is given no time, unlike the USGS one, so clock_ supplies it.
  auto fetching = jma_.recentEarthquakes(clock_->wallNow());
  co_return asFetch(co_await fetching);
}

QCoro::Task<EarthquakeFetch> RegionalEarthquakeClient::fetchUSGSFeed(QString regionName, QString countryCode,
                                                                     KestrelwoodCore::Date fetchedAt) {
  auto fetching = usgs_.recentEarthquakes(regionName, countryCode, fetchedAt);
  co_return asFetch(co_await fetching);
}

}  // namespace Orvanta
