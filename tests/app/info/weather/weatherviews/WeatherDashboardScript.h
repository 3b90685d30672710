/*
 * Packs scripted answers, call counters and a movable time into one struct, whose services() wraps
 * them as the callbacks of a WeatherModuleServices. A test fills the queues, hands the services to
 * the code it exercises, then reads the counters. The callbacks work on the struct's own fields,
 * so answers queued or flags flipped after services() has run still take effect on the next call.
 * Forecasts and radar frames can also be held at a gate, which lets a test look at the state while
 * a fetch is pending.
 */
#pragma once
// Weather services for the dashboard's tests: every call answers from a
// queue (a failure once it is empty) and is counted; the time is a value
// the test moves with the manual clock.
#include <QDateTime>
#include <QImage>

#include <deque>
#include <memory>
#include <optional>

#include "app/info/weather/views/WeatherModuleServices.h"
#include "app/support/Gate.h"
#include "app/support/ManualClock.h"

namespace OrvantaTest {

// The callbacks from services() capture this, so the script has to outlive them and stay at the
// same address; a copy would have its own queues and counters, which those callbacks don't see.
// The manual clock is the exception: it is held by shared_ptr, and copies share it.
struct WeatherDashboardScript {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  QDateTime now = QDateTime(QDate(2026, 5, 10), QTime(1, 0), Qt::UTC);  // 10:00 in Tokyo
  std::deque<Orvanta::WeatherForecastResult> forecasts;
  std::deque<Orvanta::HourlyWeatherForecastCache::Result> hourly;
  std::deque<Orvanta::WeatherResult<Orvanta::JMARadarFrame>> frames;
  std::deque<Orvanta::GFSWindResult> winds;
  // Empty means the answer comes without a wait. The gate is looked at when the call is made, so
  // setting one later doesn't hold a call already answered.
  std::optional<Gate> forecastGate;
  std::optional<Gate> frameGate;
  int forecastCalls = 0;
  QString forecastZone;  // the zone the last forecast was asked for
  int hourlyCalls = 0;
  int frameCalls = 0;
  int pictureCalls = 0;
  int windCalls = 0;
  int baseMapCalls = 0;
  bool picturesFail = false;

  // Moves both the continuous clock and the wall time.
  void advance(double seconds) {
    // The wall time moves in whole milliseconds while the clock gets the full double: advance(1.5)
    // adds 1500 ms to both, but advance(0.0004) leaves now unchanged.
    now = now.addMSecs(static_cast<qint64>(seconds * 1000));
    clock->advance(seconds);
  }

  static Orvanta::WeatherKitFailure failure() { return Orvanta::WeatherKitFailure(Orvanta::WeatherKitError::noKey); }

  // T is deduced from both arguments, so the fallback must have exactly the queue's element type;
  // that is why callers wrap std::unexpected in the full result type first.
  template <typename T>
  static T next(std::deque<T>& queue, T otherwise) {
    if (queue.empty()) return otherwise;
    T value = queue.front();
    queue.pop_front();
    return value;
  }

  Orvanta::WeatherModuleServices services() {
    Orvanta::WeatherModuleServices made;
    made.clock = clock;
    // Read at each call and not copied here, so advance() is seen by services made earlier.
    made.now = [this] { return now; };
    made.forecast = [this](double, double, QString zone) -> QCoro::Task<Orvanta::WeatherForecastResult> {
      ++forecastCalls;
      forecastZone = zone;
      // The answer is taken before the gate is awaited, so two calls held at the gate still get
      // their answers in the order they were made. QCoro tasks start at once, so the counter has
      // also risen by the time the call returns.
      auto answer = next(forecasts, Orvanta::WeatherForecastResult(std::unexpected(failure())));
      if (forecastGate) co_await *forecastGate;
      co_return answer;
    };
    made.hourlyForecast = [this](double, double) -> QCoro::Task<Orvanta::HourlyWeatherForecastCache::Result> {
      ++hourlyCalls;
      co_return next(hourly, Orvanta::HourlyWeatherForecastCache::Result(std::unexpected(failure())));
    };
    // Has neither queue nor counter: each call fails with noKey, so it needs no capture of this.
    made.warnings = [](double, double) -> QCoro::Task<Orvanta::WeatherWarningResult> {
      co_return std::unexpected(failure());
    };
    made.latestRadarFrame = [this]() -> QCoro::Task<Orvanta::WeatherResult<Orvanta::JMARadarFrame>> {
      ++frameCalls;
      auto answer = next(frames, Orvanta::WeatherResult<Orvanta::JMARadarFrame>(std::unexpected(
                                     Orvanta::WeatherFailure(Orvanta::WeatherResponseError::badServerResponse))));
      if (frameGate) co_await *frameGate;
      co_return answer;
    };
    made.radarPicture = [this](Orvanta::JMARadarFrame, Orvanta::MapCoordinateRegion, int, QSizeF size,
                               Orvanta::BaseMapAppearance, bool, std::stop_token)
        -> QCoro::Task<Orvanta::WeatherMapPictureResult> {
      ++pictureCalls;
      // The flag covers radar pictures alone; windBaseMap below still succeeds when it is set. The
      // call is counted before the flag is checked, so failed attempts show in pictureCalls too.
      if (picturesFail) co_return std::unexpected(Orvanta::RadarSnapshotError::noRadarTiles);
      co_return picture(Qt::blue, size);
    };
    made.windBaseMap = [this](Orvanta::MapCoordinateRegion, QSizeF size,
                              Orvanta::BaseMapAppearance) -> QCoro::Task<Orvanta::WeatherMapPictureResult> {
      ++baseMapCalls;
      co_return picture(Qt::gray, size);
    };
    made.windField = [this](Orvanta::WindRegion, QDateTime, std::stop_token) -> QCoro::Task<Orvanta::GFSWindResult> {
      ++windCalls;
      co_return next(winds, Orvanta::GFSWindResult(std::unexpected(Orvanta::GFSWindError::unavailable)));
    };
    return made;
  }

  static Orvanta::WeatherMapPicture picture(QColor colour, QSizeF size) {
    Orvanta::WeatherMapPicture made;
    // Sizes are cut to whole pixels and kept at 1 or more, since a QImage with a zero side is
    // null: 0 x 0 gives a 1 x 1 image, 100.7 x 50 gives 100 x 50. The size field below keeps the
    // requested value unrounded.
    made.image = QImage(std::max(1, int(size.width())), std::max(1, int(size.height())), QImage::Format_ARGB32);
    made.image.fill(colour);
    made.size = size;
    made.attribution = QStringLiteral("Map data © test");
    return made;
  }
};

}  // namespace OrvantaTest
