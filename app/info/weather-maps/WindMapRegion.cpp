/*
 * Fits one map box around a place for a zoom step, then restates that box as the particles' edges
 * and as the wind client's centre and spans, so both work on the same ground as the pictures.
 */
#include "app/info/weather-maps/WindMapRegion.h"

#include <algorithm>
#include <cmath>

#include "app/info/weather-maps/GFSWindClient.h"
#include "app/info/weather-maps/RadarTileColouring.h"

namespace Orvanta {

MapCoordinateSpan nominalWeatherMapSpan(int normalizedZoomStep) {
  // The negated exponent makes positive steps zoom in: step 2 divides by 2.1025, giving about 2.0
  // × 2.76 degrees, and step −2 multiplies by it, giving about 8.8 × 12.2.
  const double factor = std::pow(1.45, -normalizedZoomStep);
  return {4.2 * factor, 5.8 * factor};
}

MapCoordinateRegion weatherMapRegion(double latitude, double longitude, int zoomStep, QSizeF mapSize) {
  const MapCoordinateRegion nominal{{latitude, longitude}, nominalWeatherMapSpan(normalizedRadarZoomStep(zoomStep))};
  const MapRect fitted = fittedMapRect(nominal, mapSize);
  const MapCoordinate topLeft = coordinateForMapPoint(fitted.origin);
  const MapCoordinate bottomRight = coordinateForMapPoint({fitted.maxX(), fitted.maxY()});
  // Coordinates come back wrapped into [−180, 180): a box across 180° keeps
  // its east edge past the west one.
  double east = bottomRight.longitude;
  // With the west edge at 178 and the east returned as −178, the east becomes 182, so the centre
  // is 180 and the span 4. The centre can itself pass 180 when more of the box lies beyond the
  // line.
  if (east < topLeft.longitude) east += 360;
  return {{(topLeft.latitude + bottomRight.latitude) / 2, (topLeft.longitude + east) / 2},
          {topLeft.latitude - bottomRight.latitude, east - topLeft.longitude}};
}

WindMapViewport windMapViewport(const MapCoordinateRegion& region) {
  const double a = region.center.latitude - region.span.latitudeDelta / 2;
  const double b = region.center.latitude + region.span.latitudeDelta / 2;
  const double c = region.center.longitude - region.span.longitudeDelta / 2;
  const double d = region.center.longitude + region.span.longitudeDelta / 2;
  return {std::min(a, b), std::max(a, b), std::min(c, d), std::max(c, d)};
}

WindRegion windRegion(const MapCoordinateRegion& region) {
  return {region.center.latitude, region.center.longitude, region.span.latitudeDelta, region.span.longitudeDelta};
}

}  // namespace Orvanta
