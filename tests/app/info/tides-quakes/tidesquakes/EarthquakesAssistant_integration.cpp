// The assistant's earthquakes refresh through the model's installed client
// over the loopback server: the place's quakes cached and listed in the
// earthquakes scope.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QTimeZone>

#include "EarthquakeFixtures.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/commands/app-data-scopes/AIAppDataScopeTexts.h"
#include "app/model/AppModel.h"

using namespace Orvanta;
using Json = nlohmann::json;

using EarthquakesAssistant = OrvantaTest::RegionalEarthquakeFixture;

// The refresh writes its result into the model and the scope text is then read from that same
// model, so both halves must agree on what was cached.
TEST_F(EarthquakesAssistant, RefreshCachesThePlacesQuakesForTheScope) {
  auto suite = UserDefaults::open(UserDefaults::standardSuiteName, home.path().toStdString());
  ASSERT_TRUE(suite.has_value());
  AppModel model(**suite);
  model.installClock(clock);
  // The fixture's client takes the place of the model's own, which keeps the refresh on the
  // loopback server.
  model.earthquakeFeedClient = client;
  model.setWeatherLocationName("Los Angeles, California, United States");
  model.setWeatherCountryCode("US");
  model.setWeatherLatitude(34.05);
  model.setWeatherLongitude(-118.24);
  // All three features have the same coordinates, so distance cannot be what drops the Tijuana
  // one; its place text is what sets it outside the country chosen above.
  routeUSGS(Json::array({OrvantaTest::usgsFeature("ci1", "5 km N of Ridgecrest, CA", 1'799'990'000'000, 4.4),
                         OrvantaTest::usgsFeature("ci2", "12 km S of Tijuana, B.C., MX", 1'799'990'100'000),
                         OrvantaTest::usgsFeature("ci3", "8 km W of Malibu, CA", 1'799'990'200'000, 3.1)}));
  const auto answer = QCoro::waitFor(controlEarthquakes(model, QStringLiteral("refresh"), {}));
  ASSERT_TRUE(answer);
  // The 2 counts Ridgecrest and Malibu, the events left after the Tijuana one is dropped.
  EXPECT_EQ(*answer, "Earthquakes: showing 4; 2 cached event(s).");
  const QString scope = earthquakesAppDataText(model, QTimeZone::utc());
  EXPECT_TRUE(scope.contains("M3.1; 8 km W of Malibu, CA")) << scope.toStdString();
  EXPECT_TRUE(scope.contains("M4.4; 5 km N of Ridgecrest, CA"));
  EXPECT_FALSE(scope.contains("Tijuana"));
  EXPECT_TRUE(scope.contains("Provider: U.S. Geological Survey"));
}
