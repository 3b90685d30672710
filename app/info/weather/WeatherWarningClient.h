#pragma once
// The weather warnings and advisories in force at a coordinate: inside a JMA
// forecast area the office's warning document, kept to that area's active
// warnings; elsewhere WeatherKit's alerts for the place's country. The last
// answer is kept for five minutes (on the continuous clock), requests for
// the same coordinate share one fetch, and a request for another coordinate
// stops the fetch in flight. Failures are never cached.
//
// Owner: the weather service (one per process). Thread: main thread.
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <expected>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "app/info/weather/JMAForecastAreaMap.h"
#include "app/info/weather/WeatherKitClient.h"
#include "app/info/weather/WeatherSharedFetch.h"
#include "app/platform/clocks/Clock.h"

namespace Orvanta {

struct IssuedWeatherWarning {
  QString id;
  QString title;
  QString area;
  QString source;
  QUrl url;

  friend bool operator==(const IssuedWeatherWarning&, const IssuedWeatherWarning&) = default;
};

struct WeatherWarningReport {
  std::vector<IssuedWeatherWarning> warnings;
  std::optional<QDateTime> issuedAt;
  QDateTime checkedAt;

  friend bool operator==(const WeatherWarningReport&, const WeatherWarningReport&) = default;
};

using WeatherWarningResult = std::expected<WeatherWarningReport, WeatherKitFailure>;

// The English name of a JMA warning code ("03" → "Heavy rain warning");
// none for a code outside the table.
std::optional<std::string_view> jmaWarningName(const QString& code);

// One warning document and its area into a report: the area's entry, its
// warnings without code, "00", cancelled or "none" entries and repeats,
// each linked to the area's warning page on `webOrigin`.
WeatherWarningResult makeWeatherWarningReport(const QByteArray& document, const JMAForecastArea& area,
                                              const QUrl& webOrigin, const QDateTime& checkedAt);
// WeatherKit's alerts answer into a report, one warning per alert id.
WeatherWarningResult weatherKitWarningReport(const QByteArray& answer, const QDateTime& checkedAt);

class WeatherWarningClient {
 public:
  static constexpr double freshSeconds = 300;

  WeatherWarningClient(QNetworkAccessManager* session, ServiceHosts hosts, std::shared_ptr<JMAForecastAreaMap> areas,
                       std::shared_ptr<WeatherKitClient> weatherKit, std::shared_ptr<Clock> clock);

  QCoro::Task<WeatherWarningResult> report(double latitude, double longitude,
                                           std::optional<QString> countryCode = std::nullopt);

  // What a running fetch holds, so the client may go mid-fetch.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace Orvanta
