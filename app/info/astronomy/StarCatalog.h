#pragma once
// The star catalogue that ships with the application and the sky it gives
// for one instant and place: every star and constellation in horizontal
// coordinates and on the chart (the zenith at the centre, the horizon the
// unit circle, north up, east on the left).
//
// Pure values and functions, safe on any thread; the one catalogue of the
// process is read once, on the first snapshot, and its outcome kept.
#include <QString>

#include <array>
#include <expected>
#include <string_view>
#include <vector>

#include "app/interfaces/info/AstronomyWorkspace.h"

namespace Orvanta {

struct CatalogFigure {
  CatalogConstellation constellation;
  double labelRA = 0;
  double labelDec = 0;
  // Polylines of [ra, dec] points in degrees.
  std::vector<std::vector<std::array<double, 2>>> lines;
};

struct StarCatalog {
  std::vector<CatalogStar> stars;
  std::vector<CatalogFigure> constellations;
};

// A malformed document, a missing key or a wrongly typed element fails the
// whole catalogue, with the place that failed.
std::expected<StarCatalog, QString> decodeStarCatalog(std::string_view json);

// The catalogue file: the data folders' "orvanta/StarCatalog.json", then
// the one installed beside the executable, then the source tree's.
QString starCatalogPath();

// The process's catalogue, loaded once (concurrent first callers wait).
const std::expected<StarCatalog, QString>& mainStarCatalog();

using SkyVector = std::array<double, 3>;

// The rotation from the J2000 equator to the local horizon (east, north,
// up) with the local sidereal time in degrees.
struct SkyOrientation {
  double localSiderealTime = 0;
  std::array<SkyVector, 3> rotation{};

  SkyOrientation(KestrelwoodCore::Date date, double latitude, double longitude);
  SkyVector horizontal(double ra, double dec) const;
  // The visible chart segments of the arc from a to b, [ra, dec] degrees.
  std::vector<std::vector<QPointF>> arcSegments(std::array<double, 2> a, std::array<double, 2> b) const;
};

SkyPosition skyPosition(SkyVector horizontal);
double sunAltitude(KestrelwoodCore::Date date, double latitude, double longitude);

StarMapSnapshot makeStarMapSnapshot(const StarCatalog& catalog, const StarMapRequest& request);

}  // namespace Orvanta
