#pragma once
// Hourly WeatherKit forecasts for places JMA serves only in three-hour
// steps: the last accepted forecast is kept for three hours (on the
// continuous clock), requests for the same place share one fetch, and a
// fetch for a place no longer wanted is cancelled (its stop reaches the
// forecast client; what it ends with reaches its own caller but is not
// kept). Nothing is written to disk.
//
// Owner: the application (one per process). Thread: main thread.
#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <memory>
#include <stop_token>

#include "app/interfaces/info/WeatherForecast.h"
#include "app/info/weather/WeatherKitClient.h"
#include "app/platform/clocks/Clock.h"

namespace Orvanta {

class HourlyWeatherForecastCache {
 public:
  static constexpr double freshSeconds = 10'800;

  using Result = std::expected<AppleWeatherForecast, WeatherKitFailure>;
  using Fetch = std::function<QCoro::Task<Result>(double latitude, double longitude)>;
  // The forecast client's request, ended early once `stop` is requested.
  using ClientFetch = std::function<QCoro::Task<Result>(double latitude, double longitude, std::stop_token stop)>;

  HourlyWeatherForecastCache(ClientFetch fetch, std::shared_ptr<Clock> clock);

  QCoro::Task<Result> forecast(double latitude, double longitude);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace Orvanta
