#pragma once
// How an online guest draws the host's match: 0.1 s behind the newest state,
// each fighter blended between the two received states around that moment,
// except where a blend would slide a fighter across the stage (a lost
// stock, a respawn, a new move) or mix two matches.
//
// Plain values; any thread.
#include <vector>

#include "app/games/arena-engine/DivaderaEngine.h"

namespace Orvanta::Arena {

struct DivaderaTimedState {
  double time = 0;
  DivaderaSnapshot state;
};

inline constexpr double guestRenderDelay = 0.1;

// b, with position, travel and (where the move goes on) the attack timer and
// the landing pulse blended from a by f.
DivaderaFighter interpolatedFighter(const DivaderaFighter& a, const DivaderaFighter& b, double f);

// `engine` as drawn at `renderTime` from `frames` (oldest first).
DivaderaEngine blendedEngine(const DivaderaEngine& engine, const std::vector<DivaderaTimedState>& frames,
                             double renderTime);

}  // namespace Orvanta::Arena
