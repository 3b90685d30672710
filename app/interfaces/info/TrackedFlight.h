#pragma once
// The flight tracker's record of one followed flight: the designators, the
// provider's status word, both airport ends and the last live position, as
// fetched at `fetchedAt`. The application keeps the last one in its settings
// in this record's JSON form (times as seconds since 2001-01-01; optional
// keys written only when present). Pure values; any thread.
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/Date.h"
#include "core/JSONCoding.h"

namespace Orvanta {

struct FlightAirportStatus {
  std::optional<QString> airportName;
  std::optional<QString> iataCode;
  std::optional<QString> timeZoneIdentifier;  // IANA name, e.g. "Asia/Tokyo"
  std::optional<QString> terminal;
  std::optional<QString> gate;
  std::optional<std::int64_t> delayMinutes;
  std::optional<KestrelwoodCore::Date> scheduledAt;
  std::optional<KestrelwoodCore::Date> estimatedAt;
  std::optional<KestrelwoodCore::Date> actualAt;

  // The actual time, else the estimated one, else the scheduled one.
  std::optional<KestrelwoodCore::Date> effectiveTime() const;

  friend bool operator==(const FlightAirportStatus&, const FlightAirportStatus&) = default;
};

struct FlightLivePosition {
  KestrelwoodCore::Date updatedAt{};
  std::optional<double> latitude;          // degrees
  std::optional<double> longitude;         // degrees
  std::optional<double> altitudeMeters;
  std::optional<double> directionDegrees;  // heading
  std::optional<double> horizontalSpeedKilometersPerHour;
  bool isOnGround = false;

  friend bool operator==(const FlightLivePosition&, const FlightLivePosition&) = default;
};

struct TrackedFlight {
  QString requestedIdentifier;  // normalised: upper case, letters and digits
  QString flightIATA;
  std::optional<QString> flightICAO;
  std::optional<QString> airlineName;
  QString status;  // the provider's word, lower case; "unknown" when none
  FlightAirportStatus departure;
  FlightAirportStatus arrival;
  std::optional<QString> aircraftRegistration;
  std::optional<QString> aircraftICAO24;
  std::optional<FlightLivePosition> livePosition;
  KestrelwoodCore::Date fetchedAt{};

  // Every field takes part, `fetchedAt` included: a refetch of an unchanged
  // flight is a different record.
  // The share flown at `now`, 0...1: 0 while scheduled or cancelled, 1
  // once landed (any letter case), else from the effective times; without
  // usable times 0.5 for an active flight and 0 otherwise.
  double progress(KestrelwoodCore::Date now) const;
  // Whether the record still describes today's flight or one under way: an
  // active flight from 6 h before its departure to 6 h after its arrival (36 h
  // after its departure without one); any other from the day of its
  // departure in the departure airport's zone onwards. Without a departure
  // time or a known zone, always, whatever the status and dates.
  bool isCurrent(KestrelwoodCore::Date now) const;

  friend bool operator==(const TrackedFlight&, const TrackedFlight&) = default;
};

// Keys in field order. A non-finite double is written as is; the shared
// writer then refuses the record, so nothing is stored.
nlohmann::ordered_json encodeJSON(const FlightAirportStatus& status);
nlohmann::ordered_json encodeJSON(const FlightLivePosition& position);
nlohmann::ordered_json encodeJSON(const TrackedFlight& flight);

// Optional keys may be missing or null; a required key that is missing or
// of the wrong type, here or in a nested record, fails the whole read.
// Unknown keys are ignored.
std::expected<FlightAirportStatus, KestrelwoodCore::DecodingError> decodeFlightAirportStatus(
    const nlohmann::json& value);
std::expected<FlightLivePosition, KestrelwoodCore::DecodingError> decodeFlightLivePosition(
    const nlohmann::json& value);
std::expected<TrackedFlight, KestrelwoodCore::DecodingError> decodeTrackedFlight(const nlohmann::json& value);

}  // namespace Orvanta
