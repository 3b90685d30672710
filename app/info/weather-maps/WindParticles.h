#pragma once
// The wind map's animated streaks: 150 particles from a fixed seed table,
// each path integrated once per field and viewport through the wind, and a
// frame that strokes the fading stretch of every path the particle clock
// picks. Positions live in the viewport's unit square (x east, y south,
// linear in the Web-Mercator ordinate).
//
// Thread: the seed table and preparations are immutable once made, so a
// frame may be drawn on any thread; the cache belongs to one view (main
// thread). Nothing fails: degenerate input gives fewer streaks.
#include <QColor>
#include <QDateTime>
#include <QPainter>
#include <QPointF>
#include <QSizeF>

#include <memory>
#include <optional>
#include <vector>

#include "app/info/weather-maps/GFSWindField.h"

namespace Orvanta {

struct WindParticleSeed {
  QPointF position;       // in the unit square
  double phase = 0;       // 0…1 of the lifetime
  double lifetime = 0;    // particle seconds, 2.4…5.2

  friend bool operator==(const WindParticleSeed&, const WindParticleSeed&) = default;
};

inline constexpr int windParticleCount = 150;
// Particle seconds of one integration step and between trail points.
inline constexpr double windParticleStep = 1.0 / 15.0;
// The still frame's clock under Reduce Motion.
inline constexpr double reducedMotionParticleClock = 1.44;

// The deterministic generator: a 64-bit LCG from a fixed start.
std::vector<WindParticleSeed> makeWindParticleSeeds(int count);
// Its first 150, made once per process.
const std::vector<WindParticleSeed>& windParticleSeeds();

using WindTrajectory = std::vector<QPointF>;

// Everything a frame reads, derived once from a field and a viewport.
struct WindParticlePreparation {
  double maximumSpeed = 4.0;                // m/s, never below 4
  std::vector<WindTrajectory> trajectories;  // one per seed, in seed order
  GFSWindField field;
  WindMapViewport viewport;

  static std::shared_ptr<const WindParticlePreparation> make(GFSWindField field, WindMapViewport viewport);
};

// The last field and viewport's preparation; another pair replaces it.
class WindParticleTrajectoryCache {
 public:
  std::shared_ptr<const WindParticlePreparation> preparation(const GFSWindField& field,
                                                             const WindMapViewport& viewport);

 private:
  std::shared_ptr<const WindParticlePreparation> stored_;
};

enum class WindMotion { animated, reduced };

// Seconds since 2001-01-01 UTC × 0.72, or the still clock.
double windParticleClock(const QDateTime& date, WindMotion motion);
// A trail's colour at a share of the field's top speed (0 to 1); the
// legend's swatches use the same ramp.
QColor windSpeedColor(double share, double opacity);
// A seed's age in its cycle at that clock, 0 ≤ age < lifetime.
double windParticleAge(const WindParticleSeed& seed, double particleClock);
// Up to 8 points, oldest first, 1/15 particle second apart; the last is the head.
std::vector<QPointF> windTrailPoints(const WindTrajectory& path, double age);

// One frame on a transparent picture of `size` points.
void drawWindParticles(QPainter& painter, QSizeF size, double particleClock,
                       const WindParticlePreparation& preparation);

}  // namespace Orvanta
