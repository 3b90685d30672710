#pragma once
// OneShotLocationProvider: where this computer is now, as a weather
// location. One request at a time: it checks the permission, takes one
// coarse fix from its manager, names the place by reverse geocoding and
// hands it back. Every request ends within `requestTimeout` (then as
// `unavailable`), so a positioning backend that never answers cannot keep
// "Use Current Location" busy for the rest of the run.
//
// Owner: the application, for the life of the model that holds it.
// Thread: main thread only; results resume the caller from the event loop.
// Failures: LocationRequestError, the manager's own failure, or a
// cancellation; see LocationRequestFailure.
#include <QObject>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <variant>

#include "app/platform/location/LocationRequestManaging.h"
#include "app/model/settings-store/WeatherLocation.h"

namespace Orvanta {

enum class LocationRequestError { alreadyInProgress, permissionDenied, unavailable };

// The fixed English texts (also the translation keys).
std::string_view message(LocationRequestError error);
QString localizedMessage(LocationRequestError error);

// The caller gave up on the request.
struct LocationRequestCancelled {
  friend bool operator==(LocationRequestCancelled, LocationRequestCancelled) = default;
};

using LocationRequestFailure = std::variant<LocationRequestError, LocationManagerFailure, LocationRequestCancelled>;
QString localizedDescription(const LocationRequestFailure& failure);

using LocationRequestOutcome = std::expected<WeatherLocation, LocationRequestFailure>;

// What reverse geocoding knows of a place; empty texts count as absent.
struct LocationPlacemark {
  std::optional<QString> locality;
  std::optional<QString> administrativeArea;
  std::optional<QString> country;
  std::optional<QString> isoCountryCode;
  std::optional<QString> timeZoneIdentifier;
};

// Finds the placemark of a fix; no placemark when the lookup fails.
using PlacemarkLookup = std::function<QCoro::Task<std::optional<LocationPlacemark>>(LocationFix)>;

// The system's placemark lookup: the gazetteer's nearest place within 30 km
// (locality, region, country, code and zone); none farther out, or without
// the gazetteer's data. Reads off the main thread.
PlacemarkLookup gazetteerPlacemarkLookup();

// The weather location for a fix: named "Locality, Area, Country" (absent,
// empty and repeated parts dropped) or "Current Location"; the coordinates
// are the fix's; the zone is the placemark's or the system's.
WeatherLocation weatherLocation(const LocationFix& fix, const std::optional<LocationPlacemark>& placemark);

class OneShotLocationProvider final : public QObject,
                                      public WeatherLocationRequesting,
                                      private LocationRequestDelegate {
  Q_OBJECT
 public:
  using ReverseGeocode = std::function<QCoro::Task<WeatherLocation>(LocationFix)>;

  static constexpr std::chrono::milliseconds standardRequestTimeout{60'000};

  // The GeoClue manager and the default reverse geocoder.
  explicit OneShotLocationProvider(QObject* parent = nullptr);
  OneShotLocationProvider(std::unique_ptr<LocationRequestManaging> manager, ReverseGeocode reverseGeocode,
                          std::chrono::milliseconds requestTimeout = standardRequestTimeout,
                          QObject* parent = nullptr);
  // A request still in flight ends as `unavailable`.
  ~OneShotLocationProvider() override;

  // A request that `cancellation` stops ends at once with
  // LocationRequestCancelled; a stop after it ended changes nothing.
  QCoro::Task<LocationRequestOutcome> requestLocation(std::stop_token cancellation);
  // The model's lookup: the same request, failures as their descriptions.
  QCoro::Task<WeatherLocationLookup> requestLocation() override;

  bool isRequestInFlight() const { return continuation_ != nullptr; }

  // The default reverse geocoder: `lookup` (absent: no placemark) named
  // through weatherLocation(fix, placemark).
  static QCoro::Task<WeatherLocation> weatherLocation(LocationFix fix, PlacemarkLookup lookup);
  // Where the application installs the system's placemark lookup; until
  // then every fix is named "Current Location".
  static void installPlacemarkLookup(PlacemarkLookup lookup);

 private:
  struct Continuation {
    std::coroutine_handle<> waiting;
    std::optional<LocationRequestOutcome> result;
  };
  struct Waiting;

  void locationManagerDidChangeAuthorization(LocationRequestManaging& manager) override;
  void locationManagerDidUpdateLocations(LocationRequestManaging& manager,
                                         const std::vector<LocationFix>& locations) override;
  void locationManagerDidFailWithError(LocationRequestManaging& manager, const LocationManagerFailure& error) override;

  void start(Continuation* continuation, QUuid requestID);
  void handleAuthorization(LocationAuthorizationStatus status);
  Continuation* takeContinuation();
  void cancelRequest(QUuid requestID);
  // Hands the result over and resumes the caller from the event loop, never
  // from inside a manager callback.
  static void resume(Continuation* continuation, LocationRequestOutcome outcome);
  QCoro::Task<void> geocode(LocationFix fix, QUuid requestID, std::stop_token cancellation);

  std::unique_ptr<LocationRequestManaging> manager_;
  ReverseGeocode reverseGeocode_;
  Continuation* continuation_ = nullptr;
  std::optional<QUuid> requestID_;
  std::optional<std::stop_source> geocodingTask_;
  QTimer requestTimer_;
};

}  // namespace Orvanta
