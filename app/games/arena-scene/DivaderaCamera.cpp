/*
 * Turns fighter positions into a framing and the framing into a camera transform. follow() keeps
 * the framing between frames and eases it, cameraShake() derives an offset from the live effects
 * alone, and placeCamera() joins the two without writing the shake back, so it never builds up in
 * the framing.
 */
#include "app/games/arena-scene/DivaderaCamera.h"

#include <algorithm>
#include <cmath>

namespace Orvanta::Arena {

namespace {

// tan(25°): a camera at distance d sees d times this above and below its
// centre through the 50° lens.
constexpr double halfHeightPerDistance = 0.46630765815499864;

}  // namespace

void DivaderaCamera::follow(std::span<const DivaderaFighter> fighters, bool smooth, double aspect) {
  // The core area is always framed.
  double left = -7, right = 7, bottom = -0.5, top = 6;
  for (const DivaderaFighter& f : fighters) {
    if (f.stocks <= 0 || f.respawn > 0) continue;
    // A fighter flung to x = 50 counts as 20, so one launch cannot zoom the view out without end.
    const double fx = std::clamp(f.x, -20.0, 20.0);
    const double fy = std::clamp(f.y + 1, -8.0, 18.0);
    left = std::min(left, fx);
    right = std::max(right, fx);
    bottom = std::min(bottom, fy);
    top = std::max(top, fy);
  }
  // The larger need wins: height plus 3 at each end, or width plus 3 at each side divided by the
  // aspect. The core area alone at aspect 1.6 needs max(6.25, 6.25), about 17.4 away, which the
  // next line raises to 20.
  const double halfHeight = std::max((top - bottom) / 2 + 3, ((right - left) + 6) / 2 / std::max(aspect, 0.4));
  const double targetDistance = std::max(halfHeight / halfHeightPerDistance + 4, 20.0);
  const double targetX = (left + right) / 2;
  const double targetY = (bottom + top) / 2;
  if (!smooth) {
    x = targetX;
    y = targetY;
    distance = targetDistance;
    return;
  }
  x += (targetX - x) * 0.12;
  y += (targetY - y) * 0.12;
  distance += (targetDistance - distance) * (targetDistance > distance ? 0.24 : 0.055);
}

double cameraShake(std::span<const DivaderaEffect> effects, double finishedFor, bool running, bool reduceMotion) {
  if (!running || reduceMotion) return 0;
  double strongest = 0;
  for (const DivaderaEffect& e : effects) {
    if (e.kind != DivaderaEffectKind::hit && e.kind != DivaderaEffectKind::impact) continue;
    const double age = (e.duration - e.life) + finishedFor;
    // Power 2 at age 0.05 gives 2 * 2/3 = 1.33, a shake of 0.053.
    strongest = std::max(strongest, e.power * std::max(0.0, 1 - age / 0.15));
  }
  return std::min(strongest * 0.04, 0.1);
}

void placeCamera(SceneNode& camera, const DivaderaCamera& framing, double shake, double t) {
  const double w = std::sin(95 * t);
  camera.position = QVector3D(static_cast<float>(framing.x + w * shake),
                              static_cast<float>(framing.y + 3.3 + 0.4 * w * shake),
                              static_cast<float>(framing.distance));
  camera.look(QVector3D(static_cast<float>(framing.x), static_cast<float>(framing.y), 0));
}

}  // namespace Orvanta::Arena
