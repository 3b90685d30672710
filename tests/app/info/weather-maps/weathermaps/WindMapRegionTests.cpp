// The maps' region: the nominal spans per zoom step, widened to the map's
// shape about the place, and the particle box and wind request from it.
#include <gtest/gtest.h>

#include <cmath>

#include "app/info/weather-maps/GFSWindClient.h"
#include "app/info/weather-maps/RadarTileColouring.h"
#include "app/info/weather-maps/WindMapRegion.h"

using namespace Orvanta;

TEST(WeatherMapRegion, SpansTheNominalBoxAtEachStepAndTakesTheMapsShape) {
  struct Case {
    int step;
    double latitudeSpan;
    double longitudeSpan;
  };
  for (const auto& [step, latitudeSpan, longitudeSpan] :
       {Case{-2, 8.8305, 12.1945}, Case{-1, 8.8305, 12.1945}, Case{0, 4.2, 5.8}, Case{2, 1.99762, 2.75862}, Case{9, 1.99762, 2.75862}}) {
    const auto span = nominalWeatherMapSpan(normalizedRadarZoomStep(step));
    EXPECT_NEAR(span.latitudeDelta, latitudeSpan, 1e-4) << step;
    EXPECT_NEAR(span.longitudeDelta, longitudeSpan, 1e-4) << step;
    const auto region = weatherMapRegion(35.68, 139.77, step, {302, 108});
    EXPECT_GE(region.span.longitudeDelta, longitudeSpan - 1e-9) << step;
    EXPECT_NEAR(region.center.longitude, 139.77, 1e-9) << step;
  }
  // A map twice as wide as high: the longitude span grows to the map's
  // shape; the region still holds the nominal 4.2° of latitude.
  const auto wide = weatherMapRegion(35.68, 139.77, 0, {600, 300});
  const MapRect rect = mapRectForRegion(wide);
  EXPECT_NEAR(rect.width / rect.height, 2.0, 1e-9);
  EXPECT_GE(wide.span.latitudeDelta, 4.2 - 1e-9);
  EXPECT_GT(wide.span.longitudeDelta, 5.8);
}

TEST(WeatherMapRegion, GivesTheParticleBoxAndTheWindRequest) {
  const auto region = weatherMapRegion(51.5, -0.1, 2, {302, 108});
  const WindMapViewport box = windMapViewport(region);
  EXPECT_LT(box.westLongitude, 0);
  EXPECT_GT(box.eastLongitude, 0);
  EXPECT_NEAR((box.southLatitude + box.northLatitude) / 2, region.center.latitude, 1e-9);
  const auto bounds = GFSWindClient::requestBounds(windRegion(region));
  ASSERT_TRUE(bounds);
  EXPECT_TRUE(bounds->crossesPrimeMeridian());
  // Across 180°: one continuous box.
  const auto bering = weatherMapRegion(64, 179.9, -2, {302, 108});
  EXPECT_NEAR(bering.center.longitude, 179.9, 1e-6);
  EXPECT_GT(bering.span.longitudeDelta, 12);
}
