// The flight tracker and X feed handlers: what is followed, the refresh
// periods, clearing, and the refusals that change nothing.
#include <gtest/gtest.h>

#include "tests/app/commands/control/modulecontrol/ControlFixture.h"

namespace {

using namespace Orvanta;

// Starts with a cached flight, three cached posts and no API keys. Refresh is then refused for
// want of a key, and a status can show whether a command kept or dropped the cache.
class FeedControl : public OrvantaTest::ControlFixture {
 protected:
  void SetUp() override {
    model().setHasAviationstackAPIKey(false);
    model().setHasXAPIToken(false);
    TrackedFlight flight;
    // Both the number asked for and the number returned are JL1, so the cached flight belongs to
    // the followed one.
    flight.requestedIdentifier = flight.flightIATA = "JL1";
    flight.status = "active";
    model().setFlightTrackerIdentifier("JL1");
    model().saveCachedTrackedFlight(flight);
    XPostFeed feed;
    feed.posts.resize(3);
    model().saveCachedXPostFeed(feed);
  }
};

TEST_F(FeedControl, CommandsAndRefusals) {
  struct Case {
    const char* module;
    const char* command;
    const char* arguments;
    const char* expected;
  };
  // The order matters, as each case runs on the state the previous ones left. After the refused
  // flight commands, status still shows JL1 as active, so NH105 was not taken over when only its
  // refresh period was wrong. The accepted form is normalized: " nh-105 " becomes NH105, and the
  // old flight's cache goes with it. For the X feed, a mention with a space in it becomes empty
  // while the hashtag stays.
  const Case cases[] = {
      {"flightTracker", "status", "{}", "ok: Flight Tracker: JL1; cached status active."},
      {"flightTracker", "configure", R"({"identifier":"N"})",
       "error: Invalid app action: use an IATA flight number such as NH105"},
      {"flightTracker", "configure", R"({"identifier":"NH105","refresh_minutes":45})",
       "error: Invalid app action: refresh_minutes must be 0, 15, 30, or 60"},
      {"flightTracker", "refresh", "{}", "error: Add an aviationstack API key in Settings first."},
      {"flightTracker", "land", "{}", "error: Invalid app action: unsupported flight tracker command 'land'"},
      {"flightTracker", "status", "{}", "ok: Flight Tracker: JL1; cached status active."},
      {"flightTracker", "configure", R"({"identifier":" nh-105 ","refresh_minutes":30})",
       "ok: Flight Tracker: NH105; cached status unavailable."},
      {"flightTracker", "clear", "{}", "ok: Flight Tracker: no flight selected; cached status unavailable."},

      {"xFeed", "status", "{}", "ok: X Feed: no source selected; 3 cached post(s)."},
      {"xFeed", "configure", R"({"display_count":10,"refresh_minutes":45})",
       "error: Invalid app action: refresh_minutes must be 0, 15, 30, or 60"},
      {"xFeed", "configure", R"({"hashtag":" #eclipse","mention":"observatory","display_count":10})",
       "ok: X Feed: #eclipse \u00B7 @observatory; 3 cached post(s)."},
      {"xFeed", "configure", R"({"display_count":-4})", "ok: X Feed: #eclipse \u00B7 @observatory; 3 cached post(s)."},
      {"xFeed", "configure", R"({"display_count":10})", "ok: X Feed: #eclipse \u00B7 @observatory; 3 cached post(s)."},
      // Named as the card and the query name it: one marker, the doubled one kept as the user's.
      {"xFeed", "configure", R"({"hashtag":"  ##aurora ","mention":"@@sky"})",
       "ok: X Feed: #aurora \u00B7 @sky; 3 cached post(s)."},
      {"xFeed", "configure", R"({"hashtag":" #eclipse","mention":"observatory"})",
       "ok: X Feed: #eclipse \u00B7 @observatory; 3 cached post(s)."},
      {"xFeed", "configure", R"({"mention":"two words"})", "ok: X Feed: #eclipse; 3 cached post(s)."},
      {"xFeed", "refresh", "{}", "error: Add an X API bearer token in Settings first."},
      {"xFeed", "post", "{}", "error: Invalid app action: unsupported X feed command 'post'"},
      {"xFeed", "clear", "{}", "ok: X Feed: no source selected; 0 cached post(s)."},
  };
  // One model serves the whole table. The expected text is read as UTF-8 because some entries
  // contain the middle dot.
  for (const auto& test : cases) {
    EXPECT_EQ(control(test.module, test.command, test.arguments), QString::fromUtf8(test.expected))
        << test.module << ' ' << test.command << ' ' << test.arguments;
  }
  // The last count sent was 10, so 6 is the upper bound it was brought down to. The configure
  // commands after it name no count and leave it alone.
  EXPECT_EQ(model().xFeedDisplayCount(), 6);
  // Set by the one accepted flight configure. The refused 45 did not get through, and clear
  // removes the flight but keeps the period.
  EXPECT_EQ(model().flightTrackerRefreshInterval(), FlightTrackerRefreshInterval::thirtyMinutes);
}

TEST_F(FeedControl, AnUnchangedNumberStillDropsTheCachedFlightAndClearedFeedsStayGone) {
  // JL1 is already the followed number. Configuring it again still discards the cached flight,
  // both in the model and in the store.
  reply("flightTracker", "configure", R"({"identifier":"JL1"})");
  EXPECT_FALSE(model().cachedTrackedFlight.has_value());
  EXPECT_FALSE(store().data("cachedTrackedFlight").has_value());
  reply("xFeed", "clear");
  // Clearing has to reach the store too, or the old posts could be read back from it later.
  EXPECT_FALSE(store().data("cachedXPostFeed").has_value());
}

}  // namespace
