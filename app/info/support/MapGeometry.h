#pragma once
// The Web-Mercator plane the base map is drawn in: map points on a square
// world of 2^28 per side, x growing east from longitude -180°, y growing
// south from the northern limit of the projection (85.0511°). Longitudes are
// not wrapped on the way in, so a region across 180° keeps one continuous
// rectangle (its east edge past the world's width); coordinates come back
// with their longitude in [-180, 180). Pure values; any thread.
#include <QPointF>
#include <QSizeF>

namespace Orvanta {

inline constexpr double mapWorldSize = 268435456.0;       // 2^28 map points per side
inline constexpr double mapMaximumLatitude = 85.0511287798066;  // degrees, the projection's edge

struct MapCoordinate {
  double latitude = 0;   // degrees, north positive
  double longitude = 0;  // degrees, east positive

  friend bool operator==(const MapCoordinate&, const MapCoordinate&) = default;
};

struct MapCoordinateSpan {
  double latitudeDelta = 0;   // degrees
  double longitudeDelta = 0;  // degrees

  friend bool operator==(const MapCoordinateSpan&, const MapCoordinateSpan&) = default;
};

// A centre and the span around it, as the maps' callers frame their views.
struct MapCoordinateRegion {
  MapCoordinate center;
  MapCoordinateSpan span;

  friend bool operator==(const MapCoordinateRegion&, const MapCoordinateRegion&) = default;
};

struct MapPoint {
  double x = 0;
  double y = 0;

  friend bool operator==(const MapPoint&, const MapPoint&) = default;
};

struct MapRect {
  MapPoint origin;  // the north-west corner
  double width = 0;
  double height = 0;

  double maxX() const { return origin.x + width; }
  double maxY() const { return origin.y + height; }
  MapPoint center() const { return {origin.x + width / 2, origin.y + height / 2}; }
  // True when both sides are finite and greater than zero.
  bool isDrawable() const;

  friend bool operator==(const MapRect&, const MapRect&) = default;
};

// Latitude clamped to the projection's edge; longitude taken as it is.
MapPoint mapPointForCoordinate(MapCoordinate coordinate);
MapCoordinate coordinateForMapPoint(MapPoint point);

// The rectangle between the region's north-west and south-east corners.
MapRect mapRectForRegion(const MapCoordinateRegion& region);
// The region whose corners are the rectangle's: mapRectForRegion gives the
// rectangle back, or its copy a world's width away (the centre's longitude
// is wrapped as every coordinate's is).
MapCoordinateRegion regionForMapRect(const MapRect& rect);

// The smallest rectangle with the size's aspect ratio that holds `rect`,
// centred on it (a side of zero or less counts as one).
MapRect fittedMapRect(const MapRect& rect, QSizeF size);
MapRect fittedMapRect(const MapCoordinateRegion& region, QSizeF size);

// Where a map point or coordinate falls on an image of `size` showing `rect`,
// and back. A coordinate is placed on the copy of the world nearest the
// rectangle's centre, so a view across 180° finds both its sides.
QPointF imagePointForMapPoint(MapPoint point, const MapRect& rect, QSizeF size);
QPointF imagePointForCoordinate(MapCoordinate coordinate, const MapRect& rect, QSizeF size);
MapPoint mapPointForImagePoint(QPointF point, const MapRect& rect, QSizeF size);
MapCoordinate coordinateForImagePoint(QPointF point, const MapRect& rect, QSizeF size);

}  // namespace Orvanta
