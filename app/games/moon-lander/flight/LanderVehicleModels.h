#pragma once
// Each vehicle's polygon model in its body frame (drawing and crash
// debris refer to parts by index) and the booster's and ship's engine
// layouts the drawing lights. Built once on first use, shared read-only.
#include <span>

#include "app/interfaces/games/LanderVehicle.h"
#include "app/games/moon-lander/flight/LunarLanderCrash.h"
#include "app/games/moon-lander/flight/LanderVector.h"

namespace Orvanta {

// The booster's last three parts are its centre engine bells; the ship's last four its legs.
std::span<const LunarLanderMeshPart> meshParts(LanderVehicle vehicle);
// 13: the three centre engines first, which keep running after the outer ring.
std::span<const LanderVector> boosterEnginePositions();
std::span<const LanderVector> shipEnginePositions();

}  // namespace Orvanta
