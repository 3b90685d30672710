// A new user in Tokyo, as the program meets one on its first start: the
// weather, earthquake and tide cards on the two-screen dummy X server, every
// information service at one loopback HTTPS server that answers as JMA
// does (the area map's first download included, no cached map), and within
// a minute the assistant reads JMA's forecast, JMA's quakes and JMA's tides.
// The program trusts only the machine's certificate store, so it runs in a
// mount namespace whose /etc/ssl/certs also holds the loopback server's
// certificate; the machine's own store is never touched. A picture of the
// desktop is kept under test-artifacts/.
#include "TestPaths.h"
#include <QDateTime>
#include <QDir>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "app/info/tides-quakes/tidesquakes/EarthquakeFixtures.h"
#include "app/info/tides-quakes/tidesquakes/JMATideReplies.h"
#include "app/info/weather/weatherservice/JMAForecastReplies.h"
#include "app/platform/http/ServiceHosts.h"
#include "app/support/AssistantBridgeCall.h"
#include "app/support/PrivateCertificateStore.h"
#include "app/support/ReplyServerThread.h"
#include "app/support/TwoScreenApplicationTest.h"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// JMA's answers for Tokyo around `now`: the area map's two sources (the
// outlines hold Tokyo), the forecast, the earthquake list and the tide
// station page and table of the Japanese year. Nothing answers for USGS,
// NOAA or WeatherKit.
void answerAsJMA(OrvantaTest::RecordedReplyServer& server, const QDateTime& now) {
  const auto replies = OrvantaTest::RecordedReplyServer::repliesOf("info/weather/weatherservice");
  server.routeFolder("GET", "/bosai/common/const/geojson/class10s.json", replies / "class10s");
  server.routeFolder("GET", "/bosai/common/const/area.json", replies / "area");
  server.route("GET", "/bosai/forecast/data/forecast/130000.json",
               {200, "application/json", OrvantaTest::jmaOfficeForecast(now)});
  server.route("GET", "/bosai/jmatile/data/wdist/VPFD/130010.json",
               {200, "application/json", OrvantaTest::jmaDistributionForecast(now)});
  const auto japanAt = [&](int hoursAgo) { return OrvantaTest::japanISOTime(now.addSecs(-3600LL * hoursAgo)); };
  const Json quakes = Json::array({OrvantaTest::jmaReport("20261229170500", japanAt(1), "4.2"),
                                   OrvantaTest::jmaReport("20261229120000", japanAt(6), "3.1")});
  server.route("GET", "/bosai/quake/data/list.json", {200, "application/json", QByteArray::fromStdString(quakes.dump())});
  const QDate today = now.toTimeZone(OrvantaTest::japanZone()).date();
  QStringList lines;
  for (int offset = -1; offset <= 3; ++offset) {
    const QDate day = today.addDays(offset);
    lines << OrvantaTest::tideLine(day.year(), day.month(), day.day(), 100, {{530, 180}, {1750, 175}},
                                   {{1140, 30}, {2350, 45}});
  }
  server.route("GET", QStringLiteral("/kaiyou/db/tide/suisan/station%1.php").arg(today.year()).toUtf8(),
               {200, "text/html", OrvantaTest::jmaTokyoTideStationRow});
  server.route("GET", QStringLiteral("/kaiyou/data/db/tide/suisan/txt/%1/TK.txt").arg(today.year()).toUtf8(),
               {200, "text/plain", lines.join(u'\n').toUtf8()});
}

class FirstStartInTokyo : public OrvantaTest::TwoScreenApplicationTest {
 protected:
  void SetUp() override {
    if (const auto reason = OrvantaTest::PrivateCertificateStore::unavailableReason()) {
      GTEST_SKIP() << reason->toStdString();
    }
    startServer({"xwininfo", "import", "openssl"}, 160);
  }

  // The app's data for `scope` as the assistant reads it.
  std::optional<QString> appData(const char* scope) {
    return OrvantaTest::assistantToolCall(server_, QStringLiteral("read_tessarine_data"),
                                          {{"scope", QString::fromLatin1(scope)}});
  }

  // Once the columns keep their frames for a second (they grow as their
  // cards fill), a picture of both screens.
  void keepScreens(const char* name) {
    QStringList frames;
    OrvantaTest::waitFor(
        [&] {
          QStringList now;
          for (const auto& column : viewable(QStringLiteral("Orvanta Desktop Dashboard"))) {
            now << QStringLiteral("%1,%2 %3x%4").arg(column.x).arg(column.y).arg(column.width).arg(column.height);
          }
          const bool steady = !now.isEmpty() && now == frames;
          frames = now;
          if (!steady) QThread::msleep(1000);
          return steady;
        },
        20s);
    const auto folder = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(folder);
    server_.tool("import", {"-window", "root", QString::fromStdString((folder / name).string())});
  }
};

TEST_F(FirstStartInTokyo, TheCardsShowJMAsForecastQuakesAndTidesWithinAMinute) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  OrvantaTest::ReplyServerThread server;
  ASSERT_TRUE(server.start([&](OrvantaTest::RecordedReplyServer& replies) { answerAsJMA(replies, now); }));
  OrvantaTest::PrivateCertificateStore store;
  ASSERT_TRUE(store.make(server.certificatePath()));
  // A fresh cache: the forecast-area map must come from the first download.
  QTemporaryDir cache;
  QProcessEnvironment extra;
  extra.insert("XDG_CACHE_HOME", cache.path());

  launch(
      [&](Orvanta::UserDefaults& defaults) {
        defaults.set("OrvantaMCPEnabled", true);
        showOnlyModule(defaults, "showsWeatherModule");
        defaults.set("showsEarthquakesModule", true);
        defaults.set("showsTidesModule", true);
        // Beside the earthquakes, so that the picture holds all three cards.
        defaults.set("tidesSide", QStringLiteral("left"));
        defaults.set("weatherLocationName", QStringLiteral("Tokyo, Japan"));
        defaults.set("weatherLatitude", 35.68);
        defaults.set("weatherLongitude", 139.76);
        defaults.set("weatherTimeZoneIdentifier", QStringLiteral("Asia/Tokyo"));
        defaults.set("weatherCountryCode", QStringLiteral("JP"));
        for (std::size_t host = 0; host < Orvanta::serviceHostCount; ++host) {
          defaults.set(Orvanta::serviceHostSettingsKey(static_cast<Orvanta::ServiceHost>(host)), server.origin());
        }
      },
      [&](const QString& program) { return store.command(program); }, extra);
  if (HasFatalFailure()) return;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(waitForFirstColumn()) << "no column appeared";

  // What each card holds, as the assistant reads it, until all three are JMA's.
  const std::map<std::string, const char*> expected{
      {"weather", "Provider: Japan Meteorological Agency (気象庁)"},
      {"earthquakes", "Provider: Japan Meteorological Agency\n"},
      {"tides", "Provider: Japan Meteorological Agency (JMA)\nStation: 東京"},
  };
  std::map<std::string, QString> last;
  OrvantaTest::waitFor(
      [&] {
        bool all = true;
        for (const auto& [scope, shows] : expected) {
          if (last[scope].contains(QString::fromUtf8(shows))) continue;
          last[scope] = appData(scope.c_str()).value_or(QString());
          all = all && last[scope].contains(QString::fromUtf8(shows));
        }
        return all;
      },
      std::chrono::duration_cast<std::chrono::milliseconds>(60s - (std::chrono::steady_clock::now() - started)));
  keepScreens("first-start-in-tokyo.png");
  for (const auto& [scope, shows] : expected) {
    EXPECT_TRUE(last[scope].contains(QString::fromUtf8(shows))) << scope << " within a minute:\n" << last[scope].toStdString();
  }
  EXPECT_TRUE(last["earthquakes"].contains("id 20261229170500")) << last["earthquakes"].toStdString();
  EXPECT_TRUE(last["weather"].contains("Forecast area: Tokyo / 東京地方")) << last["weather"].toStdString();
  quitCleanly();

  // The map came from JMA once; no service outside Japan was asked.
  int mapDownloads = 0;
  for (const auto& request : server.stop()) {
    mapDownloads += request.path.endsWith("/geojson/class10s.json") ? 1 : 0;
    for (const char* elsewhere : {"/earthquakes/feed", "/api/prod/datagetter", "/mdapi/", "/api/v1/weather"}) {
      EXPECT_FALSE(request.path.startsWith(elsewhere)) << request.path.toStdString();
    }
  }
  EXPECT_EQ(mapDownloads, 1);
}

}  // namespace
