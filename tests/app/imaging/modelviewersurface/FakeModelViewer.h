/*
 * Stands in for the viewer behind its assistant interface, holding plain public values that tests
 * can set directly or move through the overridden calls. Writing a field skips the wrap and clamps
 * that rotate and zoomBy apply. Nothing here notifies anyone, so a surface sees a change only when
 * it reads the values again.
 */
#pragma once
// The viewer as the surface sees it: the camera values with the viewer's
// wrap and clamps, the wireframe flag on the content's material, and the
// shown content's node (the example box of edge 1.5).
#include <QColor>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>

#include "app/interfaces/imaging/ModelViewerAssistantControlling.h"
#include "app/platform/scene/SceneShapes.h"

namespace OrvantaTest {

class FakeModelViewer : public Orvanta::ModelViewerAssistantControlling {
 public:
  // Null until a box is shown; content() then reports nothing.
  std::shared_ptr<Orvanta::SceneNode> node;
  std::shared_ptr<Orvanta::SceneMaterial> material = std::make_shared<Orvanta::SceneMaterial>();
  double yawValue = 0;
  double pitchValue = 0;
  double zoomValue = 1;
  bool wireframeValue = false;
  // Holds the factor as passed, before the zoom is clamped, so tests can check it apart from the
  // limits.
  std::optional<double> lastFactor;

  void showBox() {
    material->diffuse = QColor::fromRgbF(0.78F, 0.78F, 0.78F);
    material->specular = QColor::fromRgbF(0.18F, 0.18F, 0.18F);
    material->doubleSided = true;
    auto box = Orvanta::SceneShapes::box(1.5, 1.5, 1.5, 0.06);
    box->setFirstMaterial(material);
    // Each call makes a new node around the one shared material, so the content's identity changes
    // while its fill mode carries over.
    node = Orvanta::SceneNode::make(box);
  }

  std::optional<Orvanta::ModelViewerContent> content() const override {
    if (!node) return std::nullopt;
    // Fixed counts, not taken from the box's geometry.
    return Orvanta::ModelViewerContent{8, 12};
  }
  double yaw() const override { return yawValue; }
  double pitch() const override { return pitchValue; }
  double zoom() const override { return zoomValue; }
  bool wireframe() const override { return wireframeValue; }
  void rotate(double yawDelta, double pitchDelta) override {
    // Wraps yaw into -π to π: 3 + 0.5 becomes about -2.78.
    yawValue = std::remainder(yawValue + yawDelta, 2 * std::numbers::pi);
    pitchValue = std::clamp(pitchValue + pitchDelta, -1.45, 1.45);
  }
  void zoomBy(double factor) override {
    lastFactor = factor;
    zoomValue = std::clamp(zoomValue * factor, 0.25, 8.0);
  }
  void setWireframe(bool wireframe) override {
    wireframeValue = wireframe;
    material->fillMode = wireframe ? Orvanta::SceneFillMode::lines : Orvanta::SceneFillMode::fill;
  }
  void loadExample() override { showBox(); }
};

}  // namespace OrvantaTest
