#pragma once
// The arena's framing: where the one camera looks and how far back it
// stands. It frames every fighter still in play, zooms out quickly as
// they spread and in slowly as they gather, and the placement shakes it
// for at most 0.15 s after a hit or impact.
//
// Thread: main thread, inside the scene's update.
#include <span>

#include "app/games/arena-engine/DivaderaRecords.h"
#include "app/platform/scene/SceneNode.h"

namespace Orvanta::Arena {

struct DivaderaCamera {
  // The framed centre (the camera looks at it) and the camera's z.
  double x = 0, y = 2.5, distance = 29;

  // Moves toward the fighters' frame: a fixed share each rendered frame
  // with `smooth`, at once without it. `aspect` is width over height.
  void follow(std::span<const DivaderaFighter> fighters, bool smooth, double aspect);
};

// The shake of this frame: the strongest fresh hit or impact, none unless
// the match runs in view with motion allowed.
double cameraShake(std::span<const DivaderaEffect> effects, double finishedFor, bool running, bool reduceMotion);

// 3.3 above the framed centre, looking down at it, moved by the shake
// along sin(95 t).
void placeCamera(SceneNode& camera, const DivaderaCamera& framing, double shake, double t);

}  // namespace Orvanta::Arena
