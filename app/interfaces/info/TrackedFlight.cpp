/*
 * Converts a tracked flight to and from JSON and judges it against a given time. Encoding and
 * decoding are built from matching parts for the airports, the live position and the flight
 * itself, and the first decoding failure ends the read and is passed up. The time-based methods
 * share effectiveTime, which picks the best known time of an airport. From it they derive how far
 * the flight has come and whether the record still counts as current.
 */
#include "app/interfaces/info/TrackedFlight.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

#include "app/interfaces/info/InfoJSON.h"
#include "app/platform/settings/KeyedFieldDecoding.h"

namespace Orvanta {

namespace {

using KestrelwoodCore::DecodingError;
using KestrelwoodCore::KeyedDecoder;
using namespace InfoJSON;

// A missing value leaves its key out of the object instead of writing null; the two helpers below
// do the same.
void putText(nlohmann::ordered_json& object, const char* key, const std::optional<QString>& text) {
  if (text) object[key] = utf8(*text);
}

void putInstant(nlohmann::ordered_json& object, const char* key, const std::optional<KestrelwoodCore::Date>& date) {
  if (date) object[key] = encodeInstant(*date);
}

void putNumber(nlohmann::ordered_json& object, const char* key, const std::optional<double>& number) {
  if (number) object[key] = *number;
}

// Reads `key` into `field`, returning the failure if any.
template <typename T, typename Read>
std::optional<DecodingError> read(T& field, Read&& reading) {
  // The reading is passed as a callable, so nothing is decoded until this point. On failure the
  // field keeps its earlier value and the error goes back to the caller; an empty return means
  // success.
  auto value = reading();
  if (!value) return value.error();
  field = std::move(*value);
  return std::nullopt;
}

}  // namespace

nlohmann::ordered_json encodeJSON(const FlightAirportStatus& status) {
  auto object = nlohmann::ordered_json::object();
  putText(object, "airportName", status.airportName);
  putText(object, "iataCode", status.iataCode);
  putText(object, "timeZoneIdentifier", status.timeZoneIdentifier);
  putText(object, "terminal", status.terminal);
  putText(object, "gate", status.gate);
  if (status.delayMinutes) object["delayMinutes"] = *status.delayMinutes;
  putInstant(object, "scheduledAt", status.scheduledAt);
  putInstant(object, "estimatedAt", status.estimatedAt);
  putInstant(object, "actualAt", status.actualAt);
  return object;
}

nlohmann::ordered_json encodeJSON(const FlightLivePosition& position) {
  auto object = nlohmann::ordered_json::object();
  object["updatedAt"] = encodeInstant(position.updatedAt);
  putNumber(object, "latitude", position.latitude);
  putNumber(object, "longitude", position.longitude);
  putNumber(object, "altitudeMeters", position.altitudeMeters);
  putNumber(object, "directionDegrees", position.directionDegrees);
  putNumber(object, "horizontalSpeedKilometersPerHour", position.horizontalSpeedKilometersPerHour);
  object["isOnGround"] = position.isOnGround;
  return object;
}

nlohmann::ordered_json encodeJSON(const TrackedFlight& flight) {
  auto object = nlohmann::ordered_json::object();
  object["requestedIdentifier"] = utf8(flight.requestedIdentifier);
  object["flightIATA"] = utf8(flight.flightIATA);
  putText(object, "flightICAO", flight.flightICAO);
  putText(object, "airlineName", flight.airlineName);
  object["status"] = utf8(flight.status);
  // Both airports are written even when none of their fields is set, which gives an empty object.
  // The decoder depends on this, since it refuses a flight without them.
  object["departure"] = encodeJSON(flight.departure);
  object["arrival"] = encodeJSON(flight.arrival);
  putText(object, "aircraftRegistration", flight.aircraftRegistration);
  putText(object, "aircraftICAO24", flight.aircraftICAO24);
  if (flight.livePosition) object["livePosition"] = encodeJSON(*flight.livePosition);
  object["fetchedAt"] = encodeInstant(flight.fetchedAt);
  return object;
}

std::expected<FlightAirportStatus, DecodingError> decodeFlightAirportStatus(const nlohmann::json& value) {
  auto decoder = KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  FlightAirportStatus status;
  // Pairs each key with a pointer to its member so one loop body serves all five texts. The key
  // strings must stay equal to those in the encoder, or saved values would not be found again.
  for (auto [key, field] : {std::pair{"airportName", &FlightAirportStatus::airportName},
                            std::pair{"iataCode", &FlightAirportStatus::iataCode},
                            std::pair{"timeZoneIdentifier", &FlightAirportStatus::timeZoneIdentifier},
                            std::pair{"terminal", &FlightAirportStatus::terminal},
                            std::pair{"gate", &FlightAirportStatus::gate}}) {
    if (auto failure = read(status.*field, [&] { return optionalText(*decoder, key); })) {
      return std::unexpected(*failure);
    }
  }
  if (auto failure = read(status.delayMinutes, [&] { return optionalWholeNumber(*decoder, "delayMinutes"); })) {
    return std::unexpected(*failure);
  }
  for (auto [key, field] : {std::pair{"scheduledAt", &FlightAirportStatus::scheduledAt},
                            std::pair{"estimatedAt", &FlightAirportStatus::estimatedAt},
                            std::pair{"actualAt", &FlightAirportStatus::actualAt}}) {
    if (auto failure = read(status.*field, [&] { return optionalInstant(*decoder, key); })) {
      return std::unexpected(*failure);
    }
  }
  return status;
}

std::expected<FlightLivePosition, DecodingError> decodeFlightLivePosition(const nlohmann::json& value) {
  auto decoder = KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  FlightLivePosition position;
  if (auto failure = read(position.updatedAt, [&] { return requiredInstant(*decoder, "updatedAt"); })) {
    return std::unexpected(*failure);
  }
  for (auto [key, field] :
       {std::pair{"latitude", &FlightLivePosition::latitude}, std::pair{"longitude", &FlightLivePosition::longitude},
        std::pair{"altitudeMeters", &FlightLivePosition::altitudeMeters},
        std::pair{"directionDegrees", &FlightLivePosition::directionDegrees},
        std::pair{"horizontalSpeedKilometersPerHour", &FlightLivePosition::horizontalSpeedKilometersPerHour}}) {
    if (auto failure = read(position.*field, [&] { return decoder->optionalDouble(key); })) {
      return std::unexpected(*failure);
    }
  }
  // Unlike the measurements above, this flag and updatedAt are required, so a position lacking
  // either one fails as a whole.
  if (auto failure = read(position.isOnGround, [&] { return decoder->requiredBool("isOnGround"); })) {
    return std::unexpected(*failure);
  }
  return position;
}

std::expected<TrackedFlight, DecodingError> decodeTrackedFlight(const nlohmann::json& value) {
  auto decoder = KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  TrackedFlight flight;
  std::optional<DecodingError> failure;
  auto airport = [&](const char* key) -> std::expected<FlightAirportStatus, DecodingError> {
    const auto* nested = decoder->find(key);
    // A null airport is reported the same way as a missing one, as a key that was not found.
    if (nested == nullptr || nested->is_null()) return std::unexpected(KestrelwoodCore::keyNotFound(key));
    return decodeFlightAirportStatus(*nested);
  };
  // Each step stores its outcome in `failure`, and && stops the chain at the first error. Later
  // reads therefore cannot overwrite it, and `failure` holds a value whenever `complete` is false.
  const bool complete =
      !(failure = read(flight.requestedIdentifier, [&] { return requiredText(*decoder, "requestedIdentifier"); })) &&
      !(failure = read(flight.flightIATA, [&] { return requiredText(*decoder, "flightIATA"); })) &&
      !(failure = read(flight.flightICAO, [&] { return optionalText(*decoder, "flightICAO"); })) &&
      !(failure = read(flight.airlineName, [&] { return optionalText(*decoder, "airlineName"); })) &&
      !(failure = read(flight.status, [&] { return requiredText(*decoder, "status"); })) &&
      !(failure = read(flight.departure, [&] { return airport("departure"); })) &&
      !(failure = read(flight.arrival, [&] { return airport("arrival"); })) &&
      !(failure = read(flight.aircraftRegistration, [&] { return optionalText(*decoder, "aircraftRegistration"); })) &&
      !(failure = read(flight.aircraftICAO24, [&] { return optionalText(*decoder, "aircraftICAO24"); })) &&
      !(failure = read(flight.fetchedAt, [&] { return requiredInstant(*decoder, "fetchedAt"); }));
  if (!complete) return std::unexpected(*failure);
  // No position is a valid state, but one that is present and malformed fails the whole flight
  // instead of being dropped.
  if (!decoder->isNullOrAbsent("livePosition")) {
    auto position = decodeFlightLivePosition(*decoder->find("livePosition"));
    if (!position) return std::unexpected(position.error());
    flight.livePosition = std::move(*position);
  }
  return flight;
}

// The actual time wins over the estimate and the estimate over the schedule. With 10:00 scheduled,
// 10:20 estimated and no actual time, the result is 10:20; with none of the three it is empty.
std::optional<KestrelwoodCore::Date> FlightAirportStatus::effectiveTime() const {
  if (actualAt) return actualAt;
  if (estimatedAt) return estimatedAt;
  return scheduledAt;
}

// Returns a share from 0 to 1. The status word, compared without regard to case, decides first:
// scheduled and cancelled flights give 0 and landed ones 1, whatever their times say.
double TrackedFlight::progress(KestrelwoodCore::Date now) const {
  const QString word = status.toLower();
  if (word == u"scheduled" || word == u"cancelled") return 0;
  if (word == u"landed") return 1;
  const auto departed = departure.effectiveTime();
  const auto arrives = arrival.effectiveTime();
  // Requiring arrival after departure keeps the division below from having a zero or negative
  // divisor.
  if (departed && arrives && *arrives > *departed) {
    // With departure at 10:00, arrival at 14:00 and now at 11:00 this is 3600 / 14400 = 0.25. The
    // clamp holds a flight not yet departed at 0 and an overdue one at 1.
    const double share = (now - *departed).count() / (*arrives - *departed).count();
    return std::clamp(share, 0.0, 1.0);
  }
  // Without a usable pair of times, an active flight is placed halfway and any other status at the
  // start.
  return word == u"active" ? 0.5 : 0;
}

// An active flight is judged by a window of hours around its times, any other status by the
// calendar day at the departure airport.
bool TrackedFlight::isCurrent(KestrelwoodCore::Date now) const {
  constexpr double sixHours = 21'600;
  constexpr double thirtySixHours = 129'600;
  const auto departed = departure.effectiveTime();
  const QTimeZone zone(departure.timeZoneIdentifier.value_or(QString()).toUtf8());
  // Nothing to judge the day by: the record stands.
  if (!departed || !departure.timeZoneIdentifier || !zone.isValid()) return true;
  if (status.toLower() == u"active") {
    const auto arrives = arrival.effectiveTime();
    const double start = (now - *departed).count();
    // The window is counted in seconds from departure. Departing at 10:00 and arriving at 14:00,
    // an active flight is current from 04:00 to 20:00, both ends included. Without an arrival time
    // it lasts until 36 hours after departure.
    const double end = arrives ? (*arrives - *departed).count() + sixHours : thirtySixHours;
    return start >= -sixHours && start <= end;
  }
  const auto localDate = [&zone](KestrelwoodCore::Date at) {
    // Rounding down, not toward zero, keeps instants before 1970 in the right millisecond: -0.5
    // becomes -1, not 0.
    const auto milliseconds = static_cast<qint64>(std::floor(KestrelwoodCore::unixSeconds(at) * 1000));
    return QDateTime::fromMSecsSinceEpoch(milliseconds, zone).date();
  };
  // Whole days are compared in the departure airport's zone, so the caller's own zone has no
  // effect. A flight that left at 08:00 still counts at 23:00 that day but not at 00:30 the next,
  // and a later departure day counts too.
  return localDate(*departed) >= localDate(now);
}

}  // namespace Orvanta
