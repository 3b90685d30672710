/*
 * Builds, joins and measures mesh data held in parallel vertex arrays, with index lists that refer
 * into them. Appending moves a source's vertices into another geometry and returns the offset its
 * indices need there; the caller adds that offset and builds the elements itself. Index lists go
 * through one factory that picks their width, and readers get 32-bit values whichever width is
 * stored.
 */
#include "app/platform/scene/SceneGeometry.h"

#include <algorithm>
#include <limits>

namespace Orvanta {

SceneGeometryElement SceneGeometryElement::make(ScenePrimitiveType type, const std::vector<std::uint32_t>& indices) {
  SceneGeometryElement element;
  element.primitiveType = type;
  // A single index above 65535 puts the whole list in 32 bits; an empty list counts as fitting.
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
    // One line element leaves the geometry as it was, since nothing has been changed yet.
    if (element.primitiveType != ScenePrimitiveType::triangles) return;
    for (std::size_t i = 0; i < element.indexCount(); ++i) indices.push_back(element.index(i));
  }
  // The joined element is number 0, so all its triangles take the first material.
  elements = {SceneGeometryElement::make(ScenePrimitiveType::triangles, indices)};
}

std::uint32_t SceneGeometry::appendVertices(const SceneGeometry& source, const QMatrix4x4& matrix) {
  const QMatrix3x3 normalMatrix = matrix.normalMatrix();
  // Read before anything is appended: with 24 vertices already here the offset is 24, and the
  // source's index 3 becomes 27.
  const auto offset = static_cast<std::uint32_t>(positions.size());
  const std::size_t count = source.positions.size();
  for (std::size_t i = 0; i < count; ++i) {
    positions.push_back(matrix.map(source.positions[i]));
    QVector3D normal(0, 0, 1);
    if (i < source.normals.size()) {
      const QVector3D n = source.normals[i];
      normal = QVector3D(normalMatrix(0, 0) * n.x() + normalMatrix(0, 1) * n.y() + normalMatrix(0, 2) * n.z(),
                         normalMatrix(1, 0) * n.x() + normalMatrix(1, 1) * n.y() + normalMatrix(1, 2) * n.z(),
                         normalMatrix(2, 0) * n.x() + normalMatrix(2, 1) * n.y() + normalMatrix(2, 2) * n.z())
                   .normalized();
    }
    // Pushed even when the source has none, so that entry i of every array still describes the
    // same vertex after further appends.
    normals.push_back(normal);
    textureCoordinates.push_back(i < source.textureCoordinates.size() ? source.textureCoordinates[i] : QVector2D());
    colors.push_back(i < source.colors.size() ? source.colors[i] : QVector4D(1, 1, 1, 1));
  }
  return offset;
}

std::pair<QVector3D, QVector3D> SceneGeometry::boundingBox() const {
  if (positions.empty()) return {};
  // Starting from a real vertex rather than zero keeps the origin out of a box that lies away from
  // it.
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
