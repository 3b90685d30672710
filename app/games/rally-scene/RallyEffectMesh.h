#pragma once
// What the effects share: their one-mesh nodes (a frame's triangles and
// material shown on the node, or the node hidden when the frame made none)
// and their reach from the camera.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/games/rally-engine/RallyMath.h"
#include "app/platform/scene/SceneGeometry.h"
#include "app/platform/scene/SceneNode.h"

namespace Orvanta::Rally {

// Wheels and boosters farther from the camera spawn nothing.
inline constexpr double effectSpawnReach = 110;

inline QVector3D singlePrecision(Vec3 v) { return {float(v.x), float(v.y), float(v.z)}; }

inline bool withinEffectReach(Vec3 point, const QVector3D& eye) {
  return (singlePrecision(point) - eye).lengthSquared() < float(effectSpawnReach * effectSpawnReach);
}

// False (and the node hidden, its geometry kept) when `geometry` is empty.
inline bool showEffectMesh(SceneNode& node, std::shared_ptr<SceneGeometry> geometry,
                           const std::vector<std::uint32_t>& indices, std::shared_ptr<SceneMaterial> material) {
  if (geometry->positions.empty()) {
    node.hidden = true;
    return false;
  }
  geometry->elements.push_back(SceneGeometryElement::make(ScenePrimitiveType::triangles, indices));
  geometry->materials.push_back(std::move(material));
  node.geometry = std::move(geometry);
  node.hidden = false;
  return true;
}

}  // namespace Orvanta::Rally
