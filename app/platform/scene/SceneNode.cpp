/*
 * Keeps a tree of nodes, each with a position, rotation and scale relative to its parent, and
 * answers questions about the world by walking up the parent pointers on every call, with nothing
 * cached. A parent owns its children through shared pointers while a child points back with a raw
 * one, so whatever changes a child list must change both sides. Rotation is held as a quaternion,
 * next to the Euler angles it was last set from, if any. Copies are built from the same pieces: a
 * clone repeats the tree, a flattened clone merges its visible geometry into one node.
 */
#include "app/platform/scene/SceneNode.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvanta {

namespace {

// Angles here are in radians, while QQuaternion::fromAxisAndAngle takes degrees.
constexpr float degreesPerRadian = static_cast<float>(180.0 / std::numbers::pi);

QQuaternion rotationFromEuler(const QVector3D& radians) {
  // Rx · Ry · Rz: a vector is turned by roll first, then yaw, then pitch.
  return QQuaternion::fromAxisAndAngle(1, 0, 0, radians.x() * degreesPerRadian) *
         QQuaternion::fromAxisAndAngle(0, 1, 0, radians.y() * degreesPerRadian) *
         QQuaternion::fromAxisAndAngle(0, 0, 1, radians.z() * degreesPerRadian);
}

QVector3D eulerFromRotation(const QQuaternion& rotation) {
  const QMatrix3x3 r = rotation.toRotationMatrix();
  // r = Rx·Ry·Rz has r02 = sin(yaw), r12 = −sin(pitch)·cos(yaw),
  // r22 = cos(pitch)·cos(yaw), r01 = −cos(yaw)·sin(roll), r00 = cos(yaw)·cos(roll).
  const float sinYaw = std::clamp(r(0, 2), -1.0F, 1.0F);
  const float yaw = std::asin(sinYaw);
  // With yaw near ±90° pitch and roll turn about the same axis and the usual terms fall to about
  // zero. Roll is then set to 0 and pitch takes the whole turn: pitch 30°, yaw 90°, roll 20° comes
  // back as 50°, 90°, 0°.
  if (std::fabs(sinYaw) > 0.99999F) {
    return {std::atan2(r(2, 1), r(1, 1)), yaw, 0.0F};
  }
  return {std::atan2(-r(1, 2), r(2, 2)), yaw, std::atan2(-r(0, 1), r(0, 0))};
}

// Appends `node`'s geometry, moved by `matrix` (its transform relative to
// the flattened node), then its visible children's.
void appendFlattened(const SceneNode& node, const QMatrix4x4& matrix, SceneGeometry& merged,
                     const std::shared_ptr<SceneMaterial>& fallback) {
  if (node.geometry && !node.geometry->positions.empty()) {
    const SceneGeometry& source = *node.geometry;
    const std::uint32_t offset = merged.appendVertices(source, matrix);
    for (std::size_t k = 0; k < source.elements.size(); ++k) {
      const SceneGeometryElement& element = source.elements[k];
      std::vector<std::uint32_t> indices(element.indexCount());
      for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = element.index(i) + offset;
      merged.elements.push_back(SceneGeometryElement::make(element.primitiveType, indices));
      const auto material = source.materialForElement(k);
      // One material is pushed per element, so the merged lists stay equally long and element k
      // finds material k. A source of six elements sharing two materials adds six entries.
      merged.materials.push_back(material ? material : fallback);
    }
  }
  for (const auto& child : node.children()) {
    // Skipping a hidden child skips everything below it too.
    if (!child->hidden) appendFlattened(*child, matrix * child->transform(), merged, fallback);
  }
}

}  // namespace

std::shared_ptr<SceneNode> SceneNode::make(std::shared_ptr<SceneGeometry> geometry) {
  auto node = std::make_shared<SceneNode>();
  node->geometry = std::move(geometry);
  return node;
}

// Children may outlive this node through other shared pointers, so their raw back pointers are
// cleared.
SceneNode::~SceneNode() {
  for (const auto& child : children_) child->parent_ = nullptr;
}

// Angles read back from a rotation need not be those set: the arcsine keeps yaw within ±90°, so a
// yaw of 120° would return as 60° with pitch and roll half a turn off. The stored angles avoid
// that jump.
QVector3D SceneNode::eulerAngles() const { return eulerAsSet_ ? *eulerAsSet_ : eulerFromRotation(orientation_); }

void SceneNode::setEulerAngles(const QVector3D& radians) {
  orientation_ = rotationFromEuler(radians);
  eulerAsSet_ = radians;
}

// Angles stored earlier no longer describe the rotation, so they are dropped and worked out on
// demand.
void SceneNode::setOrientation(const QQuaternion& orientation) {
  orientation_ = orientation.normalized();
  eulerAsSet_.reset();
}

// A point is scaled first, then rotated, then moved: (1, 0, 0) with scale 2, a quarter turn about
// z and position (5, 0, 0) lands on (5, 2, 0).
QMatrix4x4 SceneNode::transform() const {
  QMatrix4x4 matrix;
  matrix.translate(position);
  matrix.rotate(orientation_);
  matrix.scale(scale);
  return matrix;
}

void SceneNode::setTransform(const QMatrix4x4& matrix) {
  position = matrix.column(3).toVector3D();
  QVector3D axes[3];
  for (int c = 0; c < 3; ++c) axes[c] = matrix.column(c).toVector3D();
  QVector3D lengths(axes[0].length(), axes[1].length(), axes[2].length());
  // A mirroring matrix keeps its handedness in the x scale.
  if (QVector3D::dotProduct(QVector3D::crossProduct(axes[0], axes[1]), axes[2]) < 0) lengths.setX(-lengths.x());
  scale = lengths;
  QMatrix3x3 rotation;
  for (int c = 0; c < 3; ++c) {
    // Dividing by the signed length turns a mirrored x axis back, leaving a proper rotation: a
    // diagonal of (−2, 3, 4) gives that scale and no turn. A column of length zero stays zero
    // instead of being divided by it.
    const QVector3D axis = lengths[c] != 0.0F ? axes[c] / lengths[c] : QVector3D();
    for (int r = 0; r < 3; ++r) rotation(r, c) = axis[r];
  }
  setOrientation(QQuaternion::fromRotationMatrix(rotation));
}

void SceneNode::look(const QVector3D& worldTarget, const QVector3D& worldUp) {
  const QVector3D from = worldPosition();
  const QVector3D forward = worldTarget - from;
  // A target at the node's own position gives no direction, so the orientation is kept.
  if (forward.lengthSquared() == 0.0F) return;
  // fromDirection turns +z onto the direction: the node looks along −z.
  QQuaternion world = QQuaternion::fromDirection(-forward.normalized(), worldUp);
  // The orientation is relative to the parent, so the parent's world rotation is taken out. Its
  // axes are normalized first to drop scale, and the conjugate of a unit quaternion is its
  // inverse.
  if (parent_ != nullptr) {
    QMatrix4x4 parentWorld = parent_->worldTransform();
    QMatrix3x3 parentRotation;
    for (int c = 0; c < 3; ++c) {
      const QVector3D axis = parentWorld.column(c).toVector3D().normalized();
      for (int r = 0; r < 3; ++r) parentRotation(r, c) = axis[r];
    }
    world = QQuaternion::fromRotationMatrix(parentRotation).conjugated() * world;
  }
  setOrientation(world);
}

QMatrix4x4 SceneNode::worldTransform() const {
  QMatrix4x4 matrix = transform();
  // Each ancestor multiplies from the left, so the outermost transform is applied last.
  for (const SceneNode* at = parent_; at != nullptr; at = at->parent_) matrix = at->transform() * matrix;
  return matrix;
}

// Goes through world space; a null `node` leaves the result there.
QVector3D SceneNode::convertPosition(const QVector3D& point, const SceneNode* node) const {
  const QVector3D world = worldTransform().map(point);
  return node == nullptr ? world : node->worldTransform().inverted().map(world);
}

// Opacities multiply up the tree: 0.5 under a parent of 0.5 gives 0.25. The hidden flag plays no
// part.
double SceneNode::presentationOpacity() const {
  double product = opacity;
  for (const SceneNode* at = parent_; at != nullptr; at = at->parent_) product *= at->opacity;
  return product;
}

bool SceneNode::isHiddenInTree() const {
  for (const SceneNode* at = this; at != nullptr; at = at->parent_) {
    if (at->hidden) return true;
  }
  return false;
}

void SceneNode::addChild(const std::shared_ptr<SceneNode>& child) { insertChild(child, children_.size()); }

void SceneNode::insertChild(const std::shared_ptr<SceneNode>& child, std::size_t at) {
  if (!child || child.get() == this) return;
  // `child` may refer to an entry of the very list that the removal changes, so a pointer held
  // here keeps the node alive and reachable.
  const auto keep = child;
  keep->removeFromParent();
  keep->parent_ = this;
  // `at` counts positions after the removal, and one past the end is clamped: moving the first of
  // three children with `at` 3 finds two left and appends it.
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(std::min(at, children_.size())), keep);
}

void SceneNode::removeFromParent() {
  if (parent_ == nullptr) return;
  auto& siblings = parent_->children_;
  std::erase_if(siblings, [this](const std::shared_ptr<SceneNode>& sibling) { return sibling.get() == this; });
  parent_ = nullptr;
}

void SceneNode::removeAllChildren() {
  for (const auto& child : children_) child->parent_ = nullptr;
  children_.clear();
}

// All direct children are tried before any subtree, then the subtrees in order, depth first. This
// node's own name is not tested.
std::shared_ptr<SceneNode> SceneNode::childNode(const QString& childName, SceneSearch search) const {
  for (const auto& child : children_) {
    if (child->name == childName) return child;
  }
  if (search == SceneSearch::recursively) {
    for (const auto& child : children_) {
      if (auto found = child->childNode(childName, search)) return found;
    }
  }
  return nullptr;
}

void SceneNode::copyLookTo(SceneNode& node) const {
  node.name = name;
  node.position = position;
  node.scale = scale;
  node.hidden = hidden;
  node.opacity = opacity;
  node.renderingOrder = renderingOrder;
  node.castsShadow = castsShadow;
  node.billboard = billboard;
  // The rotation and its stored angles go together, so the copy reports the same Euler angles.
  node.orientation_ = orientation_;
  node.eulerAsSet_ = eulerAsSet_;
}

// The geometry is shared, not duplicated, while every descendant is cloned as a new node. The copy
// has no parent.
std::shared_ptr<SceneNode> SceneNode::clone() const {
  auto copy = make(geometry);
  copyLookTo(*copy);
  copy->light = light;
  copy->camera = camera;
  for (const auto& child : children_) copy->addChild(child->clone());
  return copy;
}

std::shared_ptr<SceneNode> SceneNode::flattenedClone() const {
  auto flat = make();
  copyLookTo(*flat);
  // The clone is shown even where this node was hidden; hidden descendants
  // leave nothing in it.
  flat->hidden = false;
  auto merged = SceneGeometry::make();
  // Elements without a material take one white Blinn material, as drawing them would.
  appendFlattened(*this, QMatrix4x4(), *merged, std::make_shared<SceneMaterial>());
  if (!merged->positions.empty()) flat->geometry = merged;
  return flat;
}

}  // namespace Orvanta
