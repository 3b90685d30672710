#pragma once
// What module control asks of the 3D model viewer beyond the desktop's
// needs: the shown mesh's size, the camera and the wireframe flag, with the
// viewer's own relative moves. The viewer implements it and hands it out
// through `ModelViewerControlling::assistantControls()`.
//
// Thread: main thread only. No call fails.
#include <optional>

namespace Orvanta {

struct ModelViewerContent {
  int vertices = 0;
  int triangles = 0;
};

class ModelViewerAssistantControlling {
 public:
  virtual ~ModelViewerAssistantControlling() = default;
  virtual std::optional<ModelViewerContent> content() const = 0;
  virtual double yaw() const = 0;    // radians, -pi...pi
  virtual double pitch() const = 0;  // radians
  virtual double zoom() const = 0;
  virtual bool wireframe() const = 0;
  // Both deltas finite: yaw becomes the IEEE remainder of the sum by 2 pi,
  // pitch the sum clamped to -1.45...1.45.
  virtual void rotate(double yawDelta, double pitchDelta) = 0;
  // A finite factor above 0: zoom times it, clamped to 0.25...8.
  virtual void zoomBy(double factor) = 0;
  // Restyles the shown mesh at once, also for an unchanged value.
  virtual void setWireframe(bool wireframe) = 0;
  // Unless loading: the generated "Example cube", error cleared, view reset.
  virtual void loadExample() = 0;
};

}  // namespace Orvanta
