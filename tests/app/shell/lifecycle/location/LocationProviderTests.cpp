// The one-shot location provider against a scripted location manager: the
// permission decisions, one request at a time, stale fixes, geocodes and
// cancellations dropped by the request's identity, and the time-out that
// keeps a silent backend from holding "Use Current Location" forever.
#include <QCoreApplication>
#include <QTimeZone>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <chrono>
#include <coroutine>
#include <memory>
#include <stop_token>
#include <utility>

#include "app/model/settings-store/settings/SettingsFixture.h"
#include "app/shell/lifecycle/LocationProvider.h"
#include "app/support/Gate.h"
#include "app/support/TestProcesses.h"

namespace {

using namespace Orvanta;
using OrvantaTest::Gate;
using namespace std::chrono_literals;
using Status = LocationAuthorizationStatus;

// Stands in for the positioning service. It only counts what the provider asks for, and the test
// plays the service through answerPermission, deliver and fail. These call straight into the
// delegate, so the provider has reacted by the time they return; they need a delegate to be set
// first.
class ScriptedManager final : public LocationRequestManaging {
 public:
  void setDelegate(LocationRequestDelegate* delegate) override { delegate_ = delegate; }
  void setDesiredAccuracy(double metres) override { accuracyMetres = metres; }
  Status authorizationStatus() const override { return status; }
  void requestWhenInUseAuthorization() override { ++authorizationQuestions; }
  void requestLocation() override { ++fixRequests; }
  void stopUpdatingLocation() override { ++stops; }

  // What the positioning service does, as it would call back.
  void answerPermission(Status answer) {
    // Stored before the callback, so a delegate that asks for the status while handling the change
    // sees the new answer.
    status = answer;
    delegate_->locationManagerDidChangeAuthorization(*this);
  }
  void deliver(std::vector<LocationFix> fixes) { delegate_->locationManagerDidUpdateLocations(*this, fixes); }
  void fail(QString description) { delegate_->locationManagerDidFailWithError(*this, {std::move(description)}); }

  // Access is granted unless a test says otherwise, so a plain request goes straight to asking for
  // a fix.
  Status status = Status::authorizedWhenInUse;
  double accuracyMetres = 0;
  int authorizationQuestions = 0;
  int fixRequests = 0;
  int stops = 0;

 private:
  LocationRequestDelegate* delegate_ = nullptr;
};

const LocationFix kyotoFix{35.0116, 135.7681, 500};
const LocationFix osloFix{59.9139, 10.7522, 800};

// The name is the same for every fix, so a comparison tells two fixes apart by their coordinates:
// osloFix would give 59.9139 where kyotoFix gives 35.0116.
WeatherLocation named(const LocationFix& fix) { return {"Kyoto, Japan", fix.latitude, fix.longitude, "Asia/Tokyo", "JP"}; }

class LocationProviderTest : public ::testing::Test {
 protected:
  void SetUp() override { makeProvider(); }

  // Replaces the provider together with its manager, so all of the manager's counters are back at
  // 0. The provider owns the manager, and the raw pointer is good only as long as that provider
  // lives. The geocodes counter belongs to the fixture and carries on. Five seconds is long enough
  // not to disturb tests that answer by hand.
  void makeProvider(std::chrono::milliseconds timeout = 5s) {
    auto scripted = std::make_unique<ScriptedManager>();
    manager = scripted.get();
    provider = std::make_unique<OneShotLocationProvider>(
        std::move(scripted),
        [this](LocationFix fix) -> QCoro::Task<WeatherLocation> {
          // Counted before the gate, so this is the number of geocodes begun, whether or not they
          // have ended.
          ++geocodes;
          // With a gate, the geocode stays suspended until the test opens it, which leaves room
          // for a cancellation or another fix in between. Without one it finishes at once.
          if (gate) co_await *gate;
          co_return named(fix);
        },
        timeout);
  }

  // Handles the events that are pending now and returns without waiting for more. Tests use it
  // before checking that something did not happen.
  static void settle() { QCoreApplication::processEvents(); }

  ScriptedManager* manager = nullptr;
  std::unique_ptr<OneShotLocationProvider> provider;
  std::unique_ptr<Gate> gate;
  int geocodes = 0;
};

TEST_F(LocationProviderTest, AsksForKilometreAccuracyOnce) {
  // No request has been made yet, so the accuracy must have been set when the provider was built.
  EXPECT_EQ(manager->accuracyMetres, locationAccuracyKilometerMetres);
  EXPECT_FALSE(provider->isRequestInFlight());
}

TEST_F(LocationProviderTest, ThePermissionStateDecidesWhatHappens) {
  struct Case {
    Status status;
    std::optional<LocationRequestError> failure;  // none: a fix is requested
  };
  const Case cases[] = {
      {Status::restricted, LocationRequestError::permissionDenied},
      {Status::denied, LocationRequestError::permissionDenied},
      {Status::servicesUnavailable, LocationRequestError::unavailable},
      {Status::authorizedWhenInUse, std::nullopt},
      {Status::authorizedAlways, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status));
    // A new provider for each case, so the counts below are exact and do not add up over the loop.
    makeProvider();
    manager->status = c.status;
    // The coroutine runs up to its first suspension within this call, which is why the fix request
    // can be checked before anything is awaited.
    auto request = provider->requestLocation(std::stop_token{});
    if (!c.failure) {
      EXPECT_EQ(manager->fixRequests, 1);
      manager->deliver({kyotoFix});
    }
    // The refused cases end here without any callback from the manager: the status alone settles
    // them.
    const auto outcome = QCoro::waitFor(std::move(request));
    if (c.failure) {
      ASSERT_FALSE(outcome.has_value());
      EXPECT_EQ(outcome.error(), LocationRequestFailure(*c.failure));
      EXPECT_EQ(manager->fixRequests, 0);
    } else {
      ASSERT_TRUE(outcome.has_value());
      EXPECT_EQ(*outcome, named(kyotoFix));
    }
    // The manager is told to stop even when no fix was ever asked for, so every way out of a
    // request goes through the same ending.
    EXPECT_EQ(manager->stops, 1);
    EXPECT_FALSE(provider->isRequestInFlight());
  }
}

TEST_F(LocationProviderTest, AnUndecidedPermissionWaitsForTheUsersAnswer) {
  for (const auto answer : {Status::authorizedWhenInUse, Status::denied}) {
    SCOPED_TRACE(static_cast<int>(answer));
    makeProvider();
    manager->status = Status::notDetermined;
    auto request = provider->requestLocation(std::stop_token{});
    // While the permission is undecided the provider puts the question but holds back the fix
    // request until the answer arrives.
    EXPECT_EQ(manager->authorizationQuestions, 1);
    EXPECT_EQ(manager->fixRequests, 0);
    settle();
    // Without an answer the request stays open; running the pending events must not end it.
    EXPECT_TRUE(provider->isRequestInFlight());

    manager->answerPermission(answer);
    if (answer == Status::authorizedWhenInUse) {
      EXPECT_EQ(manager->fixRequests, 1);
      manager->deliver({kyotoFix});
      EXPECT_EQ(QCoro::waitFor(std::move(request)), named(kyotoFix));
    } else {
      EXPECT_EQ(QCoro::waitFor(std::move(request)),
                std::unexpected(LocationRequestFailure(LocationRequestError::permissionDenied)));
      // A denial ends the request directly, so the positioning service is never asked for a fix.
      EXPECT_EQ(manager->fixRequests, 0);
    }
  }
}

TEST_F(LocationProviderTest, ASecondRequestIsRefusedAndTheFirstCarriesOn) {
  auto first = provider->requestLocation(std::stop_token{});
  // Awaited while the first is still pending, so the refusal has to come by itself, without a fix.
  const auto second = QCoro::waitFor(provider->requestLocation(std::stop_token{}));
  EXPECT_EQ(second, std::unexpected(LocationRequestFailure(LocationRequestError::alreadyInProgress)));
  EXPECT_TRUE(provider->isRequestInFlight());
  EXPECT_EQ(manager->fixRequests, 1);
  // The refused request must not stop the manager, because the first one is still waiting for its
  // fix.
  EXPECT_EQ(manager->stops, 0);

  manager->deliver({kyotoFix});
  EXPECT_EQ(QCoro::waitFor(std::move(first)), named(kyotoFix));
}

TEST_F(LocationProviderTest, OnlyTheFirstDeliveryIsNamedAndLateFixesAreIgnored) {
  gate = std::make_unique<Gate>();
  auto request = provider->requestLocation(std::stop_token{});
  manager->deliver({osloFix, kyotoFix});  // the last of a delivery is the newest
  // Arrives while the first delivery is held at the gate. The request already has its fix, so this
  // one starts no second geocode and the count stays at 1.
  manager->deliver({osloFix});
  EXPECT_EQ(geocodes, 1);
  gate->open();
  EXPECT_EQ(QCoro::waitFor(std::move(request)), named(kyotoFix));

  // Now no request is open at all, and a fix that still comes in must neither be geocoded nor open
  // a request.
  manager->deliver({osloFix});
  settle();
  EXPECT_EQ(geocodes, 1);
  EXPECT_FALSE(provider->isRequestInFlight());
}

TEST_F(LocationProviderTest, FailuresEndTheRequest) {
  {
    auto request = provider->requestLocation(std::stop_token{});
    // A delivery with no fixes in it ends the request as unavailable; it is not ignored in the
    // hope of a later one.
    manager->deliver({});
    EXPECT_EQ(QCoro::waitFor(std::move(request)),
              std::unexpected(LocationRequestFailure(LocationRequestError::unavailable)));
  }
  {
    auto request = provider->requestLocation(std::stop_token{});
    manager->fail("No position fix arrived in time.");
    const auto outcome = QCoro::waitFor(std::move(request));
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), LocationRequestFailure(LocationManagerFailure{"No position fix arrived in time."}));
    // The manager's own description is shown as it is, without being replaced by one of the fixed
    // texts.
    EXPECT_EQ(localizedDescription(outcome.error()), "No position fix arrived in time.");
  }
  // Both requests used the same manager, so one stop for each makes 2.
  EXPECT_EQ(manager->stops, 2);
  EXPECT_FALSE(provider->isRequestInFlight());
}

TEST_F(LocationProviderTest, CancellingEndsTheRequestAndANewOneMayStartAtOnce) {
  std::stop_source stopped;
  // The token is stopped before the request begins, so the request must end without bothering the
  // manager: the sum of questions and fix requests stays 0.
  stopped.request_stop();
  EXPECT_EQ(QCoro::waitFor(provider->requestLocation(stopped.get_token())),
            std::unexpected(LocationRequestFailure(LocationRequestCancelled{})));
  EXPECT_EQ(manager->fixRequests + manager->authorizationQuestions, 0);

  manager->status = Status::notDetermined;
  std::stop_source cancellation;
  // This one is cancelled at a later point, while the permission question is still open.
  auto waiting = provider->requestLocation(cancellation.get_token());
  cancellation.request_stop();
  EXPECT_EQ(QCoro::waitFor(std::move(waiting)), std::unexpected(LocationRequestFailure(LocationRequestCancelled{})));
  EXPECT_FALSE(provider->isRequestInFlight());

  // The next request is a new one; the old answer and a late stop leave it alone.
  manager->status = Status::authorizedWhenInUse;
  // The status was changed without a callback, so the provider has to read it anew for this
  // request instead of relying on the earlier "not determined".
  auto next = provider->requestLocation(std::stop_token{});
  cancellation.request_stop();
  settle();
  EXPECT_TRUE(provider->isRequestInFlight());
  manager->deliver({kyotoFix});
  EXPECT_EQ(QCoro::waitFor(std::move(next)), named(kyotoFix));
}

TEST_F(LocationProviderTest, AGeocodeThatEndsAfterItsRequestIsDropped) {
  gate = std::make_unique<Gate>();
  std::stop_source cancellation;
  auto request = provider->requestLocation(cancellation.get_token());
  manager->deliver({kyotoFix});
  // The geocode is still held at the gate, so the cancelled request has to end without waiting for
  // it.
  cancellation.request_stop();
  EXPECT_EQ(QCoro::waitFor(std::move(request)), std::unexpected(LocationRequestFailure(LocationRequestCancelled{})));

  auto next = provider->requestLocation(std::stop_token{});
  gate->open();  // the first request's geocode ends now, during the second
  settle();
  // If the old geocode's result were taken for the current request, this one would have ended with
  // Kyoto by now.
  EXPECT_TRUE(provider->isRequestInFlight());
  // No fix was delivered for the second request, so failing it is the only proper way for it to
  // end. A value in the outcome would have to come from the first.
  manager->fail("closed");
  EXPECT_FALSE(QCoro::waitFor(std::move(next)).has_value());
}

TEST_F(LocationProviderTest, ABackendThatNeverAnswersTimesOut) {
  makeProvider(50ms);
  auto request = provider->requestLocation(std::stop_token{});
  // Nothing calls back here; the event loop inside waitFor lets the provider's 50 ms timer fire.
  EXPECT_EQ(QCoro::waitFor(std::move(request)),
            std::unexpected(LocationRequestFailure(LocationRequestError::unavailable)));
  // A time-out also stops the manager, so a silent backend is not left searching for a request
  // that has ended.
  EXPECT_EQ(manager->stops, 1);
  // A fix after the time-out belongs to no request.
  manager->deliver({kyotoFix});
  settle();
  EXPECT_EQ(geocodes, 0);

  // The time-out is per request: one that answers in time is not cut short.
  auto next = provider->requestLocation(std::stop_token{});
  manager->deliver({kyotoFix});
  EXPECT_EQ(QCoro::waitFor(std::move(next)), named(kyotoFix));
}

TEST_F(LocationProviderTest, ARequestOutlivingItsProviderEndsUnavailable) {
  auto request = provider->requestLocation(std::stop_token{});
  // Destroys the manager as well, so the raw pointer must not be used from here on. The pending
  // request has to be completed rather than left suspended, or the wait below would never return.
  provider.reset();
  EXPECT_EQ(QCoro::waitFor(std::move(request)),
            std::unexpected(LocationRequestFailure(LocationRequestError::unavailable)));
}

TEST(LocationMessagesTest, FixedTexts) {
  EXPECT_EQ(message(LocationRequestError::alreadyInProgress), "A location request is already in progress.");
  EXPECT_EQ(message(LocationRequestError::permissionDenied),
            "Location access is off. Turn on location services in the desktop's privacy settings, or enter a place "
            "manually.");
  // The apostrophe is the typographic one, written as an escape; a plain one would not match.
  EXPECT_EQ(message(LocationRequestError::unavailable),
            "The computer\u2019s location is currently unavailable. Enter a place manually instead.");
}

TEST(WeatherLocationForFixTest, NamesThePlaceFromItsPlacemark) {
  // Read at run time, because a placemark without a zone falls back to the zone of the machine the
  // test runs on.
  const QString systemZone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
  struct Case {
    const char* what;
    std::optional<LocationPlacemark> placemark;
    QString name;
    std::optional<QString> zone;
    std::optional<QString> country;
  };
  // The name joins the parts that are there with commas, and a locality equal to its area is
  // written once: Berlin, Berlin, Germany becomes "Berlin, Germany". An empty part counts as
  // absent, for the country code too, so an empty code gives no code. With no part left the name
  // is "Current Location".
  const Case cases[] = {
      {"full", LocationPlacemark{"Kyoto", "Kyoto Prefecture", "Japan", "JP", "Asia/Tokyo"},
       "Kyoto, Kyoto Prefecture, Japan", "Asia/Tokyo", "JP"},
      {"locality repeats the area", LocationPlacemark{"Berlin", "Berlin", "Germany", "DE", "Europe/Berlin"},
       "Berlin, Germany", "Europe/Berlin", "DE"},
      {"empty and absent parts", LocationPlacemark{"", std::nullopt, "Norway", "", std::nullopt}, "Norway",
       systemZone, std::nullopt},
      {"a placemark with nothing", LocationPlacemark{}, "Current Location", systemZone, std::nullopt},
      {"no placemark", std::nullopt, "Current Location", systemZone, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto location = weatherLocation(osloFix, c.placemark);
    EXPECT_EQ(location.name, c.name);
    // The coordinates are the fix's own in every case; a placemark only adds the name, zone and
    // country.
    EXPECT_EQ(location.latitude, osloFix.latitude);
    EXPECT_EQ(location.longitude, osloFix.longitude);
    EXPECT_EQ(location.timeZoneIdentifier, c.zone);
    EXPECT_EQ(location.countryCode, c.country);
  }
}

TEST(WeatherLocationForFixTest, TheDefaultGeocoderWithoutALookupStillGivesALocation) {
  // An empty lookup is allowed and gives the same location as a lookup that found nothing.
  const auto location = QCoro::waitFor(OneShotLocationProvider::weatherLocation(kyotoFix, {}));
  EXPECT_EQ(location, weatherLocation(kyotoFix, std::nullopt));

  PlacemarkLookup lookup = [](LocationFix) -> QCoro::Task<std::optional<LocationPlacemark>> {
    co_return LocationPlacemark{"Kyoto", "Kyoto", "Japan", "JP", "Asia/Tokyo"};
  };
  // The lookup gives Kyoto as both locality and area, so its result also passes through the rule
  // that drops the repeated part.
  EXPECT_EQ(QCoro::waitFor(OneShotLocationProvider::weatherLocation(kyotoFix, lookup)).name, "Kyoto, Japan");
}

// The lookup the application installs: the nearest town within 30 km, its
// region and country, code and zone; at sea, no placemark.
TEST(WeatherLocationForFixTest, TheGazetteersLookupNamesTheNearestTown) {
  const auto oslo = QCoro::waitFor(OneShotLocationProvider::weatherLocation(osloFix, gazetteerPlacemarkLookup()));
  // Without its data the lookup finds nothing and the name falls back to "Current Location". That
  // skips the test on a developer's machine, while under CI the comparison below fails instead.
  if (oslo.name == "Current Location" && !OrvantaTest::runsInCI()) GTEST_SKIP() << "libgeonames0 is not installed";
  // The position stays that of the fix; it is not moved to the town's own coordinates.
  EXPECT_EQ(oslo, (WeatherLocation{"Oslo, Norway", osloFix.latitude, osloFix.longitude, "Europe/Oslo", "NO"}));
  // The country as the place search writes it.
  const LocationFix paris{33.6609, -95.5555, 50};
  const auto texas = QCoro::waitFor(OneShotLocationProvider::weatherLocation(paris, gazetteerPlacemarkLookup()));
  // The region keeps this Paris apart from the French one, so it must appear between the town and
  // the country.
  EXPECT_EQ(texas.name, QStringLiteral("Paris, Texas, United States"));
  // Latitude 0 and longitude -30 lie in the middle of the Atlantic, with no town within reach.
  const LocationFix atSea{0, -30, 500};
  const auto sea = QCoro::waitFor(OneShotLocationProvider::weatherLocation(atSea, gazetteerPlacemarkLookup()));
  EXPECT_EQ(sea, weatherLocation(atSea, std::nullopt));
}

// "Use Current Location" through the model: the place is adopted, and a
// silent backend gives the button back after the time-out.
class CurrentLocationModelTest : public ::testing::Test, protected OrvantaTest::SettingsFixture {};

TEST_F(CurrentLocationModelTest, TheModelAdoptsTheFixOrGetsTheButtonBack) {
  auto& model = makeModel();
  auto scripted = std::make_unique<ScriptedManager>();
  auto* manager = scripted.get();
  // No lookup is given, so an adopted fix is named "Current Location"; the 50 ms keep the silent
  // case short.
  OneShotLocationProvider provider(
      std::move(scripted), [](LocationFix fix) { return OneShotLocationProvider::weatherLocation(fix, {}); }, 50ms);
  model.locationProvider = &provider;

  // The manager is given nothing to deliver, so only the provider's time-out can end this.
  EXPECT_FALSE(QCoro::waitFor(model.useCurrentWeatherLocation()));
  EXPECT_FALSE(model.isUpdatingWeatherLocation());
  EXPECT_EQ(model.weatherLocationFeedback(), localizedMessage(LocationRequestError::unavailable));

  auto using_ = model.useCurrentWeatherLocation();
  // The model reports the update as soon as the call returns, before a fix exists, so a button
  // bound to it is busy from the start.
  EXPECT_TRUE(model.isUpdatingWeatherLocation());
  // The same provider serves again after its time-out, which shows that the earlier failure left
  // nothing behind in it or in the model.
  manager->deliver({kyotoFix});
  EXPECT_TRUE(QCoro::waitFor(std::move(using_)));
  EXPECT_EQ(model.weatherLocationName(), "Current Location");
  EXPECT_FALSE(model.isUpdatingWeatherLocation());

  // Refused from the status alone, so no callback is needed and the feedback changes from the
  // earlier text to the one about access.
  manager->status = Status::denied;
  EXPECT_FALSE(QCoro::waitFor(model.useCurrentWeatherLocation()));
  EXPECT_EQ(model.weatherLocationFeedback(), localizedMessage(LocationRequestError::permissionDenied));
  // The model holds a plain pointer to a local provider, so it is cleared before that provider is
  // destroyed at the end of the test.
  model.locationProvider = nullptr;
}

}  // namespace
