/*
 * Builds the weather clients once and wraps each call the views need in a function. The functions
 * hold shared pointers, so copies of the returned set use the same clients, and with them the same
 * hourly cache, and keep them alive. One WeatherKit client serves both forecasts and warnings, and
 * one renderer makes both kinds of map picture. The `now` function is left at its default.
 */
#include "app/info/weather/views/WeatherModuleServices.h"

#include "app/info/support/RemoteImageWebFetch.h"
#include "app/info/weather/JMAForecastAreaMap.h"
#include "app/info/weather/ServerlessWeatherClient.h"
#include "app/info/weather/WeatherKitClient.h"
#include "app/info/weather/WeatherWarningClient.h"
#include "app/info/weather-maps/JMARadarClient.h"

namespace Orvanta {

WeatherModuleServices makeWeatherModuleServices(QNetworkAccessManager* session, const ServiceHosts& hosts,
                                                std::shared_ptr<JMAForecastAreaMap> areas,
                                                WeatherKitClient::CredentialLoader credentials,
                                                std::shared_ptr<Clock> clock, QUrl weatherKitOrigin,
                                                std::function<std::optional<QString>()> countryCode) {
  auto weatherKit = std::make_shared<WeatherKitClient>(session, std::move(weatherKitOrigin), std::move(credentials));
  auto jma = std::make_shared<JMAForecastClient>(session, hosts, areas);
  auto forecasts = std::make_shared<ServerlessWeatherClient>(areas, jma, weatherKit);
  // The cache fetches through this function and hands it the stop token, which is passed on to the
  // Apple forecast request.
  auto hourly = std::make_shared<HourlyWeatherForecastCache>(
      [forecasts](double latitude, double longitude, std::stop_token stop) {
        return forecasts->appleForecast(latitude, longitude, std::move(stop));
      },
      clock);
  auto warnings = std::make_shared<WeatherWarningClient>(session, hosts, areas, weatherKit, clock);
  auto radar = std::make_shared<JMARadarClient>(session, hosts);
  auto pictures = std::make_shared<RadarSnapshotRenderer>(session, hosts);
  auto wind = std::make_shared<GFSWindClient>(session, hosts, GFSWindClient::standardCacheFile());

  WeatherModuleServices services;
  // Moved only here, after the hourly cache and the warning client have taken their copies; moving
  // it earlier would hand them a null clock.
  services.clock = std::move(clock);
  services.forecast = [forecasts](double latitude, double longitude, QString timeZone) {
    return forecasts->forecast(latitude, longitude, std::move(timeZone));
  };
  services.hourlyForecast = [hourly](double latitude, double longitude) {
    return hourly->forecast(latitude, longitude);
  };
  services.warnings = [warnings, countryCode](double latitude, double longitude) {
    // The country is asked for at each call, so a later change counts for the next report. An
    // empty function gives no country instead of being called.
    return warnings->report(latitude, longitude, countryCode ? countryCode() : std::nullopt);
  };
  services.latestRadarFrame = [radar] { return radar->latestFrame(); };
  services.radarPicture = [pictures](JMARadarFrame frame, MapCoordinateRegion region, int zoom, QSizeF size,
                                     BaseMapAppearance appearance, bool windAligned, std::stop_token stop) {
    return pictures->snapshot(std::move(frame), region, zoom, size, appearance, windAligned, std::move(stop));
  };
  services.windBaseMap = [pictures](MapCoordinateRegion region, QSizeF size, BaseMapAppearance appearance) {
    return pictures->windBaseMapSnapshot(region, size, appearance);
  };
  services.windField = [wind](WindRegion region, QDateTime now, std::stop_token stop) {
    return wind->windField(region, std::move(now), std::move(stop));
  };
  // `areas` is dereferenced here and must not be null.
  services.areaMapNotices = areas->notices();
  // A plain pointer to the shared loader; the set does not own it.
  services.attributionLoader = &sharedRemoteImageLoader();
  return services;
}

}  // namespace Orvanta
