/*
 * Answers hourly forecast requests from one remembered forecast, or else from one running fetch
 * that callers for the same key join. Only the latest place is held, so asking for another place
 * makes the earlier fetch stop and, on success, replaces the earlier forecast. The state is shared
 * with the running coroutines, which can therefore outlast the cache object.
 */
#include "app/info/weather/HourlyWeatherForecastCache.h"

#include "app/info/weather/WeatherSharedFetch.h"

namespace Orvanta {

using HourlyFetch = SharedWeatherFetch<HourlyWeatherForecastCache::Result>;

struct HourlyWeatherForecastCache::State {
  ClientFetch fetch;
  std::shared_ptr<Clock> clock;
  struct Cached {
    QString key;
    double uptime;
    AppleWeatherForecast forecast;
  };
  std::optional<Cached> cached;
  std::shared_ptr<HourlyFetch> pending;
};

namespace {

QCoro::Task<void> runHourlyFetch(std::shared_ptr<HourlyWeatherForecastCache::State> state,
                                 std::shared_ptr<HourlyFetch> pending, double latitude, double longitude) {
  auto fetching = state->fetch(latitude, longitude, pending->stop.get_token());
  auto result = co_await fetching;
  // Only the fetch still wanted is kept; a failure never replaces a forecast.
  if (state->pending == pending) {
    // The result is copied here before being moved to the waiting callers, and the slot is cleared
    // first, so a caller asking again finds the stored forecast.
    if (result) state->cached = HourlyWeatherForecastCache::State::Cached{pending->key, state->clock->uptime(), *result};
    state->pending.reset();
  }
  pending->finish(std::move(result));
}

}  // namespace

HourlyWeatherForecastCache::HourlyWeatherForecastCache(ClientFetch fetch, std::shared_ptr<Clock> clock)
    : state_(std::make_shared<State>()) {
  state_->fetch = std::move(fetch);
  state_->clock = std::move(clock);
}

QCoro::Task<HourlyWeatherForecastCache::Result> HourlyWeatherForecastCache::forecast(double latitude,
                                                                                     double longitude) {
  const std::shared_ptr<State> state = state_;
  const QString key = weatherCoordinateKey(latitude, longitude);
  if (state->cached && state->cached->key == key) {
    const double age = state->clock->uptime() - state->cached->uptime;
    // An age of exactly 10,800 seconds already fetches again, as does a negative one.
    if (age >= 0 && age < freshSeconds) co_return Result(state->cached->forecast);
  }
  std::shared_ptr<HourlyFetch> pending = state->pending;
  if (!pending || pending->key != key) {
    if (pending) pending->stop.request_stop();
    pending = std::make_shared<HourlyFetch>();
    pending->key = key;
    // Must precede the start: a QCoro task runs at once up to its first suspension, and a fetch
    // finishing there has to find itself pending to be kept.
    state->pending = pending;
    [[maybe_unused]] auto running = runHourlyFetch(state, pending, latitude, longitude);
  }
  auto joining = joinedWeatherFetch(pending);
  co_return co_await joining;
}

}  // namespace Orvanta
