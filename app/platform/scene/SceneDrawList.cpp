/*
 * Flattens a scene tree into lights and draw items for one camera. makeSceneDrawList first fixes
 * the view and projection, then DrawListWalk goes down from the root, passing world transform and
 * opacity to the children and appending to the list. The items are sorted last, once their depth
 * and blending are known.
 */
#include "app/platform/scene/SceneDrawList.h"

#include <algorithm>

namespace Orvanta {

namespace {

// One shared material stands in for every element without its own.
const std::shared_ptr<SceneMaterial>& defaultSceneMaterial() {
  static const auto material = std::make_shared<SceneMaterial>();
  return material;
}

struct DrawListWalk {
  const QMatrix4x4& cameraWorld;
  const QMatrix4x4& view;
  SceneDrawList& list;

  void visit(const SceneNode& node, const QMatrix4x4& parentWorld, double parentOpacity) {
    // Skips the whole subtree, lights included.
    if (node.hidden) return;
    QMatrix4x4 world = parentWorld * node.transform();
    // Children are visited with the turned matrix, so they turn with their parent.
    if (node.billboard) world = billboardTransform(world, cameraWorld);
    const double opacity = parentOpacity * node.opacity;
    if (node.light) addLight(*node.light, world);
    // At zero opacity only the geometry is dropped: lights still count, and the children are still
    // visited.
    if (node.geometry && opacity > 0.0) addGeometry(node, world, opacity);
    for (const auto& child : node.children()) visit(*child, world, opacity);
  }

  void addLight(const SceneLight& light, const QMatrix4x4& world) {
    if (light.type == SceneLightType::ambient) {
      // Ambient light has no place or direction, so it is summed into one value.
      list.ambient += light.radiance();
      return;
    }
    SceneDrawLight drawn;
    drawn.type = light.type;
    drawn.radiance = light.radiance();
    drawn.position = world.map(QVector3D());
    drawn.direction = world.mapVector(QVector3D(0, 0, -1)).normalized();
    // A plain pointer into the node's light, so the light must outlive the list.
    drawn.light = &light;
    list.lights.push_back(drawn);
  }

  void addGeometry(const SceneNode& node, const QMatrix4x4& world, double opacity) {
    const auto [low, high] = node.geometry->boundingBox();
    // The camera looks along −z, so a centre at view z = −5 gets depth 5. All elements of a node
    // share this depth.
    const double depth = -view.map(world.map((low + high) / 2.0F)).z();
    for (std::size_t k = 0; k < node.geometry->elements.size(); ++k) {
      if (node.geometry->elements[k].indexCount() == 0) continue;
      SceneDrawItem item;
      item.node = &node;
      item.geometry = node.geometry;
      item.element = k;
      item.material = node.geometry->materialForElement(k);
      if (!item.material) item.material = defaultSceneMaterial();
      item.world = world;
      item.opacity = opacity;
      item.blended = opacity < 1.0 || item.material->needsBlending();
      item.depth = depth;
      list.items.push_back(std::move(item));
    }
  }
};

}  // namespace

// Takes the camera's axes but keeps each column's length and the position, so the node's scale
// survives and its own rotation does not.
QMatrix4x4 billboardTransform(const QMatrix4x4& world, const QMatrix4x4& cameraWorld) {
  QMatrix4x4 turned;
  for (int c = 0; c < 3; ++c) {
    const float length = world.column(c).toVector3D().length();
    turned.setColumn(c, QVector4D(cameraWorld.column(c).toVector3D().normalized() * length, 0.0F));
  }
  turned.setColumn(3, world.column(3));
  return turned;
}

SceneDrawList makeSceneDrawList(const Scene& scene, const SceneNode& pointOfView, double aspect) {
  SceneDrawList list;
  const QMatrix4x4 cameraWorld = pointOfView.worldTransform();
  // The camera's own scale does not stretch the view.
  QMatrix4x4 cameraRigid;
  for (int c = 0; c < 3; ++c) cameraRigid.setColumn(c, QVector4D(cameraWorld.column(c).toVector3D().normalized(), 0));
  cameraRigid.setColumn(3, cameraWorld.column(3));
  list.view = cameraRigid.inverted();
  // A point of view without a camera gets the default projection.
  list.projection = (pointOfView.camera ? *pointOfView.camera : SceneCamera()).projection(aspect);
  DrawListWalk walk{cameraRigid, list.view, list};
  walk.visit(*scene.rootNode, QMatrix4x4(), 1.0);
  // Opaque first, each pass by rendering order; the blended pass far to near.
  std::stable_sort(list.items.begin(), list.items.end(), [](const SceneDrawItem& a, const SceneDrawItem& b) {
    if (a.blended != b.blended) return !a.blended;
    if (a.renderingOrder() != b.renderingOrder()) return a.renderingOrder() < b.renderingOrder();
    // Blended items at depths 3 and 8 draw 8 first. Opaque items of equal order compare equal, so
    // the stable sort leaves them in tree order.
    return a.blended && a.depth > b.depth;
  });
  return list;
}

}  // namespace Orvanta
