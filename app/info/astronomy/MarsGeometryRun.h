#pragma once
// The Mars mission geometry for the atlas's date, computed on the thread
// pool (a few thousand planet positions). A run is keyed (the planet, the
// UTC day and the playback state): a result is kept only while its key is
// still the one asked for, so a slow run for an old day never overwrites
// the figures of a newer one.
//
// Owner: the atlas view. Thread: main thread; the computation runs on the
// pool. No failure.
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "core/MarsMissionCalculator.h"

namespace Orvanta {

class MarsGeometryRun final : public QObject {
  Q_OBJECT
 public:
  using Computation = std::function<KestrelwoodCore::MarsMissionGeometry(KestrelwoodCore::Date)>;

  // Without a computation, the core's geometry.
  explicit MarsGeometryRun(Computation compute = {}, QObject* parent = nullptr);

  // Starts a run for `date` under `key` unless that key's figures are held
  // or on their way.
  void request(const QString& key, KestrelwoodCore::Date date);
  // Forgets the wanted key (playback: nothing is computed while it runs).
  void clear();

  std::optional<QString> key() const { return key_; }
  // The newest figures delivered: an older day's while the key's are
  // computed; none after clear() until a run delivers.
  const std::optional<KestrelwoodCore::MarsMissionGeometry>& geometry() const { return geometry_; }

 signals:
  void geometryChanged();

 private:
  void deliver(const QString& key, KestrelwoodCore::MarsMissionGeometry geometry);

  Computation compute_;
  std::optional<QString> key_;
  std::optional<KestrelwoodCore::MarsMissionGeometry> geometry_;
};

}  // namespace Orvanta
