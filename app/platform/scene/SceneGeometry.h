#pragma once
// A mesh as plain data: vertex attributes, elements (triangles or lines
// over 16- or 32-bit indices) and the materials they take, element k the
// material k mod n. Shared by every node (and clone) that shows it; treat it
// as fixed once a node shows it and make a new one to change the mesh (the
// renderer keeps one upload per geometry object). Main thread only.
#include <QMatrix4x4>
#include <QVector2D>
#include <QVector3D>
#include <QVector4D>

#include <cstdint>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "app/platform/scene/SceneMaterial.h"

namespace Orvanta {

enum class ScenePrimitiveType { triangles, lines };

struct SceneGeometryElement {
  ScenePrimitiveType primitiveType = ScenePrimitiveType::triangles;
  std::variant<std::vector<std::uint16_t>, std::vector<std::uint32_t>> indices;

  // 16-bit indices when every index fits, else 32-bit.
  static SceneGeometryElement make(ScenePrimitiveType type, const std::vector<std::uint32_t>& indices);

  int bytesPerIndex() const { return indices.index() == 0 ? 2 : 4; }
  std::size_t indexCount() const;
  std::uint32_t index(std::size_t at) const;
  // Triangles or line segments.
  std::size_t primitiveCount() const {
    return indexCount() / (primitiveType == ScenePrimitiveType::triangles ? 3 : 2);
  }
};

struct SceneGeometry {
  std::vector<QVector3D> positions;
  // Each of these is empty or one per position.
  std::vector<QVector3D> normals;
  std::vector<QVector2D> textureCoordinates;
  std::vector<QVector4D> colors;
  std::vector<SceneGeometryElement> elements;
  std::vector<std::shared_ptr<SceneMaterial>> materials;

  static std::shared_ptr<SceneGeometry> make() { return std::make_shared<SceneGeometry>(); }

  // Element k's material (k mod the material count); none without materials.
  std::shared_ptr<SceneMaterial> materialForElement(std::size_t element) const {
    return materials.empty() ? nullptr : materials[element % materials.size()];
  }
  std::shared_ptr<SceneMaterial> firstMaterial() const { return materials.empty() ? nullptr : materials.front(); }
  void setFirstMaterial(std::shared_ptr<SceneMaterial> material);
  // For a shape of one material: its triangle elements joined into one, so
  // it is one draw call (a box is six otherwise). Lines are left alone.
  void joinElements();

  // Appends `source`'s vertices moved by `matrix` (normals by its normal
  // matrix), every attribute filled (normal (0, 0, 1), white); returns the
  // index of the first, for the elements that use them.
  std::uint32_t appendVertices(const SceneGeometry& source, const QMatrix4x4& matrix);

  // A new geometry sharing this one's vertex data and materials, with a
  // list of materials of its own to change.
  std::shared_ptr<SceneGeometry> copy() const { return std::make_shared<SceneGeometry>(*this); }

  // Minimum and maximum corner of the positions; both zero when empty.
  std::pair<QVector3D, QVector3D> boundingBox() const;
};

}  // namespace Orvanta
