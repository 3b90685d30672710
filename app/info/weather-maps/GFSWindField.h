#pragma once
// The wind map's shared values: the layer choice, the decoded GFS wind grid
// with its cache-file form and bilinear sampling, the box the map shows and
// the wind errors.
//
// Plain values: any thread. Decoding the cache form refuses anything that is
// not a whole, bounded field.
#include <QDateTime>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orvanta {

class UserDefaults;

enum class WeatherMapLayer { precipitation, wind, hybrid };

// The raw values "precipitation", "wind", "hybrid" (exact case).
std::string_view rawValue(WeatherMapLayer layer);
std::optional<WeatherMapLayer> weatherMapLayer(std::string_view raw);

// The choice every map shares, under "weatherMapLayer"; anything else reads
// as wind. Main thread (the settings').
inline constexpr const char* weatherMapLayerKey = "weatherMapLayer";
WeatherMapLayer storedWeatherMapLayer(const UserDefaults& defaults);
void storeWeatherMapLayer(UserDefaults& defaults, WeatherMapLayer layer);

enum class GFSWindError {
  unavailable,      // every model run failed
  unsupportedGRIB,  // the decoder refused the body
  cancelled,        // the caller stopped the request; views end silently
};

std::string_view message(GFSWindError error);
QString localizedDescription(GFSWindError error);

// A decoded grid or box never holds more points than this, so a hostile
// header cannot make us allocate more.
inline constexpr std::uint64_t maximumWindFieldPoints = 4'000'000;

struct WindVector {
  double eastward = 0;
  double northward = 0;

  friend bool operator==(const WindVector&, const WindVector&) = default;
};

struct GFSWindField {
  QDateTime modelRunAt;
  QDateTime validAt;
  QDateTime fetchedAt;
  double southLatitude = 0;
  double northLatitude = 0;
  // Degrees east, 0 to 360. A field joined across the 0° meridian runs on
  // past 360 (355.25 to 364.5 around London); sampling sees both forms.
  double westLongitude = 0;
  double eastLongitude = 0;
  int columns = 0;
  int rows = 0;
  // Row-major, row 0 in the south, column 0 in the west.
  std::vector<double> eastwardValues;
  std::vector<double> northwardValues;

  friend bool operator==(const GFSWindField&, const GFSWindField&) = default;

  bool isUsable() const;
  // Bilinear between the four grid points around the coordinate; none
  // outside the box (edges included) or on a field that is not usable.
  std::optional<WindVector> vector(double latitude, double longitude) const;
};

// The cache file's JSON: the field names as keys, dates as seconds since
// 2001-01-01 UTC. None for a field with a non-finite number.
std::optional<std::string> encodeGFSWindField(const GFSWindField& field);
// None unless every key is there with its type, the grid has at least 2 × 2
// and at most maximumWindFieldPoints points, both arrays hold exactly that
// many finite numbers, and the box is a real box on the globe.
std::optional<GFSWindField> decodeGFSWindField(std::string_view text);

struct WindCoordinate {
  double latitude = 0;
  double longitude = 0;
};

struct WindMapViewport {
  double southLatitude = 0;
  double northLatitude = 0;
  double westLongitude = 0;
  double eastLongitude = 0;

  friend bool operator==(const WindMapViewport&, const WindMapViewport&) = default;

  // The coordinate at (x, y) of the view's unit square (y = 0 in the
  // north), on a Web-Mercator map.
  WindCoordinate coordinate(double x, double y) const;
};

// A longitude brought into 0 ≤ lon < 360.
double normalizedWindLongitude(double longitude);

}  // namespace Orvanta
