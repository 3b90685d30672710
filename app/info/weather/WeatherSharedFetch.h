#pragma once
// What the weather service's keyed caches share: the key of a coordinate and
// one fetch in flight that the requests for the same key join.
//
// Main thread.
#include <QObject>
#include <QString>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stop_token>

namespace Orvanta {

// Latitude and longitude in their shortest round-trip form, each with a
// fractional part ("35.0,139.5"); equal keys mean equal coordinates.
QString weatherCoordinateKey(double latitude, double longitude);

class WeatherFetchDone final : public QObject {
  Q_OBJECT

 public:
  Q_SIGNAL void finished();
};

template <typename Result>
struct SharedWeatherFetch {
  QString key;
  std::stop_source stop;
  std::optional<Result> result;
  WeatherFetchDone done;

  void finish(Result value) {
    result = std::move(value);
    emit done.finished();
  }
};

// The fetch's result, once it has one.
template <typename Result>
QCoro::Task<Result> joinedWeatherFetch(std::shared_ptr<SharedWeatherFetch<Result>> fetch) {
  if (!fetch->result) {
    auto finishing = qCoro(&fetch->done, &WeatherFetchDone::finished);
    co_await finishing;
  }
  co_return Result(*fetch->result);
}

}  // namespace Orvanta
