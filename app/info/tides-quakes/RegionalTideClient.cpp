/*
 * Routes a tide request to JMA or NOAA by coordinate and returns the chosen source's result
 * unchanged.
 */
#include "app/info/tides-quakes/RegionalTideClient.h"

#include "app/info/tides-quakes/RegionalEarthquakeClient.h"

namespace Orvanta {

RegionalTideClient::RegionalTideClient(QNetworkAccessManager* session, ServiceHosts hosts,
                                       std::shared_ptr<JMAForecastAreaMap> areas)
    : jma_(std::make_shared<JMATideClient>(session, hosts)), noaa_(std::make_shared<NOAATideClient>(session, hosts)),
      areas_(std::move(areas)) {}

QCoro::Task<OfficialDataResult<TideForecast>> RegionalTideClient::forecast(double latitude, double longitude,
                                                                           KestrelwoodCore::Date now,
                                                                           std::stop_token stop) {
  // The question is asked anew on each call, so a place can change source once the area map has
  // loaded.
  auto choosing = isInJMAForecastArea(areas_, latitude, longitude);
  const bool inJMAArea = co_await choosing;
  if (inJMAArea) {
    std::shared_ptr<JMATideClient> jma = jma_;
    auto forecasting = jma->forecast(latitude, longitude, now, stop);
    co_return co_await forecasting;
  }
  // The local pointer keeps the source alive if this client is destroyed while the forecast is
  // suspended; NOAATideClient still reads its own members after its station lookup.
  std::shared_ptr<NOAATideClient> noaa = noaa_;
  auto forecasting = noaa->forecast(latitude, longitude, now, stop);
  co_return co_await forecasting;
}

}  // namespace Orvanta
