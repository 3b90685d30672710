#include "app/platform/scene/SceneGeometry.h"

#include <algorithm>
#include <limits>

namespace Orvanta {

SceneGeometryElement SceneGeometryElement::make(ScenePrimitiveType type, const std::vector<std::uint32_t>& indices) {
  SceneGeometryElement element;
  element.primitiveType = type;
  const bool fits = std::ranges::all_of(indices, [](std::uint32_t index) {
    return index <= std::numeric_limits<std::uint16_t>::max();
  });
  if (fits) {
    element.indices = std::vector<std::uint16_t>(indices.begin(), indices.end());
  } else {
    element.indices = indices;
  }
  return element;
}

std::size_t SceneGeometryElement::indexCount() const {
  return std::visit([](const auto& list) { return list.size(); }, indices);
}

std::uint32_t SceneGeometryElement::index(std::size_t at) const {
  return std::visit([at](const auto& list) { return static_cast<std::uint32_t>(list[at]); }, indices);
}

void SceneGeometry::setFirstMaterial(std::shared_ptr<SceneMaterial> material) {
  if (materials.empty()) {
    materials.push_back(std::move(material));
  } else {
    materials.front() = std::move(material);
  }
}

void SceneGeometry::joinElements() {
  if (elements.size() < 2) return;
  std::vector<std::uint32_t> indices;
  for (const auto& element : elements) {
    if (element.primitiveType != ScenePrimitiveType::triangles) return;
    for (std::size_t i = 0; i < element.indexCount(); ++i) indices.push_back(element.index(i));
  }
  elements = {SceneGeometryElement::make(ScenePrimitiveType::triangles, indices)};
}

std::pair<QVector3D, QVector3D> SceneGeometry::boundingBox() const {
  if (positions.empty()) return {};
  QVector3D low = positions.front();
  QVector3D high = low;
  for (const QVector3D& p : positions) {
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], p[axis]);
      high[axis] = std::max(high[axis], p[axis]);
    }
  }
  return {low, high};
}

}  // namespace Orvanta
