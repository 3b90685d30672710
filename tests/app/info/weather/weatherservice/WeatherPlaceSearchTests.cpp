// The weather client's place search over the gazetteer: names as people
// write them, zones and codes, and the failure texts.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include "app/info/weather/WeatherPlaceSearch.h"

using namespace Orvanta;

// Turns gazetteer records into weather locations, first from hand-written places and then through
// a search run to its end with QCoro::waitFor. The table pins how a name is put together: a region
// or country that repeats the part before it is dropped, an empty part leaves no stray comma, and
// the long United States name is shortened. The search test expects the same names from typed
// text, so a change to the naming shows in both.
TEST(WeatherPlaceSearch, PlacesAreNamedTownRegionCountryWithoutRepeats) {
  const struct {
    GazetteerPlace place;
    const char* name;
  } cases[] = {
      {{"Kyoto", "Kyoto", "Japan", "JP", "Asia/Tokyo", 35.02, 135.75, 1}, "Kyoto, Japan"},
      {{"Paris", "Texas", "United States of America", "US", "America/Chicago", 33.66, -95.55, 1},
       "Paris, Texas, United States"},
      {{"Lyon", "Auvergne-Rhône-Alpes", "France", "FR", "Europe/Paris", 45.75, 4.85, 1},
       "Lyon, Auvergne-Rhône-Alpes, France"},
      {{"Singapore", "", "Singapore", "SG", "", 1.29, 103.85, 1}, "Singapore"},
      {{"", "", "", "", "", 1, 2, 1}, "typed words"},
  };
  for (const auto& c : cases) {
    // The second argument is the fallback name, taken when town, region and country are all empty,
    // as in the last row.
    const auto location = weatherLocation(c.place, QStringLiteral("typed words"));
    EXPECT_EQ(location.name, QString::fromUtf8(c.name));
    EXPECT_EQ(location.latitude, c.place.latitude);
    // An empty zone must become an absent optional, not an empty string; Singapore's row has a
    // country code but no zone.
    EXPECT_EQ(location.timeZoneIdentifier.has_value(), !c.place.timeZoneIdentifier.isEmpty()) << c.name;
    EXPECT_EQ(location.countryCode.has_value(), !c.place.isoCountryCode.isEmpty()) << c.name;
  }
}

TEST(WeatherPlaceSearch, FindsTypedPlacesAndSaysWhenNothingMatches) {
  GazetteerWeatherLocationSearch search;
  const auto kyoto = QCoro::waitFor(search.searchLocation(QStringLiteral("Kyoto")));
  ASSERT_TRUE(kyoto.has_value()) << kyoto.error().localizedDescription.toStdString();
  EXPECT_EQ(kyoto->name, "Kyoto, Japan");
  EXPECT_EQ(kyoto->timeZoneIdentifier, "Asia/Tokyo");
  EXPECT_EQ(kyoto->countryCode, "JP");
  // Leaves room for the gazetteer's own coordinate: 34.8 to 35.2 passes.
  EXPECT_NEAR(kyoto->latitude, 35.0, 0.2);

  const auto paris = QCoro::waitFor(search.searchLocation(QStringLiteral("Paris, Texas")));
  ASSERT_TRUE(paris.has_value());
  EXPECT_EQ(paris->name, "Paris, Texas, United States");
  EXPECT_EQ(paris->timeZoneIdentifier, "America/Chicago");

  const auto nowhere = QCoro::waitFor(search.searchLocation(QStringLiteral("Qzxwvbnmplk")));
  ASSERT_FALSE(nowhere.has_value());
  EXPECT_EQ(nowhere.error().localizedDescription,
            "No matching location was found. Try adding a prefecture or country.");
}
