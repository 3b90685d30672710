/*
 * Turns a typed place name into matching cities, and a position into the nearest city, using a
 * GeoNames library whose functions are looked up at run time. The blocking lookups check their
 * input first, then fetch the function table, then hold one mutex for their calls into the
 * library; the coroutine forms run those same lookups on the thread pool. Cities are copied into
 * plain GazetteerPlace values, so no library memory leaves a lookup. Reverse lookups share a table
 * of positions, which the first of them builds under the mutex and which stays for the life of the
 * process.
 */
#include "app/platform/location/Gazetteer.h"

#include <glib.h>

#include <QLoggingCategory>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>

#include "app/platform/runtime/RuntimeLibrary.h"
#include "app/platform/threads/ThreadPoolWork.h"

// libgeonames' entry points, as its header declares them; the header itself
// pulls in gio, whose members named "signals" clash with Qt's keyword.
extern "C" {
struct _GCancellable;
using GeonamesCity = GVariant;
gint geonames_get_n_cities(void);
GeonamesCity* geonames_get_city(gint index);
void geonames_city_free(GeonamesCity* city);
const gchar* geonames_city_get_name(GeonamesCity* city);
const gchar* geonames_city_get_state(GeonamesCity* city);
const gchar* geonames_city_get_country(GeonamesCity* city);
const gchar* geonames_city_get_country_code(GeonamesCity* city);
const gchar* geonames_city_get_timezone(GeonamesCity* city);
gdouble geonames_city_get_latitude(GeonamesCity* city);
gdouble geonames_city_get_longitude(GeonamesCity* city);
guint geonames_city_get_population(GeonamesCity* city);
// The flags are GEONAMES_QUERY_DEFAULT (0), the only one.
gint* geonames_query_cities_sync(const gchar* query, int flags, guint* length, _GCancellable* cancellable,
                                 GError** error);
}

namespace Orvanta {

// Matches the one spelling exactly, case included; other names come back unchanged. The lookups
// below don't apply it, so their results keep the library's own country names.
QString everydayCountryName(const QString& country) {
  if (country == u"United States of America") return QStringLiteral("United States");
  return country;
}

namespace {

Q_LOGGING_CATEGORY(gazetteerLog, "orvanta.gazetteer")

#define ORVANTA_GEONAMES_FUNCTIONS(X) \
  X(geonames_get_n_cities)            \
  X(geonames_get_city)                \
  X(geonames_city_free)               \
  X(geonames_city_get_name)           \
  X(geonames_city_get_state)          \
  X(geonames_city_get_country)        \
  X(geonames_city_get_country_code)   \
  X(geonames_city_get_timezone)       \
  X(geonames_city_get_latitude)       \
  X(geonames_city_get_longitude)      \
  X(geonames_city_get_population)     \
  X(geonames_query_cities_sync)

ORVANTA_RUNTIME_FUNCTIONS(GeonamesFunctions, loadedGeonames, "libgeonames.so.0", ORVANTA_GEONAMES_FUNCTIONS)

constexpr double meanEarthRadiusMetres = 6'371'008.8;

// Carries the function table because the free function is known only at run time; the table must
// outlive each City made with it.
struct CityRelease {
  const GeonamesFunctions* geonames;
  void operator()(GeonamesCity* city) const { geonames->geonames_city_free(city); }
};
using City = std::unique_ptr<GeonamesCity, CityRelease>;

// Frees the index array alone; the cities it points to are fetched and released one by one.
struct CityIndexRelease {
  void operator()(gint* indexes) const { g_free(indexes); }
};

// The library's lazily built tables are not known to be safe across
// threads: every call into it holds this.
std::mutex& geonamesMutex() {
  static std::mutex mutex;
  return mutex;
}

// Null when the library can't be loaded. The reason is logged on the first failure only, so
// repeated lookups don't fill the log.
const GeonamesFunctions* geonames() {
  QString failure;
  const auto* functions = loadedGeonames(&failure);
  static std::once_flag reported;
  if (!functions) {
    std::call_once(reported, [&] { qCWarning(gazetteerLog) << "place names are unavailable:" << failure; });
  }
  return functions;
}

// Copies the characters, so the result outlives the city they came from; a null field becomes a
// null string.
QString text(const gchar* value) { return value ? QString::fromUtf8(value) : QString(); }

// The initialisers follow the field order of GazetteerPlace. Latitude and longitude are both
// doubles, so swapping them would still compile.
GazetteerPlace place(const GeonamesFunctions& library, GeonamesCity* city) {
  return {text(library.geonames_city_get_name(city)),
          text(library.geonames_city_get_state(city)),
          text(library.geonames_city_get_country(city)),
          text(library.geonames_city_get_country_code(city)),
          text(library.geonames_city_get_timezone(city)),
          library.geonames_city_get_latitude(city),
          library.geonames_city_get_longitude(city),
          library.geonames_city_get_population(city)};
}

// Case and accents aside: "sao paulo" names "São Paulo".
QString folded(const QString& value) {
  // Decomposing first splits "ã" into "a" and a combining tilde, which the loop can then drop; a
  // precomposed letter would keep its accent.
  const QString decomposed = value.trimmed().normalized(QString::NormalizationForm_D);
  QString kept;
  kept.reserve(decomposed.size());
  for (const QChar character : decomposed) {
    if (character.category() != QChar::Mark_NonSpacing) kept.append(character);
  }
  return kept.toCaseFolded();
}

// "Texas" names Texas, "united states" the United States of America.
bool names(const QString& piece, const QString& field) {
  const QString value = folded(field);
  // The piece must already be folded. The added space makes a prefix end at a word: "united"
  // matches "United Kingdom", but "tex" does not match "Texas".
  return value == piece || value.startsWith(piece + QLatin1Char(' '));
}

struct Coordinates {
  double latitude;
  double longitude;
};

// Every place's position, read once: a reverse lookup then reads one place.
const std::vector<Coordinates>& cityCoordinates(const GeonamesFunctions& library) {
  // Filled once, on the first call, so the caller must already hold geonamesMutex.
  static const std::vector<Coordinates> coordinates = [&] {
    std::vector<Coordinates> read;
    const gint count = library.geonames_get_n_cities();
    read.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (gint index = 0; index < count; ++index) {
      City city(library.geonames_get_city(index), {&library});
      // A city that doesn't read still takes a slot, because a position in this table is also the
      // library's city index.
      read.push_back(city ? Coordinates{library.geonames_city_get_latitude(city.get()),
                                        library.geonames_city_get_longitude(city.get())}
                          : Coordinates{NAN, NAN});
    }
    return read;
  }();
  return coordinates;
}

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Haversine distance along the Earth's surface. One degree of latitude, from 0,0 to 1,0, comes to
// about 111,195 metres.
double distanceMetres(Coordinates from, Coordinates to) {
  const double latitudeStep = std::sin(radians(to.latitude - from.latitude) / 2);
  const double longitudeStep = std::sin(radians(to.longitude - from.longitude) / 2);
  const double half = latitudeStep * latitudeStep +
                      std::cos(radians(from.latitude)) * std::cos(radians(to.latitude)) * longitudeStep * longitudeStep;
  // The minimum keeps rounding from pushing asin's argument above 1. The order of its arguments
  // matters too: with a NaN root std::min returns the 1.0, so an unread place lands about 20,015
  // km away, far outside the search radius.
  return 2 * meanEarthRadiusMetres * std::asin(std::min(1.0, std::sqrt(half)));
}

}  // namespace

std::string_view message(GazetteerError error) {
  switch (error) {
    case GazetteerError::unavailable:
      return "Place names are unavailable: the GeoNames library (libgeonames0) is not installed.";
  }
  return {};
}

GazetteerLookup<std::vector<GazetteerPlace>> Gazetteer::placesNow(const QString& query) {
  QStringList pieces = query.split(QLatin1Char(','));
  // Splitting always yields at least one piece, even for an empty query, so takeFirst has
  // something to take.
  const QString name = pieces.takeFirst().trimmed();
  QStringList narrowing;
  for (const QString& piece : pieces) {
    // Blank pieces are dropped, so "Paris, , France" narrows by "france" alone.
    if (const QString folding = folded(piece); !folding.isEmpty()) narrowing.append(folding);
  }
  // Answered before the library is fetched, so an empty name gives an empty list even where place
  // names are unavailable.
  if (name.isEmpty()) return std::vector<GazetteerPlace>{};
  const auto* library = geonames();
  if (!library) return std::unexpected(GazetteerError::unavailable);

  std::vector<GazetteerPlace> found;
  {
    const std::scoped_lock lock(geonamesMutex());
    guint count = 0;
    const QByteArray wanted = name.toUtf8();
    const std::unique_ptr<gint, CityIndexRelease> indexes(
        library->geonames_query_cities_sync(wanted.constData(), 0, &count, nullptr, nullptr));
    // No GError is passed, so a failed query shows only as a null array and ends as an empty list.
    for (guint position = 0; indexes && position < count; ++position) {
      City city(library->geonames_get_city(indexes.get()[position]), {library});
      if (city) found.push_back(place(*library, city.get()));
    }
  }
  // Each narrowing piece must match some field, though not the same one: "Springfield, Illinois,
  // US" needs "illinois" and "us" both to match. With no pieces nothing is removed.
  std::erase_if(found, [&](const GazetteerPlace& candidate) {
    return !std::ranges::all_of(narrowing, [&](const QString& piece) {
      return names(piece, candidate.region) || names(piece, candidate.country) ||
             names(piece, candidate.isoCountryCode);
    });
  });
  // Stable, so places with equal populations keep the order the library gave them.
  std::ranges::stable_sort(found, std::greater<>{}, &GazetteerPlace::population);
  return found;
}

GazetteerLookup<std::optional<GazetteerPlace>> Gazetteer::nearestPlaceNow(double latitude, double longitude) {
  if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90 || std::abs(longitude) > 180) {
    return std::optional<GazetteerPlace>{};
  }
  const auto* library = geonames();
  if (!library) return std::unexpected(GazetteerError::unavailable);

  const std::scoped_lock lock(geonamesMutex());
  const Coordinates here{latitude, longitude};
  std::optional<std::size_t> nearest;
  // Starting at the radius makes it the cut-off: a place at exactly 30,000 metres still counts, a
  // farther one never becomes nearest. On a tie the later index wins.
  double nearestMetres = nearbyRadiusMetres;
  const auto& coordinates = cityCoordinates(*library);
  for (std::size_t index = 0; index < coordinates.size(); ++index) {
    // NaN, for a place that did not read, is never nearer.
    if (const double metres = distanceMetres(here, coordinates[index]); metres <= nearestMetres) {
      nearestMetres = metres;
      nearest = index;
    }
  }
  if (!nearest) return std::optional<GazetteerPlace>{};
  City city(library->geonames_get_city(static_cast<gint>(*nearest)), {library});
  if (!city) return std::optional<GazetteerPlace>{};
  return std::optional<GazetteerPlace>(place(*library, city.get()));
}

QCoro::Task<GazetteerLookup<std::vector<GazetteerPlace>>> Gazetteer::places(QString query) {
  // The query is copied into the work, which runs on another thread.
  ThreadPoolWork<GazetteerLookup<std::vector<GazetteerPlace>>> work{[query] { return placesNow(query); }};
  co_return co_await work;
}

QCoro::Task<GazetteerLookup<std::optional<GazetteerPlace>>> Gazetteer::nearestPlace(double latitude, double longitude) {
  ThreadPoolWork<GazetteerLookup<std::optional<GazetteerPlace>>> work{
      [latitude, longitude] { return nearestPlaceNow(latitude, longitude); }};
  co_return co_await work;
}

}  // namespace Orvanta
