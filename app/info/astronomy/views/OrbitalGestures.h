#pragma once
// The orbit view's gesture arithmetic: a drag turns the view around the Sun
// and tilts it by moving toward or away from the Sun; a pinch scales the
// zoom. Pure; the view keeps the live state and writes the model once, at
// a gesture's end.
#include <QPointF>

namespace Orvanta {

struct OrbitalDragState {
  QPointF previousLocation;
  double yaw = 0;   // degrees, not reduced during the drag
  double tilt = 0;  // degrees, within -180...180
};

// Near the Sun the angle is unstable: inside this radius only tilt moves.
inline constexpr double orbitalDeadZonePoints = 24;

OrbitalDragState orbitalDragStep(OrbitalDragState state, QPointF location, QPointF sunCentre);
// The orbit view's zoom for a committed zoom and a pinch's magnification.
double orbitalLiveZoom(double zoom, double magnification);

}  // namespace Orvanta
