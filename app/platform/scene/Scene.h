#pragma once
// A scene: its root node, fog and background. Owned by its view or by the
// caller that renders it offscreen; main thread only.
#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/platform/scene/SceneNode.h"

namespace Orvanta {

// Linear fog from the start to the end distance from the camera, raised to
// the density exponent; off while the end is not past the start.
struct SceneFog {
  QColor color = Qt::white;
  double startDistance = 0.0;
  double endDistance = 0.0;
  double densityExponent = 1.0;

  bool isOn() const { return endDistance > startDistance; }
  // 0 (no fog) … 1 (fog colour only) at `distance`.
  double amount(double distance) const {
    if (!isOn()) return 0.0;
    const double t = std::clamp((distance - startDistance) / (endDistance - startDistance), 0.0, 1.0);
    return std::pow(t, densityExponent);
  }
};

struct Scene {
  const std::shared_ptr<SceneNode> rootNode = SceneNode::make();
  SceneFog fog;
  // Clear by default: what is behind the view shows through.
  QColor background = Qt::transparent;
  // When set, stretched over the whole view on top of `background` and
  // behind every node, unfogged (a sky); row 0 at the top.
  QImage backgroundImage;
  // When set, the background image is drawn only over the pixels this
  // node's geometry covers (at its own transform, outside the tree); the
  // rest shows `background`. For a scene whose distant walls always hide
  // most of the sky: the software renderers pay for every pixel a layer covers.
  std::shared_ptr<SceneNode> backgroundShape;
};

}  // namespace Orvanta
