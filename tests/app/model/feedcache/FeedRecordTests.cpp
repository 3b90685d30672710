// The flight tracker's and the X feed's records in their stored JSON form:
// what is written, what reads back, and which stored forms do not read.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/interfaces/info/TrackedFlight.h"
#include "app/interfaces/info/XPostFeed.h"
#include "app/platform/settings/SettingsJSON.h"
#include "core/Date.h"

namespace {

using namespace Orvanta;
using KestrelwoodCore::dateFromReferenceSeconds;

// Both record types are tested in the same two ways: a full sample is encoded and read back for
// equality, and copies of its JSON are damaged one at a time to see whether the decoder still
// accepts them. The samples leave some optional members unset on purpose, so that absence is
// tested along with presence. A damaged form is either read or refused as a whole; the decoders
// report a refusal as an error in their result.
TrackedFlight sampleFlight() {
  TrackedFlight flight;
  flight.requestedIdentifier = QStringLiteral("NH105");
  flight.flightIATA = QStringLiteral("NH105");
  flight.flightICAO = QStringLiteral("ANA105");
  flight.status = QStringLiteral("active");
  flight.departure.airportName = QStringLiteral("Haneda");
  flight.departure.timeZoneIdentifier = QStringLiteral("Asia/Tokyo");
  flight.departure.delayMinutes = 12;
  flight.departure.scheduledAt = dateFromReferenceSeconds(788'000'000.125);
  flight.departure.actualAt = dateFromReferenceSeconds(788'000'720.5);
  FlightLivePosition position;
  // Unlike the other times here, .333 has no exact binary form, so equality after reading back
  // needs enough digits written to restore the same double.
  position.updatedAt = dateFromReferenceSeconds(788'001'000.333);
  // The longitude stays unset, which shows that each coordinate is written or left out on its own.
  position.latitude = 35.55;
  position.altitudeMeters = 10'668.0;
  position.isOnGround = false;
  flight.livePosition = position;
  flight.fetchedAt = dateFromReferenceSeconds(788'001'100.0625);
  return flight;
}

// Goes through the encoded bytes and parses them again, so number formatting and text escaping
// take part in the comparison as they do in the settings.
nlohmann::json roundTripJSON(const nlohmann::ordered_json& json) {
  const auto data = encodedData(json);
  EXPECT_TRUE(data.has_value());
  return *decodedJSON(*data);
}

TEST(TrackedFlightRecord, WritesOnlyPresentKeysAndReadsBackEqual) {
  const auto flight = sampleFlight();
  const auto json = roundTripJSON(encodeJSON(flight));
  // An unset optional gets no key at all. The reader also accepts an explicit null, as the cases
  // further down show.
  EXPECT_FALSE(json.contains("airlineName"));
  EXPECT_FALSE(json.contains("aircraftRegistration"));
  EXPECT_EQ(json["arrival"], nlohmann::json::object());  // nothing known: the empty object
  EXPECT_FALSE(json["livePosition"].contains("longitude"));
  // False is a known value and must be written; leaving it out would make the whole position
  // unreadable.
  EXPECT_EQ(json["livePosition"]["isOnGround"], false);
  EXPECT_DOUBLE_EQ(json["fetchedAt"].get<double>(), 788'001'100.0625);

  auto decoded = decodeTrackedFlight(json);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message();
  EXPECT_EQ(*decoded, flight);
}

TEST(TrackedFlightRecord, FetchTimeTakesPartInEquality) {
  auto refetched = sampleFlight();
  // Two fetches of the same flight one second apart, at 788'001'100.0625 and 788'001'101.0625,
  // count as different records.
  refetched.fetchedAt = refetched.fetchedAt + KestrelwoodCore::TimeInterval(1);
  EXPECT_NE(refetched, sampleFlight());
}

TEST(TrackedFlightRecord, StoredFormsThatDoNotRead) {
  const auto valid = nlohmann::json(encodeJSON(sampleFlight()));
  struct Case {
    const char* name;
    std::function<void(nlohmann::json&)> damage;
    bool reads;
  };
  // Optional members may be missing or null and unknown keys are ignored, but a present value
  // needs its exact type: a delay of 12.5 is not cut to 12, nor is the text "12" converted. The
  // ground flag is required once a position exists, although the sample's position does without a
  // longitude.
  const std::vector<Case> cases{
      {"no ICAO designator", [](nlohmann::json& j) { j.erase("flightICAO"); }, true},
      {"null optional", [](nlohmann::json& j) { j["airlineName"] = nullptr; }, true},
      {"unknown key", [](nlohmann::json& j) { j["gate"] = "B12"; }, true},
      {"no status", [](nlohmann::json& j) { j.erase("status"); }, false},
      {"no fetch time", [](nlohmann::json& j) { j.erase("fetchedAt"); }, false},
      {"fetch time as text", [](nlohmann::json& j) { j["fetchedAt"] = "2026-01-01"; }, false},
      {"no departure", [](nlohmann::json& j) { j.erase("departure"); }, false},
      {"delay as text", [](nlohmann::json& j) { j["departure"]["delayMinutes"] = "12"; }, false},
      {"fractional delay", [](nlohmann::json& j) { j["departure"]["delayMinutes"] = 12.5; }, false},
      {"position without ground flag", [](nlohmann::json& j) { j["livePosition"].erase("isOnGround"); }, false},
      {"not an object", [](nlohmann::json& j) { j = nlohmann::json::array(); }, false},
  };
  for (const auto& c : cases) {
    // Every case damages a fresh copy, so that an earlier case's change cannot decide a later one.
    auto json = valid;
    c.damage(json);
    EXPECT_EQ(decodeTrackedFlight(json).has_value(), c.reads) << c.name;
  }
}

TEST(TrackedFlightRecord, NonFiniteNumberIsNotStored) {
  auto flight = sampleFlight();
  // The JSON library would write NaN as null, and the value would be lost without notice, so
  // encoding gives no data at all.
  flight.livePosition->latitude = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(encodedData(encodeJSON(flight)).has_value());
}

// The outer spaces and the "&amp;" have to come back unchanged: storing neither trims nor
// unescapes a post's text.
XPostFeed sampleFeed() {
  XPost first{QStringLiteral("1900"), QStringLiteral("  night sky &amp; aurora "),
              dateFromReferenceSeconds(788'000'000.5),
              QStringLiteral("Aurora Watch"), QStringLiteral("aurorawatch"),
              QUrl(QStringLiteral("https://images.example/profile/a.png"))};
  XPost second{QStringLiteral("1901"), QStringLiteral("no author"), dateFromReferenceSeconds(788'000'100.0),
               QStringLiteral("Unknown author"), QString(), std::nullopt};
  return {{QStringLiteral(" #aurora "), QStringLiteral("@example")}, dateFromReferenceSeconds(788'000'200.25),
          {first, second}};
}

TEST(XPostFeedRecord, ReadsBackEqualInOrder) {
  const auto feed = sampleFeed();
  const auto json = roundTripJSON(encodeJSON(feed));
  // The selection is kept as typed, with its spaces and its hash sign.
  EXPECT_EQ(json["selection"]["hashtag"], " #aurora ");
  EXPECT_EQ(json["posts"][0]["authorProfileImageURL"], "https://images.example/profile/a.png");
  EXPECT_FALSE(json["posts"][1].contains("authorProfileImageURL"));
  auto decoded = decodeXPostFeed(json);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message();
  EXPECT_EQ(*decoded, feed);
}

TEST(XPostFeedRecord, StoredFormsThatDoNotRead) {
  const auto valid = nlohmann::json(encodeJSON(sampleFeed()));
  struct Case {
    const char* name;
    std::function<void(nlohmann::json&)> damage;
    bool reads;
  };
  // An empty list of posts is a valid feed, but an empty object in its place is not. An image
  // address may be null or absent, yet one that is present has to be a usable URL, so empty text
  // is refused. One bad post, here the second without its author name, makes the whole feed
  // unreadable.
  const std::vector<Case> cases{
      {"null image", [](nlohmann::json& j) { j["posts"][0]["authorProfileImageURL"] = nullptr; }, true},
      {"no posts", [](nlohmann::json& j) { j["posts"] = nlohmann::json::array(); }, true},
      {"fetch time as text", [](nlohmann::json& j) { j["fetchedAt"] = "yesterday"; }, false},
      {"no selection", [](nlohmann::json& j) { j.erase("selection"); }, false},
      {"selection without user name", [](nlohmann::json& j) { j["selection"].erase("mentionUsername"); }, false},
      {"posts not a list", [](nlohmann::json& j) { j["posts"] = nlohmann::json::object(); }, false},
      {"post without author name", [](nlohmann::json& j) { j["posts"][1].erase("authorName"); }, false},
      {"malformed image address", [](nlohmann::json& j) { j["posts"][0]["authorProfileImageURL"] = "http://exa mple"; },
       false},
      {"empty image address", [](nlohmann::json& j) { j["posts"][0]["authorProfileImageURL"] = ""; }, false},
  };
  for (const auto& c : cases) {
    auto json = valid;
    c.damage(json);
    // EXPECT lets the loop go on after a mismatch, and the printed name tells which case failed.
    EXPECT_EQ(decodeXPostFeed(json).has_value(), c.reads) << c.name;
  }
}

}  // namespace
