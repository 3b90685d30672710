// The weather handler over the model's own place search and location fix,
// served by a fake client at the weather service's interface.
#include <gtest/gtest.h>

#include "app/support/Gate.h"
#include "tests/app/commands/control/modulecontrol/ControlFixture.h"

namespace {

using namespace Orvanta;

// The place the fake finds unless a test sets another answer.
const WeatherLocation osaka{"Osaka, Japan", 34.6937, 135.5023, QStringLiteral("Asia/Tokyo"), QStringLiteral("JP")};

// One object stands in for both the place search and the location fix. Both calls end in the same
// helper, so the search text has no effect on the answer.
class FakeWeatherServices : public WeatherLocationSearching, public WeatherLocationRequesting {
 public:
  QCoro::Task<WeatherLocationLookup> searchLocation(QString) override { co_return co_await answerWhenOpen(); }
  QCoro::Task<WeatherLocationLookup> requestLocation() override { co_return co_await answerWhenOpen(); }

  WeatherLocationLookup answer = osaka;
  // Left null, the answer comes at once; when set, each lookup suspends until the gate is opened.
  std::unique_ptr<OrvantaTest::Gate> gate;

 private:
  QCoro::Task<WeatherLocationLookup> answerWhenOpen() {
    if (gate) co_await *gate;
    co_return answer;
  }
};

class WeatherControl : public OrvantaTest::ControlFixture {
 protected:
  void SetUp() override {
    model().weatherClient = &services;
    model().locationProvider = &services;
    // The location test relies on this number: its reply must still say 5 days, since that command
    // names none.
    model().setWeatherForecastDays(5);
  }
  FakeWeatherServices services;
};

TEST_F(WeatherControl, CommandsAndRefusals) {
  struct Case {
    const char* command;
    const char* arguments;
    const char* expected;
  };
  // The rows share one model and depend on their order. The first sets 3 days, the four refusals
  // after it must leave that alone, and status then still reports 3.
  const Case cases[] = {
      {"configure", R"({"days":3})", "ok: Weather configured for %1, 3 day(s)."},
      {"configure", R"({"days":9})", "error: Invalid app action: days must be 2...5"},
      {"configure", R"({"days":1})", "error: Invalid app action: days must be 2...5"},
      {"configure", R"({"location":"a","days":4})", "error: Enter at least two characters."},
      {"refresh", "{}", "error: Invalid app action: unsupported weather command 'refresh'"},
      {"status", "{}", "ok: Weather configured for %1, 3 day(s)."},
      {"configure", R"({"location":"Osaka","days":2})", "ok: Weather configured for Osaka, Japan, 2 day(s)."},
  };
  // Read before the loop, because the last row replaces the location.
  const QString before = model().weatherLocationName();
  for (const auto& test : cases) {
    EXPECT_EQ(control("weather", test.command, test.arguments), QString(test.expected).replace("%1", before))
        << test.command << ' ' << test.arguments;
  }
}

TEST_F(WeatherControl, APlaceNameHoldingPlaceholdersIsRepliedAsItIs) {
  // A second substitution pass over the finished text would take the %1 and %2 in this name for
  // its own placeholders.
  services.answer = WeatherLocation{"Town %1 %2", 34.6937, 135.5023, QStringLiteral("Asia/Tokyo"), QStringLiteral("JP")};
  EXPECT_EQ(control("weather", "configure", R"({"location":"Town","days":3})"),
            "ok: Weather configured for Town %1 %2, 3 day(s).");
}

TEST_F(WeatherControl, ASecondLocationRequestIsRefusedWhileOneRuns) {
  services.gate = std::make_unique<OrvantaTest::Gate>();
  // A QCoro task starts running when it is called, so this request is already waiting at the gate
  // when the next one arrives.
  auto first = performModuleControl("weather", "use_current_location", AIJSONValue::object(), model(), {});
  EXPECT_EQ(control("weather", "use_current_location"), "error: A location request is already in progress.");
  // Must come before the wait below, which would otherwise never end.
  services.gate->open();
  const auto reply = QCoro::waitFor(first);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(*reply, "Weather configured for Osaka, Japan, 5 day(s).");
  EXPECT_EQ(model().weatherLocationName(), "Osaka, Japan");
}

}  // namespace
