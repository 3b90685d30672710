#pragma once
// A fighter's computed body: key points, angles and up to three capsule hit
// volumes, from its record and a moment of its move. The engine hits with
// it and the scene draws it, so what is seen to swing is what hits.
//
// Plain values; any thread.
#include <optional>

#include "app/games/arena-engine/DivaderaRecords.h"

namespace Orvanta::Arena {

struct DivaderaPoint {
  double x = 0, y = 0;
  friend bool operator==(const DivaderaPoint&, const DivaderaPoint&) = default;
};

// Every point within radius of the segment; the second end strikes.
struct DivaderaHitVolume {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, radius = 0;
  friend bool operator==(const DivaderaHitVolume&, const DivaderaHitVolume&) = default;
};

struct DivaderaPose {
  DivaderaPoint center;
  double lean = 0, twist = 0, headTilt = 0, charge = 0;
  DivaderaPoint leftShoulder, rightShoulder, leftElbow, rightElbow, leftHand, rightHand, leftHip, rightHip, leftKnee,
      rightKnee, leftFoot, rightFoot, tailBase, tailTip, leftWingTip, rightWingTip, ribbonBase, ribbonTip, weaponBase,
      weaponHead;
  std::optional<DivaderaHitVolume> volume1, volume2, volume3;

  // With useTimer the moment is the move's own (and the resting pose when no
  // move runs); without it the attack shape is taken at `time`.
  static DivaderaPose make(const DivaderaFighter& fighter, double time, bool useTimer);
};

}  // namespace Orvanta::Arena
