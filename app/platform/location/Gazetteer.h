#pragma once
// Gazetteer: the place finder that stands in for a geocoder, over Debian's
// GeoNames cities of 15,000 people or more (libgeonames, CC BY 4.0), opened
// on the first lookup and never linked.
//
// Forward: the first comma piece names the place; each further piece narrows
// it to places whose region, country or country code it names; most populous
// first. Reverse: the nearest place within 30 km, none farther out (at sea).
//
// Owner: none; the data is loaded once for the process. Thread: the
// coroutines from the main thread (they read on the thread pool and resume
// there); the blocking forms from any thread. Failures: the library missing,
// as GazetteerError::unavailable; an empty or invalid question finds nothing.
#include <QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <optional>
#include <string_view>
#include <vector>

namespace Orvanta {

struct GazetteerPlace {
  QString name;
  QString region;
  QString country;
  QString isoCountryCode;
  QString timeZoneIdentifier;
  double latitude = 0;
  double longitude = 0;
  unsigned population = 0;
};

// GeoNames spells a few countries out in full ("United States of America");
// a place's name reads as people write it.
QString everydayCountryName(const QString& country);

enum class GazetteerError { unavailable };

std::string_view message(GazetteerError error);

template <typename Found>
using GazetteerLookup = std::expected<Found, GazetteerError>;

class Gazetteer {
 public:
  static constexpr double nearbyRadiusMetres = 30'000;

  static QCoro::Task<GazetteerLookup<std::vector<GazetteerPlace>>> places(QString query);
  static QCoro::Task<GazetteerLookup<std::optional<GazetteerPlace>>> nearestPlace(double latitude, double longitude);

  // The same lookups, blocking: the first one loads the library and reads
  // every place.
  static GazetteerLookup<std::vector<GazetteerPlace>> placesNow(const QString& query);
  static GazetteerLookup<std::optional<GazetteerPlace>> nearestPlaceNow(double latitude, double longitude);
};

}  // namespace Orvanta
