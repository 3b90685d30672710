// The earthquakes handler and the flight tracker's and X feed's refresh
// over scripted clients: which service is asked, what is cached, and that
// a failed fetch keeps the old cache.
#include <gtest/gtest.h>

#include "app/assistant/prompts/AIAppDataCapturing.h"
#include "app/commands/app-data-scopes/AIAppDataCapture.h"
#include "tests/app/commands/control/modulecontrol/ControlFixture.h"
#include "tests/app/commands/control/modulecontrol/InfoClientDoubles.h"
#include "tests/app/commands/control/modulecontrol/InfoModuleDoubles.h"

namespace {

using namespace Orvanta;

// Only the ids are filled in, since counting and selecting events need nothing more. The region is
// always Tokyo.
EarthquakeFeed feedOf(std::initializer_list<const char*> ids) {
  EarthquakeFeed feed;
  feed.regionName = "Tokyo";
  for (const char* id : ids) {
    EarthquakeEvent event;
    event.id = id;
    feed.events.push_back(event);
  }
  return feed;
}

// Gives each test a fixed place and time and clients that record what they were asked.
class InformationRefresh : public OrvantaTest::ControlFixture {
 protected:
  void SetUp() override {
    model().setWeatherLocationName("Tokyo");
    model().setWeatherCountryCode("JP");
    model().setWeatherLatitude(35.5);
    model().setWeatherLongitude(139.5);
    // Noon UTC is 21:00 on the same day in Tokyo, which gives the departure day 2026-01-01
    // expected in the flight test.
    model().setNow(OrvantaTest::seconds(1767268800));  // 2026-01-01T12:00:00Z
    // The scripted clients are installed here. The fixture keeps shared pointers to the same
    // objects, so a test can change an answer or read the requests between commands.
    model().earthquakeFeedClient = earthquakes;
    model().flightTrackerClient = flights;
    model().xPostClient = posts;
  }

  std::shared_ptr<OrvantaTest::ScriptedEarthquakeClient> earthquakes =
      std::make_shared<OrvantaTest::ScriptedEarthquakeClient>();
  std::shared_ptr<OrvantaTest::ScriptedFlightClient> flights = std::make_shared<OrvantaTest::ScriptedFlightClient>();
  std::shared_ptr<OrvantaTest::ScriptedXClient> posts = std::make_shared<OrvantaTest::ScriptedXClient>();
};

TEST_F(InformationRefresh, EarthquakesCountSelectAndRefresh) {
  EXPECT_EQ(control("earthquakes", "status"), "ok: Earthquakes: showing 4; 0 cached event(s).");
  // A count outside the range is brought to the nearest bound instead of being refused: 20 becomes
  // 8, and 1 becomes 2 in the next call.
  EXPECT_EQ(control("earthquakes", "configure", R"({"display_count":20})"),
            "ok: Earthquakes: showing 8; 0 cached event(s).");
  EXPECT_EQ(control("earthquakes", "configure", R"({"display_count":1})"),
            "ok: Earthquakes: showing 2; 0 cached event(s).");
  const QString notFound = "error: Earthquake event was not found. Read the earthquakes scope again.";
  // Nothing is cached yet, so even a well-formed id matches no event.
  EXPECT_EQ(control("earthquakes", "select", R"({"id":"us7000abcd"})"), notFound);
  EXPECT_EQ(control("earthquakes", "select", "{}"), "error: The app action requires 'id'.");

  earthquakes->inJMAArea = true;
  earthquakes->answer = feedOf({"20260101120000", "us7000abcd"});
  EXPECT_EQ(control("earthquakes", "refresh"), "ok: Earthquakes: showing 2; 2 cached event(s).");
  // The area is asked about first, with the coordinates from SetUp, and its answer decides the
  // source. Only the JMA feed is then fetched.
  EXPECT_EQ(earthquakes->asked, QStringList({"area 35.5,139.5", "jma"}));
  // Ids are compared with their letter case, so the upper-case form finds nothing; spaces around
  // an id, as in the next call, are removed before the comparison.
  EXPECT_EQ(control("earthquakes", "select", R"({"id":"US7000ABCD"})"), notFound);
  EXPECT_EQ(control("earthquakes", "select", R"({"id":" us7000abcd "})"), "ok: Earthquakes: showing 2; 2 cached event(s).");
  // An assertion, since the next line reads through the optional.
  ASSERT_TRUE(model().selectedEarthquakeEvent.has_value());
  EXPECT_EQ(model().selectedEarthquakeEvent->id, "us7000abcd");

  // Elsewhere the USGS feed is asked; a failure keeps the cache and the selection.
  earthquakes->inJMAArea = false;
  // Emptied so that the list below shows the second refresh alone.
  earthquakes->asked.clear();
  earthquakes->answer = std::unexpected(QStringLiteral("The operation couldn't be completed. (bad server response)"));
  EXPECT_EQ(control("earthquakes", "refresh"), "error: The operation couldn't be completed. (bad server response)");
  // The USGS request carries the place name and country code.
  EXPECT_EQ(earthquakes->asked, QStringList({"area 35.5,139.5", "usgs Tokyo JP"}));
  // Both old events are still cached, so the failed answer did not overwrite them, and the
  // selected event still has its entry in the feed.
  EXPECT_EQ(model().cachedEarthquakeFeed->events.size(), 2u);
  EXPECT_EQ(model().selectedEarthquakeEvent->id, "us7000abcd");
  EXPECT_EQ(control("earthquakes", "reload"), "error: Invalid app action: unsupported earthquakes command 'reload'");
}

TEST_F(InformationRefresh, AFlightNotCurrentIsAskedForAgainOnItsDepartureDay) {
  model().setFlightTrackerIdentifier("NH105");
  EXPECT_EQ(control("flightTracker", "refresh"), "error: Add an aviationstack API key in Settings first.");
  // The missing key is noticed before any request is made.
  EXPECT_TRUE(flights->asked.isEmpty());

  flights->key = "secret";
  TrackedFlight scheduled;
  scheduled.flightIATA = "NH105";
  // The two answers differ only in status, so the status in the reply tells which of them was
  // kept.
  scheduled.status = "scheduled";
  scheduled.departure.timeZoneIdentifier = "Asia/Tokyo";
  TrackedFlight active = scheduled;
  active.status = "active";
  // The answers are given out in order: the first request gets the scheduled flight, the second
  // the active one.
  flights->answers = {scheduled, active};
  // A scheduled flight does not count as current, so one refresh makes two requests. The second
  // adds the departure day, and its answer is the one cached. In the log each entry reads number,
  // key, day, with a dash where no day was given.
  EXPECT_EQ(control("flightTracker", "refresh"), "ok: Flight Tracker: NH105; cached status active.");
  // 12:00 UTC is already the next day in Tokyo.
  EXPECT_EQ(flights->asked, QStringList({"NH105 secret -", "NH105 secret 2026-01-01"}));

  // A failed second request fails the command and keeps the cached flight.
  flights->asked.clear();
  // The first request succeeds and the second fails. The scheduled answer must not be stored in
  // between, or the cached status checked below would no longer be active.
  flights->answers = {scheduled, std::unexpected(QStringLiteral("No current flight matched that flight number."))};
  EXPECT_EQ(control("flightTracker", "refresh"), "error: No current flight matched that flight number.");
  EXPECT_EQ(model().cachedTrackedFlight->status, "active");

  // Without a usable zone the first answer stands.
  TrackedFlight unzoned = scheduled;
  // No such time zone exists, so no local departure day can be worked out.
  unzoned.departure.timeZoneIdentifier = "Mars/Olympus";
  // One answer is enough here, because the handler keeps it and does not ask again.
  flights->answers = {unzoned};
  EXPECT_EQ(control("flightTracker", "refresh"), "ok: Flight Tracker: NH105; cached status scheduled.");
}

TEST_F(InformationRefresh, XFeedRefreshStoresTheFeedAndAFailureKeepsTheOld) {
  model().setXFeedHashtag("#eclipse");
  EXPECT_EQ(control("xFeed", "refresh"), "error: Add an X API bearer token in Settings first.");
  posts->token = "bearer";
  XPostFeed feed;
  // Four empty posts: the reply only counts them.
  feed.posts.resize(4);
  posts->answer = feed;
  EXPECT_EQ(control("xFeed", "refresh"), "ok: X Feed: #eclipse; 4 cached post(s).");
  // Two spaces stand between hashtag and token because the mention between them is empty.
  EXPECT_EQ(posts->asked, QStringList({"#eclipse  bearer"}));
  // The feed is written to the store as well as to the model, so it outlasts the model object.
  EXPECT_TRUE(store().data("cachedXPostFeed").has_value());
  posts->answer = std::unexpected(QStringLiteral("X API error 401: Unauthorized"));
  EXPECT_EQ(control("xFeed", "refresh"), "error: X API error 401: Unauthorized");
  // The refusal from the service left the four posts in place.
  EXPECT_EQ(model().cachedXPostFeed->posts.size(), 4u);
}

TEST_F(InformationRefresh, TidesStatusIsTheScopesSnapshot) {
  // The capturing object is installed globally and refers to this test's model, so it has to be
  // taken out again before the model goes away.
  installAIAppDataCapturing(std::make_shared<AppModelAppDataCapturing>(model()));
  const QString answer = control("tides", "status");
  // Removed before the checks, so that a failing expectation cannot leave it installed for later
  // tests.
  installAIAppDataCapturing(nullptr);
  EXPECT_TRUE(answer.startsWith("ok: ")) << answer.toStdString();
  // Only the start and the end are compared, which leaves the text between them free to vary.
  // SetUp caches no tide prediction, so the snapshot says so for Tokyo.
  EXPECT_TRUE(answer.endsWith("Scope: tides\nNo successful official tide prediction is cached for Tokyo. The tides "
                              "module may be disabled, loading, or unsupported at this location."))
      << answer.toStdString();
}

}  // namespace
