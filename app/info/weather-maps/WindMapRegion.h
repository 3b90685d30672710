#pragma once
// The region both weather maps show around the weather location: 4.2 × 5.8
// degrees at zoom step 0, 1.45 times wider per step out, widened to the
// map's shape on the Web-Mercator plane, so the wind, the pictures and the
// particles line up. Pure; any thread.
#include <QSizeF>

#include "app/info/support/MapGeometry.h"
#include "app/info/weather-maps/GFSWindClient.h"
#include "app/info/weather-maps/GFSWindField.h"

namespace Orvanta {

// The spans before fitting, for a normalised step of −2, 0 or 2.
MapCoordinateSpan nominalWeatherMapSpan(int normalizedZoomStep);
MapCoordinateRegion weatherMapRegion(double latitude, double longitude, int zoomStep, QSizeF mapSize);
// The box the particles move in.
WindMapViewport windMapViewport(const MapCoordinateRegion& region);
// The wind client's view of the same region.
WindRegion windRegion(const MapCoordinateRegion& region);

}  // namespace Orvanta
