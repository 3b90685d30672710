#pragma once
// The location manager on Linux: a small GeoClue client on the system bus.
// GeoClue asks the user (through its agent) when a client starts, so the
// manager reports itself allowed until a start is refused; the refusal reads
// as "denied" until the provider stops the request, and the next request
// asks again. Likewise a request that finds no GeoClue reads as
// `servicesUnavailable` until it is stopped.
//
// A request makes its own GeoClue client, sets its desktop id, accuracy
// level and distance threshold, starts it and takes the first location the
// client reports, whether that comes before Start has answered or after;
// then it stops and deletes the client.
//
// Owner: the location provider. Thread: main thread only; every bus call is
// sent asynchronously and awaited, and the system bus is first opened on the
// thread pool.
// Failures: no system bus or no GeoClue service reads as
// `servicesUnavailable`; GeoClue's errors, a location it cannot give and a
// fix that does not come within the fix timeout go to the delegate with a
// readable description.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <optional>

#include "app/platform/location/LocationRequestManaging.h"

class QDBusMessage;

namespace Orvanta {

// GeoClue's accuracy levels (GClueAccuracyLevel).
enum class GeoClueAccuracyLevel : std::uint32_t { country = 1, city = 4, neighborhood = 5, street = 6, exact = 8 };

// The coarsest level that still meets `metres`: a kilometre is the street
// level (Wi-Fi), which needs no satellites; under 100 m, or with no wish,
// the exact one.
GeoClueAccuracyLevel geoClueAccuracyLevel(std::optional<double> metres);

// A fix from the properties of a GeoClue location object; none when the
// coordinate is missing or out of range. GeoClue's "unknown" values
// (negative accuracy, speed or heading; an altitude of -DBL_MAX; a zero
// timestamp) are left absent.
std::optional<LocationFix> locationFix(const QVariantMap& properties);

class GeoClueLocationManager final : public QObject, public LocationRequestManaging {
  Q_OBJECT
 public:
  // How long one request may look for a fix before it gives up.
  static constexpr std::chrono::milliseconds standardFixTimeout{30'000};

  explicit GeoClueLocationManager(std::chrono::milliseconds fixTimeout = standardFixTimeout,
                                  QObject* parent = nullptr);
  ~GeoClueLocationManager() override;

  void setDelegate(LocationRequestDelegate* delegate) override { delegate_ = delegate; }
  void setDesiredAccuracy(double metres) override { desiredAccuracyMetres_ = metres; }
  LocationAuthorizationStatus authorizationStatus() const override;
  // GeoClue asks only when a client starts; the status never stays
  // undetermined, so there is nothing to ask here.
  void requestWhenInUseAuthorization() override {}
  void requestLocation() override;
  void stopUpdatingLocation() override;

 private Q_SLOTS:
  void locationUpdated(const QDBusMessage& message);

 private:
  QCoro::Task<void> run(std::uint64_t request);
  QCoro::Task<void> readLocation(std::uint64_t request, QString path);
  bool isCurrent(std::uint64_t request) const { return active_ && request_ == request; }
  // Handles a failed reply; false when `reply` is no error.
  bool failed(const QDBusMessage& reply);
  void fail(const QString& description);
  // Ends the request in flight and lets its client go.
  void finish();
  void releaseClient(const QString& service, const QString& path);

  LocationRequestDelegate* delegate_ = nullptr;
  std::optional<double> desiredAccuracyMetres_;
  std::optional<QDBusConnection> bus_;
  QTimer fixTimer_;
  std::uint64_t request_ = 0;
  bool active_ = false;
  bool readingLocation_ = false;
  // The request's client and the unique name of the GeoClue that made it:
  // only its signals count.
  QString clientPath_;
  QString geoClueName_;
  bool refused_ = false;
  bool unavailable_ = false;
};

}  // namespace Orvanta
