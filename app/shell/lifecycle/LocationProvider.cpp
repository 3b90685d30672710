/*
 * Answers one location request at a time by suspending the caller's coroutine. A request moves
 * from authorization to a position fix to a place name, and ends on the first of success, failure,
 * timeout, cancellation or destruction. Every ending of a started request goes through
 * takeContinuation(), which clears the shared state, and then resume(), which queues the caller's
 * wake-up. Late callbacks find no request and do nothing.
 */
#include "app/shell/lifecycle/LocationProvider.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimeZone>

#include "app/platform/location/Gazetteer.h"
#include "app/platform/location/GeoClueLocationManager.h"

namespace Orvanta {

std::string_view message(LocationRequestError error) {
  switch (error) {
    case LocationRequestError::alreadyInProgress:
      return "A location request is already in progress.";
    case LocationRequestError::permissionDenied:
      return "Location access is off. Turn on location services in the desktop's privacy settings, or enter a place "
             "manually.";
    case LocationRequestError::unavailable:
      return "The computer\u2019s location is currently unavailable. Enter a place manually instead.";
  }
  return {};
}

QString localizedMessage(LocationRequestError error) {
  const auto text = message(error);
  // The std::string supplies the terminating zero that a string_view does not promise, and it
  // lives until translate() returns.
  return QCoreApplication::translate("Orvanta", std::string(text).c_str());
}

// A manager failure carries its own text, which passes through unchanged. The remaining
// alternative is cancellation.
QString localizedDescription(const LocationRequestFailure& failure) {
  if (const auto* error = std::get_if<LocationRequestError>(&failure)) return localizedMessage(*error);
  if (const auto* error = std::get_if<LocationManagerFailure>(&failure)) return error->localizedDescription;
  return QCoreApplication::translate("Orvanta", "The request was cancelled.");
}

// Coordinates come from the fix, never from the placemark, so a failed lookup costs only the name,
// zone and country.
WeatherLocation weatherLocation(const LocationFix& fix, const std::optional<LocationPlacemark>& placemark) {
  QStringList parts;
  if (placemark) {
    for (const auto* part : {&placemark->locality, &placemark->administrativeArea, &placemark->country}) {
      // Repeated names are dropped: locality, area and country all "Singapore" give "Singapore",
      // while "Paris", "Île-de-France", "France" are joined with commas.
      if (*part && !(*part)->isEmpty() && !parts.contains(**part)) parts.append(**part);
    }
  }
  WeatherLocation location;
  location.name = parts.isEmpty() ? QCoreApplication::translate("Orvanta", "Current Location")
                                  : parts.join(QStringLiteral(", "));
  location.latitude = fix.latitude;
  location.longitude = fix.longitude;
  // Without a zone from the placemark, the computer's own zone stands in for the place's.
  const bool hasZone = placemark && placemark->timeZoneIdentifier && !placemark->timeZoneIdentifier->isEmpty();
  location.timeZoneIdentifier =
      hasZone ? *placemark->timeZoneIdentifier : QString::fromUtf8(QTimeZone::systemTimeZoneId());
  if (placemark && placemark->isoCountryCode && !placemark->isoCountryCode->isEmpty()) {
    location.countryCode = placemark->isoCountryCode;
  }
  return location;
}

PlacemarkLookup gazetteerPlacemarkLookup() {
  // The lambda captures nothing and takes the fix by value, so the coroutine does not depend on
  // the lambda object after suspending.
  return [](LocationFix fix) -> QCoro::Task<std::optional<LocationPlacemark>> {
    auto finding = Gazetteer::nearestPlace(fix.latitude, fix.longitude);
    const auto found = co_await finding;
    // A failed search and a search without a match are treated alike: the caller gets no
    // placemark.
    if (!found || !*found) co_return std::nullopt;
    const GazetteerPlace& place = **found;
    co_return LocationPlacemark{place.name, place.region, everydayCountryName(place.country), place.isoCountryCode,
                                place.timeZoneIdentifier};
  };
}

namespace {
PlacemarkLookup& installedPlacemarkLookup() {
  // One lookup for the whole process, empty until installed. Being local to the function, it is
  // built on first use.
  static PlacemarkLookup lookup;
  return lookup;
}
}  // namespace

void OneShotLocationProvider::installPlacemarkLookup(PlacemarkLookup lookup) {
  installedPlacemarkLookup() = std::move(lookup);
}

QCoro::Task<WeatherLocation> OneShotLocationProvider::weatherLocation(LocationFix fix, PlacemarkLookup lookup) {
  std::optional<LocationPlacemark> placemark;
  // An empty lookup is allowed and leads to the name "Current Location".
  if (lookup) {
    auto looking = lookup(fix);
    placemark = co_await looking;
  }
  // The qualifier is needed because this member hides the free function of the same name.
  co_return Orvanta::weatherLocation(fix, placemark);
}

// The caller's side of a request: suspends it and hands its continuation
// to the provider.
struct OneShotLocationProvider::Waiting {
  // This object lives in the frame of the suspended requestLocation(), so the pointer given to
  // start() stays valid until that coroutine resumes.
  OneShotLocationProvider* provider;
  QUuid requestID;
  Continuation continuation;

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) {
    continuation.waiting = waiting;
    // start() may settle the request at once, for example when access is denied. That works
    // because resume() only queues the wake-up, so the coroutine is fully suspended by then.
    provider->start(&continuation, requestID);
  }
  // Reads the stored result and not the provider, which may have been destroyed in the meantime.
  LocationRequestOutcome await_resume() { return std::move(*continuation.result); }
};

// The installed lookup is read at each geocoding, not here, so one installed after construction
// still takes effect.
OneShotLocationProvider::OneShotLocationProvider(QObject* parent)
    : OneShotLocationProvider(
          std::make_unique<GeoClueLocationManager>(),
          [](LocationFix fix) { return weatherLocation(fix, installedPlacemarkLookup()); }, standardRequestTimeout,
          parent) {}

OneShotLocationProvider::OneShotLocationProvider(std::unique_ptr<LocationRequestManaging> manager,
                                                 ReverseGeocode reverseGeocode,
                                                 std::chrono::milliseconds requestTimeout, QObject* parent)
    : QObject(parent), manager_(std::move(manager)), reverseGeocode_(std::move(reverseGeocode)) {
  manager_->setDelegate(this);
  manager_->setDesiredAccuracy(locationAccuracyKilometerMetres);
  requestTimer_.setSingleShot(true);
  requestTimer_.setInterval(requestTimeout);
  // The timeout covers the whole request, including the wait for permission and the naming of the
  // place.
  connect(&requestTimer_, &QTimer::timeout, this, [this] {
    if (auto* continuation = takeContinuation()) resume(continuation, std::unexpected(LocationRequestError::unavailable));
  });
}

OneShotLocationProvider::~OneShotLocationProvider() {
  // A waiting caller is answered, not left suspended forever. Clearing the delegate afterwards
  // keeps the manager from calling a destroyed object.
  if (continuation_ != nullptr) resume(takeContinuation(), std::unexpected(LocationRequestError::unavailable));
  manager_->setDelegate(nullptr);
}

QCoro::Task<LocationRequestOutcome> OneShotLocationProvider::requestLocation(std::stop_token cancellation) {
  if (cancellation.stop_requested()) co_return std::unexpected(LocationRequestCancelled{});
  // A second request is refused at once and leaves the first one running.
  if (continuation_ != nullptr) co_return std::unexpected(LocationRequestError::alreadyInProgress);
  const QUuid requestID = QUuid::createUuid();
  // A stop may come from any thread: the cancellation itself runs on the
  // provider's, and only if this request is still the one in flight.
  QPointer<OneShotLocationProvider> self(this);
  std::stop_callback onStop(cancellation, [self, requestID] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, requestID] {
          if (self) self->cancelRequest(requestID);
        },
        Qt::QueuedConnection);
  });
  Waiting waiting{this, requestID, {}};
  co_return co_await waiting;
}

// The default stop token can never be stopped, so this form cannot be cancelled by its caller.
// Failures are reduced to their text for the user.
QCoro::Task<WeatherLocationLookup> OneShotLocationProvider::requestLocation() {
  auto requesting = requestLocation(std::stop_token{});
  auto outcome = co_await requesting;
  if (!outcome) co_return std::unexpected(WeatherLocationLookupFailure{localizedDescription(outcome.error())});
  co_return std::move(*outcome);
}

// The state and the timer are set before authorization is examined, since that may end the request
// immediately. A timer started afterwards would keep running for a request already finished.
void OneShotLocationProvider::start(Continuation* continuation, QUuid requestID) {
  requestID_ = requestID;
  continuation_ = continuation;
  requestTimer_.start();
  handleAuthorization(manager_->authorizationStatus());
}

void OneShotLocationProvider::handleAuthorization(LocationAuthorizationStatus status) {
  switch (status) {
    case LocationAuthorizationStatus::notDetermined:
      // Nothing is resumed here: the decision comes back through
      // locationManagerDidChangeAuthorization(), or the timeout ends the wait.
      manager_->requestWhenInUseAuthorization();
      return;
    case LocationAuthorizationStatus::restricted:
    case LocationAuthorizationStatus::denied:
      if (auto* continuation = takeContinuation()) {
        resume(continuation, std::unexpected(LocationRequestError::permissionDenied));
      }
      return;
    case LocationAuthorizationStatus::authorizedAlways:
    case LocationAuthorizationStatus::authorizedWhenInUse:
      manager_->requestLocation();
      return;
    case LocationAuthorizationStatus::servicesUnavailable:
      break;
  }
  if (auto* continuation = takeContinuation()) resume(continuation, std::unexpected(LocationRequestError::unavailable));
}

void OneShotLocationProvider::locationManagerDidChangeAuthorization(LocationRequestManaging& manager) {
  // Permission changes outside a request are ignored, so they never start a position search by
  // themselves.
  if (continuation_ != nullptr) handleAuthorization(manager.authorizationStatus());
}

void OneShotLocationProvider::locationManagerDidUpdateLocations(LocationRequestManaging&,
                                                                const std::vector<LocationFix>& locations) {
  // Only the first delivery counts; further fixes are ignored while that one is being named.
  if (!requestID_ || geocodingTask_) return;
  if (locations.empty()) {
    if (auto* continuation = takeContinuation()) {
      resume(continuation, std::unexpected(LocationRequestError::unavailable));
    }
    return;
  }
  // Set before geocode() starts, because the coroutine runs at once and may finish without
  // suspending. takeContinuation() must then find the stop source to clear it.
  geocodingTask_.emplace();
  // The last fix in the list is used. The task is not kept, as the result arrives through the
  // continuation.
  [[maybe_unused]] auto geocoding = geocode(locations.back(), *requestID_, geocodingTask_->get_token());
}

void OneShotLocationProvider::locationManagerDidFailWithError(LocationRequestManaging&,
                                                              const LocationManagerFailure& error) {
  if (auto* continuation = takeContinuation()) resume(continuation, std::unexpected(error));
}

QCoro::Task<void> OneShotLocationProvider::geocode(LocationFix fix, QUuid requestID, std::stop_token cancellation) {
  QPointer<OneShotLocationProvider> self(this);
  // The function is copied: the provider may be gone when the lookup ends.
  const ReverseGeocode reverseGeocode = reverseGeocode_;
  auto naming = reverseGeocode(fix);
  WeatherLocation location = co_await naming;
  // While the lookup ran, the provider may have gone, or the request may have ended and another
  // begun. The ID comparison keeps an old place from answering a newer request.
  if (!self || self->requestID_ != requestID || cancellation.stop_requested()) co_return;
  if (auto* continuation = self->takeContinuation()) resume(continuation, std::move(location));
}

// Ends the request and gives the caller's continuation to whoever asks first; later callers get
// null. If the timeout fires during geocoding, the ID is cleared and the stop requested here, so
// the place found later is discarded.
OneShotLocationProvider::Continuation* OneShotLocationProvider::takeContinuation() {
  Continuation* continuation = std::exchange(continuation_, nullptr);
  requestID_.reset();
  if (geocodingTask_) {
    geocodingTask_->request_stop();
    geocodingTask_.reset();
  }
  requestTimer_.stop();
  manager_->stopUpdatingLocation();
  return continuation;
}

void OneShotLocationProvider::cancelRequest(QUuid requestID) {
  // A cancellation is queued and may arrive late. If its request has ended, the ID differs or is
  // unset and a newer request is left alone.
  if (requestID_ != requestID) return;
  if (auto* continuation = takeContinuation()) resume(continuation, std::unexpected(LocationRequestCancelled{}));
}

// The result is stored before the wake-up is queued. Queuing on the application object lets the
// current callback, or the provider's destructor, finish before the caller's code runs, and works
// even once the provider is gone.
void OneShotLocationProvider::resume(Continuation* continuation, LocationRequestOutcome outcome) {
  continuation->result = std::move(outcome);
  const auto waiting = continuation->waiting;
  QMetaObject::invokeMethod(QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
}

}  // namespace Orvanta
