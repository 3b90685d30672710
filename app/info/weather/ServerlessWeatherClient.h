#pragma once
// The one entry point for a forecast at a coordinate: JMA inside a JMA
// forecast area (or within 0.05° of one), WeatherKit everywhere else, with
// no fallback between them. A forecast waits for the area map; when it
// cannot be had it fails with areaMapUnavailable and asks neither source.
// No retry and no cache: the caller decides when to ask again.
//
// Owner: the application (one per process). Thread: main thread.
#include <QCoro/QCoroTask>

#include <expected>
#include <memory>

#include "app/interfaces/info/WeatherForecast.h"
#include "app/info/weather/JMAForecastAreaMap.h"
#include "app/info/weather/JMAForecastClient.h"
#include "app/info/weather/WeatherKitClient.h"

namespace Orvanta {

class ServerlessWeatherClient {
 public:
  ServerlessWeatherClient(std::shared_ptr<JMAForecastAreaMap> areas, std::shared_ptr<JMAForecastClient> jmaClient,
                          std::shared_ptr<WeatherKitClient> weatherKit);

  // `timeZone` (the place's, IANA) goes to WeatherKit, whose days follow it.
  QCoro::Task<std::expected<ServerlessWeatherForecast, WeatherKitFailure>> forecast(double latitude, double longitude,
                                                                                    QString timeZone = {});
  QCoro::Task<std::expected<AppleWeatherForecast, WeatherKitFailure>> appleForecast(double latitude, double longitude,
                                                                                    std::stop_token stop = {});

 private:
  std::shared_ptr<JMAForecastAreaMap> areas_;
  std::shared_ptr<JMAForecastClient> jmaClient_;
  std::shared_ptr<WeatherKitClient> weatherKit_;
};

}  // namespace Orvanta
