// What the GeoClue client makes of GeoClue's values: the accuracy level a
// wish in metres asks for, and a fix from a location object's properties,
// with GeoClue's "unknown" values left absent and unusable coordinates
// refused.
#include <QDBusArgument>
#include <QDateTime>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "app/platform/location/GeoClueLocationManager.h"

namespace {

using namespace Orvanta;

// Feeds plain values to two free functions and checks what comes back. geoClueAccuracyLevel is
// driven by a table of wishes and levels. locationFix gets property maps that start from one
// complete set, in which a test then replaces or removes entries. No state passes between the
// tests, because osloProperties builds a new map on each call.
TEST(GeoClueAccuracyLevel, EachWishAsksForTheCoarsestLevelThatMeetsIt) {
  struct Case {
    std::optional<double> metres;
    GeoClueAccuracyLevel level;
  };
  // The limits are inclusive: 50'000 is still city, 50'001 is already country. NaN compares false
  // with any limit, so it is listed to show that it ends at exact, like no wish at all.
  const Case cases[] = {
      {std::nullopt, GeoClueAccuracyLevel::exact},
      {std::nan(""), GeoClueAccuracyLevel::exact},
      {10, GeoClueAccuracyLevel::exact},
      {100, GeoClueAccuracyLevel::street},
      {locationAccuracyKilometerMetres, GeoClueAccuracyLevel::street},
      {1'001, GeoClueAccuracyLevel::neighborhood},
      {5'000, GeoClueAccuracyLevel::neighborhood},
      {50'000, GeoClueAccuracyLevel::city},
      {50'001, GeoClueAccuracyLevel::country},
      {std::numeric_limits<double>::infinity(), GeoClueAccuracyLevel::country},
  };
  for (const auto& [metres, level] : cases) {
    // An absent wish is printed as -1 when its case fails.
    EXPECT_EQ(geoClueAccuracyLevel(metres), level) << (metres ? *metres : -1);
  }
}

QVariantMap osloProperties() {
  return {{"Latitude", 59.9139}, {"Longitude", 10.7522}, {"Accuracy", 500.0},
          {"Altitude", 23.5},    {"Speed", 1.5},         {"Heading", 270.0}};
}

TEST(GeoClueLocationFix, KnownValuesAreKeptAndUnknownOnesLeftAbsent) {
  const auto fix = locationFix(osloProperties());
  ASSERT_TRUE(fix.has_value());
  EXPECT_EQ(fix->latitude, 59.9139);
  EXPECT_EQ(fix->longitude, 10.7522);
  EXPECT_EQ(fix->horizontalAccuracyMetres, 500.0);
  EXPECT_EQ(fix->altitudeMetres, 23.5);
  EXPECT_EQ(fix->speedMetresPerSecond, 1.5);
  EXPECT_EQ(fix->courseDegrees, 270.0);
  EXPECT_FALSE(fix->timestamp.has_value());

  QVariantMap unknown = osloProperties();
  unknown["Accuracy"] = -1.0;
  // Altitude is marked unknown by the lowest double, not by -1, since one metre below sea level is
  // a real altitude.
  unknown["Altitude"] = std::numeric_limits<double>::lowest();
  unknown["Speed"] = -1.0;
  unknown["Heading"] = -1.0;
  const auto bare = locationFix(unknown);
  ASSERT_TRUE(bare.has_value());
  // Comparing the whole struct also catches an optional field that was filled by mistake.
  EXPECT_EQ(*bare, (LocationFix{.latitude = 59.9139, .longitude = 10.7522}));
}

TEST(GeoClueLocationFix, MissingOrUnusableCoordinatesGiveNoFix) {
  const struct {
    const char* name;
    QVariant value;
  } cases[] = {
      {"Latitude", {}},
      {"Latitude", 90.5},
      {"Longitude", -180.5},
      {"Latitude", std::nan("")},
      {"Longitude", std::numeric_limits<double>::infinity()},
      {"Latitude", QString("59.9")},
  };
  for (const auto& [name, value] : cases) {
    QVariantMap properties = osloProperties();
    // An invalid QVariant stands for a missing key, so the entry is removed instead of stored
    // empty. The text "59.9" is stored as it is and must be refused although it reads as a number.
    if (value.isValid()) {
      properties[name] = value;
    } else {
      properties.remove(name);
    }
    EXPECT_FALSE(locationFix(properties).has_value()) << name << " " << value.toString().toStdString();
  }
}

}  // namespace
