#pragma once
// The JMA forecast at a coordinate in Japan from two files of JMA's forecast
// service: the office's forecast (near-term days, precipitation chances, the
// weekly outlook) and the area's distribution forecast (weather and
// temperature per time step). The first is required; the second only adds
// the hourly steps, and its failure never fails the forecast. Nothing is
// cached: each call downloads both files again.
//
// Owner: the weather service. Thread: main thread (the session's).
// Failures: WeatherFailure (the service's own errors, the exchange's, or an
// answer that is not a forecast).
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "app/interfaces/info/WeatherForecast.h"
#include "app/info/weather/JMAForecastAreaMap.h"
#include "app/info/weather/JMAForecastAreas.h"
#include "app/info/weather/WeatherService.h"
#include "app/platform/http/HTTPExchange.h"
#include "app/platform/http/ServiceHosts.h"

namespace Orvanta {

// An answer outside 200–299, or a body that does not decode as the file.
enum class WeatherResponseError { badServerResponse, cannotParseResponse };

std::string_view message(WeatherResponseError error);

using WeatherFailure = std::variant<WeatherServiceError, HTTPExchangeError, WeatherResponseError>;

QString localizedDescription(const WeatherFailure& failure);

template <typename T>
using WeatherResult = std::expected<T, WeatherFailure>;

class JMAForecastClient {
 public:
  static constexpr qint64 maximumBodyBytes = 2 * 1024 * 1024;

  JMAForecastClient(QNetworkAccessManager* session, ServiceHosts hosts, std::shared_ptr<JMAForecastAreaMap> areas);

  QCoro::Task<WeatherResult<JMAForecast>> forecast(double latitude, double longitude);

  // The office file into a forecast without hourly steps.
  static WeatherResult<JMAForecast> makeForecast(const QByteArray& data, const JMAForecastArea& area);
  // The distribution file's steps, without precipitation chances.
  static std::optional<std::vector<JMAHourlyPeriod>> hourlyPeriods(const QByteArray& data);

 private:
  QPointer<QNetworkAccessManager> session_;
  ServiceHosts hosts_;
  std::shared_ptr<JMAForecastAreaMap> areas_;
};

// A body from the JMA host (wrapped: GCC 12 cannot compare an expected
// QByteArray inside a task).
struct JMAFile {
  QByteArray bytes;
};

// The exchange's failure, or badServerResponse outside 200–299.
QCoro::Task<WeatherResult<JMAFile>> downloadJMAFile(QNetworkAccessManager* session, QUrl url);

}  // namespace Orvanta
