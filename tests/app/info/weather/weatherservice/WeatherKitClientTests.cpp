// WeatherKit over its REST service with the user's own key: the token that
// openssl verifies, the forecast's hours, days and links from a loopback
// server, the token's reuse, no request without a key, and the choice of
// source by the area map.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrlQuery>

#include "app/info/weather/ServerlessWeatherClient.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/support/ManualClock.h"
#include "app/support/RecordedReplyServer.h"
#include "app/support/TestProcesses.h"
#include "WeatherServiceFixtures.h"
#include "core/AtomicFile.h"
#include "core/JSONWriter.h"

using namespace Orvanta;
using Json = nlohmann::json;

namespace {

QByteArray run(const QStringList& arguments, const QByteArray& input = {}) {
  QProcess process;
  process.start(QStringLiteral("openssl"), arguments);
  process.write(input);
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(20000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  return process.readAllStandardOutput();
}

// An ASN.1 INTEGER of a big-endian unsigned number.
QByteArray derInteger(QByteArray value) {
  while (value.size() > 1 && value[0] == '\0' && !(static_cast<unsigned char>(value[1]) & 0x80)) value.remove(0, 1);
  if (static_cast<unsigned char>(value[0]) & 0x80) value.prepend('\0');
  return QByteArray(1, 0x02) + char(value.size()) + value;
}

class WeatherKitKey : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()) {
      if (OrvantaTest::runsInCI()) FAIL() << "openssl is needed under CI: scripts/setup installs it";
      GTEST_SKIP() << "openssl is not installed";
    }
    pem = QString::fromLatin1(
        run({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256"}));
    publicKey = folder.filePath("public.pem");
    run({"pkey", "-pubout", "-out", publicKey}, pem.toLatin1());
    credentials = {"TEAM123456", "com.example.weather", "KEY1234567", pem.trimmed()};
  }

  // Whether openssl accepts the token's signature with the public key.
  bool verifies(const QByteArray& token) {
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3) return false;
    const QByteArray raw = QByteArray::fromBase64(parts[2], QByteArray::Base64UrlEncoding);
    if (raw.size() != 64) return false;
    const QByteArray body = derInteger(raw.left(32)) + derInteger(raw.mid(32));
    QFile signature(folder.filePath("signature.der"));
    QFile input(folder.filePath("input"));
    if (!signature.open(QIODevice::WriteOnly) || !input.open(QIODevice::WriteOnly)) return false;
    signature.write(QByteArray(1, 0x30) + char(body.size()) + body);
    input.write(parts[0] + '.' + parts[1]);
    signature.close();
    input.close();
    QProcess process;
    process.start(QStringLiteral("openssl"), {"dgst", "-sha256", "-verify", publicKey, "-signature",
                                              signature.fileName(), input.fileName()});
    return process.waitForFinished(20000) && process.exitCode() == 0;
  }

  static Json part(const QByteArray& token, int index) {
    const QByteArray text = QByteArray::fromBase64(token.split('.')[index], QByteArray::Base64UrlEncoding);
    return Json::parse(text.toStdString());
  }

  QTemporaryDir folder;
  QString pem;
  QString publicKey;
  WeatherKitCredentials credentials;
};

}  // namespace

TEST_F(WeatherKitKey, TheTokenNamesTheKeyAndOpenSSLVerifiesIt) {
  const auto token = weatherKitToken(credentials, 1'800'000'000);
  ASSERT_TRUE(token);
  EXPECT_EQ(part(*token, 0), (Json{{"alg", "ES256"}, {"kid", "KEY1234567"}, {"id", "TEAM123456.com.example.weather"}}));
  EXPECT_EQ(part(*token, 1),
            (Json{{"iss", "TEAM123456"}, {"iat", 1'800'000'000}, {"exp", 1'800'003'600}, {"sub", "com.example.weather"}}));
  EXPECT_TRUE(verifies(*token));
  QByteArray forged = *token;
  forged[forged.indexOf('.') + 3] = forged[forged.indexOf('.') + 3] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(verifies(forged));
  EXPECT_FALSE(weatherKitToken({"T", "S", "K", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----"}, 0));
}

namespace {

const QDateTime testNow = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());

QByteArray weatherBody(int hours, int days) {
  Json hourList = Json::array();
  for (int i = 0; i < hours; ++i) {
    const double chance = i == 1 ? 0.125 : i == 2 ? 0.5 : 0.004;
    hourList.push_back({{"forecastStart", testNow.addSecs((i - 2) * 3600).toString(Qt::ISODate).toStdString()},
                        {"conditionCode", i % 2 ? "Rain" : "MostlyClear"},
                        {"temperature", 10.5 + i},
                        {"precipitationChance", chance}});
  }
  Json dayList = Json::array();
  for (int i = 0; i < days; ++i) {
    dayList.push_back({{"forecastStart", testNow.addDays(i).toString(Qt::ISODate).toStdString()},
                       {"conditionCode", "Snow"},
                       {"temperatureMax", 3.0},
                       {"temperatureMin", -4.0}});
  }
  const Json body{{"currentWeather", {{"temperature", 12.3}, {"conditionCode", "PartlyCloudy"}}},
                  {"forecastHourly", {{"hours", hourList}}},
                  {"forecastDaily", {{"days", dayList}}}};
  return QByteArray::fromStdString(body.dump());
}

constexpr const char* attributionBody =
    R"({"serviceName":"Weather","legalPageURL":"https://developer.apple.com/weatherkit/data-source-attribution/","logoLight@1x":"/assets/branding/combined-mark-light@1x.png"})";

}  // namespace

TEST_F(WeatherKitKey, TheForecastKeepsTheHoursFromAnHourAgoAndFiveDays) {
  OrvantaTest::RecordedReplyServer server;
  ASSERT_TRUE(server.start());
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const QString language = QLocale().bcp47Name();
  server.route("GET", QStringLiteral("/attribution/%1").arg(language).toUtf8(), {200, "application/json", attributionBody});
  server.responses = {{200, "application/json", weatherBody(240, 10)}, {200, "application/json", weatherBody(3, 3)}};
  QNetworkAccessManager session;
  QDateTime now = testNow;
  WeatherKitClient client(
      &session, server.baseURL(),
      [this]() -> QCoro::Task<std::optional<WeatherKitCredentials>> {
        co_return std::optional<WeatherKitCredentials>(credentials);
      },
      [&now] { return now; });

  const auto forecast = QCoro::waitFor(client.forecast(48.8566, 2.3522, QStringLiteral("Europe/Paris")));
  ASSERT_TRUE(forecast) << localizedDescription(forecast.error()).toStdString();
  ASSERT_EQ(forecast->hourly.size(), 120u);
  EXPECT_EQ(forecast->hourly[0].date, testNow.addSecs(-3600));
  EXPECT_EQ(forecast->hourly[0].precipitationProbability, 13);
  EXPECT_EQ(forecast->hourly[1].precipitationProbability, 50);
  EXPECT_EQ(forecast->hourly[2].precipitationProbability, 0);
  EXPECT_EQ(forecast->hourly[0].condition, "Rain");
  EXPECT_EQ(forecast->hourly[0].symbolName, "cloud.rain");
  EXPECT_EQ(forecast->daily.size(), 5u);
  EXPECT_EQ(forecast->daily[0].symbolName, "cloud.snow");
  EXPECT_EQ(forecast->currentTemperatureCelsius, 12.3);
  EXPECT_EQ(forecast->currentCondition, "Partly Cloudy");
  EXPECT_EQ(forecast->attributionURL.toString(), "https://developer.apple.com/weatherkit/data-source-attribution/");
  EXPECT_EQ(forecast->attributionMarkURL, server.baseURL().resolved(QUrl("/assets/branding/combined-mark-light@1x.png")));

  ASSERT_EQ(server.requests.size(), 2);
  const QUrl asked(QString::fromUtf8(server.requests[0].path));
  EXPECT_EQ(asked.path(), QStringLiteral("/api/v1/weather/%1/48.8566/2.3522").arg(language));
  const QUrlQuery query(asked);
  EXPECT_EQ(query.queryItemValue("dataSets"), "currentWeather,forecastHourly,forecastDaily");
  EXPECT_EQ(query.queryItemValue("hourlyStart"), testNow.addSecs(-3600).toUTC().toString(Qt::ISODate));
  EXPECT_EQ(query.queryItemValue("timezone"), "Europe/Paris");  // the place's days
  const QByteArray authorization = server.requests[0].headers.value("authorization");
  ASSERT_TRUE(authorization.startsWith("Bearer "));
  EXPECT_TRUE(verifies(authorization.mid(7)));

  // Within 55 minutes the token is reused; three days stay three.
  now = testNow.addSecs(54 * 60);
  const auto again = QCoro::waitFor(client.forecast(48.8566, 2.3522));
  ASSERT_TRUE(again) << localizedDescription(again.error()).toStdString();
  EXPECT_EQ(again->daily.size(), 3u);
  EXPECT_EQ(server.requests[2].headers.value("authorization"), authorization);
  EXPECT_FALSE(QUrlQuery(QUrl(QString::fromUtf8(server.requests[2].path))).hasQueryItem("timezone"));
  now = testNow.addSecs(56 * 60);
  server.responses = {{200, "application/json", weatherBody(3, 3)}};
  ASSERT_TRUE(QCoro::waitFor(client.forecast(48.8566, 2.3522)));
  EXPECT_NE(server.requests[4].headers.value("authorization"), authorization);
  QLocale::setDefault(QLocale::system());
}

TEST(WeatherKitClient, WithoutAKeyNothingIsAsked) {
  OrvantaTest::RecordedReplyServer server;
  ASSERT_TRUE(server.start());
  QNetworkAccessManager session;
  WeatherKitClient client(&session, server.baseURL(),
                          []() -> QCoro::Task<std::optional<WeatherKitCredentials>> { co_return std::nullopt; });
  const auto forecast = QCoro::waitFor(client.forecast(48.85, 2.35));
  ASSERT_FALSE(forecast);
  EXPECT_EQ(localizedDescription(forecast.error()),
            "Apple Weather needs your own WeatherKit key on Linux. Add it in Settings \u2192 Weather.");
  EXPECT_TRUE(server.requests.isEmpty());
}

// JMA over `map`, and WeatherKit without a key, counting each time one is asked for.
ServerlessWeatherClient keylessClient(QNetworkAccessManager& session, const ServiceHosts& hosts,
                                      const std::shared_ptr<JMAForecastAreaMap>& map,
                                      const OrvantaTest::RecordedReplyServer& server, int& keyAsked) {
  return ServerlessWeatherClient(
      map, std::make_shared<JMAForecastClient>(&session, hosts, map),
      std::make_shared<WeatherKitClient>(&session, server.baseURL(),
                                         [&keyAsked]() -> QCoro::Task<std::optional<WeatherKitCredentials>> {
                                           ++keyAsked;
                                           co_return std::nullopt;
                                         }));
}

TEST(ServerlessWeatherClient, JapanAsksJMAAndElsewhereWeatherKitWithoutFallback) {
  OrvantaTest::RecordedReplyServer server;
  ASSERT_TRUE(server.start());
  QTemporaryDir home;
  const std::filesystem::path root = home.path().toStdString();
  const ServiceHosts hosts = OrvantaTest::hostsAt(server, ServiceHost::jmaForecast, root);
  const JMAForecastArea tokyo{"130010", "130000", "東京地方", "Tokyo", {1'393'500, 355'000, 1'399'000, 358'000},
                              {{{1'393'500, 355'000}, {1'399'000, 355'000}, {1'399'000, 358'000}, {1'393'500, 358'000}}}};
  const auto folders = OrvantaTest::packagedAreaMap(root, {tokyo});
  QNetworkAccessManager session;
  auto map = std::make_shared<JMAForecastAreaMap>(&session, hosts, std::make_shared<OrvantaTest::ManualClock>(), folders);
  int keyAsked = 0;
  ServerlessWeatherClient client = keylessClient(session, hosts, map, server, keyAsked);
  server.route("GET", "/bosai/forecast/data/forecast/130000.json", {503, "application/json", "{}"});
  // Tokyo, and the sea 0.04° off its outline, go to JMA, whose error stands.
  for (const auto& [latitude, longitude] : {std::pair{35.65, 139.7}, std::pair{35.46, 139.7}}) {
    const auto jma = QCoro::waitFor(client.forecast(latitude, longitude));
    ASSERT_FALSE(jma);
    EXPECT_EQ(localizedDescription(jma.error()), "The weather service answered with an error.");
  }
  EXPECT_EQ(keyAsked, 0);
  const auto paris = QCoro::waitFor(client.forecast(48.85, 2.35));
  ASSERT_FALSE(paris);
  EXPECT_EQ(std::get<WeatherKitError>(paris.error()), WeatherKitError::noKey);
  EXPECT_EQ(keyAsked, 1);
}

// Offline, the area map cannot be fetched: neither source is chosen and
// none is asked, Tokyo is not sent to WeatherKit.
TEST(ServerlessWeatherClient, WithoutTheAreaMapTheForecastFailsAndNoSourceIsAsked) {
  OrvantaTest::RecordedReplyServer server;
  ASSERT_TRUE(server.start());
  QTemporaryDir home;
  const std::filesystem::path root = home.path().toStdString();
  const ServiceHosts hosts = OrvantaTest::hostsAt(server, ServiceHost::jmaForecast, root);
  server.responses = {{503, "application/json", "{}"}, {503, "application/json", "{}"}};
  QNetworkAccessManager session;
  auto map = std::make_shared<JMAForecastAreaMap>(&session, hosts, std::make_shared<OrvantaTest::ManualClock>(),
                                                  JMAForecastAreaMapFolders{{}, root / "cache"});
  int keyAsked = 0;
  ServerlessWeatherClient client = keylessClient(session, hosts, map, server, keyAsked);
  const auto tokyo = QCoro::waitFor(client.forecast(35.65, 139.7));
  ASSERT_FALSE(tokyo);
  EXPECT_EQ(localizedDescription(tokyo.error()), "The bundled JMA forecast area map is unavailable.");
  EXPECT_EQ(keyAsked, 0);
  for (const auto& request : server.requests) {
    EXPECT_FALSE(request.path.startsWith("/bosai/forecast/data")) << request.path.toStdString();
  }
}

