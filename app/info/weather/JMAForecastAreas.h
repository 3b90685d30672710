#pragma once
// JMA's forecast areas (the first-level subdivisions of a prefecture, each
// with the office whose forecast file covers it) and the lookup that turns a
// coordinate into the area covering it, or the nearest one within 0.05°.
// The lookup switches between the two forecast sources, keys every JMA
// request and serves the warnings, tides, earthquakes and module control.
//
// Coordinates are whole ten-thousandths of a degree (degrees × 10,000, east
// and north positive). Pure values and functions: any thread; the lookup
// never fails (malformed bounds, rings and points are skipped).
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace Orvanta {

struct JMAForecastArea {
  QString code;
  QString officeCode;
  QString name;
  QString englishName;
  // Minimum longitude, minimum latitude, maximum longitude, maximum latitude.
  std::vector<std::int64_t> bounds;
  // Each ring a list of points, each point longitude then latitude.
  std::vector<std::vector<std::vector<std::int64_t>>> rings;

  friend bool operator==(const JMAForecastArea&, const JMAForecastArea&) = default;
};

// Within this many units of an area's boundary a point outside every area
// still belongs to it (a coast seen from the sea).
inline constexpr double nearbyAreaUnits = 500;

// The smallest area whose bounds and outline (even-odd over all its rings)
// hold the point, the first on equal boxes; else the area with the nearest
// boundary within 500 units, the first on ties; else none.
std::optional<JMAForecastArea> nearestJMAForecastArea(const std::vector<JMAForecastArea>& areas, double latitude,
                                                      double longitude);

// The map file: an array of objects with "code", "officeCode", "name",
// "englishName" (strings), "bounds" and "rings" (integers). Any missing key,
// wrong type or non-integer coordinate refuses the whole file (none).
std::optional<std::vector<JMAForecastArea>> decodeJMAForecastAreas(const QByteArray& json);
std::string encodeJMAForecastAreas(const std::vector<JMAForecastArea>& areas);

// JMA's own area endpoints into the map: outlines from the class-10 GeoJSON
// (features with a "code", Polygon or MultiPolygon in degrees) and names and
// offices from the area list's "class10s" ("name", "enName", "parent").
// Features with a code that is not all digits, no entry in the list, an
// office that is not all digits or a bad point are left out; none when
// either text is not of that form or no area is left.
std::optional<std::vector<JMAForecastArea>> convertJMAAreaSources(const QByteArray& class10GeoJSON,
                                                                   const QByteArray& areaList);

// Codes go into request paths only when they are plain ASCII digits.
bool isJMACode(const QString& code);

}  // namespace Orvanta
