/*
 * Starts one pool task per new key and posts its figures back through the application object's
 * event queue, where deliver() compares the key again before storing.
 */
#include "app/info/astronomy/MarsGeometryRun.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace Orvanta {

MarsGeometryRun::MarsGeometryRun(Computation compute, QObject* parent)
    : QObject(parent),
      compute_(compute ? std::move(compute) : Computation(KestrelwoodCore::MarsMissionCalculator::geometry)) {}

void MarsGeometryRun::request(const QString& key, KestrelwoodCore::Date date) {
  if (key_ == key) return;
  // The figures on hand stay until the new day's arrive.
  key_ = key;
  // The guarded pointer is tested on the application object's thread, so a run that outlives this
  // object is dropped there.
  QPointer<MarsGeometryRun> self(this);
  QThreadPool::globalInstance()->start([self, key, date, compute = compute_] {
    auto geometry = compute(date);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [self, key, geometry] {
          if (self) self->deliver(key, geometry);
        },
        Qt::QueuedConnection);
  });
}

void MarsGeometryRun::clear() {
  // With no key wanted, a late run fails the comparison in deliver().
  key_.reset();
  if (!geometry_) return;
  geometry_.reset();
  emit geometryChanged();
}

void MarsGeometryRun::deliver(const QString& key, KestrelwoodCore::MarsMissionGeometry geometry) {
  if (key_ != key) return;
  geometry_ = geometry;
  emit geometryChanged();
}

}  // namespace Orvanta
