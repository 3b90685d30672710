#pragma once
// The flight tracker's client as module control asks it for a fresh flight:
// the user's aviationstack key and one flights request. The flight tracker
// area implements it over its client and installs it as
// `AppModel::flightTrackerClient`; until then the model holds none.
//
// Thread: called on the main thread; requests run off it and resume on the
// main thread. Failures: the client's texts ("Enter an IATA flight number
// such as NH105.", "No current flight matched that flight number.",
// "aviationstack returned an invalid response.", "aviationstack error ...")
// or the loading error's.
#include <QString>

#include <expected>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/interfaces/info/TrackedFlight.h"

namespace Orvanta {

using FlightFetch = std::expected<TrackedFlight, QString>;

class FlightTrackerFetching {
 public:
  virtual ~FlightTrackerFetching() = default;
  // The stored key, or none.
  virtual QCoro::Task<std::optional<QString>> loadAPIKey() = 0;
  // The flights request for the normalised number, with a flight date
  // ("yyyy-MM-dd") when given, decoded into a flight.
  virtual QCoro::Task<FlightFetch> fetch(QString identifier, QString apiKey, std::optional<QString> flightDate) = 0;
  // The current flight for `at`: active, or scheduled around it.
  virtual bool isCurrent(const TrackedFlight& flight, KestrelwoodCore::Date at) const = 0;
};

}  // namespace Orvanta
