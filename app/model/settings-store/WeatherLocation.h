#pragma once
// The one place the weather, radar, tide and earthquake modules work for,
// and the two services that resolve one: the weather client's place search
// and the device's one-shot location provider. The model holds both through
// the interfaces below; their implementations belong to the weather service
// and the application's lifecycle.
//
// Owner: the services are owned by the application and outlive the model.
// Thread: main thread; a lookup resumes on it.
// Failures: a lookup returns the service's failure with its localized
// description; WeatherLocationError covers what the model itself refuses.
#include <QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <optional>
#include <string_view>

namespace Orvanta {

using OptionalText = std::optional<QString>;

// A resolved place; coordinates in degrees, the time zone an IANA identifier.
struct WeatherLocation {
  QString name;
  double latitude = 0;
  double longitude = 0;
  std::optional<QString> timeZoneIdentifier;
  std::optional<QString> countryCode;

  friend bool operator==(const WeatherLocation&, const WeatherLocation&) = default;
};

// A failed lookup as the user reads it.
struct WeatherLocationLookupFailure {
  QString localizedDescription;
};

using WeatherLocationLookup = std::expected<WeatherLocation, WeatherLocationLookupFailure>;

// The weather client's place search: the best match for a place name.
class WeatherLocationSearching {
 public:
  virtual ~WeatherLocationSearching() = default;
  virtual QCoro::Task<WeatherLocationLookup> searchLocation(QString query) = 0;
};

// The device's current position as a named place, one request at a time.
class WeatherLocationRequesting {
 public:
  virtual ~WeatherLocationRequesting() = default;
  virtual QCoro::Task<WeatherLocationLookup> requestLocation() = 0;
};

enum class WeatherLocationError { queryTooShort, invalidCoordinates, searchUnavailable, locationUnavailable };

// The fixed English texts (also the translation keys):
// "Enter at least two characters.", "The place has no valid coordinates.",
// "Place search is unavailable.", "The current location is unavailable.
// Enter a place manually instead."
std::string_view message(WeatherLocationError error);
// The text in the user's language.
QString localizedMessage(WeatherLocationError error);

// A place query trimmed of white space and newlines, refused when fewer than
// two user-perceived characters are left.
std::expected<QString, WeatherLocationError> validatedWeatherLocationQuery(const QString& query);

// Refuses a latitude outside -90...90 or a longitude outside -180...180
// (NaN and infinities included).
std::expected<void, WeatherLocationError> validatedWeatherLocation(const WeatherLocation& location);

}  // namespace Orvanta
