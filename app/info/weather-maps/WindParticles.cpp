/*
 * Moves a fixed set of seeds through a wind field once, then draws any moment by looking up
 * positions on the stored paths. Preparing a field and viewport integrates one path per seed and
 * records the top speed; a frame turns the clock into an age for each seed, cuts a short trail
 * from its path and strokes it. Seeds and paths are matched by index, so both must come from the
 * same seed table. No state advances between frames: the same clock and preparation give the same
 * streaks.
 */
#include "app/info/weather-maps/WindParticles.h"

#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvanta {

namespace {

constexpr std::uint64_t particleSeedStart = 0x9E37'79B9'7F4A'7C15ULL;
constexpr double particleLatitudeLimit = 85.0511;
constexpr double particleWindSeconds = 300;
constexpr double metresPerDegree = 111'320;

double mercatorOrdinate(double latitude) {
  const double clamped = std::clamp(latitude, -particleLatitudeLimit, particleLatitudeLimit);
  return std::log(std::tan(std::numbers::pi / 4 + clamped * std::numbers::pi / 360));
}

double smoothStep(double x) { return x * x * (3 - 2 * x); }

bool insideUnitSquare(QPointF p) { return p.x() >= 0 && p.x() <= 1 && p.y() >= 0 && p.y() <= 1; }

WindTrajectory integrate(const WindParticleSeed& seed, const GFSWindField& field, const WindMapViewport& viewport) {
  const double width = std::max(viewport.eastLongitude - viewport.westLongitude, 0.000001);
  const double northOrdinate = mercatorOrdinate(viewport.northLatitude);
  const double height = std::max(northOrdinate - mercatorOrdinate(viewport.southLatitude), 0.000001);
  const int steps = std::max(1, static_cast<int>(std::ceil(seed.lifetime / windParticleStep)));
  WindTrajectory path;
  path.reserve(static_cast<std::size_t>(steps) + 1);
  path.push_back(seed.position);
  QPointF p = seed.position;
  QPointF d(0, 0);
  for (int step = 0; step < steps; ++step) {
    if (!insideUnitSquare(p)) {
      // Off the map a particle keeps drifting along its last displacement.
      if (path.size() == 1) break;
    } else {
      const auto at = viewport.coordinate(p.x(), p.y());
      const auto wind = field.vector(at.latitude, at.longitude);
      if (!wind) break;
      // A degree of longitude shrinks with the cosine of latitude: at 60° it is 55,660 m, so 10
      // m/s eastward over 300 s moves about 0.054°, twice the shift at the equator. The floor of 1
      // m keeps the division finite near the poles.
      const double metres = std::max(metresPerDegree * std::cos(at.latitude * std::numbers::pi / 180), 1.0);
      const double latitude = at.latitude + wind->northward * particleWindSeconds / metresPerDegree;
      const double longitude = at.longitude + wind->eastward * particleWindSeconds / metres;
      const QPointF next((longitude - viewport.westLongitude) / width,
                         (northOrdinate - mercatorOrdinate(latitude)) / height);
      // Kept outside the loop body because later steps beyond the map's edge, where the wind is
      // not looked up, reuse it.
      d = next - p;
    }
    p += d;
    path.push_back(p);
  }
  return path;
}

double largestSpeed(const GFSWindField& field) {
  double largest = 0;
  const std::size_t count = std::min(field.eastwardValues.size(), field.northwardValues.size());
  for (std::size_t i = 0; i < count; ++i) {
    largest = std::max(largest, std::hypot(field.eastwardValues[i], field.northwardValues[i]));
  }
  // The floor keeps a calm field from being stretched to full colour: with a top wind of 2 m/s the
  // share reaches only 0.5. It also keeps the later division away from zero.
  return std::max(largest, 4.0);
}

}  // namespace

std::vector<WindParticleSeed> makeWindParticleSeeds(int count) {
  std::vector<WindParticleSeed> seeds;
  if (count < 1) return seeds;
  seeds.reserve(static_cast<std::size_t>(count));
  std::uint64_t state = particleSeedStart;
  // Unsigned overflow supplies the generator's modulus of 2^64. The top 53 bits fit a double
  // exactly, and dividing by 2^53 − 1 gives 0 to 1 with both ends possible.
  const auto draw = [&] {
    state = state * 6364136223846793005ULL + 1;
    return static_cast<double>(state >> 11) / 9007199254740991.0;
  };
  for (int i = 0; i < count; ++i) {
    WindParticleSeed seed;
    // The draws are separate statements because C++ leaves the evaluation order of constructor
    // arguments open; changing their order would change every seed.
    const double x = draw();
    const double y = draw();
    seed.position = QPointF(x, y);
    seed.phase = draw();
    seed.lifetime = 2.4 + 2.8 * draw();
    seeds.push_back(seed);
  }
  return seeds;
}

const std::vector<WindParticleSeed>& windParticleSeeds() {
  static const std::vector<WindParticleSeed> seeds = makeWindParticleSeeds(windParticleCount);
  return seeds;
}

std::shared_ptr<const WindParticlePreparation> WindParticlePreparation::make(GFSWindField field,
                                                                             WindMapViewport viewport) {
  auto preparation = std::make_shared<WindParticlePreparation>();
  // The speed and the paths are taken from the field before it is moved into the preparation
  // below.
  preparation->maximumSpeed = largestSpeed(field);
  preparation->trajectories.reserve(windParticleSeeds().size());
  for (const auto& seed : windParticleSeeds()) preparation->trajectories.push_back(integrate(seed, field, viewport));
  preparation->field = std::move(field);
  preparation->viewport = viewport;
  return preparation;
}

std::shared_ptr<const WindParticlePreparation> WindParticleTrajectoryCache::preparation(
    const GFSWindField& field, const WindMapViewport& viewport) {
  // Compared by value, so an equal field in another object still reuses the paths. A frame holding
  // the earlier preparation keeps it alive after a replacement.
  if (!stored_ || !(stored_->viewport == viewport) || !(stored_->field == field)) {
    stored_ = WindParticlePreparation::make(field, viewport);
  }
  return stored_;
}

QColor windSpeedColor(double share, double opacity) {
  return QColor::fromRgbF(static_cast<float>(0.24 - 0.08 * share), static_cast<float>(0.86 - 0.18 * share),
                          static_cast<float>(0.98 - 0.12 * share), static_cast<float>(opacity));
}

double windParticleClock(const QDateTime& date, WindMotion motion) {
  if (motion == WindMotion::reduced) return reducedMotionParticleClock;
  constexpr qint64 referenceDateMilliseconds = 978'307'200'000LL;
  return static_cast<double>(date.toMSecsSinceEpoch() - referenceDateMilliseconds) / 1000.0 * 0.72;
}

double windParticleAge(const WindParticleSeed& seed, double particleClock) {
  // The phase spreads the seeds over their cycles. fmod keeps the sign of a negative clock, so
  // clock −1 with lifetime 4 and phase 0 gives −1, which wraps to 3.
  double age = std::fmod(particleClock + seed.lifetime * seed.phase, seed.lifetime);
  if (age < 0) age += seed.lifetime;
  return age;
}

std::vector<QPointF> windTrailPoints(const WindTrajectory& path, double age) {
  std::vector<QPointF> trail;
  trail.reserve(8);
  for (int k = 7; k >= 0; --k) {
    // Position on the path in steps, k steps behind the head. At age 0.1 the head is at 1.5 and
    // the point before it at 0.5, while larger k fall before birth and are skipped. Positions past
    // the end of a shortened path are skipped too, so its trail runs out from the head; an empty
    // path never reaches the size − 1 below.
    const double q = age / windParticleStep - k;
    if (q < 0) continue;
    const double whole = std::floor(q);
    if (whole >= static_cast<double>(path.size())) continue;
    const auto j = static_cast<std::size_t>(whole);
    const std::size_t j2 = std::min(j + 1, path.size() - 1);
    trail.push_back(path[j] + (path[j2] - path[j]) * (q - whole));
  }
  return trail;
}

void drawWindParticles(QPainter& painter, QSizeF size, double particleClock,
                       const WindParticlePreparation& preparation) {
  const auto& seeds = windParticleSeeds();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen;
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  pen.setMiterLimit(10);
  const std::size_t count = std::min(seeds.size(), preparation.trajectories.size());
  for (std::size_t i = 0; i < count; ++i) {
    const WindParticleSeed& seed = seeds[i];
    const double age = windParticleAge(seed, particleClock);
    const auto trail = windTrailPoints(preparation.trajectories[i], age);
    // Besides having nothing to stroke, a shorter trail would leave no head to read or make the
    // segment count zero.
    if (trail.size() < 2) continue;
    const QPointF head = trail.back();
    const auto at = preparation.viewport.coordinate(head.x(), head.y());
    const auto wind = preparation.field.vector(at.latitude, at.longitude);
    const double share =
        wind ? std::min(std::hypot(wind->eastward, wind->northward) / preparation.maximumSpeed, 1.0) : 0.0;
    const double life = age / seed.lifetime;
    // Fades in over the first 12% of life and out over the last 20%, so the jump back to the start
    // happens unseen. At life 0.06 the first factor is 0.5; at 0.95 the second is about 0.16.
    const double envelope =
        smoothStep(std::clamp(life / 0.12, 0.0, 1.0)) * smoothStep(std::clamp((1 - life) / 0.2, 0.0, 1.0));
    const auto segments = static_cast<double>(trail.size() - 1);
    for (std::size_t k = 1; k < trail.size(); ++k) {
      // Runs up to 1 at the head, so the newest segment is the widest and most opaque, at half
      // opacity at most.
      const double f = static_cast<double>(k) / segments;
      pen.setColor(windSpeedColor(share, envelope * std::sqrt(f) * 0.5));
      pen.setWidthF((1.2 + 1.1 * share) * (0.6 + 0.4 * f));
      painter.setPen(pen);
      painter.drawLine(QPointF(size.width() * trail[k - 1].x(), size.height() * trail[k - 1].y()),
                       QPointF(size.width() * trail[k].x(), size.height() * trail[k].y()));
    }
  }
  painter.restore();
}

}  // namespace Orvanta
