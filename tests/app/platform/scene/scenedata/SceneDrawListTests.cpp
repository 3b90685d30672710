// What a frame draws, as data: the passes and their order, lights and
// their strengths, the cameras' projections and the fog.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/platform/scene/SceneDrawList.h"
#include "app/platform/scene/SceneShapes.h"

namespace {

using namespace Orvanta;

// Adds a named unit plane at depth z to the scene's root. The name is what the order test
// compares.
std::shared_ptr<SceneNode> planeAt(Scene& scene, const QString& name, float z, double opacity, int order = 0) {
  auto node = SceneNode::make(SceneShapes::plane(1, 1));
  node->name = name;
  node->position = {0, 0, z};
  node->opacity = opacity;
  node->renderingOrder = order;
  scene.rootNode->addChild(node);
  return node;
}

TEST(SceneDrawOrder, OpaqueFirstThenBlendedFromFarToNearEachByRenderingOrder) {
  Scene scene;
  auto eye = SceneNode::make();
  eye->camera = std::make_shared<SceneCamera>();
  eye->position = {0, 0, 10};
  scene.rootNode->addChild(eye);
  // In tree order: blended near, opaque, blended far, an overlay drawn last
  // of the opaque ones, an additive glow (blended at full opacity).
  planeAt(scene, "near glass", 2, 0.5);
  planeAt(scene, "wall", 0, 1.0);
  planeAt(scene, "far glass", -3, 0.5);
  planeAt(scene, "overlay", 5, 1.0, 100);
  auto glow = planeAt(scene, "glow", -1, 1.0);
  auto additive = std::make_shared<SceneMaterial>();
  additive->blendMode = SceneBlendMode::add;
  additive->lightingModel = SceneLightingModel::constant;
  glow->geometry->setFirstMaterial(additive);

  // The eye stands at z = 10 and looks towards negative z, so depth is 10 − z: far glass 13, glow
  // 11, near glass 8, which is the blended order. The overlay is nearer than the wall but follows
  // it because of its rendering order of 100.
  const SceneDrawList list = makeSceneDrawList(scene, *eye, 1.0);
  std::vector<QString> order;
  for (const auto& item : list.items) order.push_back(item.node->name);
  EXPECT_EQ(order, (std::vector<QString>{"wall", "overlay", "far glass", "glow", "near glass"}));
  EXPECT_DOUBLE_EQ(list.items[2].depth, 13.0);
}

TEST(SceneLights, StrengthIsIntensityOverAThousandAndAmbientLightsAddUp) {
  Scene scene;
  // Returns the node so that a caller can still move it, hide it or recolour its light.
  const auto lit = [&](SceneLightType type, double intensity) {
    auto node = SceneNode::make();
    node->light = std::make_shared<SceneLight>();
    node->light->type = type;
    node->light->intensity = intensity;
    scene.rootNode->addChild(node);
    return node;
  };
  lit(SceneLightType::directional, 850);
  lit(SceneLightType::ambient, 350);
  lit(SceneLightType::ambient, 150)->light->color = QColor::fromRgbF(1, 0, 0);
  auto spot = lit(SceneLightType::spot, 1650);
  spot->position = {0, 4, 0};
  lit(SceneLightType::directional, 1000)->hidden = true;

  // Ambient lights go into one sum and the others into the list, in tree order. White at 0.35 plus
  // red at 0.15 gives 0.5 in red and 0.35 in green. The root serves as the eye, since the lights
  // are all that is checked.
  const SceneDrawList list = makeSceneDrawList(scene, *scene.rootNode, 1.0);
  ASSERT_EQ(list.lights.size(), 2U) << "the hidden light is off";
  EXPECT_NEAR(list.lights[0].radiance.x(), 0.85F, 1e-6F);
  EXPECT_NEAR(list.lights[1].radiance.y(), 1.65F, 1e-6F);
  EXPECT_NEAR(list.lights[1].position.y(), 4.0F, 1e-6F);
  EXPECT_NEAR(list.ambient.x(), 0.5F, 1e-6F);
  EXPECT_NEAR(list.ambient.y(), 0.35F, 1e-6F);
}

TEST(SceneCameras, ProjectionsFollowTheirScaleAndFieldOfView) {
  // `point` lies in camera space on the edge of the view, and `expected` is where it must land,
  // with 1 being the right or top edge.
  struct Case {
    const char* name;
    SceneCamera camera;
    double aspect;
    QVector3D point;
    QVector2D expected;
  };
  SceneCamera orthographic;
  orthographic.usesOrthographicProjection = true;
  orthographic.orthographicScale = 2.1;
  orthographic.zNear = 0.01;
  SceneCamera perspective;
  perspective.fieldOfView = 58;
  perspective.zNear = 0.2;
  perspective.zFar = 900;
  SceneCamera horizontal = perspective;
  horizontal.projectionDirection = SceneProjectionDirection::horizontal;
  // Half of 58° in radians, hence 360 rather than 180. Its tangent, about 0.554, is the half
  // extent of the view at distance 1, so 10 units away the edge is at about 5.54.
  const auto halfTangent = static_cast<float>(std::tan(58 * std::numbers::pi / 360));
  const Case cases[] = {
      // The scale is half the visible height; the width follows the aspect.
      {"orthographic, wide", orthographic, 1.5, {2.1F * 1.5F, 2.1F, -5}, {1, 1}},
      {"orthographic, tall", orthographic, 0.5, {1.05F, 2.1F, -50}, {1, 1}},
      {"perspective, vertical", perspective, 2.0, {0, halfTangent * 10, -10}, {0, 1}},
      {"perspective, horizontal", horizontal, 2.0, {halfTangent * 10, 0, -10}, {1, 0}},
  };
  for (const Case& c : cases) {
    // map() divides by w, which makes the result normalised device coordinates. The orthographic
    // cases use depths of 5 and 50 to show that distance does not change the size there.
    const QVector3D ndc = c.camera.projection(c.aspect).map(c.point);
    EXPECT_NEAR(ndc.x(), c.expected.x(), 1e-4F) << c.name;
    EXPECT_NEAR(ndc.y(), c.expected.y(), 1e-4F) << c.name;
  }
}

TEST(SceneFogAmount, LinearFromStartToEndRaisedToTheExponent) {
  SceneFog fog;
  // A fresh fog is off and adds nothing, even far away.
  EXPECT_FALSE(fog.isOn());
  EXPECT_EQ(fog.amount(500), 0.0);
  fog.startDistance = 100;
  fog.endDistance = 240;
  EXPECT_EQ(fog.amount(50), 0.0);
  // 170 is 70 into a range of 140, so one half; the exponent of 2 below turns that into 0.25.
  // Distances outside the range are held at 0 and 1.
  EXPECT_DOUBLE_EQ(fog.amount(170), 0.5);
  EXPECT_EQ(fog.amount(1000), 1.0);
  fog.densityExponent = 2;
  EXPECT_DOUBLE_EQ(fog.amount(170), 0.25);
}

}  // namespace
