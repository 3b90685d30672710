#pragma once
// One node of a scene tree: a transform (position, rotation, non-uniform
// scale) relative to its parent, and what it carries (geometry, light,
// camera). Nodes are held by shared_ptr; a parent owns its children, a child
// knows its parent without owning it. Plain data for the main thread; the
// renderer only reads it.
//
// Euler angles are (x pitch, y yaw, z roll), applied roll first, then yaw,
// then pitch: the rotation is Rx(pitch) · Ry(yaw) · Rz(roll).
#include <QMatrix4x4>
#include <QQuaternion>
#include <QString>
#include <QVector3D>

#include <memory>
#include <optional>
#include <vector>

#include "app/platform/scene/SceneCamera.h"
#include "app/platform/scene/SceneGeometry.h"
#include "app/platform/scene/SceneLight.h"

namespace Orvanta {

enum class SceneSearch { childrenOnly, recursively };

class SceneNode {
 public:
  static std::shared_ptr<SceneNode> make(std::shared_ptr<SceneGeometry> geometry = {});
  SceneNode() = default;
  SceneNode(const SceneNode&) = delete;
  SceneNode& operator=(const SceneNode&) = delete;
  ~SceneNode();

  QString name;
  QVector3D position;
  QVector3D scale{1.0F, 1.0F, 1.0F};
  // A hidden node hides its whole subtree (and its light).
  bool hidden = false;
  // Multiplied down the tree (presentationOpacity).
  double opacity = 1.0;
  // Greater orders draw later within their pass.
  int renderingOrder = 0;
  // The node's own geometry is clipped away below this height of its own
  // space: the part of a wall that always stands behind another. Clones
  // draw it whole.
  std::optional<float> hiddenBelow;
  bool castsShadow = true;
  // Turned every frame to face the point of view (its axes those of the camera).
  bool billboard = false;
  std::shared_ptr<SceneGeometry> geometry;
  std::shared_ptr<SceneLight> light;
  std::shared_ptr<SceneCamera> camera;

  QVector3D eulerAngles() const;
  void setEulerAngles(const QVector3D& radians);
  QQuaternion orientation() const { return orientation_; }
  void setOrientation(const QQuaternion& orientation);
  // Translation · rotation · scale.
  QMatrix4x4 transform() const;
  // Taken apart into position, rotation and scale (a shear is lost).
  void setTransform(const QMatrix4x4& matrix);
  // Turns the node so that its −z axis points at `worldTarget`, its +y as
  // near `worldUp` as that allows.
  void look(const QVector3D& worldTarget, const QVector3D& worldUp = {0.0F, 1.0F, 0.0F});

  QMatrix4x4 worldTransform() const;
  QVector3D worldPosition() const { return worldTransform().map(QVector3D()); }
  // `point` in this node's space converted into `node`'s (the world when none).
  QVector3D convertPosition(const QVector3D& point, const SceneNode* node) const;
  // Its opacity times every ancestor's.
  double presentationOpacity() const;
  // Hidden itself or through an ancestor.
  bool isHiddenInTree() const;

  SceneNode* parent() const { return parent_; }
  const std::vector<std::shared_ptr<SceneNode>>& children() const { return children_; }
  // Takes `child` from its former parent, if any.
  void addChild(const std::shared_ptr<SceneNode>& child);
  void insertChild(const std::shared_ptr<SceneNode>& child, std::size_t at);
  void removeFromParent();
  void removeAllChildren();
  std::shared_ptr<SceneNode> childNode(const QString& childName, SceneSearch search) const;

  // A copy of this subtree sharing geometry (so materials), lights and cameras.
  std::shared_ptr<SceneNode> clone() const;
  // One node with this node's transform and look whose one geometry holds
  // every visible geometry below it, moved into its space, each element
  // keeping its own material; no children.
  std::shared_ptr<SceneNode> flattenedClone() const;

 private:
  void copyLookTo(SceneNode& node) const;

  SceneNode* parent_ = nullptr;
  std::vector<std::shared_ptr<SceneNode>> children_;
  QQuaternion orientation_;
  // Kept so that angles read back as they were set.
  std::optional<QVector3D> eulerAsSet_;
};

}  // namespace Orvanta
