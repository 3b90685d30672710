// The model's information caches: the flight and the X feed survive a
// relaunch in their stored forms, a flight of another format is dropped,
// and a new weather location empties only the caches that belong to it.
#include <gtest/gtest.h>

#include "app/model/settings-store/settings/SettingsFixture.h"
#include "app/platform/settings/SettingsJSON.h"
#include "core/Date.h"

namespace {

using namespace Orvanta;
using KestrelwoodCore::dateFromReferenceSeconds;

// Each test builds a model over one settings store, fills the caches through the save calls or by
// writing raw stored values, and compares what the model holds with what the store holds. Stored
// values have to be in place before makeModel(), because a new model already has its caches filled
// or empty when the test first looks at them. The two builders give equal records on every call,
// so a restored cache is compared with a fresh call instead of a kept copy.
TrackedFlight flight() {
  TrackedFlight record;
  record.requestedIdentifier = QStringLiteral("JL5");
  record.flightIATA = QStringLiteral("JL5");
  record.status = QStringLiteral("scheduled");
  record.arrival.iataCode = QStringLiteral("JFK");
  // The fraction matters: a stored form cut to whole seconds would give back 790'000'000 and fail
  // the comparison after a relaunch.
  record.fetchedAt = dateFromReferenceSeconds(790'000'000.75);
  return record;
}

XPostFeed feed() {
  return {{QStringLiteral("aurora"), QString()},
          dateFromReferenceSeconds(790'000'100.5),
          {{QStringLiteral("7"), QStringLiteral("hello"), dateFromReferenceSeconds(790'000'000.0),
            QStringLiteral("Someone"), QStringLiteral("someone"), std::nullopt}}};
}

// Protected inheritance is enough, since each TEST_F body is a member of a class derived from this
// one and calls makeModel(), store() and relaunch() directly.
class FeedCacheTest : public ::testing::Test, protected OrvantaTest::SettingsFixture {};

TEST_F(FeedCacheTest, BothCachesSurviveARelaunch) {
  auto& model = makeModel();
  EXPECT_FALSE(model.cachedTrackedFlight.has_value());
  EXPECT_FALSE(model.cachedXPostFeed.has_value());
  model.saveCachedTrackedFlight(flight());
  model.saveCachedXPostFeed(feed());
  // Only the flight has a version key beside its data. When this number changes, the
  // unreadable-data test has to store the new one too, or its flight would be dropped for its
  // version before its content counts.
  EXPECT_EQ(store().integer(QStringLiteral("cachedTrackedFlightVersion")), 2);
  EXPECT_FALSE(store().hasStoredValue(QStringLiteral("cachedXPostFeedVersion")));

  relaunch();
  auto& again = makeModel();
  ASSERT_TRUE(again.cachedTrackedFlight.has_value());
  EXPECT_EQ(*again.cachedTrackedFlight, flight());
  ASSERT_TRUE(again.cachedXPostFeed.has_value());
  EXPECT_EQ(*again.cachedXPostFeed, feed());
}

TEST_F(FeedCacheTest, FlightOfAnotherFormatVersionIsRemovedAtLaunch) {
  // The data itself is a complete flight in the current form, so version 1 in place of 2 is the
  // one reason left for its removal.
  storeValues({{QStringLiteral("cachedTrackedFlight"), *encodedData(encodeJSON(flight()))},
               {QStringLiteral("cachedTrackedFlightVersion"), 1}});
  auto& model = makeModel();
  EXPECT_FALSE(model.cachedTrackedFlight.has_value());
  EXPECT_FALSE(store().hasStoredValue(QStringLiteral("cachedTrackedFlight")));
}

TEST_F(FeedCacheTest, UnreadableDataLeavesTheCachesEmpty) {
  // Version 2 is the current one, so the content has to be what fails: the flight is valid JSON
  // but lacks required keys such as the fetch time, while the feed does not parse at all.
  storeValues({{QStringLiteral("cachedTrackedFlight"), QByteArray("{\"status\":\"landed\"}")},
               {QStringLiteral("cachedTrackedFlightVersion"), 2},
               {QStringLiteral("cachedXPostFeed"), QByteArray("not json")}});
  auto& model = makeModel();
  EXPECT_FALSE(model.cachedTrackedFlight.has_value());
  EXPECT_FALSE(model.cachedXPostFeed.has_value());
}

TEST_F(FeedCacheTest, ClearingTheFlightRemovesBothKeys) {
  auto& model = makeModel();
  model.saveCachedTrackedFlight(flight());
  model.clearCachedTrackedFlight();
  EXPECT_FALSE(model.cachedTrackedFlight.has_value());
  EXPECT_FALSE(store().hasStoredValue(QStringLiteral("cachedTrackedFlight")));
  EXPECT_FALSE(store().hasStoredValue(QStringLiteral("cachedTrackedFlightVersion")));
}

TEST_F(FeedCacheTest, UnencodableFlightStaysInMemoryAndKeepsTheStoredOne) {
  auto& model = makeModel();
  model.saveCachedTrackedFlight(flight());
  auto broken = flight();
  // JSON has no form for infinity, so this record cannot be encoded. Infinity also equals itself,
  // which NaN does not, so the comparison with the copy in memory below can hold.
  broken.fetchedAt = KestrelwoodCore::Date(KestrelwoodCore::TimeInterval(std::numeric_limits<double>::infinity()));
  model.saveCachedTrackedFlight(broken);
  EXPECT_EQ(model.cachedTrackedFlight, broken);
  relaunch();
  // The failed save left the earlier stored flight alone, so the new model returns the one fetched
  // at 790'000'000.75.
  EXPECT_EQ(makeModel().cachedTrackedFlight, flight());
}

TEST_F(FeedCacheTest, NewWeatherLocationEmptiesOnlyItsOwnCaches) {
  auto& model = makeModel();
  const auto fetched = QDateTime::currentDateTimeUtc();
  model.cachedWeatherFetchedAt = fetched;
  model.cachedRadarFetchedAt = fetched;
  model.cachedTideFetchedAt = fetched;
  model.saveCachedTrackedFlight(flight());
  model.saveCachedXPostFeed(feed());

  // A place without valid coordinates is refused and changes nothing.
  EXPECT_FALSE(model.applyWeatherLocation({QStringLiteral("Nowhere"), 123.0, 0.0, std::nullopt, std::nullopt}));
  // The refused latitude of 123 lies outside -90 to 90. The fetch time has to survive the refusal,
  // or a bad entry would cost the user the data of the current place.
  EXPECT_EQ(model.cachedWeatherFetchedAt, fetched);

  const WeatherLocation reykjavik{QStringLiteral("Reykjavik"), 64.1466, -21.9426, std::nullopt, QStringLiteral("IS")};
  ASSERT_TRUE(model.applyWeatherLocation(reykjavik));
  EXPECT_FALSE(model.cachedWeatherFetchedAt.has_value());
  EXPECT_FALSE(model.cachedRadarFetchedAt.has_value());
  EXPECT_FALSE(model.cachedTideFetchedAt.has_value());
  EXPECT_FALSE(model.cachedWeatherForecast);
  EXPECT_FALSE(model.cachedEarthquakeFeed);
  EXPECT_TRUE(model.cachedTrackedFlight.has_value());
  EXPECT_TRUE(model.cachedXPostFeed.has_value());
}

}  // namespace
