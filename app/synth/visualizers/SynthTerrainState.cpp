/*
 * Keeps the landscape that is shown and blends it in from the one before. A call to update
 * compares its inputs with the last ones, rebuilds the profile and terrain if they differ, and
 * stores the look of that moment as the start of a blend. After that, advance moves the clocks and
 * the energy, and the current... methods mix start and target by easedProgress. One age,
 * transitionAge, drives both the blend and the ring of light.
 */
#include "app/synth/visualizers/SynthTerrainState.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvanta {

namespace {

double terrainSmoothstep(double k) { return k * k * (3 - 2 * k); }

// The bright front sits where r equals age, so it reaches the corners (r about 1.41) after 1.41 s.
// The squared sine fades it in and out: at 0.9 s the weight is 1 and the front gives about 0.71.
// The negated test also turns away a NaN age.
double ringAt(double age, double r) {
  if (!(age >= 0 && age < SynthTerrainState::transitionSeconds)) return 0;
  const double s = std::sin(std::numbers::pi * age / SynthTerrainState::transitionSeconds);
  const double w = age > 0 ? s * s : 0;
  const double d = r - age;
  return (0.08 * std::exp(-4 * age / SynthTerrainState::transitionSeconds) + 0.7 * std::exp(-24 * d * d)) * w;
}

}  // namespace

void SynthTerrainState::update(const SynthSoundDesign& design, std::span<const float> peaks,
                               SynthGenerationStamp generation, const FractalTerrainHeightMap& baseTerrain,
                               const DesktopAnimatedWallpaperConfiguration* configuration,
                               std::optional<double> rotation, double brightness) {
  if (rotation) rotationTime = *rotation;
  const bool sameGeneration = !generation || generation == lastGeneration;
  if (lastDesign && *lastDesign == design && brightness == lastBrightness &&
      std::ranges::equal(peaks, lastPeaks) && sameGeneration) {
    return;
  }
  lastDesign = design;
  lastBrightness = brightness;
  lastPeaks.assign(peaks.begin(), peaks.end());
  lastGeneration = generation;
  auto next = SynthTerrainProfile::make(design, peaks, brightness);
  // The inputs are already remembered here, so a design that gives no profile is not tried again
  // on every frame, and the old landscape stays.
  if (!next) return;
  if (profile && *next == *profile && sameGeneration) return;

  double hue = 0, saturation = 0, elevation = 0;
  if (!profile) {
    hue = configuration ? configuration->hue : next->hue;
    saturation = 0.36;
    elevation = 1.0;
  } else {
    // These must be read before profile and transitionAge change below, or the blend would start
    // from the new colours.
    hue = currentHue();
    saturation = currentSaturation();
    elevation = currentElevationScale();
  }
  std::optional<FractalTerrainHeightMap> from;
  if (!sameGeneration) {
    // A generation that arrives in mid-morph starts from the mixture on show, not from either end:
    // heights 0.6 and 0.2 at half progress give 0.4.
    if (transitionFrom) {
      const double s = easedProgress();
      FractalTerrainHeightMap snapshot = *transitionFrom;
      constexpr int side = FractalTerrainHeightMap::side;
      for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
          const double x = column / 32.0, y = row / 32.0;
          const double h = terrain ? terrain->sample(x, y) : 0;
          snapshot.values[static_cast<std::size_t>(row * side + column)] =
              h + (transitionFrom->sample(x, y) - h) * (1 - s);
        }
      }
      from = snapshot;
    } else {
      from = terrain ? *terrain : baseTerrain;
    }
  }
  if (!profile || *next != *profile) {
    terrain = next->heightMap();
    ++rebuilds;
  }
  profile = std::move(next);
  transitionFrom = std::move(from);
  fromHue = hue;
  fromSaturation = saturation;
  fromElevation = elevation;
  // Without a new generation the age starts at its end, so the new colours apply at once.
  transitionAge = sameGeneration ? transitionSeconds : 0;
  lastDate.reset();
}

void SynthTerrainState::advance(double now, const SynthVisualFrame& frame) {
  if (!profile) return;
  if (lastDate && !(now > *lastDate)) return;
  // A long pause counts as 0.05 s at most, so nothing jumps when drawing resumes.
  const double dt = lastDate ? std::clamp(now - *lastDate, 0.0, 0.05) : 0;
  lastDate = now;
  phase += dt;
  noteAge += dt;
  transitionAge = std::min(transitionAge + dt, transitionSeconds);
  if (transitionAge >= transitionSeconds) transitionFrom.reset();
  // The first frame only notes the newest id; notes played earlier do not restart noteAge.
  if (!lastEvent) {
    lastEvent = frame.noteEvents.empty() ? 0 : frame.noteEvents.back().id;
  } else if (!frame.noteEvents.empty()) {
    const std::uint64_t newest = frame.noteEvents.back().id;
    if (*lastEvent < newest) noteAge = 0;
    lastEvent = newest;
  }
  const double target = std::clamp(frame.energy * 3, 0.0, 1.0);
  // Rising energy follows the attack, falling energy the tail; after tau seconds 95% of the gap is
  // closed.
  const double tau = std::max(energy < target ? profile->synthesis.attack : std::max(profile->tail, 0.04), 0.01);
  energy += (target - energy) * (1 - std::exp(-3 * dt / tau));
}

void SynthTerrainState::resetClock() {
  lastDate.reset();
  transitionFrom.reset();
  transitionAge = transitionSeconds;
}

double SynthTerrainState::easedProgress() const {
  return terrainSmoothstep(std::clamp(transitionAge / transitionSeconds, 0.0, 1.0));
}

double SynthTerrainState::currentHue() const {
  if (!profile) return fromHue;
  // Takes the short way round the hue circle: from 0.9 to 0.1, d is 0.2, not -0.8.
  const double d = std::fmod(profile->hue - fromHue + 1.5, 1.0) - 0.5;
  return std::fmod(fromHue + d * easedProgress() + 1, 1.0);
}

double SynthTerrainState::currentSaturation() const {
  const double target = profile ? profile->saturation : fromSaturation;
  return fromSaturation + (target - fromSaturation) * easedProgress();
}

double SynthTerrainState::currentElevationScale() const {
  const double elevation = profile ? profile->elevation : 0.55;
  return fromElevation + (elevation / 0.55 - fromElevation) * easedProgress();
}

double SynthTerrainState::ringIntensity(double x, double y, std::optional<double> pulseAge) const {
  const double r = std::sqrt((2 * x - 1) * (2 * x - 1) + (2 * y - 1) * (2 * y - 1));
  double result = ringAt(transitionAge, r);
  if (pulseAge) result = std::max(result, ringAt(*pulseAge, r));
  return std::max(result, 0.0);
}

}  // namespace Orvanta
