// A typed place from the assistant, end to end: the scripted loopback
// provider answers a chat turn with weather's configure and a location, the
// weather client the application installs finds it in the gazetteer, and
// the tool result and the saved settings name it as people write it.
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "AssistantDrivenModel.h"
#include "app/assistant/providers/AIProviderEndpoints.h"
#include "app/info/weather/WeatherPlaceSearch.h"
#include "app/platform/location/Gazetteer.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/model/AppModel.h"
#include "app/support/RecordedReplyServer.h"
#include "app/support/TemporaryConfigHome.h"
#include "app/support/TestProcesses.h"

namespace {

using namespace Orvanta;

TEST(WeatherPlaceFromTheAssistant, ConfiguresParisTexasFromTheGazetteer) {
  if (!Gazetteer::placesNow(QStringLiteral("Paris"))) {
    if (OrvantaTest::runsInCI()) FAIL() << "libgeonames0 is missing: scripts/setup installs libgeonames-dev";
    GTEST_SKIP() << "libgeonames0 is not installed";
  }
  OrvantaTest::TemporaryConfigHome configHome;
  OrvantaTest::RecordedReplyServer provider;
  ASSERT_TRUE(provider.start());
  overrideProviderBaseURLForTesting(provider.baseURL());
  provider.responses = {{200, "application/json",
                         OrvantaTest::moduleControlCallReply("weather", "configure", R"({"location":"Paris, Texas"})")},
                        {200, "application/json", OrvantaTest::doneReply}};
  {
    auto defaults = UserDefaults::open(UserDefaults::standardSuiteName, configHome.path());
    ASSERT_TRUE(defaults.has_value());
    QTemporaryDir workspace;
    OrvantaTest::AssistantDrivenModel application(**defaults, workspace.path().toStdString());
    AppModel& model = *application.model;
    GazetteerWeatherLocationSearch search;
    model.weatherClient = &search;

    ASSERT_TRUE(application.sendTurn(QStringLiteral("show the weather for Paris, Texas")));
    ASSERT_EQ(provider.requests.size(), 2);
    EXPECT_TRUE(provider.requests[1].body.contains("Weather configured for Paris, Texas, United States, "))
        << provider.requests[1].body.toStdString();
    model.weatherClient = nullptr;
  }
  overrideProviderBaseURLForTesting({});

  auto saved = UserDefaults::open(UserDefaults::standardSuiteName, configHome.path());
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ((*saved)->string("weatherLocationName"), "Paris, Texas, United States");
  EXPECT_EQ((*saved)->string("weatherTimeZoneIdentifier"), "America/Chicago");
  EXPECT_EQ((*saved)->string("weatherCountryCode"), "US");
}

}  // namespace
