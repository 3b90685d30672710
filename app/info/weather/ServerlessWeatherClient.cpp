/*
 * Chooses between two forecast clients by asking whether the coordinate belongs to an area of the
 * map. The map is awaited first, then exactly one client is asked, and its failure is returned
 * without trying the other. appleForecast skips the map and goes straight to WeatherKit.
 */
#include "app/info/weather/ServerlessWeatherClient.h"

namespace Orvanta {

ServerlessWeatherClient::ServerlessWeatherClient(std::shared_ptr<JMAForecastAreaMap> areas,
                                                 std::shared_ptr<JMAForecastClient> jmaClient,
                                                 std::shared_ptr<WeatherKitClient> weatherKit)
    : areas_(std::move(areas)), jmaClient_(std::move(jmaClient)), weatherKit_(std::move(weatherKit)) {}

QCoro::Task<std::expected<ServerlessWeatherForecast, WeatherKitFailure>> ServerlessWeatherClient::forecast(
    double latitude, double longitude, QString timeZone) {
  // The clients are held for the whole call, whatever happens to this one.
  const auto areaMap = areas_;
  const auto jma = jmaClient_;
  const auto weatherKit = weatherKit_;
  auto loading = areaMap->areas();
  const JMAForecastAreaList areas = co_await loading;
  // Without the map neither source can be chosen, so neither is asked.
  if (!areas) co_return std::unexpected(WeatherKitFailure(WeatherFailure(WeatherServiceError::areaMapUnavailable)));
  // The area found serves only as a yes or no; the JMA client looks it up again from the same
  // coordinate.
  if (nearestJMAForecastArea(*areas, latitude, longitude)) {
    auto asking = jma->forecast(latitude, longitude);
    auto answer = co_await asking;
    // This error is a WeatherFailure and needs wrapping, while the WeatherKit error below already
    // has the returned type.
    if (!answer) co_return std::unexpected(WeatherKitFailure(answer.error()));
    co_return ServerlessWeatherForecast{std::move(*answer)};
  }
  auto asking = weatherKit->forecast(latitude, longitude, std::move(timeZone));
  auto answer = co_await asking;
  if (!answer) co_return std::unexpected(answer.error());
  co_return ServerlessWeatherForecast{std::move(*answer)};
}

QCoro::Task<std::expected<AppleWeatherForecast, WeatherKitFailure>> ServerlessWeatherClient::appleForecast(
    double latitude, double longitude, std::stop_token stop) {
  // The local copy keeps the client alive while this coroutine is suspended.
  const auto weatherKit = weatherKit_;
  auto asking = weatherKit->forecast(latitude, longitude, {}, std::move(stop));
  co_return co_await asking;
}

}  // namespace Orvanta
