#pragma once
// The orbit view's gesture arithmetic: a drag turns the view around the Sun
// and tilts it by moving toward or away from the Sun; a pinch scales the
// zoom. Pure; the view keeps the live state and writes the model once, at
// a gesture's end.
#include <QPointF>

#include <optional>

class QEvent;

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

// Follows a native pinch (the touchpad's zoom gesture) for the atlas's views:
// false for any other event. While it runs `magnification` grows; at its
// end `ended` holds the whole magnification and `magnification` is 1 again.
bool followPinch(QEvent* event, double& magnification, std::optional<double>& ended);
// Ctrl+wheel beside the pinch: a factor of 1.1 per notch.
double wheelZoomFactor(int angleDeltaY);

}  // namespace Orvanta
