#pragma once
// The model viewer's example as a scene: the chamfered 1.5 box in the
// neutral material, the key light (850, Euler (−0.6, −0.6, 0)) and the
// ambient light (350), and the orthographic camera orbiting at yaw 0.5,
// pitch 0.25, radius 8, its scale 2.1 ÷ min(aspect, 1). The renderer's
// goldens and the frame benchmark draw it.
#include <QSize>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/platform/scene/Scene.h"
#include "app/platform/scene/SceneShapes.h"

namespace OrvantaTest {

struct ViewerBoxScene {
  Orvanta::Scene scene;
  std::shared_ptr<Orvanta::SceneMaterial> material = std::make_shared<Orvanta::SceneMaterial>();
  std::shared_ptr<Orvanta::SceneNode> eye = Orvanta::SceneNode::make();

  explicit ViewerBoxScene(QSize pixels) {
    using namespace Orvanta;
    material->diffuse = QColor::fromRgbF(0.78F, 0.78F, 0.78F);
    material->specular = QColor::fromRgbF(0.18F, 0.18F, 0.18F);
    material->doubleSided = true;
    auto box = SceneShapes::box(1.5, 1.5, 1.5, 0.06);
    box->setFirstMaterial(material);
    scene.rootNode->addChild(SceneNode::make(box));
    const auto light = [&](SceneLightType type, double intensity) {
      auto node = SceneNode::make();
      node->light = std::make_shared<SceneLight>();
      node->light->type = type;
      node->light->intensity = intensity;
      scene.rootNode->addChild(node);
      return node;
    };
    light(SceneLightType::directional, 850)->setEulerAngles({-0.6F, -0.6F, 0});
    light(SceneLightType::ambient, 350);
    const double yaw = 0.5;
    const double pitch = 0.25;
    const double aspect = static_cast<double>(pixels.width()) / std::max(pixels.height(), 1);
    eye->camera = std::make_shared<SceneCamera>();
    eye->camera->usesOrthographicProjection = true;
    eye->camera->orthographicScale = 2.1 / std::min(aspect, 1.0);
    eye->camera->zNear = 0.01;
    eye->camera->zFar = 100;
    eye->position = {static_cast<float>(8 * std::cos(pitch) * std::sin(yaw)), static_cast<float>(8 * std::sin(pitch)),
                     static_cast<float>(8 * std::cos(pitch) * std::cos(yaw))};
    scene.rootNode->addChild(eye);
    eye->look({0, 0, 0});
  }
};

}  // namespace OrvantaTest
