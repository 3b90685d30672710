#pragma once
// The Mars mission geometry for the atlas's date, computed on the thread
// pool (a few thousand planet positions). A run is keyed by its date: a
// result is kept only while its key is still the one asked for, so a slow
// run for an old date never overwrites the figures of a newer one.
//
// Owner: the atlas view. Thread: main thread; the computation runs on the
// pool. No failure.
#include <QObject>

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

  // Starts a run for `key` unless its figures are held or on their way.
  void request(KestrelwoodCore::Date key);
  // Forgets the wanted key (playback: nothing is computed while it runs).
  void clear();

  std::optional<KestrelwoodCore::Date> key() const { return key_; }
  // The figures for key(), none while they are computed.
  const std::optional<KestrelwoodCore::MarsMissionGeometry>& geometry() const { return geometry_; }

 signals:
  void geometryChanged();

 private:
  void deliver(KestrelwoodCore::Date key, KestrelwoodCore::MarsMissionGeometry geometry);

  Computation compute_;
  std::optional<KestrelwoodCore::Date> key_;
  std::optional<KestrelwoodCore::MarsMissionGeometry> geometry_;
};

}  // namespace Orvanta
