/*
 * Turns a wind grid into its cache JSON and back, samples it at a coordinate, and maps a point of
 * the map view to a coordinate that can be sampled. Decoding settles the dates, the box and the
 * grid size before it copies the value arrays, so a bad header costs little. Sampling checks the
 * grid again by itself and therefore also takes fields that did not come from the cache.
 * Longitudes are compared in the 0 to 360 form, moved up by one turn where a field runs past 360.
 * The layer choice travels through the settings as its raw string, and no state is held here.
 */
#include "app/info/weather-maps/GFSWindField.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/info/weather/WeatherService.h"
#include "app/platform/settings/UserDefaults.h"
#include "core/Date.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

using Json = nlohmann::json;

// The 2001 reference date in Unix seconds.
constexpr double referenceDateUnixSeconds = 978'307'200;

// The start of 2001 in UTC gives 0, earlier dates are negative, and milliseconds survive as the
// fraction.
double referenceSeconds(const QDateTime& date) {
  return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 - referenceDateUnixSeconds;
}

// The inverse of referenceSeconds. The range test must come before llround, whose result is
// unspecified for a value that does not fit. Rounding brings back the exact millisecond even when
// the fraction was not exact in binary.
std::optional<QDateTime> dateFromJSON(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  const double seconds = value.get<double>();
  // Well inside QDateTime's range: anything further out is no model run.
  if (!std::isfinite(seconds) || std::abs(seconds) > 1e11) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(std::llround((seconds + referenceDateUnixSeconds) * 1000.0), Qt::UTC);
}

// Whole numbers pass too, so a latitude written as 45 reads the same as 45.0.
std::optional<double> finiteNumber(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number()) return std::nullopt;
  const double value = found->get<double>();
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// A count written as 2.0 is refused, because it is not an integer in JSON. The upper limit makes
// the cast to int lossless and keeps the later product of two counts within 64 bits.
std::optional<int> gridCount(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_integer()) return std::nullopt;
  const auto value = found->get<std::int64_t>();
  if (value < 2 || value > static_cast<std::int64_t>(maximumWindFieldPoints)) return std::nullopt;
  return static_cast<int>(value);
}

// The size is compared before the reserve, so memory is claimed only for items that were really
// parsed. On false `into` may be partly filled, and the caller has to drop it.
bool readValues(const Json& object, const char* key, std::size_t count, std::vector<double>& into) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_array() || found->size() != count) return false;
  into.reserve(count);
  for (const auto& item : *found) {
    if (!item.is_number()) return false;
    const double value = item.get<double>();
    if (!std::isfinite(value)) return false;
    into.push_back(value);
  }
  return true;
}

// The value of one array between the four points around (fx, fy).
double bilinear(const std::vector<double>& values, int columns, int i0, int i1, int j0, int j1, double tx, double ty) {
  // The cast comes before the multiplication, so the index is worked out in size_t and not in int.
  const auto at = [&](int j, int i) { return values[static_cast<std::size_t>(j) * columns + i]; };
  // First along each row, then between the rows. With 2 and 4 in the south, 6 and 8 in the north,
  // tx 0.5 and ty 0.25, the rows give 3 and 7 and the result is 4.
  const double a0 = at(j0, i0) + tx * (at(j0, i1) - at(j0, i0));
  const double a1 = at(j1, i0) + tx * (at(j1, i1) - at(j1, i0));
  return a0 + ty * (a1 - a0);
}

}  // namespace

// These strings are what the settings store: after a renaming, a choice saved under the old string
// would read as wind.
std::string_view rawValue(WeatherMapLayer layer) {
  switch (layer) {
    case WeatherMapLayer::precipitation:
      return "precipitation";
    case WeatherMapLayer::wind:
      return "wind";
    case WeatherMapLayer::hybrid:
      return "hybrid";
  }
  return {};
}

std::optional<WeatherMapLayer> weatherMapLayer(std::string_view raw) {
  // A new layer has to join this list as well as rawValue, or its stored string is not recognised.
  for (const auto layer : {WeatherMapLayer::precipitation, WeatherMapLayer::wind, WeatherMapLayer::hybrid}) {
    if (raw == rawValue(layer)) return layer;
  }
  return std::nullopt;
}

WeatherMapLayer storedWeatherMapLayer(const UserDefaults& defaults) {
  const auto raw = defaults.string(QString::fromLatin1(weatherMapLayerKey));
  if (!raw) return WeatherMapLayer::wind;
  return weatherMapLayer(raw->toStdString()).value_or(WeatherMapLayer::wind);
}

void storeWeatherMapLayer(UserDefaults& defaults, WeatherMapLayer layer) {
  // The size is passed along because a string_view promises no terminating zero.
  defaults.set(QString::fromLatin1(weatherMapLayerKey), QString::fromLatin1(rawValue(layer).data(), static_cast<qsizetype>(rawValue(layer).size())));
}

std::string_view message(GFSWindError error) {
  switch (error) {
    case GFSWindError::unavailable:
      return "Wind forecast unavailable.";
    case GFSWindError::unsupportedGRIB:
      return "Orvanta could not decode this wind forecast.";
    case GFSWindError::cancelled:
      return "The wind forecast request was cancelled.";
  }
  return {};
}

QString localizedDescription(GFSWindError error) { return localizedWeatherText(message(error)); }

double normalizedWindLongitude(double longitude) {
  double lon = std::fmod(longitude, 360.0);
  if (lon < 0) lon += 360.0;
  // fmod of a tiny negative value plus 360 rounds to 360 itself.
  return lon >= 360.0 ? 0.0 : lon;
}

bool GFSWindField::isUsable() const {
  // Tested before the casts, which would turn a negative count into a huge one.
  if (columns < 2 || rows < 2) return false;
  const auto count = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
  return eastwardValues.size() == count && northwardValues.size() == count;
}

std::optional<WindVector> GFSWindField::vector(double latitude, double longitude) const {
  if (!isUsable()) return std::nullopt;
  // Written as a negated range so that NaN, which fails both comparisons, is refused as well; the
  // longitude test below does the same.
  if (!(latitude >= southLatitude && latitude <= northLatitude)) return std::nullopt;
  double lon = normalizedWindLongitude(longitude);
  // A field joined across 0° holds the eastern part past 360.
  if (lon < westLongitude) lon += 360.0;
  if (!(lon >= westLongitude && lon <= eastLongitude)) return std::nullopt;
  // Position in column steps. With west 355.25, east 364.5 and 38 columns, longitude 0.1 has
  // become 360.1 and gives fx 19.4: columns 19 and 20, tx 0.4. The lower limit on the width avoids
  // a division by zero when both edges are equal, which decoding allows.
  const double fx = (lon - westLongitude) / std::max(eastLongitude - westLongitude, 0.000001) * (columns - 1);
  const int i0 = std::clamp(static_cast<int>(std::floor(fx)), 0, columns - 1);
  // On the east edge i0 is already the last column, so both neighbours coincide and no index
  // leaves the row.
  const int i1 = std::min(i0 + 1, columns - 1);
  const double tx = fx - i0;
  const double fy = (latitude - southLatitude) / std::max(northLatitude - southLatitude, 0.000001) * (rows - 1);
  const int j0 = std::clamp(static_cast<int>(std::floor(fy)), 0, rows - 1);
  const int j1 = std::min(j0 + 1, rows - 1);
  const double ty = fy - j0;
  return WindVector{bilinear(eastwardValues, columns, i0, i1, j0, j1, tx, ty),
                    bilinear(northwardValues, columns, i0, i1, j0, j1, tx, ty)};
}

std::optional<std::string> encodeGFSWindField(const GFSWindField& field) {
  // The ordered type writes the keys in the order they are set here.
  nlohmann::ordered_json json;
  json["modelRunAt"] = referenceSeconds(field.modelRunAt);
  json["validAt"] = referenceSeconds(field.validAt);
  json["fetchedAt"] = referenceSeconds(field.fetchedAt);
  json["southLatitude"] = field.southLatitude;
  json["northLatitude"] = field.northLatitude;
  json["westLongitude"] = field.westLongitude;
  json["eastLongitude"] = field.eastLongitude;
  json["columns"] = field.columns;
  json["rows"] = field.rows;
  json["eastwardValues"] = field.eastwardValues;
  json["northwardValues"] = field.northwardValues;
  auto written = KestrelwoodCore::writeJSON(json);
  if (!written) return std::nullopt;
  return std::move(*written);
}

std::optional<GFSWindField> decodeGFSWindField(std::string_view text) {
  const auto parsed = KestrelwoodCore::parseJSON(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json& json = *parsed;
  GFSWindField field;
  // Indexing a const JSON object with an absent key is undefined, so contains has to come first.
  const auto modelRunAt = json.contains("modelRunAt") ? dateFromJSON(json["modelRunAt"]) : std::nullopt;
  const auto validAt = json.contains("validAt") ? dateFromJSON(json["validAt"]) : std::nullopt;
  const auto fetchedAt = json.contains("fetchedAt") ? dateFromJSON(json["fetchedAt"]) : std::nullopt;
  const auto south = finiteNumber(json, "southLatitude");
  const auto north = finiteNumber(json, "northLatitude");
  const auto west = finiteNumber(json, "westLongitude");
  const auto east = finiteNumber(json, "eastLongitude");
  const auto columns = gridCount(json, "columns");
  const auto rows = gridCount(json, "rows");
  if (!modelRunAt || !validAt || !fetchedAt || !south || !north || !west || !east || !columns || !rows) {
    return std::nullopt;
  }
  if (*south < -90 || *north > 90 || *south > *north) return std::nullopt;
  // East may pass 360 but not go more than one turn beyond west: 355.25 to 364.5 is accepted.
  if (*west < 0 || *west >= 360 || *east < *west || *east > *west + 360) return std::nullopt;
  const auto count = static_cast<std::uint64_t>(*columns) * static_cast<std::uint64_t>(*rows);
  if (count > maximumWindFieldPoints) return std::nullopt;
  if (!readValues(json, "eastwardValues", count, field.eastwardValues) ||
      !readValues(json, "northwardValues", count, field.northwardValues)) {
    return std::nullopt;
  }
  field.modelRunAt = *modelRunAt;
  field.validAt = *validAt;
  field.fetchedAt = *fetchedAt;
  field.southLatitude = *south;
  field.northLatitude = *north;
  field.westLongitude = *west;
  field.eastLongitude = *east;
  field.columns = *columns;
  field.rows = *rows;
  return field;
}

WindCoordinate WindMapViewport::coordinate(double x, double y) const {
  // Mercator runs to infinity at the poles, so latitudes are held inside this limit to keep the
  // logarithm finite.
  constexpr double limit = 85.0511;
  const double cx = std::clamp(x, 0.0, 1.0);
  const double cy = std::clamp(y, 0.0, 1.0);
  const double north = std::clamp(northLatitude, -limit, limit);
  const double south = std::clamp(southLatitude, -limit, limit);
  const auto mercator = [](double latitude) {
    return std::log(std::tan(std::numbers::pi / 4 + latitude * std::numbers::pi / 360));
  };
  const double mN = mercator(north);
  const double mS = mercator(south);
  // Height is linear in the projection, not in latitude. Between 60 in the north and 0 in the
  // south, y 0.5 gives about 35.3 degrees and not 30.
  const double m = mN - cy * (mN - mS);
  const double latitude = (2 * std::atan(std::exp(m)) - std::numbers::pi / 2) * 180 / std::numbers::pi;
  return {latitude, westLongitude + cx * std::max(eastLongitude - westLongitude, 0.000001)};
}

}  // namespace Orvanta
