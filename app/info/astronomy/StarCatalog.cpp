/*
 * Decodes a JSON catalogue into stars and constellation figures and projects them for one instant
 * and place. decodeStarCatalog() checks the type of each field before reading it and gives up at
 * the first bad one. makeStarMapSnapshot() builds one SkyOrientation, whose matrix carries
 * catalogue directions to the horizon frame; skyPosition() and arcSegments() bring the results
 * onto the chart. The Sun's altitude takes its own path but shares the day count and the sidereal
 * time. Angles are degrees in the function arguments and radians inside the trigonometry.
 */
#include "app/info/astronomy/StarCatalog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cmath>

#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

constexpr double radiansPerDegree = 0.017453292519943295;
// Two degrees. arcSegments() divides an arc's angle by this and rounds up, so a 5 degree arc is
// drawn as 3 straight pieces.
constexpr double arcStepRadians = 0.03490658503988659;

using Json = nlohmann::json;

// Fields are read by position, and those after the seventh are ignored. The index in an error
// counts from zero, so "star 0" is the first record.
std::expected<CatalogStar, QString> decodeStar(const Json& record, std::size_t index) {
  const QString where = QStringLiteral("star %1").arg(index);
  // The size is tested before any field is read, because nlohmann::json does not check the bounds
  // of operator[] on a const array.
  if (!record.is_array() || record.size() < 7) return std::unexpected(where + QStringLiteral(": fewer than 7 fields"));
  if (!record[0].is_number_integer()) return std::unexpected(where + QStringLiteral(": id is not an integer"));
  for (int i = 1; i <= 4; ++i) {
    if (!record[i].is_number()) return std::unexpected(where + QStringLiteral(": field %1 is not a number").arg(i));
  }
  if (!record[5].is_string() || !record[6].is_string()) {
    return std::unexpected(where + QStringLiteral(": name or constellation is not a string"));
  }
  CatalogStar star;
  star.id = record[0].get<int>();
  star.ra = record[1].get<double>();
  star.dec = record[2].get<double>();
  star.magnitude = record[3].get<double>();
  star.colorIndex = record[4].get<double>();
  star.name = QString::fromStdString(record[5].get<std::string>());
  star.constellation = QString::fromStdString(record[6].get<std::string>());
  return star;
}

// The first two numbers of [ra, dec, ...]; a shorter point is refused.
std::optional<std::array<double, 2>> catalogPoint(const Json& value) {
  if (!value.is_array() || value.size() < 2 || !value[0].is_number() || !value[1].is_number()) return std::nullopt;
  return std::array<double, 2>{value[0].get<double>(), value[1].get<double>()};
}

std::expected<CatalogFigure, QString> decodeFigure(const Json& object, std::size_t index) {
  const QString where = QStringLiteral("constellation %1").arg(index);
  if (!object.is_object()) return std::unexpected(where + QStringLiteral(": not an object"));
  for (const char* key : {"id", "name"}) {
    // contains() has to come first: operator[] on a const object requires the key to exist.
    if (!object.contains(key) || !object[key].is_string()) {
      return std::unexpected(where + QStringLiteral(": \"%1\" is not a string").arg(QLatin1String(key)));
    }
  }
  CatalogFigure figure;
  figure.constellation.id = QString::fromStdString(object["id"].get<std::string>());
  figure.constellation.name = QString::fromStdString(object["name"].get<std::string>());
  figure.constellation.label = figure.constellation.name;
  // A missing label and a malformed one both end as nullopt and give the same error.
  const auto label = object.contains("label") ? catalogPoint(object["label"]) : std::nullopt;
  if (!label) return std::unexpected(where + QStringLiteral(": \"label\" is not a point"));
  figure.labelRA = (*label)[0];
  figure.labelDec = (*label)[1];
  if (!object.contains("lines") || !object["lines"].is_array()) {
    return std::unexpected(where + QStringLiteral(": \"lines\" is not an array"));
  }
  for (const Json& polyline : object["lines"]) {
    if (!polyline.is_array()) return std::unexpected(where + QStringLiteral(": a line is not an array"));
    // The polyline is added before its points are read, so an empty array stays as an empty line,
    // for which makeStarMapSnapshot() draws nothing.
    auto& points = figure.lines.emplace_back();
    for (const Json& point : polyline) {
      const auto p = catalogPoint(point);
      if (!p) return std::unexpected(where + QStringLiteral(": a line point is not a point"));
      points.push_back(*p);
    }
  }
  return figure;
}

// A zero vector comes back unchanged, which avoids a division by zero.
SkyVector normalised(SkyVector v) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length == 0) return v;
  return {v[0] / length, v[1] / length, v[2] / length};
}

// The x axis points to ra 0, dec 0, the y axis to ra 90, dec 0 and the z axis to the north
// celestial pole.
SkyVector unitVector(double ra, double dec) {
  const double a = ra * radiansPerDegree;
  const double d = dec * radiansPerDegree;
  return {std::cos(a) * std::cos(d), std::sin(a) * std::cos(d), std::sin(d)};
}

SkyVector rotated(const std::array<SkyVector, 3>& m, SkyVector v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// fmod keeps the sign of its first argument, so a negative remainder is lifted by one modulus: -30
// with 360 gives 330.
double positiveRemainder(double value, double modulus) {
  double r = std::fmod(value, modulus);
  if (r < 0) r += modulus;
  return r;
}

// Stereographic projection seen from the nadir. The zenith (0, 0, 1) falls on (0, 0), due east (1,
// 0, 0) on (-1, 0), and due north (0, 1, 0) on (0, -1), which is up because Qt's y grows
// downwards. The lower bound on the divisor keeps the nadir from dividing by zero.
QPointF chartPoint(SkyVector v) {
  v = normalised(v);
  const double d = std::max(1 + v[2], 0.00001);
  return {-v[0] / d, -v[1] / d};
}

// Converts Unix time to a Julian day and subtracts the J2000 epoch; Unix time 0 gives -10957.5.
double daysSinceJ2000(KestrelwoodCore::Date date) {
  return KestrelwoodCore::unixSeconds(date) / 86400 + 2440587.5 - 2451545.0;
}

// Greenwich mean sidereal time plus the longitude, which therefore counts positive to the east. At
// d = 0 and longitude 0 the result is about 280.46 degrees.
double localSiderealDegrees(double d, double longitude) {
  const double T = d / 36525;
  const double gmst = 280.46061837 + 360.98564736629 * d + 0.000387933 * T * T - T * T * T / 3.871e7;
  return positiveRemainder(gmst + longitude, 360);
}

}  // namespace

std::expected<StarCatalog, QString> decodeStarCatalog(std::string_view json) {
  const auto document = KestrelwoodCore::parseJSON(json);
  if (!document || !document->is_object()) return std::unexpected(QStringLiteral("not a JSON object"));
  if (!document->contains("stars") || !(*document)["stars"].is_array() || !document->contains("constellations") ||
      !(*document)["constellations"].is_array()) {
    return std::unexpected(QStringLiteral("\"stars\" or \"constellations\" is not an array"));
  }
  StarCatalog catalog;
  std::size_t index = 0;
  for (const Json& record : (*document)["stars"]) {
    auto star = decodeStar(record, index++);
    if (!star) return std::unexpected(star.error());
    catalog.stars.push_back(std::move(*star));
  }
  index = 0;
  for (const Json& object : (*document)["constellations"]) {
    auto figure = decodeFigure(object, index++);
    if (!figure) return std::unexpected(figure.error());
    catalog.constellations.push_back(std::move(*figure));
  }
  return catalog;
}

QString starCatalogPath() {
  const QString name = QStringLiteral("orvanta/StarCatalog.json");
  QString found = QStandardPaths::locate(QStandardPaths::GenericDataLocation, name);
  if (!found.isEmpty()) return found;
  // applicationDirPath() needs an application object, so without one this candidate is skipped.
  if (QCoreApplication::instance()) {
    const QString installed = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/") + name);
    if (QFile::exists(installed)) return installed;
  }
  // This last candidate is returned without an existence test; mainStarCatalog() reports the
  // failure when it cannot open the file.
  return QStringLiteral(ORVANTA_STAR_CATALOG_SOURCE);
}

const std::expected<StarCatalog, QString>& mainStarCatalog() {
  static const std::expected<StarCatalog, QString> catalog = []() -> std::expected<StarCatalog, QString> {
    QFile file(starCatalogPath());
    if (!file.open(QIODevice::ReadOnly)) return std::unexpected(file.errorString());
    const QByteArray bytes = file.readAll();
    // The view borrows the buffer of bytes, which outlives the call; the decoded catalogue holds
    // its own strings.
    return decodeStarCatalog(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  }();
  return catalog;
}

// The matrix is the product of two rotations: p precesses J2000 directions to the equator of the
// date, and h turns those to the horizon of the place. T counts Julian centuries from J2000.
SkyOrientation::SkyOrientation(KestrelwoodCore::Date date, double latitude, double longitude) {
  const double d = daysSinceJ2000(date);
  const double T = d / 36525;
  localSiderealTime = localSiderealDegrees(d, longitude);
  const double arcsecond = radiansPerDegree / 3600;
  // The three precession angles are polynomials in arcseconds, converted here to radians. At T = 0
  // they are all zero and p is the identity.
  const double zeta = (2306.2181 * T + 0.30188 * T * T + 0.017998 * T * T * T) * arcsecond;
  const double z = (2306.2181 * T + 1.09468 * T * T + 0.018203 * T * T * T) * arcsecond;
  const double theta = (2004.3109 * T - 0.42665 * T * T - 0.041833 * T * T * T) * arcsecond;
  const double cz = std::cos(z), sz = std::sin(z), ct = std::cos(theta), st = std::sin(theta);
  const double cZ = std::cos(zeta), sZ = std::sin(zeta);
  const std::array<SkyVector, 3> p{{{cz * ct * cZ - sz * sZ, -cz * ct * sZ - sz * cZ, -cz * st},
                                    {sz * ct * cZ + cz * sZ, -sz * ct * sZ + cz * cZ, -sz * st},
                                    {st * cZ, -st * sZ, ct}}};
  const double phi = latitude * radiansPerDegree;
  const double lambda = localSiderealTime * radiansPerDegree;
  // The rows are the local east, north and up directions in the equatorial frame of the date. At
  // latitude 90 the up row is (0, 0, 1), the celestial pole.
  const std::array<SkyVector, 3> h{{{-std::sin(lambda), std::cos(lambda), 0},
                                    {-std::sin(phi) * std::cos(lambda), -std::sin(phi) * std::sin(lambda), std::cos(phi)},
                                    {std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi)}}};
  for (int r = 0; r < 3; ++r) {
    // Computes h times p; the order matters, since precession must act on the vector first.
    for (int c = 0; c < 3; ++c) rotation[r][c] = h[r][0] * p[0][c] + h[r][1] * p[1][c] + h[r][2] * p[2][c];
  }
}

// The rotation keeps lengths, so the result is a unit vector up to rounding.
SkyVector SkyOrientation::horizontal(double ra, double dec) const { return rotated(rotation, unitVector(ra, dec)); }

// Walks the great circle in short steps and keeps what lies on or above the horizon. Each segment
// returned has exactly two points, and an arc wholly below the horizon gives an empty list.
std::vector<std::vector<QPointF>> SkyOrientation::arcSegments(std::array<double, 2> a, std::array<double, 2> b) const {
  const SkyVector ea = unitVector(a[0], a[1]);
  SkyVector eb = unitVector(b[0], b[1]);
  // Rounding can push the dot product of two unit vectors just past 1, where acos would return
  // NaN.
  const double cosine = std::clamp(ea[0] * eb[0] + ea[1] * eb[1] + ea[2] * eb[2], -1.0, 1.0);
  std::vector<std::vector<QPointF>> segments;
  // Opposite points have no straight-line blend at the middle: go through a
  // perpendicular midpoint, half the arc each way.
  if (cosine <= -1 + 1e-12) {
    // The helper axis must not be nearly parallel to ea, or removing its component along ea would
    // leave almost nothing to normalise.
    const SkyVector axis = std::abs(ea[2]) < 0.9 ? SkyVector{0, 0, 1} : SkyVector{1, 0, 0};
    const double along = axis[0] * ea[0] + axis[1] * ea[1] + axis[2] * ea[2];
    const SkyVector mid =
        normalised({axis[0] - along * ea[0], axis[1] - along * ea[1], axis[2] - along * ea[2]});
    const double midRA = positiveRemainder(std::atan2(mid[1], mid[0]) / radiansPerDegree, 360);
    const double midDec = std::asin(std::clamp(mid[2], -1.0, 1.0)) / radiansPerDegree;
    // Each half spans about 90 degrees, so the recursion does not enter this branch again.
    segments = arcSegments(a, {midRA, midDec});
    auto rest = arcSegments({midRA, midDec}, b);
    segments.insert(segments.end(), rest.begin(), rest.end());
    return segments;
  }
  // At least one step, because equal end points give an angle of 0 and t divides by n.
  const int n = std::max(1, static_cast<int>(std::ceil(std::acos(cosine) / arcStepRadians)));
  SkyVector prev = rotated(rotation, ea);
  for (int k = 1; k <= n; ++k) {
    const double t = static_cast<double>(k) / n;
    // The blend cuts through the sphere along the chord; normalising puts the point back on the
    // arc.
    const SkyVector cur = rotated(
        rotation, normalised({(1 - t) * ea[0] + t * eb[0], (1 - t) * ea[1] + t * eb[1], (1 - t) * ea[2] + t * eb[2]}));
    const bool prevBelow = prev[2] < 0;
    const bool curBelow = cur[2] < 0;
    if (!(prevBelow && curBelow)) {
      SkyVector from = prev;
      SkyVector to = cur;
      if (prevBelow != curBelow) {
        // The fraction of the step at which the height reaches zero: from -0.01 to 0.03 it is 0.01
        // / 0.04 = 0.25. The divisor cannot be zero, as just one end is negative.
        const double s = -prev[2] / (cur[2] - prev[2]);
        const SkyVector crossing =
            normalised({prev[0] + s * (cur[0] - prev[0]), prev[1] + s * (cur[1] - prev[1]), prev[2] + s * (cur[2] - prev[2])});
        (prevBelow ? from : to) = crossing;
      }
      segments.push_back({chartPoint(from), chartPoint(to)});
    }
    // The unclipped point is carried on, so the next step tests the true position and not the
    // horizon crossing.
    prev = cur;
  }
  return segments;
}

SkyPosition skyPosition(SkyVector horizontal) {
  const SkyVector v = normalised(horizontal);
  SkyPosition position;
  position.altitude = std::asin(std::clamp(v[2], -1.0, 1.0)) / radiansPerDegree;
  // Azimuth runs from north through east, hence east as the first argument of atan2: (1, 0, 0)
  // gives 90 and (-1, 0, 0) gives 270.
  position.azimuth = positiveRemainder(std::atan2(v[0], v[1]) / radiansPerDegree, 360);
  position.point = chartPoint(v);
  return position;
}

// A short series for the Sun: the mean anomaly g corrects the mean longitude q to the ecliptic
// longitude L, the obliquity e turns that into right ascension and declination, and the hour angle
// h gives the altitude. No refraction is added.
double sunAltitude(KestrelwoodCore::Date date, double latitude, double longitude) {
  constexpr double pi = 3.141592653589793;
  constexpr double rad = pi / 180;
  const double d = daysSinceJ2000(date);
  const double g = positiveRemainder(357.529 + 0.98560028 * d, 360) * rad;
  const double q = 280.459 + 0.98564736 * d;
  const double L = (q + 1.915 * std::sin(g) + 0.02 * std::sin(2 * g)) * rad;
  const double e = (23.439 - 0.00000036 * d) * rad;
  const double alpha = std::atan2(std::cos(e) * std::sin(L), std::cos(L));
  const double delta = std::asin(std::sin(e) * std::sin(L));
  const double phi = latitude * rad;
  const double h = localSiderealDegrees(d, longitude) * rad - alpha;
  return std::asin(std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::cos(h)) / rad;
}

StarMapSnapshot makeStarMapSnapshot(const StarCatalog& catalog, const StarMapRequest& request) {
  const SkyOrientation orientation(request.date, request.latitude, request.longitude);
  StarMapSnapshot snapshot;
  snapshot.stars.reserve(catalog.stars.size());
  for (const CatalogStar& star : catalog.stars) {
    // Stars below the horizon are kept too, with a negative altitude, so the snapshot has one
    // entry per catalogue star in the same order.
    snapshot.stars.push_back({star, skyPosition(orientation.horizontal(star.ra, star.dec))});
  }
  snapshot.constellations.reserve(catalog.constellations.size());
  for (const CatalogFigure& figure : catalog.constellations) {
    SkyConstellation sky{figure.constellation, skyPosition(orientation.horizontal(figure.labelRA, figure.labelDec)), {}};
    for (const auto& polyline : figure.lines) {
      // Writing i + 1 < size() keeps an empty polyline from wrapping the unsigned size below zero.
      for (std::size_t i = 0; i + 1 < polyline.size(); ++i) {
        auto pieces = orientation.arcSegments(polyline[i], polyline[i + 1]);
        // Pieces of all polylines go into one flat list, so a path stands for one short segment
        // and not for a whole catalogue line.
        sky.paths.insert(sky.paths.end(), pieces.begin(), pieces.end());
      }
    }
    snapshot.constellations.push_back(std::move(sky));
  }
  snapshot.sunAltitude = sunAltitude(request.date, request.latitude, request.longitude);
  return snapshot;
}

}  // namespace Orvanta
