#pragma once
// The location manager on Linux: Qt Positioning, preferring its GeoClue
// backend. GeoClue asks the user (through its agent) when a request comes,
// so the manager reports itself allowed until a request is refused; the
// refusal reads as "denied" until the provider stops the request, and the
// next request asks again.
//
// The backend's plugins are loaded on the first status question or request,
// not when the manager is made (that is at start, before the first frame).
//
// Owner: the location provider. Thread: main thread only.
// Failures: no positioning backend, or no GeoClue service on the system
// bus, reads as `servicesUnavailable`; the backend's errors go to the
// delegate with a readable description.
#include <QObject>
#include <QPointer>

#include "app/platform/LocationRequestManaging.h"

class QGeoPositionInfoSource;

namespace Orvanta {

class QtLocationRequestManager final : public QObject, public LocationRequestManaging {
  Q_OBJECT
 public:
  // How long the backend may look for one fix before it gives up.
  static constexpr int fixTimeoutMs = 30'000;

  explicit QtLocationRequestManager(QObject* parent = nullptr);
  ~QtLocationRequestManager() override;

  void setDelegate(LocationRequestDelegate* delegate) override { delegate_ = delegate; }
  void setDesiredAccuracy(double metres) override;
  LocationAuthorizationStatus authorizationStatus() const override;
  void requestWhenInUseAuthorization() override;
  void requestLocation() override;
  void stopUpdatingLocation() override;

 private:
  QGeoPositionInfoSource* source() const;
  void applyAccuracy() const;

  LocationRequestDelegate* delegate_ = nullptr;
  mutable QGeoPositionInfoSource* source_ = nullptr;
  mutable bool sourceMade_ = false;
  double desiredAccuracyMetres_ = 0;
  bool hasDesiredAccuracy_ = false;
  bool refused_ = false;
};

}  // namespace Orvanta
