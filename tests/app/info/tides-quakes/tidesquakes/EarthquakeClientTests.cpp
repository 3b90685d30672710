// The earthquake records, the USGS feed and its region filter, the JMA list,
// and the regional choice between them over the loopback server.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QLocale>

#include "EarthquakeFixtures.h"

using namespace Orvanta;
using Json = nlohmann::json;

namespace {

// Tests the earthquake feeds first as plain parsing of given bytes, then through the regional
// client over a loopback server. The fixtures' builders supply a good feature or report, and the
// tests spoil one member at a time, so that each refusal has one cause. Both feeds come out newest
// first and stop at twelve events. The last tests set routes for the providers and read from the
// feed, the error or the request list which of them was asked. This base time is in milliseconds
// since 1970.
constexpr std::int64_t baseMilliseconds = 1'778'400'000'000;

}  // namespace

TEST(EarthquakeRecords, ProvidersByExactNameAndMemberwiseEquality) {
  EXPECT_EQ(earthquakeProviderForName("U.S. Geological Survey"), EarthquakeFeed::Provider::usgs);
  EXPECT_EQ(earthquakeProviderForName("Japan Meteorological Agency"), EarthquakeFeed::Provider::jma);
  EXPECT_EQ(earthquakeProviderForName("usgs"), std::nullopt);
  EarthquakeEvent event;
  event.id = "a";
  EarthquakeEvent linked = event;
  linked.detailURL = QUrl("https://example.org/a");
  // The ids are the same and only the link differs, so equality has to look at every member and
  // not at the id alone.
  EXPECT_NE(event, linked);
  EarthquakeFeed first{EarthquakeFeed::Provider::usgs, "Here", KestrelwoodCore::dateFromUnixSeconds(1), {event}};
  EarthquakeFeed later = first;
  later.fetchedAt = KestrelwoodCore::dateFromUnixSeconds(2);
  // The time of fetching counts as well: two fetches with the same events are different feeds.
  EXPECT_NE(first, later);
  EXPECT_EQ(message(TideServiceError::invalidOfficialData), "The official tide data could not be read.");
  EXPECT_EQ(tideEventKindForText("High tide"), TideEventKind::high);
  EXPECT_EQ(tideEventKindForText("high tide"), std::nullopt);
  // Texts are matched as they stand, so a leading space is as wrong here as a small letter is
  // above.
  EXPECT_EQ(tideTrendForText(" Steady"), std::nullopt);
}

TEST(USGSEarthquakeFeed, KeepsThePlacesOfTheRegion) {
  struct Case {
    const char* place;
    const char* name;
    const char* code;
    bool kept;
  };
  // With a known code the end of the place decides: for US a state's name or abbreviation after
  // the last comma, for JP the country's name, with case ignored. States named in earlier pieces
  // do not count, nor does a longer name that merely ends in one, such as Baja California. Without
  // a code the pieces of the region's name are looked for instead, so "Lisbon, Portugal" keeps
  // Porto. A name of nothing but commas and spaces filters nothing out.
  const Case cases[] = {
      {"5 km N of Ridgecrest, CA", "Los Angeles, California, United States", "US", true},
      {"12 km SW of Anchorage, Alaska", "Los Angeles", "us", true},
      {"30 km E of Tonopah, Nevada", "Los Angeles", "US", true},
      {"40 km S of Mexicali, Baja California, Mexico", "Los Angeles", "US", false},
      {"10 km SW of Tokyo, Japan", "Los Angeles", "US", false},
      {"off the coast of honshu, JAPAN", "Tokyo", "JP", true},
      {"10 km N of Seoul, South Korea", "Tokyo", "JP", false},
      {"Lisbon, Portugal", "Tokyo", "ZZ", false},
      {"20 km W of Porto, Portugal", "Lisbon, Portugal", "", true},
      {"20 km W of Madrid, Spain", "Lisbon, Portugal", " ", false},
      {"Lisbon area", "Lisbon", "", true},
      {"Porto, Portugal", "Lisbon", "", false},
      {"Anywhere at all", ",, ", "", true},
      // USGS's US region phrases, kept as the last piece's whole name.
      {"Off the coast of Oregon", "Portland", "US", true},
      {"off the coast of Northern California", "Eureka", "US", true},
      {"Puerto Rico region", "San Juan", "US", true},
      {"southern Alaska", "Anchorage", "US", true},
      {"Gulf of Alaska", "Anchorage", "US", true},
      {"Northern Mariana Islands", "Saipan", "US", true},
      {"8 km N of Asheville, North Carolina", "Asheville", "US", true},
      {"Off the coast of Baja California", "Los Angeles", "US", false},
      {"Oregon Trail, Idaho Falls region, Canada", "Boise", "US", false},
  };
  for (const auto& [place, name, code, kept] : cases) {
    EXPECT_EQ(USGSEarthquakeClient::placeIsInRegion(QString::fromUtf8(place), QString::fromUtf8(name),
                                                    QString::fromUtf8(code)),
              kept)
        << place << " for " << name << " / '" << code << "'";
  }
  // Georgia the country (east of Greenwich) is not Georgia the state.
  EXPECT_FALSE(USGSEarthquakeClient::placeIsInRegion("15 km SE of Tbilisi, Georgia", "Atlanta", "US", 44.9));
  // Both places end in "Georgia" and both calls ask for US, so the sign of the last argument, the
  // longitude, decides.
  EXPECT_TRUE(USGSEarthquakeClient::placeIsInRegion("5 km N of Augusta, Georgia", "Atlanta", "US", -82.0));
}

TEST(USGSEarthquakeFeed, KeepsTheTwelveNewestOfTheUsableFeatures) {
  Json features = Json::array();
  // Later features are newer, so the feed has to turn the order round. The 123 milliseconds show
  // whether a fraction of a second survives.
  for (int index = 0; index < 20; ++index) {
    features.push_back(OrvantaTest::usgsFeature("us" + std::to_string(index), "Somewhere, CA",
                                                baseMilliseconds + index * 60'000 + 123));
  }
  // Dated 100 minutes after the base, later than all twenty good features. Had it been kept it
  // would stand first, so finding "us19" in front shows that it was dropped; the same goes for the
  // one with two coordinates.
  Json noMagnitude = OrvantaTest::usgsFeature("nomag", "Somewhere, CA", baseMilliseconds + 100 * 60'000);
  noMagnitude["properties"]["mag"] = nullptr;
  Json twoCoordinates = OrvantaTest::usgsFeature("flat", "Somewhere, CA", baseMilliseconds + 100 * 60'000);
  twoCoordinates["geometry"]["coordinates"] = {1, 2};
  // One millisecond older than all the others, so it falls off the end of the twelve here and is
  // looked at alone further down.
  Json ftpLink = OrvantaTest::usgsFeature("ftp", "Somewhere, CA", baseMilliseconds - 1);
  ftpLink["properties"]["url"] = "ftp://earthquake.usgs.gov/x";
  features.push_back(noMagnitude);
  features.push_back(twoCoordinates);
  features.push_back(ftpLink);
  const auto now = KestrelwoodCore::dateFromUnixSeconds(1'778'500'000);
  const auto feed = USGSEarthquakeClient::feed(OrvantaTest::usgsBody(features), "Los Angeles", "US", now);
  ASSERT_TRUE(feed);
  EXPECT_EQ(feed->provider, EarthquakeFeed::Provider::usgs);
  EXPECT_EQ(feed->regionName, "Los Angeles");
  EXPECT_EQ(feed->fetchedAt, now);
  ASSERT_EQ(feed->events.size(), 12u);
  EXPECT_EQ(feed->events.front().id, "us19");
  // Of us0 to us19 the newest twelve are us19 down to us8.
  EXPECT_EQ(feed->events.back().id, "us8");
  // 19 minutes are 1,140,000 milliseconds, which makes 1778401140.123 seconds. Whole-number
  // division would lose the .123.
  EXPECT_DOUBLE_EQ(KestrelwoodCore::unixSeconds(feed->events.front().occurredAt),
                   (baseMilliseconds + 19 * 60'000 + 123) / 1000.0);
  EXPECT_EQ(feed->events.front().latitude, 34.05);
  EXPECT_EQ(feed->events.front().depthKilometers, 10.4);
  EXPECT_EQ(feed->events.front().detailURL, QUrl("https://earthquake.usgs.gov/earthquakes/eventpage/us19"));

  // Fewer: a link of another scheme is dropped, the event kept.
  const auto few = USGSEarthquakeClient::feed(OrvantaTest::usgsBody(Json::array({ftpLink})), "Los Angeles", "US", now);
  ASSERT_TRUE(few);
  ASSERT_EQ(few->events.size(), 1u);
  // A feature with an unusable link is still an earthquake, so the event stays and only its link
  // is empty.
  EXPECT_EQ(few->events[0].detailURL, std::nullopt);
}

// Members of the wrong type mean that the format is not understood, and the whole answer is given
// up. That is stricter than the null magnitude or the missing depth above, which cost only their
// own feature.
TEST(USGSEarthquakeFeed, OneMalformedFeatureFailsTheWholeFeed) {
  const Json good = OrvantaTest::usgsFeature("ok", "Somewhere, CA", baseMilliseconds);
  Json numericID = good;
  numericID["id"] = 5;
  Json nullGeometry = good;
  nullGeometry["geometry"] = nullptr;
  Json fractionalTime = good;
  // Times are whole milliseconds, so even a number is refused if it has a fraction.
  fractionalTime["properties"]["time"] = 1.5;
  Json textCoordinate = good;
  textCoordinate["geometry"]["coordinates"][1] = "34";
  for (const Json& bad : {numericID, nullGeometry, fractionalTime, textCoordinate}) {
    // The good feature comes first, so the failure also has to discard an event that was already
    // read.
    const auto feed = USGSEarthquakeClient::feed(OrvantaTest::usgsBody({good, bad}), "X", "US",
                                                 KestrelwoodCore::dateFromUnixSeconds(0));
    ASSERT_FALSE(feed) << bad.dump();
    EXPECT_EQ(feed.error(), OfficialDataFailure(OfficialDataError::cannotParseResponse));
  }
  // An object without a list of features is an error and not an empty feed, which would read as
  // "no earthquakes".
  EXPECT_FALSE(USGSEarthquakeClient::feed("{\"type\":\"FeatureCollection\"}", "X", "", {}));
}

namespace {

// Used only to parse bytes the tests hand over, so it is made with a null first argument and
// default hosts and sends no request.
const JMAEarthquakeClient jmaParser(nullptr, ServiceHosts());

}  // namespace

TEST(JMAEarthquakeList, TheFirstTitledReportClaimsItsEarthquake) {
  Json reports = Json::array();
  // The space after 4.2 makes the magnitude unusable. Since the report has already claimed E1, the
  // good one after it cannot step in and E1 is missing from the feed.
  Json badMagnitude = OrvantaTest::jmaReport("E1", "2026-05-10T12:00:00+09:00", "4.2 ");
  reports.push_back(badMagnitude);                                                   // claims E1, then fails
  reports.push_back(OrvantaTest::jmaReport("E1", "2026-05-10T12:01:00+09:00"));      // never used
  // Passed over for its title before it can claim E2, so the next E2 report is still the first
  // that counts. Claiming ahead of the title check would lose this earthquake.
  Json other = OrvantaTest::jmaReport("E2", "2026-05-10T13:00:00+09:00");
  other["ttl"] = "震度速報";
  reports.push_back(other);                                                          // skipped by title
  reports.push_back(OrvantaTest::jmaReport("E2", "2026-05-10T13:00:00+09:00"));      // E2's first hypocentre report
  Json letters = OrvantaTest::jmaReport("E3", "2026-05-10T01:00:00Z");
  // The digits of this member go into the query of the detail link. Taken as it is, the "&lang=jp"
  // in it would become a parameter of its own.
  letters["ctt"] = "2026x&lang=jp";
  // Empty texts are allowed and only leave their part out: no coordinate or depth, the Japanese
  // place name, no intensity. A member that is missing altogether fails the list, as the next test
  // shows.
  letters["cod"] = "";
  letters["en_anm"] = "";
  letters["maxi"] = "";
  reports.push_back(letters);
  // A fraction of a second or no zone drops a report; so does a magnitude
  // that is not a plain decimal.
  for (const char* time : {"2026-05-10T12:00:00.5+09:00", "2026-05-10T12:00:00"}) {
    // Each report gets its own id; under a shared one only the first would be judged and the
    // others dropped as repeats.
    reports.push_back(OrvantaTest::jmaReport(std::string("T") + time, time));
  }
  // "nan" and "inf" are here because strtod and similar functions accept them as numbers.
  for (const char* magnitude : {"nan", "inf", " 4.0", ""}) {
    reports.push_back(OrvantaTest::jmaReport(std::string("M") + magnitude, "2026-05-10T12:00:00Z", magnitude));
  }
  const auto feed = jmaParser.feed(QByteArray::fromStdString(reports.dump()), KestrelwoodCore::dateFromUnixSeconds(5),
                                   false);
  ASSERT_TRUE(feed);
  EXPECT_EQ(feed->provider, EarthquakeFeed::Provider::jma);
  EXPECT_EQ(feed->regionName, "Japan");
  ASSERT_EQ(feed->events.size(), 2u);
  // 13:00 at +09:00 is 04:00 UTC, later than E3's 01:00 UTC, so E2 comes first. Compared by their
  // local times alone the two would stand in the same order.
  const EarthquakeEvent& e2 = feed->events[0];
  EXPECT_EQ(e2.id, "E2");
  EXPECT_EQ(e2.place, "Off the East Coast of Chiba");
  EXPECT_EQ(e2.latitude, 35.7);
  EXPECT_EQ(e2.depthKilometers, 30.0);
  EXPECT_EQ(e2.maximumIntensity, QStringLiteral("3"));
  ASSERT_TRUE(e2.detailURL);
  EXPECT_TRUE(e2.detailURL->toString().endsWith("/multi/quake/quake_detail.html?eventID=20260510120500&lang=en"));
  const EarthquakeEvent& e3 = feed->events[1];
  EXPECT_EQ(e3.id, "E3");
  EXPECT_EQ(e3.place, "千葉県東方沖");  // no English name
  EXPECT_EQ(e3.latitude, std::nullopt);
  EXPECT_EQ(e3.depthKilometers, std::nullopt);
  EXPECT_EQ(e3.maximumIntensity, std::nullopt);
  EXPECT_EQ(e3.detailURL, std::nullopt);  // a content time with letters makes no link

  // The same bytes again with only the last argument changed, which picks the language of both the
  // place and the link.
  const auto japanese = jmaParser.feed(QByteArray::fromStdString(reports.dump()), {}, true);
  ASSERT_TRUE(japanese);
  EXPECT_EQ(japanese->events[0].place, "千葉県東方沖");
  EXPECT_TRUE(japanese->events[0].detailURL->toString().endsWith("&lang=jp"));
}

TEST(JMAEarthquakeList, AReportWithoutEveryTextMemberFailsTheList) {
  // Braces round two objects make a JSON array here; nlohmann::json would build an object only if
  // every element were a pair starting with a string.
  Json reports = {OrvantaTest::jmaReport("E1", "2026-05-10T12:00:00+09:00"),
                  OrvantaTest::jmaReport("E2", "2026-05-10T12:00:00+09:00")};
  // The first report stays whole, so the list fails although one usable earthquake is in it.
  // Below, the member is back but is a number, with the same result.
  reports[1].erase("en_anm");
  EXPECT_FALSE(jmaParser.feed(QByteArray::fromStdString(reports.dump()), {}, false));
  reports[1]["en_anm"] = 5;
  EXPECT_FALSE(jmaParser.feed(QByteArray::fromStdString(reports.dump()), {}, false));
  Json thirty = Json::array();
  for (int minute = 0; minute < 30; ++minute) {
    // The minute is padded to two digits, since "12:5:00" would not be a valid time and the first
    // ten reports would drop out.
    thirty.push_back(OrvantaTest::jmaReport("E" + std::to_string(minute),
                                            QStringLiteral("2026-05-10T12:%1:00+09:00").arg(minute, 2, 10, QChar(u'0')).toStdString()));
  }
  const auto newest = jmaParser.feed(QByteArray::fromStdString(thirty.dump()), {}, false);
  ASSERT_TRUE(newest);
  ASSERT_EQ(newest->events.size(), 12u);
  // The reports are given oldest first and all thirty are usable, so the feed has to sort before
  // it cuts to twelve.
  EXPECT_EQ(newest->events[0].id, "E29");
}

TEST(JMAEarthquakeList, HypocentresInISO6709) {
  // The third number is a height in metres, negative below ground, while the event holds a depth
  // in kilometres: -700000 becomes 700.
  const auto deep = JMAEarthquakeClient::parseCoordinate("+35.7+139.8-700000/");
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->depthKilometers, 700.0);
  // The numbers of decimals may differ within one text, and a height of +0 is a depth of zero and
  // not a missing one.
  const auto surface = JMAEarthquakeClient::parseCoordinate("-12+140.25+0/");
  ASSERT_TRUE(surface);
  EXPECT_EQ(surface->latitude, -12.0);
  EXPECT_EQ(surface->depthKilometers, 0.0);
  // Refused in turn: no height, no closing slash, nothing at all, a latitude without its sign, and
  // a space after the slash.
  for (const char* refused : {"+35.7+139.8/", "+35.7+139.8-10000", "", "35.7+139.8-10000/", "+35.7+139.8-10000/ "}) {
    EXPECT_FALSE(JMAEarthquakeClient::parseCoordinate(QString::fromUtf8(refused))) << refused;
  }
}

using RegionalEarthquakes = OrvantaTest::RegionalEarthquakeFixture;

TEST_F(RegionalEarthquakes, TheCoordinateAloneChoosesTheProvider) {
  // Both providers have an answer ready, so the provider named in the feed shows where the client
  // went.
  routeJMA(Json::array({OrvantaTest::jmaReport("E1", "2026-05-10T12:00:00+09:00")}));
  routeUSGS(Json::array({OrvantaTest::usgsFeature("us1", "10 km SW of Tokyo, Japan", baseMilliseconds)}));
  // Tokyo with a foreign code still goes to JMA.
  const auto tokyo = QCoro::waitFor(client->recentEarthquakes(35.68, 139.76, "Tokyo", "US", {}));
  ASSERT_TRUE(tokyo);
  EXPECT_EQ(tokyo->provider, EarthquakeFeed::Provider::jma);
  // 0.06° off the area's edge is out at sea: USGS, filtered for Japan.
  const auto offshore = QCoro::waitFor(client->recentEarthquakes(35.6, 139.9 + 0.06, "Sea", "JP", {}));
  ASSERT_TRUE(offshore);
  EXPECT_EQ(offshore->provider, EarthquakeFeed::Provider::usgs);
  EXPECT_EQ(offshore->events.size(), 1u);
  // 0.04° past the same edge still counts as inside, so together with the point at 0.06° this
  // fixes how much room the client leaves round the area.
  const auto edge = QCoro::waitFor(client->recentEarthquakes(35.6, 139.9 + 0.04, "Coast", "JP", {}));
  ASSERT_TRUE(edge);
  EXPECT_EQ(edge->provider, EarthquakeFeed::Provider::jma);
}

TEST_F(RegionalEarthquakes, AProviderErrorReachesTheCallerAndTheOtherIsNotAsked) {
  routeUSGS(Json::array({OrvantaTest::usgsFeature("us1", "Somewhere, CA", baseMilliseconds)}), 503);
  const auto failed = QCoro::waitFor(client->recentEarthquakes(34.05, -118.24, "Los Angeles", "US", {}));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), OfficialDataFailure(OfficialDataError::badServerResponse));
  // The failure must not be covered up by a second try at the other provider, so no request may
  // have gone to the earthquake list of JMA.
  for (const auto& request : server.requests) EXPECT_FALSE(request.path.startsWith("/bosai/quake"));
  // Through the model's interface the failure is its text.
  const auto fetched = QCoro::waitFor(client->fetchUSGSFeed("Los Angeles", "US", {}));
  ASSERT_FALSE(fetched);
  EXPECT_EQ(fetched.error(), "The official data service answered with an error.");
}

namespace {

// Changes one answer of the shared fixture, which then goes without the map. A virtual call made
// inside the base's constructor would not reach this override, so the base must ask later, as in
// SetUp.
class RegionalEarthquakesWithoutMap : public OrvantaTest::RegionalEarthquakeFixture {
  bool withMap() const override { return false; }
};

}  // namespace

TEST_F(RegionalEarthquakesWithoutMap, SendsEveryPlaceToUSGS) {
  // The place ends in "Japan" and the call below passes JP, so the event also passes the region
  // filter of USGS.
  routeUSGS(Json::array({OrvantaTest::usgsFeature("us1", "10 km SW of Tokyo, Japan", baseMilliseconds)}));
  // The map's own download is answered 404: no map, so Tokyo is outside.
  const auto tokyo = QCoro::waitFor(client->recentEarthquakes(35.68, 139.76, "Tokyo", "JP", {}));
  ASSERT_TRUE(tokyo);
  EXPECT_EQ(tokyo->provider, EarthquakeFeed::Provider::usgs);
  // The point that goes to JMA when the map is there counts as outside without it: a missing map
  // means "no" and not an error.
  EXPECT_FALSE(QCoro::waitFor(client->isInJMAForecastArea(35.68, 139.76)));
}
