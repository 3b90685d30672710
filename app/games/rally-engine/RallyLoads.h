#pragma once
// What the fitted modules and the leaning unit add to a buggy each fixed
// step: aerodynamic force and torque, boost thrust with the shared
// reservoir, the torque of the modules' weight, and the ballast controller
// of a leaning unit. Forces and torques are in the world frame, torques
// about the body centre. Pure apart from the body fields named.
#include "app/games/rally-engine/RallyRecords.h"

namespace Orvanta::Rally {

struct RallyLoad {
  Vec3 force;
  Vec3 torque;
};

RallyLoad aeroLoads(const RallySetup& setup, const RallyBody& body);
// Updates `boostCharge` and `boostActive`.
RallyLoad boostThrust(const RallySetup& setup, RallyBody& body, bool pressed, double dt);
Vec3 moduleWeightTorque(const RallySetup& setup, const RallyBody& body);
// Updates `leaningOffset` (absent without the unit).
Vec3 leaningUnitTorque(RallyBody& body, const RallySetup& setup, const RallyInput& input, bool grounded, double dt);

}  // namespace Orvanta::Rally
