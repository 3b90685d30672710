#pragma once
// WeatherKit on Linux: its REST service with the user's own key. Each
// request carries an ES256 token (kid, id "<team>.<service>", iss, iat, exp
// an hour on, sub) signed with the key's .p8 private key, reused until five
// minutes before it expires. The forecast asks for the current weather, the
// hours from an hour ago (120 of them) and the days (5), then the
// attribution's legal page and mark.
//
// Owner: the weather service. Thread: main thread (the session's).
// Failures: without a key, noKey before any request; the exchange's, an
// error status or an unreadable answer otherwise. The key is never logged.
#include <QByteArray>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <variant>

#include "app/interfaces/info/WeatherForecast.h"
#include "app/info/weather/JMAForecastClient.h"
#include "app/info/weather/WeatherKitCredentials.h"

namespace Orvanta {

enum class WeatherKitError { noKey, unusableKey };

// "Apple Weather needs your own WeatherKit key on Linux. Add it in Settings
// → Weather.", "The WeatherKit private key could not be used. Check the .p8
// key in Settings → Weather."
std::string_view message(WeatherKitError error);

using WeatherKitFailure = std::variant<WeatherKitError, WeatherFailure>;
QString localizedDescription(const WeatherKitFailure& failure);

// A signed developer token for `now` (seconds since 1970); none when the
// key is not an EC P-256 private key.
std::optional<QByteArray> weatherKitToken(const WeatherKitCredentials& credentials, qint64 now);

// WeatherKit's condition code ("MostlyCloudy") as its words and symbol.
struct WeatherKitCondition {
  QString description;
  QString symbolName;
};
WeatherKitCondition weatherKitCondition(const QString& conditionCode);

// The three data sets' answer and the attribution's into the record; none
// when either is not of WeatherKit's form. Hours before `now` − 1 h are
// dropped; at most 120 hours and 5 days are kept.
std::optional<AppleWeatherForecast> appleWeatherForecast(const QByteArray& weather, const QByteArray& attribution,
                                                         const QUrl& origin, const QDateTime& now);

// A body WeatherKit answered (wrapped: GCC 12 cannot compare an expected
// QByteArray inside a task).
struct WeatherKitAnswer {
  QByteArray body;
};

class WeatherKitClient {
 public:
  static constexpr const char* publicOrigin = "https://weatherkit.apple.com";
  static constexpr qint64 maximumBodyBytes = 2 * 1024 * 1024;

  using CredentialLoader = std::function<QCoro::Task<std::optional<WeatherKitCredentials>>()>;

  WeatherKitClient(QNetworkAccessManager* session, QUrl origin, CredentialLoader credentials,
                   std::function<QDateTime()> now = &QDateTime::currentDateTimeUtc);

  // Days and hours are the place's when `timeZone` names a zone (IANA).
  // A stop ends it as cancelled, also between its two requests.
  QCoro::Task<std::expected<AppleWeatherForecast, WeatherKitFailure>> forecast(double latitude, double longitude,
                                                                               QString timeZone = {},
                                                                               std::stop_token stop = {});
  // The weather alerts answer for the place (its country when known).
  QCoro::Task<std::expected<WeatherKitAnswer, WeatherKitFailure>> weatherAlerts(double latitude, double longitude,
                                                                                std::optional<QString> countryCode,
                                                                                std::stop_token stop = {});

  // What a running request holds, so the client may go mid-request.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

// The keyring's credentials through the store; none when absent or the
// keyring cannot be read.
WeatherKitClient::CredentialLoader keyringWeatherKitCredentials(std::shared_ptr<KeychainStore> keychain);

}  // namespace Orvanta
