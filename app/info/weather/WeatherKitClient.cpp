#include "app/info/weather/WeatherKitClient.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTimeZone>
#include <QUrlQuery>

#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cmath>

#include "app/platform/runtime/RuntimeLibrary.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

using Json = nlohmann::json;

QByteArray base64URL(const QByteArray& bytes) {
  return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray compactJSON(const nlohmann::ordered_json& value) {
  return QByteArray::fromStdString(KestrelwoodCore::writeJSON(value, {.slashes = KestrelwoodCore::JSONSlashes::unescaped})
                                       .value_or("{}"));
}

// libcrypto and what it needs load with the first WeatherKit token, not at
// every start.
#define ORVANTA_WEATHERKIT_CRYPTO_FUNCTIONS(X) \
  X(BIO_free)                                  \
  X(BIO_new_mem_buf)                           \
  X(BN_bn2binpad)                              \
  X(d2i_ECDSA_SIG)                             \
  X(ECDSA_SIG_free)                            \
  X(ECDSA_SIG_get0_r)                          \
  X(ECDSA_SIG_get0_s)                          \
  X(EVP_DigestSign)                            \
  X(EVP_DigestSignInit)                        \
  X(EVP_MD_CTX_free)                           \
  X(EVP_MD_CTX_new)                            \
  X(EVP_PKEY_free)                             \
  X(EVP_PKEY_get_bits)                         \
  X(EVP_PKEY_is_a)                             \
  X(EVP_sha256)                                \
  X(PEM_read_bio_PrivateKey)

ORVANTA_RUNTIME_FUNCTIONS(WeatherKitCrypto, loadedWeatherKitCrypto, "libcrypto.so.3",
                          ORVANTA_WEATHERKIT_CRYPTO_FUNCTIONS)

// ES256 signs with ECDSA over SHA-256; the token holds r and s as 32 bytes
// each, not the DER form OpenSSL gives. Without the library no key can be
// used: the caller reports the key as unusable.
std::optional<QByteArray> signES256(const QByteArray& pem, const QByteArray& input) {
  QString missing;
  const WeatherKitCrypto* crypto = loadedWeatherKitCrypto(&missing);
  if (!crypto) {
    qWarning("libcrypto could not be loaded: %s", qUtf8Printable(missing));
    return std::nullopt;
  }
  BIO* bio = crypto->BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
  if (!bio) return std::nullopt;
  EVP_PKEY* key = crypto->PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  crypto->BIO_free(bio);
  if (!key) return std::nullopt;
  std::optional<QByteArray> signature;
  if (crypto->EVP_PKEY_is_a(key, "EC") && crypto->EVP_PKEY_get_bits(key) == 256) {
    EVP_MD_CTX* context = crypto->EVP_MD_CTX_new();
    std::size_t length = 0;
    if (context && crypto->EVP_DigestSignInit(context, nullptr, crypto->EVP_sha256(), nullptr, key) == 1 &&
        crypto->EVP_DigestSign(context, nullptr, &length, reinterpret_cast<const unsigned char*>(input.constData()),
                               static_cast<std::size_t>(input.size())) == 1) {
      QByteArray der(static_cast<qsizetype>(length), '\0');
      if (crypto->EVP_DigestSign(context, reinterpret_cast<unsigned char*>(der.data()), &length,
                                 reinterpret_cast<const unsigned char*>(input.constData()),
                                 static_cast<std::size_t>(input.size())) == 1) {
        const unsigned char* cursor = reinterpret_cast<const unsigned char*>(der.constData());
        ECDSA_SIG* parsed = crypto->d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(length));
        if (parsed) {
          QByteArray raw(64, '\0');
          const BIGNUM* r = crypto->ECDSA_SIG_get0_r(parsed);
          const BIGNUM* s = crypto->ECDSA_SIG_get0_s(parsed);
          if (crypto->BN_bn2binpad(r, reinterpret_cast<unsigned char*>(raw.data()), 32) == 32 &&
              crypto->BN_bn2binpad(s, reinterpret_cast<unsigned char*>(raw.data()) + 32, 32) == 32) {
            signature = raw;
          }
          crypto->ECDSA_SIG_free(parsed);
        }
      }
    }
    crypto->EVP_MD_CTX_free(context);
  }
  crypto->EVP_PKEY_free(key);
  return signature;
}

struct ConditionEntry {
  const char* code;
  const char* description;
  const char* symbol;
};

// WeatherKit's condition codes with the words its accessibility
// description uses and the symbol of the same condition.
constexpr ConditionEntry conditionTable[] = {
    {"Clear", "Clear", "sun.max"},
    {"MostlyClear", "Mostly Clear", "sun.max"},
    {"PartlyCloudy", "Partly Cloudy", "cloud.sun"},
    {"MostlyCloudy", "Mostly Cloudy", "cloud"},
    {"Cloudy", "Cloudy", "cloud"},
    {"Foggy", "Foggy", "cloud.fog"},
    {"Haze", "Haze", "sun.haze"},
    {"Smoky", "Smoky", "smoke"},
    {"Dust", "Dust", "sun.dust"},
    {"Breezy", "Breezy", "wind"},
    {"Windy", "Windy", "wind"},
    {"Drizzle", "Drizzle", "cloud.drizzle"},
    {"Rain", "Rain", "cloud.rain"},
    {"HeavyRain", "Heavy Rain", "cloud.heavyrain"},
    {"SunShowers", "Sun Showers", "cloud.sun.rain"},
    {"IsolatedThunderstorms", "Isolated Thunderstorms", "cloud.sun.bolt"},
    {"ScatteredThunderstorms", "Scattered Thunderstorms", "cloud.sun.bolt"},
    {"StrongStorms", "Strong Storms", "cloud.bolt.rain"},
    {"Thunderstorms", "Thunderstorms", "cloud.bolt.rain"},
    {"Frigid", "Frigid", "thermometer.snowflake"},
    {"Hail", "Hail", "cloud.hail"},
    {"Hot", "Hot", "thermometer.sun"},
    {"Flurries", "Flurries", "cloud.snow"},
    {"Sleet", "Sleet", "cloud.sleet"},
    {"Snow", "Snow", "cloud.snow"},
    {"SunFlurries", "Sun Flurries", "sun.snow"},
    {"WintryMix", "Wintry Mix", "cloud.sleet"},
    {"Blizzard", "Blizzard", "wind.snow"},
    {"BlowingSnow", "Blowing Snow", "wind.snow"},
    {"FreezingDrizzle", "Freezing Drizzle", "cloud.sleet"},
    {"FreezingRain", "Freezing Rain", "cloud.sleet"},
    {"HeavySnow", "Heavy Snow", "cloud.snow"},
    {"Hurricane", "Hurricane", "hurricane"},
    {"TropicalStorm", "Tropical Storm", "tropicalstorm"},
    {"BlowingDust", "Blowing Dust", "sun.dust"},
};

std::optional<QDateTime> weatherKitDate(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  const QDateTime date = QDateTime::fromString(QString::fromStdString(found->get<std::string>()), Qt::ISODate);
  if (!date.isValid()) return std::nullopt;
  return date;
}

std::optional<double> number(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number()) return std::nullopt;
  const double value = found->get<double>();
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

QString conditionCodeOf(const Json& object) {
  const auto found = object.find("conditionCode");
  return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

std::optional<QUrl> linkOf(const Json& object, const char* key, const QUrl& origin) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  const QUrl link(QString::fromStdString(found->get<std::string>()));
  if (!link.isValid()) return std::nullopt;
  return link.isRelative() ? origin.resolved(link) : link;
}

}  // namespace

std::string_view message(WeatherKitError error) {
  switch (error) {
    case WeatherKitError::noKey:
      return "Apple Weather needs your own WeatherKit key on Linux. Add it in Settings \u2192 Weather.";
    case WeatherKitError::unusableKey:
      return "The WeatherKit private key could not be used. Check the .p8 key in Settings \u2192 Weather.";
  }
  return {};
}

QString localizedDescription(const WeatherKitFailure& failure) {
  if (const auto* own = std::get_if<WeatherKitError>(&failure)) return localizedWeatherText(message(*own));
  return localizedDescription(std::get<WeatherFailure>(failure));
}

std::optional<QByteArray> weatherKitToken(const WeatherKitCredentials& credentials, qint64 now) {
  const nlohmann::ordered_json header{{"alg", "ES256"},
                                      {"kid", credentials.keyID.toStdString()},
                                      {"id", (credentials.teamID + u'.' + credentials.serviceID).toStdString()}};
  const nlohmann::ordered_json claims{{"iss", credentials.teamID.toStdString()},
                                      {"iat", now},
                                      {"exp", now + 3600},
                                      {"sub", credentials.serviceID.toStdString()}};
  const QByteArray input = base64URL(compactJSON(header)) + '.' + base64URL(compactJSON(claims));
  const auto signature = signES256(credentials.privateKeyPEM.toUtf8(), input);
  if (!signature) return std::nullopt;
  return input + '.' + base64URL(*signature);
}

WeatherKitCondition weatherKitCondition(const QString& conditionCode) {
  for (const auto& entry : conditionTable) {
    if (conditionCode == QLatin1String(entry.code)) {
      return {localizedWeatherText(entry.description), QString::fromLatin1(entry.symbol)};
    }
  }
  return {conditionCode, QStringLiteral("cloud")};
}

std::optional<AppleWeatherForecast> appleWeatherForecast(const QByteArray& weather, const QByteArray& attribution,
                                                         const QUrl& origin, const QDateTime& now) {
  const auto parsed = KestrelwoodCore::parseJSON(std::string_view(weather.constData(), weather.size()));
  const auto credit = KestrelwoodCore::parseJSON(std::string_view(attribution.constData(), attribution.size()));
  if (!parsed || !parsed->is_object() || !credit || !credit->is_object()) return std::nullopt;
  const auto current = parsed->find("currentWeather");
  const auto hourly = parsed->find("forecastHourly");
  const auto daily = parsed->find("forecastDaily");
  if (current == parsed->end() || !current->is_object() || hourly == parsed->end() || !hourly->is_object() ||
      daily == parsed->end() || !daily->is_object()) {
    return std::nullopt;
  }
  AppleWeatherForecast forecast;
  const auto temperature = number(*current, "temperature");
  if (!temperature) return std::nullopt;
  forecast.currentTemperatureCelsius = *temperature;
  const auto condition = weatherKitCondition(conditionCodeOf(*current));
  forecast.currentCondition = condition.description;
  forecast.currentSymbolName = condition.symbolName;

  const auto hours = hourly->find("hours");
  const auto days = daily->find("days");
  if (hours == hourly->end() || !hours->is_array() || days == daily->end() || !days->is_array()) return std::nullopt;
  const QDateTime earliest = now.addSecs(-3600);
  for (const auto& hour : *hours) {
    if (forecast.hourly.size() == 120) break;
    if (!hour.is_object()) return std::nullopt;
    const auto start = weatherKitDate(hour, "forecastStart");
    const auto degrees = number(hour, "temperature");
    const auto chance = number(hour, "precipitationChance");
    if (!start || !degrees || !chance) return std::nullopt;
    if (*start < earliest) continue;
    const auto hourCondition = weatherKitCondition(conditionCodeOf(hour));
    forecast.hourly.push_back({*start, hourCondition.description, hourCondition.symbolName, *degrees,
                               static_cast<int>(std::round(std::clamp(*chance, 0.0, 1.0) * 100))});
  }
  for (const auto& day : *days) {
    if (forecast.daily.size() == 5) break;
    if (!day.is_object()) return std::nullopt;
    const auto start = weatherKitDate(day, "forecastStart");
    const auto high = number(day, "temperatureMax");
    const auto low = number(day, "temperatureMin");
    if (!start || !high || !low) return std::nullopt;
    const auto dayCondition = weatherKitCondition(conditionCodeOf(day));
    forecast.daily.push_back({*start, dayCondition.description, dayCondition.symbolName, *high, *low});
  }
  forecast.attributionURL = linkOf(*credit, "legalPageURL", origin).value_or(QUrl());
  forecast.attributionMarkURL = linkOf(*credit, "logoLight@1x", origin).value_or(QUrl());
  return forecast;
}



namespace {

QString weatherKitLanguage() {
  const QString language = QLocale().bcp47Name();
  return language.isEmpty() ? QStringLiteral("en") : language;
}

QUrl weatherKitWeatherURL(const QUrl& origin, double latitude, double longitude, const QUrlQuery& query) {
  QUrl url = origin;
  url.setPath(QStringLiteral("/api/v1/weather/%1/%2/%3")
                  .arg(weatherKitLanguage(), QString::number(latitude, 'f', 4), QString::number(longitude, 'f', 4)));
  url.setQuery(query);
  return url;
}

// One signed GET; the key is loaded first and nothing is asked without it.
QCoro::Task<std::expected<WeatherKitAnswer, WeatherKitFailure>> signedWeatherKitGet(
    std::shared_ptr<WeatherKitClient::State> state, QUrl url, std::stop_token stop);

}  // namespace

struct WeatherKitClient::State {
  QPointer<QNetworkAccessManager> session;
  QUrl origin;
  CredentialLoader credentials;
  std::function<QDateTime()> now;
  // The token in use, for the credentials it was made from.
  std::optional<WeatherKitCredentials> tokenCredentials;
  QByteArray token;
  qint64 tokenExpiry = 0;

  std::optional<QByteArray> tokenFor(const WeatherKitCredentials& credentials) {
    const qint64 seconds = now().toSecsSinceEpoch();
    if (tokenCredentials == credentials && seconds < tokenExpiry - 300) return token;
    auto made = weatherKitToken(credentials, seconds);
    if (!made) return std::nullopt;
    tokenCredentials = credentials;
    token = *made;
    tokenExpiry = seconds + 3600;
    return token;
  }
};

WeatherKitClient::WeatherKitClient(QNetworkAccessManager* session, QUrl origin, CredentialLoader credentials,
                                   std::function<QDateTime()> now)
    : state_(std::make_shared<State>()) {
  state_->session = session;
  state_->origin = std::move(origin);
  state_->credentials = std::move(credentials);
  state_->now = std::move(now);
}

namespace {

QCoro::Task<std::expected<WeatherKitAnswer, WeatherKitFailure>> signedWeatherKitGet(
    std::shared_ptr<WeatherKitClient::State> state, QUrl url, std::stop_token stop) {
  std::optional<WeatherKitCredentials> credentials;
  if (state->credentials) {
    auto loading = state->credentials();
    credentials = co_await loading;
  }
  if (!credentials) co_return std::unexpected(WeatherKitFailure(WeatherKitError::noKey));
  const auto token = state->tokenFor(*credentials);
  if (!token) co_return std::unexpected(WeatherKitFailure(WeatherKitError::unusableKey));
  HTTPExchange exchange;
  exchange.request = QNetworkRequest(url);
  exchange.request.setRawHeader("Authorization", "Bearer " + *token);
  exchange.maximumBodyBytes = WeatherKitClient::maximumBodyBytes;
  auto exchanging = performExchange(state->session, std::move(exchange), stop);
  const auto result = co_await exchanging;
  if (!result) co_return std::unexpected(WeatherKitFailure(WeatherFailure(result.error().error)));
  if (result->statusCode < 200 || result->statusCode > 299) {
    co_return std::unexpected(WeatherKitFailure(WeatherFailure(WeatherResponseError::badServerResponse)));
  }
  co_return WeatherKitAnswer{result->body};
}

}  // namespace

QCoro::Task<std::expected<AppleWeatherForecast, WeatherKitFailure>> WeatherKitClient::forecast(double latitude,
                                                                                              double longitude,
                                                                                              QString timeZone,
                                                                                              std::stop_token stop) {
  const std::shared_ptr<State> state = state_;
  if (!std::isfinite(latitude) || !std::isfinite(longitude)) {
    co_return std::unexpected(WeatherKitFailure(WeatherFailure(WeatherResponseError::badServerResponse)));
  }
  const QDateTime now = state->now().toUTC();
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("dataSets"), QStringLiteral("currentWeather,forecastHourly,forecastDaily"));
  query.addQueryItem(QStringLiteral("hourlyStart"), now.addSecs(-3600).toString(Qt::ISODate));
  query.addQueryItem(QStringLiteral("hourlyEnd"), now.addSecs(119 * 3600).toString(Qt::ISODate));
  // Only a zone the system knows goes into the request.
  if (!timeZone.isEmpty() && QTimeZone::isTimeZoneIdAvailable(timeZone.toUtf8())) {
    query.addQueryItem(QStringLiteral("timezone"), timeZone);
  }
  auto weatherFetch = signedWeatherKitGet(state, weatherKitWeatherURL(state->origin, latitude, longitude, query), stop);
  const auto weather = co_await weatherFetch;
  if (!weather) co_return std::unexpected(weather.error());
  QUrl attributionURL = state->origin;
  attributionURL.setPath(QStringLiteral("/attribution/%1").arg(weatherKitLanguage()));
  auto attributionFetch = signedWeatherKitGet(state, attributionURL, stop);
  const auto attribution = co_await attributionFetch;
  if (!attribution) co_return std::unexpected(attribution.error());
  auto forecast = appleWeatherForecast(weather->body, attribution->body, state->origin, now);
  if (!forecast) co_return std::unexpected(WeatherKitFailure(WeatherFailure(WeatherResponseError::cannotParseResponse)));
  co_return std::move(*forecast);
}

QCoro::Task<std::expected<WeatherKitAnswer, WeatherKitFailure>> WeatherKitClient::weatherAlerts(
    double latitude, double longitude, std::optional<QString> countryCode, std::stop_token stop) {
  const std::shared_ptr<State> state = state_;
  if (!std::isfinite(latitude) || !std::isfinite(longitude)) {
    co_return std::unexpected(WeatherKitFailure(WeatherFailure(WeatherResponseError::badServerResponse)));
  }
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("dataSets"), QStringLiteral("weatherAlerts"));
  if (countryCode && !countryCode->isEmpty()) query.addQueryItem(QStringLiteral("country"), *countryCode);
  auto fetching = signedWeatherKitGet(state, weatherKitWeatherURL(state->origin, latitude, longitude, query), stop);
  co_return co_await fetching;
}

WeatherKitClient::CredentialLoader keyringWeatherKitCredentials(std::shared_ptr<KeychainStore> keychain) {
  return [keychain]() -> QCoro::Task<std::optional<WeatherKitCredentials>> {
    WeatherKitCredentialStore store(keychain);
    auto loading = store.load();
    const auto stored = co_await loading;
    if (!stored) co_return std::nullopt;
    co_return std::optional<WeatherKitCredentials>(*stored);
  };
}

}  // namespace Orvanta
