/*
 * Converts between degrees, map points and image points. Each direction is a chain of small steps:
 * a coordinate is projected, moved to the copy of the world in view, then scaled to the image, and
 * the way back undoes the scaling and the projection. Longitudes are wrapped only when coordinates
 * are given out, so rectangles stay continuous across 180 degrees.
 */
#include "app/info/support/MapGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvanta {

namespace {

double longitudeForMapX(double x) { return x / mapWorldSize * 360.0 - 180.0; }

double latitudeForMapY(double y) {
  return std::atan(std::sinh(std::numbers::pi * (1.0 - 2.0 * y / mapWorldSize))) * 180.0 / std::numbers::pi;
}

double wrappedLongitude(double longitude) {
  // fmod keeps the sign of its input, hence the correction: 190 gives 10 and then -170, while -190
  // gives -10, then 350 and then 170.
  double wrapped = std::fmod(longitude + 180.0, 360.0);
  if (wrapped < 0) wrapped += 360.0;
  return wrapped - 180.0;
}

}  // namespace

bool MapRect::isDrawable() const {
  return std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(width) && std::isfinite(height) &&
         width > 0 && height > 0;
}

MapPoint mapPointForCoordinate(MapCoordinate coordinate) {
  // At the poles the projection runs off towards infinity; the clamp keeps y within the world.
  const double latitude = std::clamp(coordinate.latitude, -mapMaximumLatitude, mapMaximumLatitude);
  const double phi = latitude * std::numbers::pi / 180.0;
  return {(coordinate.longitude + 180.0) / 360.0 * mapWorldSize,
          (0.5 - std::asinh(std::tan(phi)) / (2.0 * std::numbers::pi)) * mapWorldSize};
}

MapCoordinate coordinateForMapPoint(MapPoint point) {
  return {latitudeForMapY(point.y), wrappedLongitude(longitudeForMapX(point.x))};
}

MapRect mapRectForRegion(const MapCoordinateRegion& region) {
  const MapPoint northWest = mapPointForCoordinate(
      {region.center.latitude + region.span.latitudeDelta / 2, region.center.longitude - region.span.longitudeDelta / 2});
  const MapPoint southEast = mapPointForCoordinate(
      {region.center.latitude - region.span.latitudeDelta / 2, region.center.longitude + region.span.longitudeDelta / 2});
  return {northWest, southEast.x - northWest.x, southEast.y - northWest.y};
}

MapCoordinateRegion regionForMapRect(const MapRect& rect) {
  const double north = latitudeForMapY(rect.origin.y);
  const double south = latitudeForMapY(rect.maxY());
  const double west = longitudeForMapX(rect.origin.x);
  const double east = longitudeForMapX(rect.maxX());
  // The centre latitude is the mean in degrees, which is generally not the latitude at the
  // rectangle's middle, as the projection stretches towards the poles.
  return {{(north + south) / 2, wrappedLongitude((west + east) / 2)}, {north - south, east - west}};
}

MapRect fittedMapRect(const MapRect& rect, QSizeF size) {
  const double w = std::abs(rect.width);
  const double h = std::abs(rect.height);
  const double aspect = std::max(size.width(), 1.0) / std::max(size.height(), 1.0);
  // One side grows and the other stays: a 100 by 100 rectangle for a 200 by 100 image has aspect 2
  // and becomes 200 by 100.
  const double width = std::max(w, aspect * h);
  const double height = std::max(h, w / aspect);
  const MapPoint middle = rect.center();
  return {{middle.x - width / 2, middle.y - height / 2}, width, height};
}

MapRect fittedMapRect(const MapCoordinateRegion& region, QSizeF size) {
  return fittedMapRect(mapRectForRegion(region), size);
}

// Divides by the rectangle's sides, so neither may be zero.
QPointF imagePointForMapPoint(MapPoint point, const MapRect& rect, QSizeF size) {
  return {(point.x - rect.origin.x) * size.width() / rect.width,
          (point.y - rect.origin.y) * size.height() / rect.height};
}

QPointF imagePointForCoordinate(MapCoordinate coordinate, const MapRect& rect, QSizeF size) {
  MapPoint point = mapPointForCoordinate(coordinate);
  // Shifts by whole worlds: with the centre at 1.02 worlds and the point at 0.01, round(1.01) is 1
  // and the point moves to 1.01.
  point.x += std::round((rect.center().x - point.x) / mapWorldSize) * mapWorldSize;
  return imagePointForMapPoint(point, rect, size);
}

MapPoint mapPointForImagePoint(QPointF point, const MapRect& rect, QSizeF size) {
  return {rect.origin.x + point.x() * rect.width / size.width(), rect.origin.y + point.y() * rect.height / size.height()};
}

MapCoordinate coordinateForImagePoint(QPointF point, const MapRect& rect, QSizeF size) {
  return coordinateForMapPoint(mapPointForImagePoint(point, rect, size));
}

}  // namespace Orvanta
