/*
 * Builds nodes from one material recipe and a few basic shapes. Boxes and rods go through the same
 * step, which joins a geometry's elements, gives them one material and wraps the result in a node.
 * A new rod carries its length in its geometry, while the placing function scales a cylinder that
 * must have height 1, so a node from the one does not suit the other.
 */
#include "app/games/rally-scene/RallySceneParts.h"

#include <QQuaternion>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/platform/scene/SceneMaterial.h"
#include "app/platform/scene/SceneNode.h"
#include "app/platform/scene/SceneShapes.h"

namespace Orvanta::Rally {

std::shared_ptr<SceneMaterial> rallyMaterial(const QColor& color, bool constant) {
  auto material = std::make_shared<SceneMaterial>();
  material->diffuse = color;
  material->lightingModel = constant ? SceneLightingModel::constant : SceneLightingModel::blinn;
  material->specular = rallyWhite(0.15);
  material->shininess = 0.2;
  return material;
}

QColor rallyWhite(double level) { return QColor::fromRgbF(float(level), float(level), float(level), 1.0f); }

std::shared_ptr<SceneNode> rallyShapeNode(std::shared_ptr<SceneGeometry> geometry,
                                          std::shared_ptr<SceneMaterial> material, QVector3D position) {
  // This changes the caller's geometry in place, its material list included.
  geometry->joinElements();
  geometry->materials = {std::move(material)};
  auto node = SceneNode::make(std::move(geometry));
  node->position = position;
  return node;
}

std::shared_ptr<SceneNode> rallyBox(QVector3D size, QVector3D position, std::shared_ptr<SceneMaterial> material) {
  return rallyShapeNode(SceneShapes::box(size.x(), size.y(), size.z()), std::move(material), position);
}

std::shared_ptr<SceneNode> rallyRod(double radius, QVector3D from, QVector3D to,
                                    std::shared_ptr<SceneMaterial> material, int segments) {
  auto node = rallyShapeNode(SceneShapes::cylinder(radius, (to - from).length(), segments), std::move(material));
  node->position = (from + to) / 2;
  const QVector3D d = to - from;
  // Coinciding ends give no direction to turn to, so the node then keeps its orientation.
  if (d.lengthSquared() > 0) node->setOrientation(QQuaternion::rotationTo(QVector3D(0, 1, 0), d.normalized()));
  return node;
}

void placeRallyRod(SceneNode& node, QVector3D from, QVector3D to) {
  const QVector3D d = to - from;
  // The floor keeps the division below defined and the scale above zero when the points coincide.
  const float length = std::max(d.length(), 0.001f);
  node.position = (from + to) / 2;
  node.scale = QVector3D(1, length, 1);
  node.setOrientation(QQuaternion::rotationTo(QVector3D(0, 1, 0), d / length));
}

}  // namespace Orvanta::Rally
