#pragma once
// The effects' one-mesh nodes: a frame's triangles and material shown on the
// node, or the node hidden when the frame made none.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/platform/scene/SceneGeometry.h"
#include "app/platform/scene/SceneNode.h"

namespace Orvanta::Rally {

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
