/*
 * Finds the two received states around a render time and blends their fighters, falling back to
 * the newer or the engine's own values where a blend makes no sense. Works on copies, so the
 * caller's engine and frames stay unchanged.
 */
#include "app/games/arena-session/DivaderaGuestFrames.h"

#include <algorithm>
#include <cmath>

namespace Orvanta::Arena {

DivaderaFighter interpolatedFighter(const DivaderaFighter& a, const DivaderaFighter& b, double f) {
  DivaderaFighter out = b;
  if (!std::isfinite(f) || a.hero != b.hero || a.stocks != b.stocks || a.stocks < 1 || a.respawn > 0 ||
      b.respawn > 0)
    return out;
  const double g = std::clamp(f, 0.0, 1.0);
  const auto mix = [g](double from, double to) { return from + (to - from) * g; };
  out.x = mix(a.x, b.x);
  out.y = mix(a.y, b.y);
  out.travel = mix(a.travel, b.travel);
  // The timer counts down within a move, so a larger value in b means a new attack and is not
  // blended.
  if (a.move == b.move && a.attackAir == b.attackAir && a.facing == b.facing && a.attack > 0 && b.attack > 0 &&
      b.attack <= a.attack && a.hitPause == 0 && b.hitPause == 0 && a.grounded == b.grounded)
    out.attack = mix(a.attack, b.attack);
  if (a.grounded == b.grounded && a.hitPause == 0 && b.hitPause == 0) out.landingPulse = mix(a.landingPulse, b.landingPulse);
  return out;
}

DivaderaEngine blendedEngine(const DivaderaEngine& engine, const std::vector<DivaderaTimedState>& frames,
                             double renderTime) {
  DivaderaEngine copy = engine;
  const auto later = std::find_if(frames.begin(), frames.end(), [&](const auto& frame) { return frame.time >= renderTime; });
  // No pair surrounds the moment: it is past the newest state, or not after the oldest.
  if (later == frames.end() || later == frames.begin()) return copy;
  const DivaderaTimedState& b = *later;
  const DivaderaTimedState& a = *(later - 1);
  // The floor avoids division by zero for equal times. States at 1.00 and 1.05 drawn at 1.02 give
  // a factor of 0.4.
  const double span = std::max(b.time - a.time, 0.001);
  const double factor = std::clamp((renderTime - a.time) / span, 0.0, 1.0);
  if (a.state.match != b.state.match || a.state.fighters.size() != b.state.fighters.size()) return copy;
  if (b.state.isPlausible()) copy.apply(b.state);
  // A state that was not taken over keeps the engine's own roster, which may differ.
  if (copy.fighters.size() != b.state.fighters.size()) return copy;
  for (std::size_t i = 0; i < copy.fighters.size(); ++i)
    copy.fighters[i] = interpolatedFighter(a.state.fighters[i], b.state.fighters[i], factor);
  return copy;
}

}  // namespace Orvanta::Arena
