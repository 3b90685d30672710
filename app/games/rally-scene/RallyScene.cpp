/*
 * Keeps a scene graph in step with a rally engine that it reads but does not change. The
 * constructor makes the textures, shared materials, lights, sky and obstacle prototypes. After
 * that, render does the work per frame: it brings stage, cars and badges up to date, picks a
 * camera, refreshes the ground strip, places obstacles, crates and cars, and ends with the
 * effects. Cars, setups and profiles are matched by racer index. The order counts: cars are
 * rebuilt before badges are drawn, and the camera is placed before badge areas and effects are
 * worked out.
 */
#include "app/games/rally-scene/RallyScene.h"

#include <QFont>
#include <QMatrix4x4>
#include <QPainter>
#include <QPainterPath>
#include <QQuaternion>
#include <QVector4D>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "app/games/rally-engine/RallyCanyonTerrain.h"
#include "app/games/rally-engine/RallyContact.h"
#include "app/games/rally-engine/RallyEngine.h"
#include "app/games/rally-scene/RallyArt.h"
#include "app/games/rally-scene/RallyEffectMesh.h"
#include "app/games/rally-scene/RallyModuleNode.h"
#include "app/games/rally-scene/RallySceneParts.h"
#include "app/platform/scene/Scene.h"
#include "app/platform/scene/SceneMaterial.h"
#include "app/platform/scene/SceneNode.h"
#include "app/platform/scene/SceneShapes.h"

namespace Orvanta::Rally {

namespace {

using RallyArt::SystemColor;
using RallyArt::systemColor;
QQuaternion singleQuat(Quat q) { return QQuaternion(float(q.w), float(q.x), float(q.y), float(q.z)); }
QColor rgbF(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b), 1.0f); }

std::shared_ptr<SceneNode> lightNode(SceneLightType type, const QColor& color, double intensity, QVector3D euler = {}) {
  auto light = std::make_shared<SceneLight>();
  light->type = type;
  light->color = color;
  light->intensity = intensity;
  auto node = SceneNode::make();
  node->light = std::move(light);
  node->setEulerAngles(euler);
  return node;
}

std::shared_ptr<SceneNode> cone(double top, double bottom, double height, QVector3D at,
                                std::shared_ptr<SceneMaterial> material) {
  return rallyShapeNode(SceneShapes::cone(top, bottom, height, 6), std::move(material), at);
}

std::shared_ptr<SceneNode> ball(double radius, QVector3D at, std::shared_ptr<SceneMaterial> material,
                                QVector3D scale = {1, 1, 1}, int segments = 8) {
  auto node = rallyShapeNode(SceneShapes::sphere(radius, segments), std::move(material), at);
  node->scale = scale;
  return node;
}

std::shared_ptr<SceneMaterial> wireframe(const QColor& color) {
  auto material = rallyMaterial(color);
  material->fillMode = SceneFillMode::lines;
  return material;
}

// The flat-shaded spike, made once and shared.
std::shared_ptr<SceneGeometry> spikeGeometry(const std::shared_ptr<SceneMaterial>& snow) {
  // The rock the engine collides with, drawn as it is.
  std::array<QVector3D, 7> vertices;
  // The target array holds seven vertices and transform does not check it, so rockVertices must
  // not return more.
  std::ranges::transform(RallyContact::rockVertices(), vertices.begin(), [](Vec3 v) { return singlePrecision(v); });
  const auto& faces = RallyContact::rockTriangles();
  auto geometry = SceneGeometry::make();
  std::vector<std::uint32_t> indices;
  for (const auto& [a, b, c] : faces) {
    // Each face gets three vertices of its own with the face normal; shared corners would need one
    // blended normal and lose the flat look.
    const QVector3D n = QVector3D::crossProduct(vertices[b] - vertices[a], vertices[c] - vertices[a]).normalized();
    for (const int v : {a, b, c}) {
      indices.push_back(std::uint32_t(geometry->positions.size()));
      geometry->positions.push_back(vertices[v]);
      geometry->normals.push_back(n);
    }
  }
  geometry->elements.push_back({ScenePrimitiveType::triangles, std::move(indices)});
  geometry->materials = {snow};
  return geometry;
}

bool isLive(const RallyBody& body) { return !body.fallen; }

// Copies those of the first two bodies that have not fallen; later racers never count. The result
// can be empty, so render checks that before it measures distances.
std::vector<RallyBody> liveCars(const std::vector<RallyBody>& bodies) {
  std::vector<RallyBody> live;
  for (std::size_t i = 0; i < std::min<std::size_t>(bodies.size(), 2); ++i)
    if (isLive(bodies[i])) live.push_back(bodies[i]);
  return live;
}

// Lays the shadow plane on ground with unit normal n, its length along the car's heading. The
// heading is projected onto the ground; when the car points almost straight along n that leaves
// under 0.05, too short to give a steady direction, and the car's sideways axis supplies one
// instead.
QQuaternion shadowOrientation(Vec3 n, const RallyBody& body) {
  Vec3 f = body.forward();
  f = f - dot(f, n) * n;
  if (length(f) < 0.05) f = cross(rotate(body.rotation, {1, 0, 0}), n);
  f = normalized(f);
  const Vec3 r = normalized(cross(n, f));
  // The plane's own y axis points backwards: r, -f and n form a right-handed set, which fromAxes
  // needs to give a plain rotation. With +f the set would be mirrored.
  return QQuaternion::fromAxes(singlePrecision(r), singlePrecision(-f), singlePrecision(n)).normalized();
}

}  // namespace

// Members are initialised in the order of their declaration, so sand_ has to be declared before
// strip_, which is built from it. apply returns at once for the stage already held, so the
// constructor must itself set up sky, fog, foliage and prototypes for the initial stage_.
RallyScene::RallyScene()
    : scene_(std::make_shared<Scene>()),
      camera_(SceneNode::make()),
      scenery_(SceneNode::make()),
      sun_(SceneNode::make()),
      headBeam_(SceneNode::make()),
      sand_(rallyMaterial(rgbF(0.43, 0.32, 0.23))),
      strip_(sand_) {
  for (int i = 0; i < 6; ++i) paintImages_[std::size_t(i)] = RallyArt::paintImage(i);
  glowImage_ = RallyArt::glowImage();
  contactImage_ = RallyArt::contactImage();
  green_ = rallyMaterial(rgbF(0.28, 0.40, 0.28));
  wood_ = rallyMaterial(rgbF(0.42, 0.30, 0.20));
  dry_ = rallyMaterial(rgbF(0.65, 0.51, 0.32));
  rubber_ = rallyMaterial(rallyWhite(0.075));
  steel_ = rallyMaterial(rallyWhite(0.55));
  cliffImage_ = RallyArt::cliffImage(stage_);
  skyline_ = RallyArt::skyline(stage_);
  skyline_->name = QStringLiteral("rallySkyline");

  auto& root = *scene_->rootNode;
  root.addChild(strip_.node());
  root.addChild(scenery_);
  const RallyArt::Palette palette(stage_);
  scene_->fog.color = palette.haze;
  sand_->diffuse = Qt::white;
  sand_->specular = Qt::black;
  green_->diffuse = palette.foliage;
  scene_->fog.startDistance = 100;
  scene_->fog.endDistance = 240;
  scene_->backgroundImage = RallyArt::skyImage(stage_);
  scene_->backgroundShape = RallyArt::skyShape(stage_);

  auto camera = std::make_shared<SceneCamera>();
  camera->fieldOfView = 58;
  camera->zNear = 0.2;
  camera->zFar = 900;
  camera_->camera = std::move(camera);
  root.addChild(camera_);

  root.addChild(lightNode(SceneLightType::ambient, rgbF(0.83, 0.91, 1.0), 120));
  root.addChild(lightNode(SceneLightType::directional, rgbF(1.0, 0.76, 0.48), 1450, {-0.28f, -0.85f, 0}));
  root.addChild(lightNode(SceneLightType::directional, QColor(117, 159, 203), 260, {-0.4f, 2.3f, 0}));

  auto sunMaterial = rallyMaterial(QColor(255, 241, 206), true);
  sunMaterial->writesToDepthBuffer = false;
  sun_->geometry = SceneShapes::sphere(3.6, 12);
  sun_->geometry->materials = {sunMaterial};
  root.addChild(sun_);
  root.addChild(skyline_);

  for (const auto kind : {RallyObstacleKind::tree, RallyObstacleKind::cactus, RallyObstacleKind::bush,
                          RallyObstacleKind::tumbleweed, RallyObstacleKind::jackrabbit})
    prototypes_[kind] = prototype(kind);

  auto beam = std::make_shared<SceneLight>();
  beam->type = SceneLightType::spot;
  beam->intensity = 1650;
  beam->spotInnerAngle = 35;
  beam->spotOuterAngle = 65;
  beam->attenuationStartDistance = 8;
  beam->attenuationEndDistance = 65;
  beam->color = rgbF(1.0, 0.95, 0.79);
  headBeam_->light = std::move(beam);
  root.addChild(headBeam_);
  root.addChild(dust_.node());
  root.addChild(water_.node());
  root.addChild(boostTrail_.node());
}

RallyScene::~RallyScene() = default;

void RallyScene::placeCamera(QVector3D eye, QQuaternion orientation) {
  camera_->position = eye;
  camera_->setOrientation(orientation);
  keepSkylineAt(eye);
}

// Centres the backdrop on the eye, so that driving never brings it nearer.
void RallyScene::keepSkylineAt(QVector3D eye) {
  skyline_->position = eye;
  scene_->backgroundShape->position = eye;
  // The inner ring's foot where the ground always hides it from here.
  const auto hidden = strip_.hidesBelow(eye, RallyArt::skylineRadii[1]);
  // hiddenBelow is measured from the skyline node, which now sits at the eye: ground hiding
  // everything below 12 with the eye at 15 gives -3. The skyline needs at least two children, the
  // second being the inner ring.
  skyline_->children()[1]->hiddenBelow =
      hidden ? std::optional<float>(float(*hidden - eye.y())) : std::nullopt;
  const bool feetHidden = strip_.hidesSkirtFeet(eye);
  for (const auto& wall : strip_.node()->children())
    if (const auto foot = wall->childNode(QStringLiteral("skirtFoot"), SceneSearch::childrenOnly)) foot->hidden = feetHidden;
}

// Switches the scenery to another stage and leaves the cars alone. Obstacle nodes are clones of
// the old stage's prototypes, so they go and placeObstacles clones them afresh. Crates look the
// same on each stage and are placed again per frame, so they stay.
void RallyScene::apply(RallyStage stage) {
  if (stage == stage_) return;
  stage_ = stage;
  // Seed and anchor may be the same on the new stage, so the strip has to be told that its ground
  // is out of date; render then rebuilds it with the new cliffImage_.
  strip_.invalidate();
  chase_ = {};
  for (const auto& [id, node] : objectNodes_) node->removeFromParent();
  objectNodes_.clear();
  const RallyArt::Palette palette(stage);
  green_->diffuse = palette.foliage;
  scene_->fog.color = palette.haze;
  scene_->backgroundImage = RallyArt::skyImage(stage);
  scene_->backgroundShape = RallyArt::skyShape(stage);
  cliffImage_ = RallyArt::cliffImage(stage);
  skyline_->removeFromParent();
  skyline_ = RallyArt::skyline(stage);
  skyline_->name = QStringLiteral("rallySkyline");
  scene_->rootNode->addChild(skyline_);
  for (const auto kind : {RallyObstacleKind::tree, RallyObstacleKind::cactus, RallyObstacleKind::bush,
                          RallyObstacleKind::tumbleweed, RallyObstacleKind::jackrabbit})
    prototypes_[kind] = prototype(kind);
}

// Models one obstacle for the current stage around the origin, with the ground at y = 0. The kind
// names a role, not a shape: cactus gives a branched column in desert and canyon, an ellipsoid in
// forest, three spikes in alpine and two cones in savanna.
std::shared_ptr<SceneNode> RallyScene::prototype(RallyObstacleKind kind) const {
  auto model = SceneNode::make();
  const auto add = [&](std::shared_ptr<SceneNode> part) { model->addChild(part); };
  const auto rod = [&](double radius, QVector3D a, QVector3D b, const std::shared_ptr<SceneMaterial>& m) {
    add(rallyRod(radius, a, b, m));
  };
  const bool desertModels = kind != RallyObstacleKind::tree && (stage_ == RallyStage::desert || stage_ == RallyStage::canyon);
  const auto snow = rallyMaterial(rgbF(0.87, 0.94, 0.97));
  if (desertModels) {
    switch (kind) {
      case RallyObstacleKind::cactus:
        rod(0.27, {0, 0, 0}, {0, 3.8f, 0}, green_);
        rod(0.19, {0, 1.4f, 0}, {-1, 1.4f, 0}, green_);
        rod(0.19, {-1, 1.4f, 0}, {-1, 2.1f, 0}, green_);
        rod(0.19, {0, 1.4f, 0}, {1, 1.4f, 0}, green_);
        rod(0.19, {1, 1.4f, 0}, {1, 2.9f, 0}, green_);
        break;
      case RallyObstacleKind::bush:
        for (const float x : {-0.45f, 0.0f, 0.45f}) add(ball(0.6, {x, 0.45f, 0}, green_, {1, 0.75f, 1}, 6));
        break;
      case RallyObstacleKind::tumbleweed: add(ball(0.65, {0, 0.65f, 0}, wireframe(rgbF(0.65, 0.51, 0.32)))); break;
      case RallyObstacleKind::jackrabbit:
        add(rallyBox({0.32f, 0.35f, 0.7f}, {0, 0.35f, 0}, dry_));
        add(rallyBox({0.25f, 0.3f, 0.27f}, {0, 0.6f, 0.28f}, dry_));
        for (const float x : {-0.09f, 0.09f}) {
          rod(0.05, {x, 0.65f, 0.28f}, {x, 1.13f, 0.34f}, dry_);
          add(rallyBox({0.12f, 0.16f, 0.3f}, {x, 0.14f, -0.2f}, dry_));
        }
        break;
      case RallyObstacleKind::tree: break;
    }
    return model->flattenedClone();
  }
  const bool forest = stage_ == RallyStage::forest, alpine = stage_ == RallyStage::alpine,
             savanna = stage_ == RallyStage::savanna;
  switch (kind) {
    case RallyObstacleKind::tree:
      rod(0.23, {0, 0, 0}, {0, 4.6f, 0}, wood_);
      if (forest || alpine) {
        // Each pair is a radius and the height of the cone's middle. The lowest tier spans 1.3 to
        // 4.1 and its snow cap 2.4 to 4.2. At height 2.4 the tier's radius is about 1.09 and the
        // cap's 1.4, so the snow lies outside the green instead of inside it.
        const std::array<std::pair<float, float>, 3> tiers{{{1.8f, 2.7f}, {1.38f, 3.7f}, {0.96f, 4.7f}}};
        const std::array<std::pair<float, float>, 3> caps{{{1.4f, 3.3f}, {1.05f, 4.3f}, {0.7f, 5.3f}}};
        for (std::size_t i = 0; i < 3; ++i) {
          add(cone(0, tiers[i].first, 2.8, {0, tiers[i].second, 0}, green_));
          if (alpine) add(cone(0, caps[i].first, 1.8, {0, caps[i].second, 0}, snow));
        }
      } else {
        const double r = savanna ? 2.2 : 1.6;
        for (const float side : {-1.0f, 1.0f}) {
          rod(0.15, {0, 2.4f, 0}, {1.4f * side, 4.0f, 0}, wood_);
          add(ball(r, {1.2f * side, 4.4f, 0}, green_, {1, 0.3f, 0.8f}));
        }
      }
      break;
    case RallyObstacleKind::cactus:
      if (forest) add(ball(1.0, {0, 0.65f, 0}, steel_, {1, 0.85f, 0.9f}));
      if (alpine) {
        const auto spike = spikeGeometry(snow);
        for (const float x : {-0.42f, 0.0f, 0.42f}) {
          auto node = SceneNode::make(spike);
          node->position = {x, 0, 0};
          add(node);
        }
      }
      if (savanna) {
        add(cone(0, 1.0, 2.7, {0, 1.35f, 0}, wood_));
        add(cone(0, 0.55, 1.8, {0.5f, 0.9f, 0.2f}, wood_));
      }
      break;
    case RallyObstacleKind::bush:
      if (forest)
        for (int i = 0; i < 5; ++i) {
          // 1.256 is a fifth of a full turn in radians, so the five rods spread evenly.
          const double a = 1.256 * i;
          rod(0.12, {0, 0.1f, 0}, {float(0.8 * std::cos(a)), 0.65f, float(0.8 * std::sin(a))}, green_);
        }
      if (alpine)
        for (const float x : {-1.0f, 0.0f, 1.0f})
          rod(0.06, {0.45f * x, 0, 0}, {0.63f * x, 0.65f, 0.3f}, wood_);
      if (savanna)
        for (int i = -2; i <= 2; ++i) add(cone(0, 0.16, 0.8, {0.22f * float(i), 0.4f, 0}, green_));
      break;
    case RallyObstacleKind::tumbleweed:
      if (forest)
        for (const QVector3D at : {QVector3D(0, 0.15f, 0), QVector3D(0.3f, 0.3f, 0), QVector3D(0, 0.45f, 0.2f),
                                   QVector3D(0.3f, 0.6f, 0.2f)})
          add(cone(0, 0.35, 0.2, at, dry_));
      if (alpine) add(ball(0.65, {0, 0.65f, 0}, snow));
      if (savanna) add(ball(0.65, {0, 0.65f, 0}, wireframe(systemColor(SystemColor::brown))));
      break;
    case RallyObstacleKind::jackrabbit: {
      const auto fur = rallyMaterial(forest    ? systemColor(SystemColor::orange)
                                     : alpine ? systemColor(SystemColor::gray)
                                              : rgbF(0.65, 0.46, 0.24));
      const float y0 = savanna ? 0.8f : 0.35f;
      add(rallyBox({0.35f, 0.35f, 0.8f}, {0, y0, 0}, fur));
      add(rallyBox({0.25f, 0.3f, 0.32f}, {0, y0 + 0.23f, 0.38f}, fur));
      for (const auto [x, z] : {std::pair{-0.13f, -0.25f}, std::pair{-0.13f, 0.25f}, std::pair{0.13f, -0.25f},
                                std::pair{0.13f, 0.25f}})
        rod(0.05, {x, y0, z}, {x, 0.05f, z}, fur);
      if (forest) {
        rod(0.12, {0, y0, -0.3f}, {0, y0 + 0.15f, -1.0f}, fur);
        for (const float x : {-0.09f, 0.09f}) add(cone(0, 0.09, 0.22, {x, y0 + 0.5f, 0.36f}, fur));
      }
      if (savanna)
        for (const float x : {-0.09f, 0.09f}) rod(0.035, {x, y0 + 0.3f, 0.40f}, {x, y0 + 0.85f, 0.32f}, wood_);
      if (alpine) add(ball(0.1, {0, y0 + 0.4f, 0.3f}, fur, {1.5f, 0.7f, 1}));
      break;
    }
  }
  return model->flattenedClone();
}

std::shared_ptr<SceneNode> RallyScene::lightGlow(const QColor& color, double size, bool rear) const {
  auto material = rallyMaterial(Qt::white, true);
  material->diffuseImage = glowImage_;
  material->multiply = color;
  material->blendMode = SceneBlendMode::add;
  material->transparency = 0.6;
  material->writesToDepthBuffer = false;
  auto node = rallyShapeNode(SceneShapes::plane(size, 0.7 * size), material, {0, 0, rear ? -0.04f : 0.04f});
  node->name = QStringLiteral("rallyLightGlow");
  if (rear) node->setEulerAngles({0, float(pi), 0});
  return node;
}

// Replaces all cars after a change of setups. Clearing profiles_ makes render see different names
// and redraw the badges, which the new badge nodes need because they start without geometry.
void RallyScene::rebuild(const std::vector<RallySetup>& setups) {
  boostTrail_.reset();
  for (const auto& car : cars_) car.node->removeFromParent();
  for (const auto& car : cars_) car.shadow->removeFromParent();
  for (const auto& car : cars_) car.badge->removeFromParent();
  cars_.clear();
  profiles_.clear();
  setups_ = setups;
  for (std::size_t i = 0; i < setups.size(); ++i) buildCar(i, setups[i]);
}

// Builds one car in body coordinates, with z forward and the origin at the middle of the body.
// Parts that move later are kept in Car for poseCar. Calls must come in racer order, since the new
// car is appended and then found by index.
void RallyScene::buildCar(std::size_t index, const RallySetup& setup) {
  Car car;
  const float W = float(setup.bodyWidth), H = float(setup.bodyHeight), L = float(setup.bodyLength);
  const auto firstPart = [&](RallyPartSlot slot) -> const RallyPart* {
    const auto it = std::ranges::find_if(setup.parts, [slot](const RallyPart& p) { return p.slot == slot; });
    return it == setup.parts.end() ? nullptr : &*it;
  };
  const RallyPart* paintPart = firstPart(RallyPartSlot::paint);
  // Valid parts keep variants in 0...5; anything else wraps.
  const int paintIndex = paintPart ? ((paintPart->variant % 6) + 6) % 6 : int(index % 6);
  const QColor paintColor = RallyArt::paintColors()[std::size_t(paintIndex)];
  auto paint = rallyMaterial(Qt::white);
  paint->diffuseImage = paintImages_[std::size_t(paintIndex)];
  paint->specular = rallyWhite(0.42);
  paint->shininess = 0.65;
  auto trim = rallyMaterial(QColor(210, 205, 190));
  if (paintPart) {
    switch (paintPart->modifier) {
      case RallyPartModifier::satin:
        paint->shininess = 0.12;
        paint->specular = rallyWhite(0.2);
        break;
      case RallyPartModifier::contrast: trim->diffuse = QColor(41, 54, 61); break;
      case RallyPartModifier::numbered: trim->diffuse = paintColor; break;
      default: break;
    }
  }
  auto outline = rallyMaterial(paintColor, true);
  outline->fillMode = SceneFillMode::lines;
  const auto tailRed = rallyMaterial(systemColor(SystemColor::red), true);
  const auto reverseWhite = rallyMaterial(Qt::white, true);
  const auto headLamp = rallyMaterial(rgbF(1.0, 0.96, 0.78), true);

  car.node = SceneNode::make();
  // The shell and its outline have to stay the first two children: poseCar finds them by position
  // when dents change their shape.
  car.node->addChild(rallyBox({W, H, L}, {}, paint));
  auto outlineBox = rallyBox({W + 0.005f, H + 0.005f, L + 0.005f}, {}, outline);
  outlineBox->hidden = true;
  car.node->addChild(outlineBox);
  for (const float side : {-0.35f, 0.35f}) {
    auto lamp = rallyBox({0.23f, 0.1f, 0.03f}, {side * W, 0, -L / 2 - 0.02f}, tailRed);
    lamp->addChild(lightGlow(systemColor(SystemColor::red), 0.65, true));
    car.node->addChild(lamp);
  }
  for (const float t : {-0.25f, 0.25f}) {
    auto reverse = rallyBox({0.14f, 0.12f, 0.035f}, {t * W, 0.14f, -L / 2 - 0.025f}, reverseWhite);
    reverse->addChild(lightGlow(Qt::white, 0.7, true));
    auto head = rallyBox({0.27f, 0.16f, 0.035f}, {t * W, 0.04f, L / 2 + 0.025f}, headLamp);
    auto glow = lightGlow(QColor(255, 227, 163), 1.15, false);
    head->addChild(glow);
    car.node->addChild(reverse);
    car.node->addChild(head);
    car.reverseLights.push_back(reverse);
    car.headLights.push_back(head);
    car.headLights.push_back(glow);
  }
  car.badge = SceneNode::make();
  car.badge->name = QStringLiteral("rallyBadge%1").arg(index);
  car.badge->billboard = true;
  scene_->rootNode->addChild(car.badge);

  const float r = float(setup.wheelRadius), w = float(setup.wheelWidth);
  const QQuaternion axle = QQuaternion::fromAxisAndAngle(0, 0, 1, 90);
  for (int k = 0; k < setup.wheelCount(); ++k) {
    // poseCar overwrites the pivot's rotation with spin and steering, so the fixed turn onto the
    // axle sits on the tyre and hub below it.
    auto pivot = SceneNode::make();
    auto tire = rallyShapeNode(SceneShapes::cylinder(r, w, setup.tire == RallyTire::trail ? 10 : 12), rubber_);
    tire->setOrientation(axle);
    auto hub = rallyShapeNode(SceneShapes::cylinder(0.6 * r, w + 0.015, 8), trim);
    hub->setOrientation(axle);
    pivot->addChild(tire);
    pivot->addChild(hub);
    pivot->addChild(rallyBox({w + 0.03f, 1.2f * r, setup.tire == RallyTire::sand ? 0.12f : 0.06f}, {}, steel_));
    if (setup.tire != RallyTire::allTerrain)
      pivot->addChild(rallyBox({w + 0.015f, 0.055f, 1.85f * r}, {}, setup.tire == RallyTire::studded ? steel_ : rubber_));
    car.node->addChild(pivot);
    car.wheels.push_back(pivot);
    // Springs and links get their two ends from placeRallyRod in poseCar, so the place and turn
    // given here do not last.
    auto spring = rallyShapeNode(SceneShapes::cylinder(0.045, 1, 6), steel_, {0, -0.5f, 0});
    spring->setOrientation(QQuaternion::fromAxisAndAngle(0, 0, 1, 180));
    car.node->addChild(spring);
    car.springs.push_back(spring);
    // Two links per wheel, in wheel order: wheel 3 owns links 6 and 7, which is how poseCar looks
    // them up.
    for (int l = 0; l < 2; ++l) {
      auto link = rallyShapeNode(SceneShapes::cylinder(0.04, 1, 6), steel_, {0, 0.5f, 0});
      link->name = QStringLiteral("suspensionLink");
      car.node->addChild(link);
      car.links.push_back(link);
    }
  }
  if (const RallyPart* trimPart = firstPart(RallyPartSlot::trim)) {
    // The remainder of a negative number is not positive in C++, so 3 is added before the second
    // remainder: -1 becomes 2 and takes the default shape.
    switch (((trimPart->variant % 3) + 3) % 3) {
      case 0:
        car.node->addChild(rallyBox({0.95f * W, 0.06f, 0.35f}, {0, H / 2 + 0.25f, -0.35f * L}, trim));
        car.node->addChild(rallyRod(0.04, {0, H / 2, -0.35f * L}, {0, H / 2 + 0.25f, -0.35f * L}, steel_));
        break;
      case 1: car.node->addChild(rallyRod(0.025, {0, H / 2, 0}, {0, H / 2 + 0.65f, 0}, steel_)); break;
      default: car.node->addChild(rallyBox({0.65f * W, 0.12f, 0.18f}, {0, H / 2 + 0.06f, 0}, trim)); break;
    }
  }
  if (setup.leaningUnit) {
    car.leaningWeight = rallyBox({0.44f, 0.5f, 0.44f}, {}, trim);
    car.leaningWeight->name = QStringLiteral("rallyLeaningWeight");
    car.leaningWeight->addChild(rallyBox({0.46f, 0.08f, 0.46f}, {}, rallyMaterial(paintColor, true)));
    car.leaningArm = rallyShapeNode(SceneShapes::cylinder(0.055, 1, 6), steel_, {0, 0.5f, 0});
    car.leaningArm->name = QStringLiteral("rallyLeaningArm");
    car.node->addChild(car.leaningWeight);
    car.node->addChild(car.leaningArm);
  }
  for (const auto& module : setup.modules) {
    auto node = rallyModuleNode(module, setup);
    car.node->addChild(node);
    if (auto flap = node->childNode(QStringLiteral("rallyAeroFlap"), SceneSearch::childrenOnly))
      car.aeroFlaps.emplace_back(flap, module.kind);
    if (module.kind == RallyModuleKind::booster) {
      auto flame = RallyBoostTrail::makeFlame(module, setup);
      car.node->addChild(flame);
      car.boostFlames.push_back(flame);
    }
  }
  scene_->rootNode->addChild(car.node);

  auto shadowMaterial = rallyMaterial(Qt::white, true);
  shadowMaterial->diffuseImage = contactImage_;
  shadowMaterial->writesToDepthBuffer = false;
  car.shadow = rallyShapeNode(SceneShapes::plane(setup.trackWidth + 1.2, setup.bodyLength + 1.6), shadowMaterial);
  car.shadow->setEulerAngles({float(-pi / 2), 0, 0});
  scene_->rootNode->addChild(car.shadow);
  cars_.push_back(std::move(car));
}

// Draws the name plate of one racer at 256 by 64, the same 4 to 1 shape as the plane in
// redrawBadges; a different ratio would stretch the text. An index without a profile gives a
// transparent image.
QImage RallyScene::badgeImage(int index) const {
  QImage image(256, 64, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  if (index < 0 || std::size_t(index) >= profiles_.size()) return image;
  const RallyBadge& profile = profiles_[std::size_t(index)];
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // The drawing's origin is the bottom left: a rectangle (x, y, w, h) lies at 64 - y - h.
  const auto flipped = [](double x, double y, double w, double h) { return QRectF(x, 64 - y - h, w, h); };
  QColor plate(21, 47, 56);
  plate.setAlphaF(0.72f);
  painter.setBrush(plate);
  painter.drawRoundedRect(flipped(0, 0, 256, 64), 14, 14);
  painter.setBrush(RallyArt::paintColors()[std::size_t(index % 6)]);
  painter.drawRoundedRect(flipped(12, 23, 6, 18), 3, 3);
  bool hasThumbnail = false;
  if (profile.thumbnail) {
    hasThumbnail = true;
    const QImage thumbnail = QImage::fromData(*profile.thumbnail);
    if (!thumbnail.isNull()) {
      painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
      painter.drawImage(flipped(24, 16, 32, 32), thumbnail);
    }
  }
  // Pixels of the texture, which the scene scales; not layout points.
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(17);
  font.setWeight(QFont::DemiBold);
  painter.setFont(font);
  painter.setPen(Qt::white);
  const QRectF text = hasThumbnail ? flipped(64, 20, 186, 24) : flipped(28, 20, 220, 24);
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   painter.fontMetrics().elidedText(profile.name, Qt::ElideRight, int(text.width())));
  return image;
}

// Gives the rectangle a badge covers in the view, as fractions from the top left corner, by
// projecting its four corners. Camera and badge must already stand where the frame draws them. No
// result means an unknown index, no camera, or a corner that is not in front of the eye.
std::optional<QRectF> RallyScene::badgeArea(int index, double aspect) const {
  if (index < 0 || std::size_t(index) >= cars_.size() || !camera_->camera) return std::nullopt;
  // The plate faces the camera: its corners lie along the camera's own axes.
  const QMatrix4x4 eye = camera_->worldTransform();
  const QVector3D right = eye.mapVector({1, 0, 0}).normalized(), up = eye.mapVector({0, 1, 0}).normalized();
  const QMatrix4x4 toView = camera_->camera->projection(std::max(aspect, 1e-6)) * eye.inverted();
  const QVector3D centre = cars_[std::size_t(index)].badge->worldPosition();
  double left = 1, top = 1, rightEdge = 0, bottom = 0;
  // Half of the 4.8 by 1.2 plane from redrawBadges; the two have to change together.
  for (const float across : {-2.4F, 2.4F}) {
    for (const float high : {-0.6F, 0.6F}) {
      const QVector4D clip = toView * QVector4D(centre + right * across + up * high, 1);
      // At or behind the eye plane the division by w would blow up or mirror the point, so the
      // whole badge is given up.
      if (clip.w() <= 1e-6F) return std::nullopt;
      // Clip space runs from -1 to 1 with y up; the result runs from 0 to 1 with y down, so y =
      // 0.5 lands at 0.25.
      const double x = (clip.x() / clip.w() + 1) / 2, y = (1 - clip.y() / clip.w()) / 2;
      left = std::min(left, x);
      rightEdge = std::max(rightEdge, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  return QRectF(QPointF(left, top), QPointF(rightEdge, bottom));
}

void RallyScene::redrawBadges() {
  for (std::size_t i = 0; i < cars_.size() && i < profiles_.size(); ++i) {
    auto material = rallyMaterial(Qt::white, true);
    material->diffuseImage = badgeImage(int(i));
    material->writesToDepthBuffer = false;
    cars_[i].badge->geometry = SceneShapes::plane(4.8, 1.2);
    cars_[i].badge->geometry->materials = {material};
  }
}

// Builds the body box with its corners pulled towards the middle. The bits of k choose the side: 1
// for x, 2 for y, 4 for z. A dent is the share lost, so 0.1 on corner 5 of a body 2 wide puts x at
// 0.9 instead of 1. Corners without an entry keep their full size.
std::shared_ptr<SceneGeometry> RallyScene::dentedShell(const RallySetup& setup, const std::vector<double>& dents) {
  std::array<QVector3D, 8> corners;
  for (int k = 0; k < 8; ++k) {
    const double d = k < int(dents.size()) ? 1 - dents[std::size_t(k)] : 1;
    corners[std::size_t(k)] = QVector3D(float((k & 1 ? 0.5 : -0.5) * setup.bodyWidth * d),
                                        float((k & 2 ? 0.5 : -0.5) * setup.bodyHeight * d),
                                        float((k & 4 ? 0.5 : -0.5) * setup.bodyLength * d));
  }
  // Corners run anticlockwise as seen from outside, so the cross product below points outwards;
  // reversing a face would turn its normal inwards.
  static constexpr std::array<std::array<int, 4>, 6> faces{
      {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}}};
  static const std::array<QVector2D, 4> uv{QVector2D(0, 0), QVector2D(1, 0), QVector2D(1, 1), QVector2D(0, 1)};
  auto geometry = SceneGeometry::make();
  std::vector<std::uint32_t> indices;
  for (const auto& face : faces) {
    const QVector3D a = corners[std::size_t(face[0])], b = corners[std::size_t(face[1])],
                    c = corners[std::size_t(face[2])];
    const QVector3D n = QVector3D::crossProduct(b - a, c - a).normalized();
    const auto first = std::uint32_t(geometry->positions.size());
    for (int v = 0; v < 4; ++v) {
      geometry->positions.push_back(corners[std::size_t(face[std::size_t(v)])]);
      geometry->normals.push_back(n);
      geometry->textureCoordinates.push_back(uv[std::size_t(v)]);
    }
    indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
  }
  geometry->elements.push_back(SceneGeometryElement::make(ScenePrimitiveType::triangles, indices));
  return geometry;
}

// Moves the existing nodes of car i to match body b; the shell is built anew only when the dents
// change. Badge visibility is set afresh on each call, which lets render hide covered badges
// afterwards for that frame alone.
void RallyScene::poseCar(std::size_t i, const RallyEngine& engine, const RallyBody& b, std::uint64_t hiddenBadges) {
  Car& car = cars_[i];
  const RallySetup& s = setups_[i];
  if (b.dents != car.displayedDents) {
    car.displayedDents = b.dents;
    const auto shell = dentedShell(s, b.dents.value_or(std::vector<double>(8, 0.0)));
    const auto& children = car.node->children();
    for (std::size_t c = 0; c < 2 && c < children.size(); ++c) {
      // Each of the two children takes a copy because materials belong to the geometry: sharing
      // one would give paint and outline the same look.
      auto copy = shell->copy();
      copy->materials = children[c]->geometry ? children[c]->geometry->materials
                                              : std::vector<std::shared_ptr<SceneMaterial>>{};
      children[c]->geometry = copy;
    }
  }
  car.badge->position = singlePrecision(b.position + Vec3{0, 3.1, 0});
  // Bit i of hiddenBadges hides racer i, so 5 hides racers 0 and 2. Shifting a 64-bit value by 64
  // or more is undefined, hence the check on i.
  car.badge->hidden = b.fallen || (i < 64 && (hiddenBadges >> i) & 1U);
  for (const auto& lamp : car.reverseLights) lamp->hidden = !b.reversing;
  // The number 2 * i + j differs between flames as long as a car has no more than two: car 1 uses
  // 2 and 3.
  for (std::size_t j = 0; j < car.boostFlames.size(); ++j)
    RallyBoostTrail::updateFlame(*car.boostFlames[j], b, int(2 * i + j), engine.elapsed);
  for (const auto& [flap, kind] : car.aeroFlaps) {
    // Rest angles in radians: -12 degrees for the lift wing, 10 for the active spoiler, -6 for the
    // others. An aeroFlap of 1 takes off 20 degrees, so the spoiler goes from 10 to -10.
    const double base = kind == RallyModuleKind::liftWing       ? -0.20943951023931953
                        : kind == RallyModuleKind::activeSpoiler ? 0.17453292519943295
                                                                 : -0.10471975511965977;
    QVector3D euler = flap->eulerAngles();
    euler.setX(float(base - 0.3490658503988659 * b.aeroFlap.value_or(0)));
    flap->setEulerAngles(euler);
  }
  for (const auto& lamp : car.headLights)
    lamp->opacity = b.headlights ? 1.0 : (lamp->name == QStringLiteral("rallyLightGlow") ? 0.0 : 0.15);
  car.node->position = singlePrecision(b.position);
  car.node->setOrientation(singleQuat(b.rotation));

  const auto mounts = s.wheelMounts();
  // Distance rolled over radius is the angle in radians: 1 m on a 0.5 m wheel gives 2, or about
  // 115 in the degrees that Qt takes.
  const QQuaternion roll = QQuaternion::fromAxisAndAngle(1, 0, 0, float(b.travel / s.wheelRadius * 180 / pi));
  const QQuaternion steer = QQuaternion::fromAxisAndAngle(0, 1, 0, float(b.steering * 180 / pi));
  for (std::size_t w = 0; w < car.wheels.size() && w < mounts.size(); ++w) {
    const double extension = w < b.wheels.size() ? b.wheels[w] : 0;
    const Vec3 m = mounts[w];
    const QVector3D hub(float(m.x), float(m.y - extension), float(m.z));
    car.wheels[w]->position = hub;
    // Wheels are numbered in runs of s.axles, and the last of each run steers: with two axles and
    // four wheels these are 1 and 3.
    const bool steered = int(w) % s.axles == s.axles - 1;
    // The right-hand factor acts first, so the wheel spins about its own axle and is then steered.
    // The other order would make a steered wheel tumble about the car's x axis.
    car.wheels[w]->setOrientation(steered ? steer * roll : roll);
    const auto links = s.suspensionMounts(int(w));
    placeRallyRod(*car.springs[w], singlePrecision(links[0]), hub);
    placeRallyRod(*car.links[2 * w], singlePrecision(links[1]), hub);
    placeRallyRod(*car.links[2 * w + 1], singlePrecision(links[2]), hub);
  }
  if (car.leaningWeight && car.leaningArm) {
    const RallyPlanar o = b.leaningOffset.value_or(RallyPlanar{});
    const float h = float(s.bodyHeight / 2);
    const QVector3D weight(float(o.x), h + 0.55f, float(o.z));
    car.leaningWeight->position = weight;
    placeRallyRod(*car.leaningArm, {0, h, 0}, weight);
  }
  const auto g = engine.groundHeight(b.position.x, b.position.z);
  const Vec3 n = engine.groundNormal(b.position.x, b.position.z);
  car.shadow->hidden = !g || b.position.y - *g > 5;
  // Lifted 4 cm along the normal so that the shadow and the ground do not flicker through each
  // other.
  car.shadow->position = singlePrecision(Vec3{b.position.x, g.value_or(0), b.position.z} + 0.04 * n);
  car.shadow->setOrientation(shadowOrientation(n, b));
}

// Keeps objectNodes_ equal to the obstacles near the view: those out of range lose their node, new
// ones get a clone, and the ones in range are moved. Range is measured along z alone, 240 m around
// the focus, or 180 m around a live car in a shared view.
void RallyScene::placeObstacles(const RallyEngine& engine, const std::vector<RallyBody>& live, const RallyBody& focus,
                                bool shared) {
  std::vector<const RallyObstacle*> nearby;
  std::set<std::int64_t> ids;
  for (const auto& object : engine.objects) {
    const bool near = shared ? std::ranges::any_of(live, [&](const RallyBody& b) {
      return std::fabs(object.z - b.position.z) < 180;
    })
                             : std::fabs(object.z - focus.position.z) < 240;
    if (!near) continue;
    nearby.push_back(&object);
    ids.insert(object.id);
  }
  for (auto it = objectNodes_.begin(); it != objectNodes_.end();) {
    if (ids.contains(it->first)) {
      ++it;
      continue;
    }
    it->second->removeFromParent();
    it = objectNodes_.erase(it);
  }
  const double t = engine.elapsed;
  for (const RallyObstacle* object : nearby) {
    auto& node = objectNodes_[object->id];
    if (!node) {
      const auto proto = prototypes_.find(object->kind);
      node = proto != prototypes_.end() ? proto->second->clone() : SceneNode::make();
      // Height and turn come from the id, so an obstacle that leaves range and returns looks the
      // same. Id 20 gives 3/16: a scale of 0.906 and a turn of 1.18 radians.
      const double f = double(std::abs(object->id % 17)) / 16;
      node->scale.setY(float(0.85 + 0.3 * f));
      QVector3D euler = node->eulerAngles();
      euler.setY(float(6.28 * f));
      node->setEulerAngles(euler);
      scenery_->addChild(node);
    }
    const RallyPlanar at = object->position(t);
    double height = engine.groundHeight(at.x, at.z).value_or(0);
    // The absolute sine makes hops of up to 0.45 that come back to the ground, and the id shifts
    // the phase so that neighbours do not hop together.
    if (object->kind == RallyObstacleKind::jackrabbit) height += std::fabs(std::sin(6 * t + double(object->id))) * 0.45;
    node->position = singlePrecision(Vec3{at.x, height, at.z});
    QVector3D euler = node->eulerAngles();
    euler.setZ(object->kind == RallyObstacleKind::tumbleweed ? float(0.7 * t) : 0.0f);
    // A reaction under the same id takes over place and spin, so it has to come after the usual
    // placing. The tumbling is zero when t equals the reaction's time and gains 7 radians a
    // second.
    const auto reaction = std::ranges::find_if(engine.reactions, [&](const RallyReaction& r) { return r.id == object->id; });
    if (reaction != engine.reactions.end()) {
      const double ground = engine.groundHeight(reaction->origin.x, reaction->origin.z).value_or(0);
      node->position = singlePrecision(reaction->position(t, ground));
      euler.setZ(float(7 * (t - reaction->time)));
    }
    node->setEulerAngles(euler);
  }
}

// Shows crates around the viewed racers. Crate k stands at z = 200 k + 90 for k from 0 to 49: a
// racer at z = 500 gives n = 2 and looks at crates 1 to 4, from 290 to 890. Crates past the end of
// the course are left out. A crate taken by one viewed racer stays visible while another in reach
// has not taken it.
void RallyScene::placeSalvage(const RallyEngine& engine, const std::vector<RallyBody>& viewBodies) {
  std::set<int> visible;
  for (const auto& body : viewBodies) {
    const auto n = static_cast<std::int64_t>(std::floor((body.position.z - 90) / 200));
    for (std::int64_t k = std::max<std::int64_t>(n - 1, 0); k <= std::min<std::int64_t>(n + 2, 49); ++k) {
      const bool taken = body.salvage && std::ranges::find(*body.salvage, int(k)) != body.salvage->end();
      if (200.0 * double(k) + 90 <= engine.distance && !taken) visible.insert(int(k));
    }
  }
  for (auto it = salvageNodes_.begin(); it != salvageNodes_.end();) {
    if (visible.contains(it->first)) {
      ++it;
      continue;
    }
    it->second->removeFromParent();
    it = salvageNodes_.erase(it);
  }
  for (const int k : visible) {
    auto& crate = salvageNodes_[k];
    if (!crate) {
      crate = rallyBox({1.1f, 0.85f, 1.1f}, {}, rallyMaterial(QColor(217, 182, 93)));
      crate->name = QStringLiteral("rallySalvage");
      crate->addChild(rallyBox({1.13f, 0.18f, 1.13f}, {0, 0.1f, 0}, rallyMaterial(QColor(247, 237, 206))));
      auto marker = rallyShapeNode(SceneShapes::pyramid(0.35, 0.4, 0.35), rallyMaterial(QColor(255, 240, 163), true));
      marker->position = {0, 1.5f, 0};
      crate->addChild(marker);
      scene_->rootNode->addChild(crate);
    }
    const double x = engine.crateX(k), z = 200.0 * k + 90;
    // Without ground there, courseWaves gives the height. The crate is 0.85 high, so at 0.5 its
    // underside floats 7.5 cm up.
    const double ground = engine.groundHeight(x, z).value_or(courseWaves(z));
    crate->position = singlePrecision(Vec3{x, ground + 0.5, z});
  }
}

// Brings the whole scene to one frame. Car poses come from bodies, while ground, objects and stage
// come from the engine. If focus is out of range or the bodies do not match the setups in number,
// the scene keeps its last state, since the code below indexes bodies, setups and cars alike.
void RallyScene::render(const RallyEngine& engine, int focus, const std::vector<RallyBody>& bodies, bool racing,
                        const std::vector<RallyBadge>& profiles, bool shared, bool spectating,
                        std::uint64_t hiddenBadges, double clock, bool useEngineClock, bool hood,
                        const std::optional<Pose>& pose, double aspect, const std::vector<QRectF>& covered) {
  if (focus < 0 || std::size_t(focus) >= bodies.size() || bodies.size() != engine.setups.size()) return;
  apply(engine.stage);
  if (setups_ != engine.setups) rebuild(engine.setups);

  std::vector<RallyBadge> names = profiles;
  if (names.size() != bodies.size()) {
    names.clear();
    for (std::size_t i = 0; i < bodies.size(); ++i) names.push_back({QStringLiteral("Driver %1").arg(i + 1), {}});
  }
  if (names != profiles_) {
    profiles_ = std::move(names);
    redrawBadges();
  }

  const RallyBody& body = bodies[std::size_t(focus)];
  // A new seed means a new course. The effects, camera memory and obstacle nodes belong to the old
  // one, and an id may now name another obstacle. The test has to run before strip_ is rebuilt
  // below.
  if (strip_.seed() != engine.seed) {
    fallEffects_.reset();
    chase_ = {};
    dust_.reset();
    water_.reset();
    boostTrail_.reset();
    for (const auto& [id, node] : objectNodes_) node->removeFromParent();
    objectNodes_.clear();
  }

  const std::vector<RallyBody> live = liveCars(bodies);
  // The first match wins: a given pose, then spectating, then hood, then shared, then chase. In a
  // shared view the hood camera waits until fewer than two of the first pair are still running.
  QString mode = QStringLiteral("chase");
  if (pose) mode = QStringLiteral("orbit");
  else if (spectating) mode = QStringLiteral("spectator");
  else if (hood && (!shared || live.size() < 2)) mode = QStringLiteral("hood");
  else if (shared) mode = QStringLiteral("shared");
  if (mode != cameraMode_) {
    chase_ = {};
    cameraMode_ = mode;
  }
  Pose view;
  if (pose) view = *pose;
  else if (mode == QStringLiteral("spectator")) view = chase_.spectator(engine, body, focus, racing);
  else if (mode == QStringLiteral("hood")) view = chase_.hood(engine, body, engine.setups[std::size_t(focus)], racing);
  else if (mode == QStringLiteral("shared")) view = chase_.shared(engine, bodies, aspect, racing);
  else view = chase_.chase(engine, body, racing);
  const Vec3 eye = view.first;

  double step = 4;
  auto anchor = static_cast<std::int64_t>(std::floor(body.position.z * 0.25));
  double reach = 0;
  if (shared && !live.empty()) {
    double nearest = eye.z, farthest = -std::numeric_limits<double>::infinity();
    for (const auto& car : live) {
      nearest = std::min(nearest, car.position.z);
      farthest = std::max(farthest, car.position.z);
      reach = std::max(reach, length(car.position - eye));
    }
    // A shared view needs ground from 20 m before the nearest point to well past the farthest car.
    // 63 steps of 4 m cover 252 m; beyond that the step doubles. With the eye at z = 0, cars at 5
    // and 100 and a reach of 101, the span is 180 + 100 + 20 = 300, so the step is 8 and the
    // anchor is floor(-2.5) + 10 = 7.
    const double span = std::max(reach, 180.0) + farthest - (nearest - 20);
    if (span > 252)
      while (step * 63 < span) step *= 2;
    anchor = static_cast<std::int64_t>(std::floor((nearest - 20) / step)) + 10;
  }
  if (strip_.needsRebuild(anchor, step, engine.seed)) strip_.rebuild(engine, anchor, step, cliffImage_);

  const std::vector<RallyBody> viewBodies = shared ? live : std::vector<RallyBody>{body};
  water_.update(engine, viewBodies);
  placeObstacles(engine, live, body, shared);
  placeSalvage(engine, viewBodies);
  for (std::size_t i = 0; i < cars_.size() && i < bodies.size(); ++i) poseCar(i, engine, bodies[i], hiddenBadges);

  camera_->position = singlePrecision(eye);
  const auto q = RallyCamera::lookRotation(view.first, view.second);
  // lookRotation puts w last, and Qt wants it first.
  camera_->setOrientation(QQuaternion(q[3], q[0], q[1], q[2]));
  // In a shared view the fog and far plane grow with the distance to the farthest live car, or it
  // would fade from sight: 600 m gives fog from 660 to 1020 and a far plane at 1000. Otherwise d
  // is 0 and the fixed minimums hold.
  const double d = shared && !live.empty() ? reach : 0;
  SceneCamera& lens = *camera_->camera;
  lens.projectionDirection = SceneProjectionDirection::vertical;
  // The chase view widens with speed by 0.16 degrees per m/s, up to 10: 50 m/s gives 66, and from
  // 62.5 m/s on it stays at 68.
  if (mode == QStringLiteral("hood")) lens.fieldOfView = 68;
  else if (spectating) lens.fieldOfView = 62;
  else lens.fieldOfView = shared ? 58 : 58 + std::min(0.16 * length(body.velocity), 10.0);
  lens.zNear = mode == QStringLiteral("hood") ? 0.08 : 0.2;
  lens.zFar = std::max(d + 400, 900.0);
  scene_->fog.startDistance = std::max(1.1 * d, 100.0);
  scene_->fog.endDistance = std::max(1.7 * d, 240.0);
  sun_->position = singlePrecision(eye + Vec3{42, 10, 75});
  keepSkylineAt(singlePrecision(eye));
  // A rival's name under the view's own cards would read as part of them.
  for (std::size_t i = 0; i < cars_.size() && !covered.empty(); ++i) {
    if (cars_[i].badge->hidden) continue;
    // Needs the camera and lens set above. poseCar sets the flag anew on the next frame, so a
    // badge returns once no card covers it.
    const auto area = badgeArea(int(i), aspect);
    if (area && std::ranges::any_of(covered, [&](const QRectF& card) { return card.intersects(*area); }))
      cars_[i].badge->hidden = true;
  }

  headBeam_->hidden = body.fallen || !body.headlights;
  const RallySetup& focusSetup = engine.setups[std::size_t(focus)];
  headBeam_->position = singlePrecision(body.position + rotate(body.rotation, {0, 0.12, 0.5 * focusSetup.bodyLength + 0.15}));
  // A spot light shines along its own -z. The half turn about y points it forward, after the
  // rightmost factor has dipped it by 0.12 radians, about 7 degrees.
  headBeam_->setOrientation(singleQuat(body.rotation) * QQuaternion::fromAxisAndAngle(0, 1, 0, 180) *
                            QQuaternion::fromAxisAndAngle(1, 0, 0, float(-0.12 * 180 / pi)));

  dust_.update(engine, bodies, *camera_, racing);
  boostTrail_.update(engine, bodies, *camera_, racing);
  // In racer order, like bodies. The effects run after poseCar, so a change they make to a car
  // node is not overwritten in the same frame.
  std::vector<std::shared_ptr<SceneNode>> carNodes;
  carNodes.reserve(cars_.size());
  for (const auto& car : cars_) carNodes.push_back(car.node);
  fallEffects_.update(engine, bodies, carNodes, *scene_, *camera_, focus, useEngineClock ? engine.elapsed : clock,
                      aspect);
}

}  // namespace Orvanta::Rally
