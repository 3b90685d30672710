// The gazetteer over Debian's GeoNames cities: a name alone finds the most
// populous place first, further comma pieces narrow it by region, country
// or code, and an unknown name finds nothing; the nearest place within
// 30 km names a position, and none is found at sea or for a position that
// is not one.
#include <QThread>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/platform/location/Gazetteer.h"
#include "app/support/QtPrinters.h"
#include "app/support/TestProcesses.h"

namespace {

using Orvanta::Gazetteer;
using Orvanta::GazetteerPlace;

class GazetteerTest : public ::testing::Test {
 protected:
  // A lookup without a value means the library can't be used, which is different from an empty
  // list. In CI that is a failure, so a missing package can't pass as a skip; elsewhere the test
  // is skipped. Either way the test body doesn't run.
  void SetUp() override {
    if (Gazetteer::placesNow(QStringLiteral("Oslo"))) return;
    if (OrvantaTest::runsInCI()) FAIL() << "libgeonames0 is missing: scripts/setup installs libgeonames-dev";
    GTEST_SKIP() << "libgeonames0 is not installed";
  }
};

struct ForwardCase {
  const char* query;
  const char* name;
  const char* region;
  const char* country;
  const char* code;
  const char* zone;
};

// The rows also cover loose spelling: letter case, extra spaces, missing accents and a country
// given only by its first words. "Springfield, united states" expects Missouri because the most
// populous match leads.
TEST_F(GazetteerTest, FindsTheFirstPieceNarrowedByTheRestMostPopulousFirst) {
  const ForwardCase cases[] = {
      {"Kyoto", "Kyoto", "Kyoto", "Japan", "JP", "Asia/Tokyo"},
      {"Paris", "Paris", "Île-de-France Region", "France", "FR", "Europe/Paris"},
      {"Paris, Texas", "Paris", "Texas", "United States of America", "US", "America/Chicago"},
      {"springfield,  ILLINOIS ", "Springfield", "Illinois", "United States of America", "US", "America/Chicago"},
      {"Springfield, Illinois, US", "Springfield", "Illinois", "United States of America", "US", "America/Chicago"},
      {"Springfield, united states", "Springfield", "Missouri", "United States of America", "US", "America/Chicago"},
      {"sao paulo, BR", "São Paulo", "São Paulo", "Brazil", "BR", "America/Sao_Paulo"},
  };
  for (const auto& wanted : cases) {
    const auto found = Gazetteer::placesNow(QString::fromUtf8(wanted.query));
    ASSERT_TRUE(found.has_value()) << wanted.query;
    ASSERT_FALSE(found->empty()) << wanted.query;
    const GazetteerPlace& first = found->front();
    EXPECT_EQ(first.name, QString::fromUtf8(wanted.name)) << wanted.query;
    EXPECT_EQ(first.region, QString::fromUtf8(wanted.region)) << wanted.query;
    EXPECT_EQ(first.country, QString::fromUtf8(wanted.country)) << wanted.query;
    EXPECT_EQ(first.isoCountryCode, QString::fromUtf8(wanted.code)) << wanted.query;
    EXPECT_EQ(first.timeZoneIdentifier, QString::fromUtf8(wanted.zone)) << wanted.query;
    // Each place is compared with the one before it; equal populations are allowed.
    for (std::size_t index = 1; index < found->size(); ++index) {
      EXPECT_GE((*found)[index - 1].population, (*found)[index].population) << wanted.query;
    }
  }
  const auto springfields = Gazetteer::placesNow(QStringLiteral("Springfield, Illinois"));
  ASSERT_TRUE(springfields.has_value());
  // Narrowing must hold for the whole list, not just for its first entry.
  for (const auto& place : *springfields) EXPECT_EQ(place.region, "Illinois");
  const auto paris = Gazetteer::placesNow(QStringLiteral("Paris, Texas"));
  ASSERT_TRUE(paris.has_value());
  EXPECT_EQ(paris->size(), 1u);
}

// An unknown name is still an answered lookup: the result has a value, and the list in it is
// empty. The last three queries have an empty first piece, so there is no name to search for, even
// with a valid country behind it.
TEST_F(GazetteerTest, ANameFoundNowhereOrNarrowedAwayFindsNothing) {
  for (const char* query : {"Qzxwvbnmplk", "Kyoto, Texas", "Paris, ZZ", "", " , France", ","}) {
    const auto found = Gazetteer::placesNow(QString::fromUtf8(query));
    ASSERT_TRUE(found.has_value()) << query;
    // The message is built only on failure, when the list has a first entry to name.
    EXPECT_TRUE(found->empty()) << query << " found " << found->front().name.toStdString();
  }
}

TEST_F(GazetteerTest, ThePlaceNearestAPositionWithinThirtyKilometres) {
  const auto oslo = Gazetteer::nearestPlaceNow(59.9139, 10.7522);
  // Two layers: the outer value says that the lookup worked, the inner one that a place was near
  // enough.
  ASSERT_TRUE(oslo.has_value());
  ASSERT_TRUE(oslo->has_value());
  EXPECT_EQ((*oslo)->name, "Oslo");
  EXPECT_EQ((*oslo)->country, "Norway");
  EXPECT_EQ((*oslo)->isoCountryCode, "NO");
  EXPECT_EQ((*oslo)->timeZoneIdentifier, "Europe/Oslo");

  // 25 km east of Kyoto's centre is still Kyoto's region; 40 km out into the
  // sea off Norway, and the middle of the Atlantic, name no place.
  const auto nearKyoto =
      Gazetteer::nearestPlaceNow(35.0116, 135.7681 + 25.0 / (111.32 * std::cos(35.0116 * M_PI / 180)));
  // A degree of longitude here spans 111.32 × cos(35.0116°), about 91.2 km, so 25 km adds about
  // 0.274°. Only the country is checked, since a smaller town may be nearer than Kyoto.
  ASSERT_TRUE(nearKyoto.has_value());
  ASSERT_TRUE(nearKyoto->has_value());
  EXPECT_EQ((*nearKyoto)->isoCountryCode, "JP");

  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Two points at sea, then a latitude and a longitude out of range, then NaN, for which every
  // ordered comparison is false.
  const double nowhere[][2] = {{0, -30}, {62.5, 3.0}, {91, 0}, {0, 181}, {nan, 10}};
  for (const auto& position : nowhere) {
    const auto found = Gazetteer::nearestPlaceNow(position[0], position[1]);
    // An impossible position is answered with no place, not with an error.
    ASSERT_TRUE(found.has_value());
    EXPECT_FALSE(found->has_value()) << position[0] << "," << position[1] << ": " << (*found)->name.toStdString();
  }
}

// Waiting runs the event loop until the task is done; the answers must match those of the direct
// calls for the same places.
TEST_F(GazetteerTest, TheAwaitedLookupsAnswerAsTheBlockingOnes) {
  const auto forward = QCoro::waitFor(Gazetteer::places(QStringLiteral("Kyoto")));
  ASSERT_TRUE(forward.has_value());
  ASSERT_FALSE(forward->empty());
  EXPECT_EQ(forward->front().isoCountryCode, "JP");
  const auto reverse = QCoro::waitFor(Gazetteer::nearestPlace(59.9139, 10.7522));
  ASSERT_TRUE(reverse.has_value());
  ASSERT_TRUE(reverse->has_value());
  EXPECT_EQ((*reverse)->name, "Oslo");
}

}  // namespace
