#include "app/platform/scene/SceneJoin.h"

#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace Orvanta {

namespace {

// What a joined piece must share with the others of its node: everything
// the renderer reads from a material.
using Look = std::tuple<int, quint64, double, quint64, double, quint64, double, quint64, bool>;

Look lookOf(const SceneMaterial& m) {
  return {static_cast<int>(m.lightingModel), m.diffuse.rgba64(), m.diffuseIntensity, m.specular.rgba64(), m.shininess,
          m.emission.rgba64(), m.emissionIntensity, m.multiply.rgba64(), m.doubleSided};
}

bool joinable(const SceneMaterial& m) {
  return !m.needsBlending() && m.diffuseImage.isNull() && m.fillMode == SceneFillMode::fill &&
         m.writesToDepthBuffer && m.readsFromDepthBuffer;
}

// A node drawn as it stands: seen, opaque and in the plain order.
bool plainNode(const SceneNode& node) {
  return !node.hidden && node.opacity == 1.0 && !node.billboard && !node.hiddenBelow && node.renderingOrder == 0 &&
         !node.light && !node.camera;
}

bool joinableGeometry(const SceneGeometry& geometry, const QMatrix4x4& matrix) {
  // A mirroring transform turns the winding over, which the join would lose.
  if (geometry.positions.empty() || matrix.determinant() <= 0) return false;
  for (std::size_t k = 0; k < geometry.elements.size(); ++k) {
    const auto material = geometry.materialForElement(k);
    if (geometry.elements[k].primitiveType != ScenePrimitiveType::triangles || !material || !joinable(*material))
      return false;
  }
  return true;
}

struct Piece {
  SceneNode* node;
  QMatrix4x4 placed;
};

// The plain descendants of `node` with joinable geometry, placed in the
// space `matrix` maps from; not those in `own` nor anything under them.
void gather(SceneNode& node, const QMatrix4x4& matrix, const std::set<const SceneNode*>& own,
            std::vector<Piece>& pieces) {
  for (const auto& child : node.children()) {
    if (own.contains(child.get()) || !plainNode(*child)) continue;
    const QMatrix4x4 placed = matrix * child->transform();
    if (child->geometry && joinableGeometry(*child->geometry, placed)) pieces.push_back({child.get(), placed});
    gather(*child, placed, own, pieces);
  }
}

}  // namespace

void joinAlikePieces(SceneNode& parent, const std::set<const SceneNode*>& own) {
  std::vector<Piece> pieces;
  gather(parent, QMatrix4x4(), own, pieces);
  std::map<Look, int> uses;
  for (const Piece& piece : pieces)
    for (std::size_t k = 0; k < piece.node->geometry->elements.size(); ++k)
      ++uses[lookOf(*piece.node->geometry->materialForElement(k))];
  // One geometry a look, of its own vertices only: the driver shades every
  // vertex between the lowest and the highest index a draw is given.
  std::map<Look, std::pair<std::shared_ptr<SceneGeometry>, std::vector<std::uint32_t>>> joined;
  for (const Piece& piece : pieces) {
    const SceneGeometry& source = *piece.node->geometry;
    bool shared = true;
    for (std::size_t k = 0; k < source.elements.size(); ++k) shared = shared && uses[lookOf(*source.materialForElement(k))] > 1;
    // Alone in its look, a piece stays as it is.
    if (!shared) continue;
    for (std::size_t k = 0; k < source.elements.size(); ++k) {
      const auto material = source.materialForElement(k);
      auto& [geometry, indices] = joined[lookOf(*material)];
      if (!geometry) {
        geometry = SceneGeometry::make();
        geometry->materials = {material};
      }
      const std::uint32_t offset = geometry->appendVertices(source, piece.placed);
      const SceneGeometryElement& element = source.elements[k];
      for (std::size_t i = 0; i < element.indexCount(); ++i) indices.push_back(element.index(i) + offset);
    }
    piece.node->geometry.reset();
  }
  for (auto& [look, made] : joined) {
    made.first->elements = {SceneGeometryElement::make(ScenePrimitiveType::triangles, made.second)};
    parent.addChild(SceneNode::make(std::move(made.first)));
  }
}

}  // namespace Orvanta
