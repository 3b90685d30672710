#pragma once
// What one frame draws, worked out from the scene as plain data (no GPU):
// the visible elements in drawing order (the opaque pass by rendering
// order, then the blended pass by rendering order and from far to near),
// with their world transforms, billboards turned to the point of view, and
// the lights that shine. The renderer draws exactly this list.
#include <QMatrix4x4>
#include <QVector3D>

#include <memory>
#include <vector>

#include "app/platform/scene/Scene.h"

namespace Orvanta {

struct SceneDrawItem {
  const SceneNode* node = nullptr;
  std::shared_ptr<SceneGeometry> geometry;
  std::size_t element = 0;
  // Never null: elements without a material take a shared white Blinn one.
  std::shared_ptr<SceneMaterial> material;
  QMatrix4x4 world;
  double opacity = 1.0;
  bool blended = false;
  // Distance in front of the camera of the geometry's centre.
  double depth = 0.0;

  int renderingOrder() const { return node->renderingOrder; }
};

struct SceneDrawLight {
  SceneLightType type = SceneLightType::directional;
  QVector3D radiance;
  // World space; the direction the light travels.
  QVector3D position;
  QVector3D direction{0.0F, 0.0F, -1.0F};
  const SceneLight* light = nullptr;
};

struct SceneDrawList {
  QMatrix4x4 view;
  QMatrix4x4 projection;
  std::vector<SceneDrawItem> items;
  std::vector<SceneDrawLight> lights;
  QVector3D ambient;
};

// `pointOfView` is a node of the scene; without a camera it sees as a
// default perspective camera.
SceneDrawList makeSceneDrawList(const Scene& scene, const SceneNode& pointOfView, double aspect);

// `world` turned to the camera's axes, keeping its position and scale.
QMatrix4x4 billboardTransform(const QMatrix4x4& world, const QMatrix4x4& cameraWorld);

}  // namespace Orvanta
