/*
 * Decides whether a place query or a resolved place may be used, and words the refusals. The
 * checks return a WeatherLocationError; message maps it to a fixed English text, which
 * localizedMessage then uses as the translation key.
 */
#include "app/model/settings-store/WeatherLocation.h"

#include <QCoreApplication>

#include <cmath>

#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

namespace {

constexpr int minimumQueryLength = 2;

// The bound itself is accepted, so latitude 90 and longitude -180 pass.
bool within(double value, double bound) { return std::isfinite(value) && std::fabs(value) <= bound; }

}  // namespace

std::string_view message(WeatherLocationError error) {
  // There is no default label, so a compiler can warn when a new enumerator has no text.
  switch (error) {
    case WeatherLocationError::queryTooShort: return "Enter at least two characters.";
    case WeatherLocationError::invalidCoordinates: return "The place has no valid coordinates.";
    case WeatherLocationError::searchUnavailable: return "Place search is unavailable.";
    case WeatherLocationError::locationUnavailable:
      return "The current location is unavailable. Enter a place manually instead.";
  }
  return {};
}

QString localizedMessage(WeatherLocationError error) {
  // Every text above is a literal, so its view is terminated.
  return QCoreApplication::translate("Orvanta::AppModel", message(error).data());
}

std::expected<QString, WeatherLocationError> validatedWeatherLocationQuery(const QString& query) {
  QString trimmed = query.trimmed();
  // The length is that of the trimmed text: " a " counts as one and is refused, and the caller
  // gets the trimmed form back.
  if (graphemeCount(trimmed) < minimumQueryLength) return std::unexpected(WeatherLocationError::queryTooShort);
  return trimmed;
}

std::expected<void, WeatherLocationError> validatedWeatherLocation(const WeatherLocation& location) {
  if (!within(location.latitude, 90) || !within(location.longitude, 180)) {
    return std::unexpected(WeatherLocationError::invalidCoordinates);
  }
  return {};
}

}  // namespace Orvanta
