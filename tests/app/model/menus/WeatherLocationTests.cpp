// The weather location: what a query and a place must be, what applying a
// place stores and announces, and the two lookups with their feedback.
#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTimeZone>

#include <coroutine>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "app/model/menus/MenuFixture.h"
#include "app/support/Gate.h"

namespace {

using namespace Orvanta;
using OrvantaTest::Gate;
using Calls = std::vector<std::string>;

// Zone and country are both filled here, so applying this place exercises the stored values rather
// than the fallbacks. The confirmation text is built from the name, giving "Weather set to Osaka,
// Japan."
const WeatherLocation osaka{"Osaka, Japan", 34.6937, 135.5023, QStringLiteral("Asia/Tokyo"), QStringLiteral("JP")};

// The weather client and the location provider: each answers with `answer`,
// once `gate` is open when there is one.
class FakeWeatherServices : public WeatherLocationSearching, public WeatherLocationRequesting {
 public:
  // A QCoro task starts running when it is called, so the query is already recorded while the
  // answer still waits at the gate. Tests can therefore check what was asked before calling
  // open().
  QCoro::Task<WeatherLocationLookup> searchLocation(QString query) override {
    queries.append(query);
    co_return co_await answerWhenOpen();
  }
  QCoro::Task<WeatherLocationLookup> requestLocation() override {
    ++locationRequests;
    co_return co_await answerWhenOpen();
  }

  WeatherLocationLookup answer = osaka;
  std::unique_ptr<Gate> gate;
  QStringList queries;
  int locationRequests = 0;

 private:
  // `answer` is read after the gate, at the moment the lookup resumes. Without a gate the
  // coroutine runs to its end without suspending.
  QCoro::Task<WeatherLocationLookup> answerWhenOpen() {
    if (gate) co_await *gate;
    co_return answer;
  }
};

// One fake plays both services, so a search and a location request give the same `answer` and
// share one gate. A test sets the answer or holds it, starts a lookup on the model, then reads the
// model, the store and `calls`. The model is not owned through this pointer: after relaunch() the
// tests leave it alone and use what makeMenuModel() returns.
class WeatherLocationTest : public ::testing::Test, protected OrvantaTest::MenuFixture {
 protected:
  void SetUp() override {
    model = &makeMenuModel();
    model->weatherClient = &services;
    model->locationProvider = &services;
    // The tests compare the whole of `calls`, so an expected {"configuration"} also proves that no
    // other logged handler ran.
    logHandlers(*model);
  }

  // The next answer waits until open() is called.
  void holdAnswers() { services.gate = std::make_unique<Gate>(); }
  // Needs holdAnswers() first, because it dereferences the gate.
  void open() { services.gate->open(); }

  FakeWeatherServices services;
  AppModel* model = nullptr;
};

// The length is counted in visible characters, not in UTF-16 units or code points. "e" with its
// accent is two units and the flag is four, yet each counts as one and is refused, while 京都 is two
// units and two characters and passes.
TEST(WeatherLocationQuery, NeedsTwoCharactersAfterTrimming) {
  const struct {
    const char* query;
    // The trimmed text that must come back, or nullopt when the query must be refused with
    // queryTooShort.
    std::optional<const char*> accepted;
  } cases[] = {
      {"  a \n", std::nullopt},
      {"", std::nullopt},
      {"e\u0301", std::nullopt},                 // one letter with a combining accent
      {"\U0001F1EF\U0001F1F5", std::nullopt},   // one flag, four UTF-16 units
      {"ab", "ab"},
      {"\t Kyoto\n", "Kyoto"},
      {"京都", "京都"},
  };
  for (const auto& test : cases) {
    const auto result = validatedWeatherLocationQuery(QString::fromUtf8(test.query));
    if (test.accepted) {
      ASSERT_TRUE(result.has_value()) << test.query;
      EXPECT_EQ(*result, QString::fromUtf8(*test.accepted));
    } else {
      ASSERT_FALSE(result.has_value()) << test.query;
      EXPECT_EQ(result.error(), WeatherLocationError::queryTooShort);
    }
  }
  EXPECT_EQ(message(WeatherLocationError::queryTooShort), "Enter at least two characters.");
}

// The limits themselves are valid: 90 and 180 pass in both signs, 90.01 and -180.5 fail. NaN needs
// its own case because every ordered comparison with it is false, so a check of the form "below
// -90 or above 90" would let it through.
TEST(WeatherLocationPlace, CoordinatesMustBeOnTheGlobe) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    double latitude;
    double longitude;
    bool valid;
  } cases[] = {
      {90, 180, true}, {-90, -180, true}, {0, 0, true},       {90.01, 0, false},
      {0, -180.5, false}, {nan, 0, false}, {0, infinity, false},
  };
  for (const auto& test : cases) {
    WeatherLocation place{"Somewhere", test.latitude, test.longitude, std::nullopt, std::nullopt};
    EXPECT_EQ(validatedWeatherLocation(place).has_value(), test.valid) << test.latitude << "," << test.longitude;
  }
}

// Five values are set but "configuration" is logged once, so the layout runs per applied place and
// not per value.
TEST_F(WeatherLocationTest, ApplyingStoresSavesLaysOutAndConfirms) {
  ASSERT_TRUE(model->applyWeatherLocation(osaka).has_value());
  EXPECT_EQ(model->weatherLocationName(), osaka.name);
  EXPECT_EQ(model->weatherLatitude(), osaka.latitude);
  EXPECT_EQ(model->weatherLongitude(), osaka.longitude);
  EXPECT_EQ(model->weatherTimeZoneIdentifier(), QStringLiteral("Asia/Tokyo"));
  EXPECT_EQ(model->weatherCountryCode(), QStringLiteral("JP"));
  EXPECT_EQ(model->weatherLocationFeedback(), QStringLiteral("Weather set to Osaka, Japan."));
  EXPECT_EQ(calls, Calls{"configuration"});

  // The first model has served its purpose here. The next one is built from the store, so these
  // checks cover the saving and the ones above cover the live values.
  relaunch();
  auto& next = makeMenuModel();
  EXPECT_EQ(next.weatherLocationName(), osaka.name);
  EXPECT_EQ(next.weatherLatitude(), osaka.latitude);
  EXPECT_EQ(next.weatherLongitude(), osaka.longitude);
  EXPECT_EQ(next.weatherCountryCode(), QStringLiteral("JP"));
}

// The missing zone is resolved when the place is applied, and the resolved identifier is what gets
// stored. The missing country becomes an empty code; QString() compares equal to null and empty
// strings alike, so either form passes.
TEST_F(WeatherLocationTest, APlaceWithoutZoneOrCountryTakesTheSystemZoneAndNoCode) {
  const WeatherLocation sea{"Open sea", -12.5, 77.25, std::nullopt, std::nullopt};
  ASSERT_TRUE(model->applyWeatherLocation(sea).has_value());
  const QString systemZone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
  EXPECT_EQ(model->weatherTimeZoneIdentifier(), systemZone);
  EXPECT_EQ(store().string("weatherTimeZoneIdentifier"), systemZone);
  EXPECT_EQ(model->weatherCountryCode(), QString());
  EXPECT_EQ(store().string("weatherCountryCode"), QString());
}

TEST_F(WeatherLocationTest, ApplyingTheSamePlaceAgainIsSilentButDoesEverythingElse) {
  ASSERT_TRUE(model->applyWeatherLocation(osaka).has_value());
  // The spies are attached after the first apply, so they count signals from the second one alone.
  QSignalSpy name(model, &AppModel::weatherLocationNameChanged);
  QSignalSpy latitude(model, &AppModel::weatherLatitudeChanged);
  QSignalSpy longitude(model, &AppModel::weatherLongitudeChanged);
  // Removing the keys and the feedback makes the second apply prove itself: the model's values are
  // equal already, so code that skipped the save for unchanged values would leave these keys
  // missing.
  for (const char* key : {"weatherLocationName", "weatherLatitude", "weatherLongitude", "weatherTimeZoneIdentifier",
                          "weatherCountryCode"}) {
    store().removeObject(key);
  }
  model->setWeatherLocationFeedback(std::nullopt);

  ASSERT_TRUE(model->applyWeatherLocation(osaka).has_value());
  // Counts cannot be negative, so a sum of zero means that each of the three signals stayed
  // silent.
  EXPECT_EQ(name.count() + latitude.count() + longitude.count(), 0);
  EXPECT_EQ(store().string("weatherLocationName"), osaka.name);
  EXPECT_EQ(store().doubleValue("weatherLatitude"), osaka.latitude);
  EXPECT_EQ(store().string("weatherCountryCode"), QStringLiteral("JP"));
  EXPECT_EQ(model->weatherLocationFeedback(), QStringLiteral("Weather set to Osaka, Japan."));
  EXPECT_EQ(calls, (Calls{"configuration", "configuration"}));
}

TEST_F(WeatherLocationTest, APlaceOffTheGlobeChangesNothing) {
  const QString name = model->weatherLocationName();
  // The longitude of 10 is valid, so the NaN latitude alone causes the refusal. Validation has to
  // come before the first write, or a rejected place would leave a new name beside old
  // coordinates.
  const auto result = model->applyWeatherLocation({"Nowhere", std::nan(""), 10, std::nullopt, std::nullopt});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), WeatherLocationError::invalidCoordinates);
  EXPECT_EQ(model->weatherLocationName(), name);
  EXPECT_FALSE(model->weatherLocationFeedback().has_value());
  EXPECT_FALSE(store().hasStoredValue("weatherLatitude"));
  EXPECT_TRUE(calls.empty());
}

// The service receives "Osaka" without the spaces and the newline. waitFor() runs the event loop
// until the task ends and hands back its bool, which is true when the place was applied.
TEST_F(WeatherLocationTest, ASearchAppliesTheTrimmedQuerysPlace) {
  EXPECT_TRUE(QCoro::waitFor(model->searchWeatherLocation("  Osaka\n")));
  EXPECT_EQ(services.queries, QStringList{"Osaka"});
  EXPECT_EQ(model->weatherLocationName(), osaka.name);
  EXPECT_EQ(model->weatherLocationFeedback(), QStringLiteral("Weather set to Osaka, Japan."));
  EXPECT_FALSE(model->isUpdatingWeatherLocation());
}

TEST_F(WeatherLocationTest, AShortQueryIsRefusedBeforeAnySearch) {
  QSignalSpy busy(model, &AppModel::isUpdatingWeatherLocationChanged);
  EXPECT_FALSE(QCoro::waitFor(model->searchWeatherLocation(" k ")));
  EXPECT_EQ(model->weatherLocationFeedback(), QStringLiteral("Enter at least two characters."));
  EXPECT_TRUE(services.queries.isEmpty());
  // " k " trims to one character. The busy flag does not even flicker, so the length check comes
  // before the request is marked as running.
  EXPECT_EQ(busy.count(), 0);
}

TEST_F(WeatherLocationTest, FailuresAreShownAndKeepThePlace) {
  const QString name = model->weatherLocationName();
  // The lookup itself fails here, and its message reaches the feedback word for word.
  services.answer = std::unexpected(
      WeatherLocationLookupFailure{"No matching location was found. Try adding a prefecture or country."});
  EXPECT_FALSE(QCoro::waitFor(model->searchWeatherLocation("Atlantis")));
  EXPECT_EQ(model->weatherLocationFeedback(),
            QStringLiteral("No matching location was found. Try adding a prefecture or country."));
  EXPECT_EQ(model->weatherLocationName(), name);
  EXPECT_FALSE(model->isUpdatingWeatherLocation());

  // This lookup succeeds but returns latitude 95, above the limit of 90, so the refusal comes from
  // applying the place. Both kinds of failure must end with the busy flag down and the old place
  // kept.
  services.answer = WeatherLocation{"Broken", 95, 0, std::nullopt, std::nullopt};
  EXPECT_FALSE(QCoro::waitFor(model->useCurrentWeatherLocation()));
  EXPECT_EQ(model->weatherLocationFeedback(), QStringLiteral("The place has no valid coordinates."));
  EXPECT_EQ(model->weatherLocationName(), name);
  EXPECT_TRUE(calls.empty());
}

TEST_F(WeatherLocationTest, ASecondRequestWhileOneRunsIsRefusedAtOnce) {
  holdAnswers();
  // The task runs up to the closed gate during this call, so the busy flag is already set on the
  // next line without any event processing.
  auto first = model->searchWeatherLocation("Osaka");
  EXPECT_TRUE(model->isUpdatingWeatherLocation());
  EXPECT_FALSE(model->weatherLocationFeedback().has_value());

  EXPECT_FALSE(QCoro::waitFor(model->searchWeatherLocation("Kyoto")));
  EXPECT_FALSE(QCoro::waitFor(model->useCurrentWeatherLocation()));
  // "x" is too short, yet the feedback checked below stays empty. The busy check therefore comes
  // before the length check, and a refused request does not write over the state of the running
  // one.
  EXPECT_FALSE(QCoro::waitFor(model->searchWeatherLocation("x")));
  EXPECT_EQ(services.queries, QStringList{"Osaka"});
  EXPECT_EQ(services.locationRequests, 0);
  EXPECT_FALSE(model->weatherLocationFeedback().has_value());

  open();
  EXPECT_TRUE(QCoro::waitFor(std::move(first)));
  EXPECT_FALSE(model->isUpdatingWeatherLocation());
}

TEST_F(WeatherLocationTest, ACancelledRequestAppliesNothingAndSaysSo) {
  holdAnswers();
  std::stop_source cancellation;
  const QString name = model->weatherLocationName();
  auto request = model->useCurrentWeatherLocation(cancellation.get_token());
  // The stop falls between the question and its answer: the provider has been asked once, and
  // opening the gate then delivers a valid Osaka. The model must look at the token again after the
  // wait, or it would apply that place.
  cancellation.request_stop();
  open();
  EXPECT_FALSE(QCoro::waitFor(std::move(request)));
  EXPECT_EQ(services.locationRequests, 1);
  EXPECT_EQ(model->weatherLocationName(), name);
  EXPECT_EQ(model->weatherLocationFeedback(), QStringLiteral("The operation was cancelled."));
  EXPECT_FALSE(model->isUpdatingWeatherLocation());
}

TEST_F(WeatherLocationTest, TheModelMayGoAwayDuringALookup) {
  holdAnswers();
  auto request = model->searchWeatherLocation("Osaka");
  // The lookup is suspended at the gate when its model goes away. On resuming it must notice that
  // and answer false without touching the model. The fake and its gate belong to the test and are
  // still there.
  relaunch();
  open();
  EXPECT_FALSE(QCoro::waitFor(std::move(request)));
}

// Each lookup has its own message for a missing service, and neither may leave the busy flag set
// on this early way out.
TEST_F(WeatherLocationTest, WithoutTheServicesTheUserIsTold) {
  model->weatherClient = nullptr;
  model->locationProvider = nullptr;
  EXPECT_FALSE(QCoro::waitFor(model->searchWeatherLocation("Osaka")));
  EXPECT_EQ(model->weatherLocationFeedback(), QStringLiteral("Place search is unavailable."));
  EXPECT_FALSE(QCoro::waitFor(model->useCurrentWeatherLocation()));
  EXPECT_EQ(model->weatherLocationFeedback(),
            QStringLiteral("The current location is unavailable. Enter a place manually instead."));
  EXPECT_FALSE(model->isUpdatingWeatherLocation());
}

}  // namespace
