#include "app/info/astronomy/views/OrbitalGestures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvanta {

OrbitalDragState orbitalDragStep(OrbitalDragState state, QPointF location, QPointF sunCentre) {
  const QPointF a = state.previousLocation - sunCentre;
  const QPointF b = location - sunCentre;
  const double r1 = std::hypot(a.x(), a.y());
  const double r2 = std::hypot(b.x(), b.y());
  double radial = 0;
  if (std::min(r1, r2) >= orbitalDeadZonePoints) {
    const double theta = std::atan2(a.x() * b.y() - a.y() * b.x(), a.x() * b.x() + a.y() * b.y());
    const double delta = theta * 180 / std::numbers::pi;
    // Turned over, a clockwise sweep must still turn the scene clockwise.
    state.yaw += std::cos(state.tilt * std::numbers::pi / 180) < 0 ? -delta : delta;
    radial = r2 - r1;
  } else {
    radial = state.previousLocation.y() - location.y();
  }
  state.tilt = std::min(std::max(state.tilt + 0.3 * radial, -180.0), 180.0);
  state.previousLocation = location;
  return state;
}

double orbitalLiveZoom(double zoom, double magnification) {
  return std::min(std::max(zoom * magnification, 0.55), 3.0);
}

}  // namespace Orvanta
