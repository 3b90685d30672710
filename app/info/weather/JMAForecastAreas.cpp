/*
 * Builds, stores and searches a list of areas whose outlines are integer rings in ten-thousandths
 * of a degree. convertJMAAreaSources joins GeoJSON outlines with names and offices,
 * encodeJMAForecastAreas and decodeJMAForecastAreas carry the list to and from JSON text, and
 * nearestJMAForecastArea searches it. A search rounds the coordinate to the same units, tries
 * containment first and falls back to boundary distance. Conversion skips unusable features one by
 * one, while decoding gives up on the first malformed element. The functions keep no state between
 * calls.
 */
#include "app/info/weather/JMAForecastAreas.h"

#include <cmath>
#include <limits>
#include <map>

#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

using Point = std::vector<std::int64_t>;
using Ring = std::vector<Point>;

// Degrees to units, halves away from zero; none past what 64 bits hold.
std::optional<std::int64_t> mapUnits(double degrees) {
  // For example, 139.76714 degrees becomes 1397671.4 and rounds to 1397671.
  const double units = std::round(degrees * 10'000);
  // NaN needs the finite test, because every ordered comparison with it is false. The limit lies
  // just under 2^53, so an accepted value is an exact whole number in a double and fits the cast.
  if (!std::isfinite(units) || std::fabs(units) > 9.0e15) return std::nullopt;
  return static_cast<std::int64_t>(units);
}

// Casts a ray from the point towards greater x and flips the answer at each edge it crosses, over
// all rings together. Holes therefore need no marking: in a square from 0 to 10 with a hole from 4
// to 6, the point (5, 5) crosses x = 6 and x = 10, flips twice and ends outside.
bool insideRings(const std::vector<Ring>& rings, std::int64_t x, std::int64_t y) {
  bool inside = false;
  for (const Ring& ring : rings) {
    // A closed ring repeats its first point, so even a triangle takes four.
    if (ring.size() < 4) continue;
    std::size_t j = ring.size() - 1;
    // j trails i by one and starts at the last point, so the edge from last to first is tested
    // too. When the ring repeats its first point that edge has no length and drops out below.
    for (std::size_t i = 0; i < ring.size(); j = i++) {
      const Point& a = ring[i];
      const Point& b = ring[j];
      if (a.size() != 2 || b.size() != 2) continue;
      // The test is half-open, so a corner shared by two edges on the ray's way through counts
      // once, not twice. It also drops horizontal edges, which keeps the divisor below from being
      // zero.
      if ((y < a[1]) == (y < b[1])) continue;
      const double xi = static_cast<double>(a[0]);
      const double yi = static_cast<double>(a[1]);
      // The x at which the edge reaches height y. From (0, 0) to (10, 20) at y = 5 it is 2.5, so a
      // point at x = 2 flips and one at x = 3 does not.
      const double edgeX =
          xi + (static_cast<double>(b[0]) - xi) * (static_cast<double>(y) - yi) / (static_cast<double>(b[1]) - yi);
      if (edgeX > static_cast<double>(x)) inside = !inside;
    }
  }
  return inside;
}

// Distance to the segment itself, not to its endless line. A malformed point gives infinity, which
// leaves the caller's minimum unchanged.
double segmentDistance(const Point& p1, const Point& p2, double x, double y) {
  if (p1.size() != 2 || p2.size() != 2) return std::numeric_limits<double>::infinity();
  const double x1 = static_cast<double>(p1[0]);
  const double y1 = static_cast<double>(p1[1]);
  const double dx = static_cast<double>(p2[0]) - x1;
  const double dy = static_cast<double>(p2[1]) - y1;
  const double lengthSquared = dx * dx + dy * dy;
  // A repeated point makes a segment of no length; dividing by it would give NaN, so plain point
  // distance is used.
  if (lengthSquared > 0) {
    // t is how far along the segment the nearest point lies, held to its two ends. For (0, 0) to
    // (10, 0) and the point (13, 4), t = 1.3 becomes 1 and the distance is 5.
    const double t = std::clamp(((x - x1) * dx + (y - y1) * dy) / lengthSquared, 0.0, 1.0);
    return std::hypot(x - (x1 + t * dx), y - (y1 + t * dy));
  }
  return std::hypot(x - x1, y - y1);
}

double boundaryDistance(const std::vector<Ring>& rings, double x, double y) {
  double nearest = std::numeric_limits<double>::infinity();
  for (const Ring& ring : rings) {
    // Written as k + 1 < size because size() - 1 would wrap round on an empty ring.
    for (std::size_t k = 0; k + 1 < ring.size(); ++k) nearest = std::min(nearest, segmentDistance(ring[k], ring[k + 1], x, y));
  }
  return nearest;
}

std::optional<QString> stringField(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return QString::fromStdString(found->get<std::string>());
}

std::optional<std::vector<std::int64_t>> integers(const nlohmann::json& array) {
  if (!array.is_array()) return std::nullopt;
  std::vector<std::int64_t> values;
  values.reserve(array.size());
  for (const auto& value : array) {
    if (value.is_number_integer()) {
      // A larger unsigned value would change to a negative number in the cast below. Decimals such
      // as 5.0 are refused as well, since they are not stored as integers.
      if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max()) {
        return std::nullopt;
      }
      values.push_back(value.get<std::int64_t>());
    } else {
      return std::nullopt;
    }
  }
  return values;
}

// A GeoJSON ring in degrees; none when a point is not two finite numbers
// within the globe.
std::optional<Ring> geoRing(const nlohmann::json& ring) {
  if (!ring.is_array()) return std::nullopt;
  Ring converted;
  converted.reserve(ring.size());
  for (const auto& point : ring) {
    if (!point.is_array() || point.size() < 2 || !point[0].is_number() || !point[1].is_number()) return std::nullopt;
    const double longitude = point[0].get<double>();
    const double latitude = point[1].get<double>();
    // The negated form also refuses NaN. Past this line mapUnits gets at most 180 degrees, or
    // 1,800,000 units, so dereferencing its results is valid.
    if (!(std::fabs(longitude) <= 180) || !(std::fabs(latitude) <= 90)) return std::nullopt;
    converted.push_back({*mapUnits(longitude), *mapUnits(latitude)});
  }
  return converted;
}

// Flattens outer rings, holes and the parts of a multipolygon into one list, which is enough for
// the even-odd test. One bad ring refuses the whole geometry.
std::optional<std::vector<Ring>> geoRings(const nlohmann::json& geometry) {
  if (!geometry.is_object()) return std::nullopt;
  const auto type = stringField(geometry, "type");
  const auto coordinates = geometry.find("coordinates");
  if (!type || coordinates == geometry.end() || !coordinates->is_array()) return std::nullopt;
  // A Polygon holds one list of rings and a MultiPolygon a list of such lists. The pointers refer
  // into the parsed JSON and avoid copying it.
  std::vector<const nlohmann::json*> polygons;
  if (*type == u"Polygon") {
    polygons.push_back(&*coordinates);
  } else if (*type == u"MultiPolygon") {
    for (const auto& polygon : *coordinates) polygons.push_back(&polygon);
  } else {
    return std::nullopt;
  }
  std::vector<Ring> rings;
  for (const auto* polygon : polygons) {
    if (!polygon->is_array()) return std::nullopt;
    for (const auto& ring : *polygon) {
      auto converted = geoRing(ring);
      if (!converted) return std::nullopt;
      rings.push_back(std::move(*converted));
    }
  }
  if (rings.empty()) return std::nullopt;
  return rings;
}

// The extremes start inverted so that the first point sets all four. Without points the minimum
// stays above the maximum, and the box test of the lookup rejects every coordinate. Each point
// must have two values, as geoRing ensures.
std::vector<std::int64_t> boundsOf(const std::vector<Ring>& rings) {
  std::int64_t minX = std::numeric_limits<std::int64_t>::max(), minY = minX;
  std::int64_t maxX = std::numeric_limits<std::int64_t>::min(), maxY = maxX;
  for (const Ring& ring : rings) {
    for (const Point& point : ring) {
      minX = std::min(minX, point[0]);
      maxX = std::max(maxX, point[0]);
      minY = std::min(minY, point[1]);
      maxY = std::max(maxY, point[1]);
    }
  }
  return {minX, minY, maxX, maxY};
}

}  // namespace

bool isJMACode(const QString& code) {
  if (code.isEmpty()) return false;
  for (const QChar c : code) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

std::optional<JMAForecastArea> nearestJMAForecastArea(const std::vector<JMAForecastArea>& areas, double latitude,
                                                      double longitude) {
  const auto x = mapUnits(longitude);
  const auto y = mapUnits(latitude);
  if (!x || !y) return std::nullopt;
  const JMAForecastArea* smallest = nullptr;
  double smallestBox = 0;
  for (const auto& area : areas) {
    const auto& b = area.bounds;
    // A cheap rejection before the rings are walked; the size test must come first because it
    // guards the indexes.
    if (b.size() != 4 || *x < b[0] || *x > b[2] || *y < b[1] || *y > b[3]) continue;
    if (!insideRings(area.rings, *x, *y)) continue;
    // Computed in doubles because extreme decoded bounds could overflow 64-bit integers.
    const double box = (static_cast<double>(b[2]) - static_cast<double>(b[0])) *
                       (static_cast<double>(b[3]) - static_cast<double>(b[1]));
    if (smallest == nullptr || box < smallestBox) {
      smallest = &area;
      smallestBox = box;
    }
  }
  if (smallest != nullptr) return *smallest;
  const JMAForecastArea* nearest = nullptr;
  double nearestDistance = 0;
  for (const auto& area : areas) {
    const double distance = boundaryDistance(area.rings, static_cast<double>(*x), static_cast<double>(*y));
    // Infinity, from an area without a usable segment, fails here. The distance is in map units on
    // both axes: 300 east and 400 north make 500, which still counts.
    if (!(distance <= nearbyAreaUnits)) continue;
    if (nearest == nullptr || distance < nearestDistance) {
      nearest = &area;
      nearestDistance = distance;
    }
  }
  if (nearest != nullptr) return *nearest;
  return std::nullopt;
}

std::optional<std::vector<JMAForecastArea>> decodeJMAForecastAreas(const QByteArray& json) {
  const auto parsed = KestrelwoodCore::parseJSON(std::string_view(json.constData(), json.size()));
  if (!parsed || !parsed->is_array()) return std::nullopt;
  std::vector<JMAForecastArea> areas;
  areas.reserve(parsed->size());
  for (const auto& element : *parsed) {
    if (!element.is_object()) return std::nullopt;
    JMAForecastArea area;
    const auto code = stringField(element, "code");
    const auto office = stringField(element, "officeCode");
    const auto name = stringField(element, "name");
    const auto englishName = stringField(element, "englishName");
    const auto bounds = element.find("bounds");
    const auto rings = element.find("rings");
    if (!code || !office || !name || !englishName || bounds == element.end() || rings == element.end()) {
      return std::nullopt;
    }
    // Only the types are checked here, not how many bounds or point values there are; the lookup
    // tests those sizes itself.
    auto boundValues = integers(*bounds);
    if (!boundValues || !rings->is_array()) return std::nullopt;
    for (const auto& ring : *rings) {
      if (!ring.is_array()) return std::nullopt;
      Ring points;
      points.reserve(ring.size());
      for (const auto& point : ring) {
        auto values = integers(point);
        if (!values) return std::nullopt;
        points.push_back(std::move(*values));
      }
      area.rings.push_back(std::move(points));
    }
    area.code = *code;
    area.officeCode = *office;
    area.name = *name;
    area.englishName = *englishName;
    area.bounds = std::move(*boundValues);
    areas.push_back(std::move(area));
  }
  return areas;
}

std::string encodeJMAForecastAreas(const std::vector<JMAForecastArea>& areas) {
  // The ordered type writes keys in the order given below, so equal lists give equal text.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& area : areas) {
    list.push_back({{"code", area.code.toStdString()},
                    {"officeCode", area.officeCode.toStdString()},
                    {"name", area.name.toStdString()},
                    {"englishName", area.englishName.toStdString()},
                    {"bounds", area.bounds},
                    {"rings", area.rings}});
  }
  // Integers and strings only: the writer cannot fail here.
  return KestrelwoodCore::writeJSON(list).value_or("[]");
}

std::optional<std::vector<JMAForecastArea>> convertJMAAreaSources(const QByteArray& class10GeoJSON,
                                                                   const QByteArray& areaList) {
  const auto outlines = KestrelwoodCore::parseJSON(std::string_view(class10GeoJSON.constData(), class10GeoJSON.size()));
  const auto list = KestrelwoodCore::parseJSON(std::string_view(areaList.constData(), areaList.size()));
  if (!outlines || !outlines->is_object() || !list || !list->is_object()) return std::nullopt;
  const auto features = outlines->find("features");
  const auto class10s = list->find("class10s");
  if (features == outlines->end() || !features->is_array() || class10s == list->end() || !class10s->is_object()) {
    return std::nullopt;
  }
  std::vector<JMAForecastArea> areas;
  // Holds positions rather than pointers, because growing the vector can move its elements.
  std::map<QString, std::size_t> byCode;
  for (const auto& feature : *features) {
    if (!feature.is_object()) continue;
    std::optional<QString> code;
    if (const auto properties = feature.find("properties"); properties != feature.end() && properties->is_object()) {
      code = stringField(*properties, "code");
    }
    // The code inside "properties" wins; one on the feature itself is only a fallback.
    if (!code) code = stringField(feature, "code");
    if (!code || !isJMACode(*code)) continue;
    const auto entry = class10s->find(code->toStdString());
    if (entry == class10s->end() || !entry->is_object()) continue;
    const auto name = stringField(*entry, "name");
    const auto englishName = stringField(*entry, "enName");
    const auto office = stringField(*entry, "parent");
    if (!name || !englishName || !office || !isJMACode(*office)) continue;
    const auto geometry = feature.find("geometry");
    if (geometry == feature.end()) continue;
    auto rings = geoRings(*geometry);
    if (!rings) continue;
    // An area drawn in several features keeps all of its outlines.
    if (const auto known = byCode.find(*code); known != byCode.end()) {
      auto& area = areas[known->second];
      for (auto& ring : *rings) area.rings.push_back(std::move(ring));
      // Without new bounds the box test would reject points in the added outlines. Longitudes 0 to
      // 10 joined by 20 to 30 give 0 to 30.
      area.bounds = boundsOf(area.rings);
      continue;
    }
    // Braced initialisers run from left to right, so the bounds are taken before the rings are
    // moved away. Keep this order.
    JMAForecastArea area{*code, *office, *name, *englishName, boundsOf(*rings), std::move(*rings)};
    // The size before push_back is the index the new area is about to get.
    byCode.emplace(*code, areas.size());
    areas.push_back(std::move(area));
  }
  if (areas.empty()) return std::nullopt;
  return areas;
}

}  // namespace Orvanta
