// The tide card over the real regional client and NOAA's wire form, answered
// by the loopback server from recorded replies: a NOAA place shows its level,
// trend and next tides, and the model keeps the forecast.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <cmath>

#include "app/info/astronomy/views/TideDashboardView.h"
#include "app/info/tides-quakes/RegionalTideClient.h"
#include "app/model/AppModel.h"
#include "app/support/TemporaryConfigHome.h"
#include "tests/app/info/tides-quakes/tidesquakes/EarthquakeFixtures.h"

namespace Orvanta {
namespace {

// Takes the tide card from a station list and an hourly forecast on the loopback server to its
// labels and the model's cache. SetUp points a real client at that server and gives the model a
// place close to the one station. The test then routes both replies, builds the card around the
// client and waits for it to load, so the routes have to stand before the card is shown.
class TideCardOnRecordedReplies : public OrvantaTest::RegionalEarthquakeFixture {
 protected:
  void SetUp() override {
    OrvantaTest::RegionalEarthquakeFixture::SetUp();
    auto hostDefaults = UserDefaults::open(QStringLiteral("tide-card-hosts"), home.path().toStdString());
    ASSERT_TRUE(hostDefaults.has_value());
    (*hostDefaults)->set(serviceHostSettingsKey(ServiceHost::noaaTidesAPI), server.origin());
    // The hosts are read from the settings at this call, so the server's address has to be set
    // before it. Those settings live apart from the model's own store.
    tides = std::make_shared<RegionalTideClient>(&session, ServiceHosts::fromSettings(**hostDefaults), areas);
    auto suite = UserDefaults::open(UserDefaults::standardSuiteName, config.path());
    ASSERT_TRUE(suite.has_value());
    store = std::move(*suite);
    model = std::make_unique<AppModel>(*store);
    model->setWeatherLocationName(QStringLiteral("Santa Monica"));
    model->setWeatherLatitude(34.0);
    model->setWeatherLongitude(-118.49);
    model->setWeatherTimeZoneIdentifier(QStringLiteral("America/Los_Angeles"));
  }
  void TearDown() override {
    // The card was built on the model and the model on the store, so the card has to go first.
    card.reset();
    model.reset();
  }

  OrvantaTest::TemporaryConfigHome config;
  std::shared_ptr<RegionalTideClient> tides;
  std::unique_ptr<UserDefaults> store;
  std::unique_ptr<AppModel> model;
  std::unique_ptr<TideDashboardView> card;
};

TEST_F(TideCardOnRecordedReplies, ANOAAPlaceShowsItsLevelAndNextTides) {
  server.route("GET", "/mdapi/prod/webapi/stations.json",
               {200, "application/json",
                R"({"stations":[{"id":"9410840","name":"Santa Monica","lat":34.0083,"lng":-118.5}]})"});
  // Two tides a day from 2027-01-15 00:00 UTC, hourly; the clock reads 08:00.
  nlohmann::json predictions = nlohmann::json::array();
  for (int hour = 0; hour < 72; ++hour) {
    // Hours 0 to 71 cover 15 to 17 January: hour 25 gives day 16 and is stamped 01:00.
    const int day = 15 + hour / 24;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "2027-01-%02d %02d:00", day, hour % 24);
    char level[16];
    // A sine with a period of 12.42 hours around 1 m stays between 0.2 and 1.8: hour 3 gives
    // "1.799".
    std::snprintf(level, sizeof level, "%.3f", 1.0 + 0.8 * std::sin(hour * 2 * 3.141592653589793 / 12.42));
    predictions.push_back({{"t", stamp}, {"v", level}});
  }
  server.route("GET", "/api/prod/datagetter",
               {200, "application/json", QByteArray::fromStdString(nlohmann::json({{"predictions", predictions}}).dump())});

  card = std::make_unique<TideDashboardView>(
      *model,
      [tides = tides](double latitude, double longitude, KestrelwoodCore::Date now, std::stop_token stop) {
        // The closure holds its own share of the client, which therefore lives as long as the card
        // can ask it.
        return tides->forecast(latitude, longitude, now, stop);
      },
      clock, true);
  card->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return card->state() == TideDashboardView::LoadState::loaded; }, 10000));
  const auto* level = card->findChild<QLabel*>(QStringLiteral("tideLevel"));
  ASSERT_NE(level, nullptr);
  EXPECT_TRUE(level->text().endsWith(QStringLiteral(" m"))) << level->text().toStdString();
  // Either sign will do, but a bare number fails: the level has to carry its sign.
  EXPECT_TRUE(level->text().startsWith(u'+') || level->text().startsWith(u'-'));
  EXPECT_EQ(card->findChildren<QLabel*>(QStringLiteral("tideEventTime")).size(), 3);
  const auto* source = card->findChild<QLabel*>(QStringLiteral("tideSource"));
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->text(), QStringLiteral("NOAA CO-OPS · Santa Monica"));
  ASSERT_TRUE(model->cachedTideForecast);
  EXPECT_EQ(model->cachedTideForecast->stationName, QStringLiteral("Santa Monica"));
  EXPECT_TRUE(model->cachedTideFetchedAt.has_value());
}

}  // namespace
}  // namespace Orvanta
