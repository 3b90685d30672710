#include "app/platform/QtLocationRequestManager.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QVariantMap>

namespace Orvanta {

namespace {

// GeoClue authorises applications by their desktop entry.
constexpr auto desktopEntryID = "com.kestrelwood.Tessarine";

QString describe(QGeoPositionInfoSource::Error error) {
  switch (error) {
    case QGeoPositionInfoSource::UpdateTimeoutError:
      return QCoreApplication::translate("Orvanta", "No position fix arrived in time.");
    case QGeoPositionInfoSource::ClosedError:
      return QCoreApplication::translate("Orvanta", "The location service closed the connection.");
    default:
      return QCoreApplication::translate("Orvanta", "The location service failed.");
  }
}

// Qt's GeoClue backend reports a missing GeoClue service as refused
// access; ask the system bus first so that it reads as unavailable.
bool geoClueIsReachable() {
  const QString service = QStringLiteral("org.freedesktop.GeoClue2");
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return false;
  QDBusConnectionInterface* names = bus.interface();
  if (names == nullptr) return false;
  if (names->isServiceRegistered(service)) return true;
  const QDBusReply<QStringList> activatable = names->call(QStringLiteral("ListActivatableNames"));
  return activatable.isValid() && activatable.value().contains(service);
}

}  // namespace

QtLocationRequestManager::QtLocationRequestManager(QObject* parent) : QObject(parent) {}

QGeoPositionInfoSource* QtLocationRequestManager::source() const {
  if (sourceMade_) return source_;
  sourceMade_ = true;
  auto* self = const_cast<QtLocationRequestManager*>(this);
  const QVariantMap parameters{{QStringLiteral("desktopId"), QString::fromLatin1(desktopEntryID)}};
  source_ = QGeoPositionInfoSource::createSource(QStringLiteral("geoclue2"), parameters, self);
  if (source_ == nullptr) source_ = QGeoPositionInfoSource::createDefaultSource(parameters, self);
  if (source_ == nullptr) return nullptr;
  connect(source_, &QGeoPositionInfoSource::positionUpdated, self, [self](const QGeoPositionInfo& info) {
    if (self->delegate_ == nullptr) return;
    std::vector<LocationFix> locations;
    if (info.coordinate().isValid()) {
      LocationFix fix{info.coordinate().latitude(), info.coordinate().longitude()};
      if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)) {
        fix.horizontalAccuracyMetres = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
      }
      locations.push_back(fix);
    }
    self->delegate_->locationManagerDidUpdateLocations(*self, locations);
  });
  connect(source_, &QGeoPositionInfoSource::errorOccurred, self, [self](QGeoPositionInfoSource::Error error) {
    if (error == QGeoPositionInfoSource::NoError || self->delegate_ == nullptr) return;
    if (error == QGeoPositionInfoSource::AccessError) {
      self->refused_ = true;
      self->delegate_->locationManagerDidChangeAuthorization(*self);
      return;
    }
    self->delegate_->locationManagerDidFailWithError(*self, LocationManagerFailure{describe(error)});
  });
  applyAccuracy();
  return source_;
}

QtLocationRequestManager::~QtLocationRequestManager() = default;

void QtLocationRequestManager::setDesiredAccuracy(double metres) {
  desiredAccuracyMetres_ = metres;
  hasDesiredAccuracy_ = true;
  if (sourceMade_) applyAccuracy();
}

void QtLocationRequestManager::applyAccuracy() const {
  if (source_ == nullptr || !hasDesiredAccuracy_) return;
  // A kilometre or coarser needs no satellites: Wi-Fi and network positions do.
  source_->setPreferredPositioningMethods(desiredAccuracyMetres_ >= locationAccuracyKilometerMetres
                                              ? QGeoPositionInfoSource::NonSatellitePositioningMethods
                                              : QGeoPositionInfoSource::AllPositioningMethods);
}

LocationAuthorizationStatus QtLocationRequestManager::authorizationStatus() const {
  auto* backend = source();
  if (backend == nullptr) return LocationAuthorizationStatus::servicesUnavailable;
  if (backend->sourceName() == QLatin1String("geoclue2") && !geoClueIsReachable()) {
    return LocationAuthorizationStatus::servicesUnavailable;
  }
  return refused_ ? LocationAuthorizationStatus::denied : LocationAuthorizationStatus::authorizedWhenInUse;
}

// GeoClue has no question apart from a request; the status never stays
// undetermined, so there is nothing to ask here.
void QtLocationRequestManager::requestWhenInUseAuthorization() {}

void QtLocationRequestManager::requestLocation() {
  if (auto* backend = source()) backend->requestUpdate(fixTimeoutMs);
}

// A single request cannot be withdrawn from Qt Positioning (stopUpdates()
// only ends continuous updates, which are never started here); a fix that
// arrives afterwards belongs to no request and the provider drops it.
void QtLocationRequestManager::stopUpdatingLocation() { refused_ = false; }

}  // namespace Orvanta
