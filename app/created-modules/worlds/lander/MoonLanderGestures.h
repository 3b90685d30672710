#pragma once
// The camera gestures every surface that shows the lander's scene shares
// (the wallpaper's layer, Rado Redozuz's scene). Main thread only.
#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <cmath>

#include "app/created-modules/worlds/lander/MoonLanderSession.h"

namespace Orvanta {

// A touchpad's pinch: each step's magnification applies to the zoom the
// pinch began with (`scale` carries the product), so the zoom's limits
// never eat part of a pinch. A step that would make the product zero,
// negative or not finite is ignored: the zoom and the product stay. False
// for a gesture that is not a pinch's.
inline bool pinchLanderCamera(MoonLanderSession& lander, const QNativeGestureEvent& gesture, double& scale) {
  switch (gesture.gestureType()) {
    case Qt::BeginNativeGesture:
      lander.setZoomOrigin(lander.currentCamera().zoom);
      scale = 1;
      return true;
    case Qt::ZoomNativeGesture: {
      const double from = lander.zoomOrigin() ? scale : 1;
      const double next = from * (1 + gesture.value());
      if (!std::isfinite(next) || next <= 0) return true;
      if (!lander.zoomOrigin()) lander.setZoomOrigin(lander.currentCamera().zoom);
      scale = next;
      lander.setZoom(*lander.zoomOrigin() * scale);
      return true;
    }
    case Qt::EndNativeGesture: lander.setZoomOrigin(std::nullopt); return true;
    default: return false;
  }
}

// Ctrl+wheel zooms by 1.25 a notch; false (not taken) without Ctrl.
inline bool wheelZoomLanderCamera(MoonLanderSession& lander, const QWheelEvent& event) {
  if (!(event.modifiers() & Qt::ControlModifier)) return false;
  lander.setZoom(lander.currentCamera().zoom * std::pow(1.25, event.angleDelta().y() / 120.0));
  return true;
}

}  // namespace Orvanta
