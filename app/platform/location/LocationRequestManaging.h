#pragma once
// The seam between the one-shot location provider and the device's
// positioning service: a manager that answers with one coarse fix, the
// permission state it knows, and a delegate that hears back from it.
// GeoClueLocationManager is the Linux one (a GeoClue client on D-Bus);
// tests put a scripted manager in its place.
//
// Owner: the provider owns its manager; the delegate outlives the calls it
// receives (the provider clears itself as delegate before it goes).
// Thread: main thread only; the delegate is called back on it.
// Failures: reported to the delegate, never thrown.
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace Orvanta {

// What the positioning service allows this application, in the order the
// provider's decision table names them. `servicesUnavailable` stands for
// every state that is none of the others (no positioning service at all).
enum class LocationAuthorizationStatus {
  notDetermined,
  restricted,
  denied,
  authorizedAlways,
  authorizedWhenInUse,
  servicesUnavailable,
};

// One position fix; degrees, and the accuracy radius in metres (negative
// when the service gave none); the rest only when the service knows it.
struct LocationFix {
  double latitude = 0;
  double longitude = 0;
  double horizontalAccuracyMetres = -1;
  std::optional<double> altitudeMetres{};
  std::optional<double> speedMetresPerSecond{};
  std::optional<double> courseDegrees{};
  std::optional<QDateTime> timestamp{};

  friend bool operator==(const LocationFix&, const LocationFix&) = default;
};

// A failure as the positioning service reported it.
struct LocationManagerFailure {
  QString localizedDescription;

  friend bool operator==(const LocationManagerFailure&, const LocationManagerFailure&) = default;
};

class LocationRequestManaging;

class LocationRequestDelegate {
 public:
  virtual ~LocationRequestDelegate() = default;
  virtual void locationManagerDidChangeAuthorization(LocationRequestManaging& manager) = 0;
  virtual void locationManagerDidUpdateLocations(LocationRequestManaging& manager,
                                                 const std::vector<LocationFix>& locations) = 0;
  virtual void locationManagerDidFailWithError(LocationRequestManaging& manager,
                                               const LocationManagerFailure& error) = 0;
};

class LocationRequestManaging {
 public:
  virtual ~LocationRequestManaging() = default;

  virtual void setDelegate(LocationRequestDelegate* delegate) = 0;
  virtual void setDesiredAccuracy(double metres) = 0;
  virtual LocationAuthorizationStatus authorizationStatus() const = 0;
  virtual void requestWhenInUseAuthorization() = 0;
  // One fix, delivered through the delegate (or a failure).
  virtual void requestLocation() = 0;
  virtual void stopUpdatingLocation() = 0;
};

// The accuracy a weather location needs.
inline constexpr double locationAccuracyKilometerMetres = 1000;

}  // namespace Orvanta
