// The hourly forecast cache on a manual clock: three hours fresh, one fetch
// for requests together, a replaced fetch's result not kept, failures
// leaving the cache as it was; and the coordinate key.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QTest>

#include "app/info/weather/HourlyWeatherForecastCache.h"
#include "app/info/weather/WeatherSharedFetch.h"
#include "app/support/Gate.h"
#include "app/support/ManualClock.h"

using namespace Orvanta;

namespace {

struct ScriptedFetches {
  int calls = 0;
  bool fail = false;
  QCoro::Task<HourlyWeatherForecastCache::Result> fetch(double latitude, double, std::stop_token) {
    ++calls;
    if (fail) co_return std::unexpected(WeatherKitFailure(WeatherKitError::noKey));
    AppleWeatherForecast forecast;
    forecast.currentTemperatureCelsius = latitude + calls;
    co_return forecast;
  }
};

}  // namespace

TEST(HourlyWeatherForecastCache, KeepsAForecastThreeHoursAndNeverAFailure) {
  ScriptedFetches fetches;
  auto clock = std::make_shared<OrvantaTest::ManualClock>();
  HourlyWeatherForecastCache cache(
      [&fetches](double a, double b, std::stop_token stop) { return fetches.fetch(a, b, std::move(stop)); }, clock);
  const auto first = QCoro::waitFor(cache.forecast(35.5, 139.75));
  ASSERT_TRUE(first);
  clock->advance(10'799);
  EXPECT_EQ(QCoro::waitFor(cache.forecast(35.5, 139.75))->currentTemperatureCelsius, first->currentTemperatureCelsius);
  EXPECT_EQ(fetches.calls, 1);
  clock->advance(1);
  fetches.fail = true;
  EXPECT_FALSE(QCoro::waitFor(cache.forecast(35.5, 139.75)));
  EXPECT_EQ(fetches.calls, 2);
  fetches.fail = false;
  // Another place replaces the kept forecast; coming back fetches again.
  ASSERT_TRUE(QCoro::waitFor(cache.forecast(48.85, 2.35)));
  ASSERT_TRUE(QCoro::waitFor(cache.forecast(35.5, 139.75)));
  EXPECT_EQ(fetches.calls, 4);
}

TEST(HourlyWeatherForecastCache, RequestsTogetherShareOneFetchAndAReplacedOneIsNotKept) {
  int calls = 0;
  OrvantaTest::Gate tokyoGate;
  OrvantaTest::Gate parisGate;
  auto clock = std::make_shared<OrvantaTest::ManualClock>();
  HourlyWeatherForecastCache cache(
      [&](double latitude, double, std::stop_token) -> QCoro::Task<HourlyWeatherForecastCache::Result> {
        ++calls;
        // Named first: a temporary in a co_await trips GCC 12.
        OrvantaTest::Gate gate = latitude < 40 ? tokyoGate : parisGate;
        co_await gate;
        AppleWeatherForecast forecast;
        forecast.currentTemperatureCelsius = latitude;
        co_return forecast;
      },
      clock);
  auto a = cache.forecast(35.0, 139.5);
  auto b = cache.forecast(35.0, 139.5);
  auto elsewhere = cache.forecast(48.85, 2.35);
  tokyoGate.open();
  parisGate.open();
  EXPECT_EQ(QCoro::waitFor(std::move(a))->currentTemperatureCelsius, 35.0);
  EXPECT_EQ(QCoro::waitFor(std::move(b))->currentTemperatureCelsius, 35.0);
  EXPECT_EQ(QCoro::waitFor(std::move(elsewhere))->currentTemperatureCelsius, 48.85);
  EXPECT_EQ(calls, 2);
  // Paris was kept; Tokyo's result came after its fetch was replaced, so
  // it was not.
  ASSERT_TRUE(QCoro::waitFor(cache.forecast(48.85, 2.35)));
  EXPECT_EQ(calls, 2);
  ASSERT_TRUE(QCoro::waitFor(cache.forecast(35.0, 139.5)));
  EXPECT_EQ(calls, 3);
}

// The view moves to another place while the first fetch runs: that fetch's
// stop reaches the client, its caller hears the cancellation, and nothing of
// it is kept.
TEST(HourlyWeatherForecastCache, AReplacedFetchIsCancelledAtTheClient) {
  std::vector<std::stop_token> stops;
  OrvantaTest::Gate tokyoGate;
  OrvantaTest::Gate parisGate;
  auto clock = std::make_shared<OrvantaTest::ManualClock>();
  HourlyWeatherForecastCache cache(
      [&](double latitude, double, std::stop_token stop) -> QCoro::Task<HourlyWeatherForecastCache::Result> {
        stops.push_back(stop);
        OrvantaTest::Gate waiting = latitude < 40 ? tokyoGate : parisGate;
        co_await waiting;
        if (stop.stop_requested()) {
          co_return std::unexpected(WeatherKitFailure(WeatherFailure(HTTPExchangeError::cancelled)));
        }
        AppleWeatherForecast forecast;
        forecast.currentTemperatureCelsius = latitude;
        co_return forecast;
      },
      clock);
  auto tokyo = cache.forecast(35.0, 139.5);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_FALSE(stops[0].stop_requested());
  auto again = cache.forecast(35.0, 139.5);  // joins, stops nothing
  EXPECT_FALSE(stops[0].stop_requested());
  auto paris = cache.forecast(48.85, 2.35);
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_TRUE(stops[0].stop_requested());
  EXPECT_FALSE(stops[1].stop_requested());
  tokyoGate.open();
  parisGate.open();
  EXPECT_FALSE(QCoro::waitFor(std::move(tokyo)));
  EXPECT_FALSE(QCoro::waitFor(std::move(again)));
  EXPECT_EQ(QCoro::waitFor(std::move(paris))->currentTemperatureCelsius, 48.85);
  ASSERT_TRUE(QCoro::waitFor(cache.forecast(35.0, 139.5)));
  EXPECT_EQ(stops.size(), 3u);  // Tokyo was never kept
}

TEST(HourlyWeatherForecastCache, CoordinateKeysAreShortestRoundTripTexts) {
  EXPECT_EQ(weatherCoordinateKey(35.5, 139.75), "35.5,139.75");
  EXPECT_EQ(weatherCoordinateKey(35, 139.5), "35.0,139.5");
  EXPECT_EQ(weatherCoordinateKey(0.1 + 0.2, -12), "0.30000000000000004,-12.0");
}
