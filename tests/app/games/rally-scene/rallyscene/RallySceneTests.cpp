// The rally scene as data: what a fresh scene holds, a stage switch, the
// cars built from their setups, the module nodes, the frame update's camera
// modes, its terrain window, obstacles, crates and badges, and that a
// steady frame makes no node.
#include <gtest/gtest.h>

#include <QRectF>

#include <cmath>
#include <functional>
#include <limits>

#include "app/games/rally-engine/RallyContact.h"
#include "app/games/rally-engine/RallyEngine.h"
#include "app/games/rally-scene/RallyArt.h"
#include "app/games/rally-scene/RallyModuleNode.h"
#include "app/games/rally-scene/RallyScene.h"
#include "app/platform/scene/Scene.h"
#include "app/platform/scene/SceneGeometry.h"
#include "app/platform/scene/SceneMaterial.h"
#include "app/platform/scene/SceneNode.h"

using namespace Orvanta;
using namespace Orvanta::Rally;

namespace {

// Counts the node itself plus its whole subtree, so a leaf gives 1. Compared before and after an
// update, the total shows a node leaked at any depth, but not one swapped for another.
int countNodes(const SceneNode& node) {
  int n = 1;
  for (const auto& child : node.children()) n += countNodes(*child);
  return n;
}

// Looks at direct children only: a skyline or badge hung from the root is counted, a node nested
// inside a car is not.
int namedChildren(const SceneNode& node, const QString& name) {
  return int(std::ranges::count_if(node.children(), [&](const auto& c) { return c->name == name; }));
}

// One frame of the chase camera for racer 0.
void frame(RallyScene& scene, const RallyEngine& engine, bool racing = true, bool hood = false, bool spectating = false,
           std::optional<RallyScene::Pose> pose = std::nullopt) {
  // The engine's own bodies are passed, so a test that edits engine.bodies sees the change in its
  // next frame. The 1 after spectating is the hidden-badge mask, with bit 0 for car 0, and 1.6 is
  // the view's aspect.
  scene.render(engine, 0, engine.bodies, racing, {}, false, spectating, 1, engine.elapsed, false, hood, pose, 1.6);
}

}  // namespace

TEST(RallyScene, AFreshSceneHoldsTheDesertWithoutCarsOrTerrain) {
  RallyScene scene;
  EXPECT_EQ(scene.stage(), RallyStage::desert);
  // The smallest 64-bit value stands for "no strip built yet"; the stage-switch test below relies
  // on the same mark.
  EXPECT_EQ(scene.terrain().anchor(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(scene.terrain().step(), 4.0);
  EXPECT_EQ(scene.terrain().seed(), 0);
  EXPECT_EQ(scene.prototypes().size(), 5U);
  EXPECT_TRUE(scene.cars().empty());
  EXPECT_FALSE(scene.scene()->backgroundImage.isNull());
  EXPECT_EQ(scene.scene()->fog.startDistance, 100);
  EXPECT_EQ(scene.scene()->fog.endDistance, 240);
  EXPECT_EQ(scene.camera()->camera->fieldOfView, 58);
}

TEST(RallyScene, AStageSwitchDropsTheSceneryAndRebuildsTheStrip) {
  RallyEngine engine(7, {RallySetup{}, RallySetup::preset(1)}, RallyStage::desert, 2000);
  RallyScene scene;
  // The frame must come before the switch: it builds the strip and gives the chase camera its eye,
  // so there is something for apply to drop.
  frame(scene, engine);
  // This is a copy of the map, so the old entries are still there to compare with after the switch
  // has replaced them.
  const auto prototypes = scene.prototypes();
  // Without a built strip here, the later check that the anchor is back at its minimum would prove
  // nothing.
  ASSERT_NE(scene.terrain().anchor(), std::numeric_limits<std::int64_t>::min());
  scene.apply(RallyStage::desert);
  EXPECT_NE(scene.terrain().anchor(), std::numeric_limits<std::int64_t>::min()) << "the same stage changes nothing";
  EXPECT_EQ(scene.prototypes(), prototypes);
  EXPECT_TRUE(scene.chase().eye.has_value());

  // A different stage clears obstacle nodes, strip and chase state together. With eye and aim
  // empty, the next chase frame cannot carry on from a position in the old scenery.
  scene.apply(RallyStage::alpine);
  EXPECT_TRUE(scene.objectNodes().empty());
  EXPECT_EQ(scene.terrain().anchor(), std::numeric_limits<std::int64_t>::min());
  EXPECT_FALSE(scene.chase().eye.has_value());
  EXPECT_FALSE(scene.chase().aim.has_value());
  // Exactly one, because the old skyline has to leave the root when the new one is added; a switch
  // that only added would give two.
  EXPECT_EQ(namedChildren(*scene.scene()->rootNode, QStringLiteral("rallySkyline")), 1);
  EXPECT_EQ(scene.foliage().diffuse, RallyArt::Palette(RallyStage::alpine).foliage);
  EXPECT_NE(scene.prototypes().at(RallyObstacleKind::tree), prototypes.at(RallyObstacleKind::tree));
}

TEST(RallyScene, CarsFollowTheirSetups) {
  RallySetup narrow;
  // The track of 0.2 is narrower than the wheel's 0.4, so left and right wheels would overlap.
  // Each of the three axles then gets a single wheel.
  narrow.trackWidth = 0.2;
  narrow.wheelWidth = 0.4;
  narrow.axles = 3;
  narrow.wheelbase = 3.0;
  RallySetup leaning;
  leaning.leaningUnit = true;
  leaning.modules.push_back({1, RallyModuleKind::activeWing, 0, 0});
  leaning.modules.push_back({2, RallyModuleKind::booster, -0.65, -0.8});
  // Eight cars are two more than the six paints, so the colour check further down also covers the
  // wrap: cars 6 and 7 take paints 0 and 1 again.
  std::vector<RallySetup> setups{RallySetup{}, narrow, leaning, RallySetup{}, RallySetup{}, RallySetup{}, RallySetup{},
                                 RallySetup{}};
  RallyScene scene;
  scene.rebuild(setups);
  ASSERT_EQ(scene.cars().size(), 8U);
  const auto& plain = scene.cars()[0];
  EXPECT_EQ(plain.wheels.size(), 4U);
  EXPECT_EQ(plain.springs.size(), 4U);
  // Two links per wheel: 4 wheels give 8 here, and the three-wheeled car below gives 6.
  EXPECT_EQ(plain.links.size(), 8U);
  EXPECT_EQ(plain.headLights.size(), 4U);
  EXPECT_EQ(plain.reverseLights.size(), 2U);
  EXPECT_FALSE(plain.leaningWeight);
  EXPECT_TRUE(plain.aeroFlaps.empty());
  EXPECT_EQ(scene.cars()[1].wheels.size(), 3U) << "a track narrower than the wheel leaves one wheel per axle";
  EXPECT_EQ(scene.cars()[1].links.size(), 6U);
  const auto& special = scene.cars()[2];
  EXPECT_TRUE(special.leaningWeight && special.leaningArm);
  // Two modules are mounted, but only the active wing adds a flap; the booster shows up as the one
  // flame instead. The flap is stored with its module kind.
  ASSERT_EQ(special.aeroFlaps.size(), 1U);
  EXPECT_EQ(special.aeroFlaps[0].second, RallyModuleKind::activeWing);
  EXPECT_EQ(special.boostFlames.size(), 1U);
  // Without a paint part car i takes paint i mod 6: its outline is that colour.
  for (std::size_t i = 0; i < 8; ++i) {
    // Child 0 of a car is its body and child 1 its outline. Other tests here index the children
    // the same way, so changing the order in which a car is assembled breaks them.
    const auto& outline = scene.cars()[i].node->children()[1];
    EXPECT_TRUE(outline->hidden);
    EXPECT_EQ(outline->geometry->firstMaterial()->diffuse, RallyArt::paintColors()[i % 6]) << i;
  }
  // Badges and shadows hang from the root, so a rebuild removes them itself.
  const int before = countNodes(*scene.scene()->rootNode);
  // Rebuilding with the same setups must end at the same total; cars, badges or shadows left over
  // from the first build would raise it.
  scene.rebuild(setups);
  EXPECT_EQ(countNodes(*scene.scene()->rootNode), before);
  // An empty list is valid and leaves no car. The badge is looked up under the root, since
  // clearing the car nodes alone would not remove it.
  scene.rebuild({});
  EXPECT_TRUE(scene.cars().empty());
  EXPECT_EQ(namedChildren(*scene.scene()->rootNode, QStringLiteral("rallyBadge0")), 0);
}

TEST(RallyScene, PartsChangeThePaintAndTrim) {
  RallySetup satin;
  // The last field is the variant, here the paint's index: 3 selects paintColors()[3], where car 0
  // without a paint part would take paint 0. The satin modifier shows in the body's shininess.
  satin.parts.push_back({"a", RallyPartSlot::paint, 0.5, RallyPartModifier::satin, 3});
  RallySetup numbered;
  numbered.parts.push_back({"b", RallyPartSlot::paint, 0.5, RallyPartModifier::numbered, 4});
  numbered.parts.push_back({"c", RallyPartSlot::trim, 0.5, RallyPartModifier::contrast, 3});
  RallyScene scene;
  scene.rebuild({satin, numbered});
  // Reads the cars through the scene at each call, so it does not hold on to a material from an
  // earlier build.
  const auto body = [&](int car) { return scene.cars()[std::size_t(car)].node->children()[0]->geometry->firstMaterial(); };
  EXPECT_DOUBLE_EQ(body(0)->shininess, 0.12);
  EXPECT_EQ(scene.cars()[0].node->children()[1]->geometry->firstMaterial()->diffuse, RallyArt::paintColors()[3]);
  // The hub takes the trim: the paint colour with a numbered part.
  const auto& wheel = scene.cars()[1].wheels[0];
  // Child 1 of a wheel is its hub. Colour 4 comes from the paint part's variant, although the trim
  // part is marked contrast; the car's own index would have given paint 1.
  EXPECT_EQ(wheel->children()[1]->geometry->firstMaterial()->diffuse, RallyArt::paintColors()[4]);
  // Trim variant 3 is the rear wing with its strut: two more children than none.
  RallyScene bare;
  // Two plain cars are built so that car 1 is compared with car 1, which leaves the parts as the
  // only difference between them.
  bare.rebuild({RallySetup{}, RallySetup{}});
  EXPECT_EQ(scene.cars()[1].node->children().size(), bare.cars()[1].node->children().size() + 2);
}

TEST(RallyScene, ModuleNodesCarryTheirNamesAndFlaps) {
  const RallySetup setup;
  const struct {
    RallyModuleKind kind;
    bool flap;
  } cases[] = {{RallyModuleKind::standard, false},  {RallyModuleKind::booster, false},
               {RallyModuleKind::wing, false},      {RallyModuleKind::liftWing, false},
               {RallyModuleKind::activeWing, true}, {RallyModuleKind::activeSpoiler, true}};
  for (const auto& c : cases) {
    // The first field is the module's id, which ends the node's name: 12 gives rallyMount12. The
    // last two are the mount's fractions, handed to mountPoint below in the same order.
    const auto node = rallyModuleNode({12, c.kind, 0.5, -0.5}, setup);
    EXPECT_EQ(node->name, QStringLiteral("rallyMount12"));
    // Searching direct children only shows that a moving flap stays a node of its own beside the
    // flattened mesh, while the fixed wings have none.
    EXPECT_EQ(bool(node->childNode(QStringLiteral("rallyAeroFlap"), SceneSearch::childrenOnly)), c.flap);
    EXPECT_TRUE(node->geometry) << "the module is one flattened node";
    // The mount depends on the kind as well as on the two fractions, so the expected point is
    // computed anew for each case. The node stores floats, hence the tolerance.
    const Vec3 mount = setup.mountPoint(0.5, -0.5, c.kind);
    EXPECT_NEAR(node->position.x(), mount.x, 1e-6);
    EXPECT_NEAR(node->position.y(), mount.y, 1e-6);
  }
  // An engine's block sits inside the body; only its ribs and intake rise above the top.
  const auto engine = rallyModuleNode({0, RallyModuleKind::standard, 0, 0}, setup);
  const auto [low, high] = engine->geometry->boundingBox();
  EXPECT_LT(low.y(), setup.bodyHeight / 2);
  // The highest point is 0.09 + 0.08 = 0.17 above half the body's height, while the lowest,
  // checked before it, is under that level.
  EXPECT_NEAR(high.y(), setup.bodyHeight / 2 + 0.09 + 0.08, 1e-5);
  // A lift wing's fixed plane is as long as the kind (no flap share).
  const auto lift = rallyModuleNode({0, RallyModuleKind::liftWing, 0, 0}, setup);
  const auto [liftLow, liftHigh] = lift->geometry->boundingBox();
  EXPECT_GT(liftHigh.z() - liftLow.z(), 1.0);
}

TEST(RallyScene, TheCameraModeFollowsTheSwitches) {
  RallyEngine engine(3, {RallySetup{}, RallySetup{}}, RallyStage::forest, 2000);
  RallyScene scene;
  frame(scene, engine);
  EXPECT_EQ(scene.cameraMode(), QStringLiteral("chase"));
  EXPECT_DOUBLE_EQ(scene.camera()->camera->fieldOfView, 58) << "a car at rest";
  // Only the speed changes between these two frames, so the ten degrees from 58 to 68 come from it
  // alone, and they are there in the very next frame.
  engine.bodies[0].velocity = {0, 0, 62.5};
  frame(scene, engine);
  EXPECT_DOUBLE_EQ(scene.camera()->camera->fieldOfView, 68);
  // Hood and spectating are both on, and spectating wins. Its field of view is 62 even though car
  // 0 still moves at 62.5.
  frame(scene, engine, true, true, true);
  EXPECT_EQ(scene.cameraMode(), QStringLiteral("spectator"));
  EXPECT_DOUBLE_EQ(scene.camera()->camera->fieldOfView, 62);
  // With spectating off the hood flag takes effect. The angle is 68 again because the velocity set
  // above still holds, and the near plane is 0.08.
  frame(scene, engine, true, true, false);
  EXPECT_EQ(scene.cameraMode(), QStringLiteral("hood"));
  EXPECT_DOUBLE_EQ(scene.camera()->camera->fieldOfView, 68);
  EXPECT_DOUBLE_EQ(scene.camera()->camera->zNear, 0.08);
  // Two local drivers: the shared view, until one falls.
  scene.render(engine, 0, engine.bodies, true, {}, true, false, 3, 0, false, true, std::nullopt, 1.6);
  // The hood flag is set in this call too, so the shared view outranks it while both cars are up.
  // The mask 3 covers both local cars' badges.
  EXPECT_EQ(scene.cameraMode(), QStringLiteral("shared"));
  // The same call is then repeated with one car fallen: the shared view ends and the hood flag,
  // still set, decides.
  engine.bodies[1].fallen = true;
  scene.render(engine, 0, engine.bodies, true, {}, true, false, 3, 0, false, true, std::nullopt, 1.6);
  EXPECT_EQ(scene.cameraMode(), QStringLiteral("hood"));
  const RallyScene::Pose pose{{1, 20, -5}, engine.bodies[0].position};
  // The pose is given with racing off. The camera stands exactly at its eye point in the same
  // frame, with no easing from the hood position before it.
  frame(scene, engine, false, false, false, pose);
  EXPECT_EQ(scene.cameraMode(), QStringLiteral("orbit"));
  EXPECT_EQ(scene.camera()->position, QVector3D(1, 20, -5));
}

TEST(RallyScene, AFrameThatDoesNotFitTheEngineChangesNothing) {
  // Canyon differs from the desert a fresh scene starts with, so a stage applied by mistake would
  // be seen below.
  RallyEngine engine(3, {RallySetup{}, RallySetup{}}, RallyStage::canyon, 2000);
  RallyScene scene;
  // Two bodies have the indices 0 and 1, so racer 2 is out of range. The next call has a valid
  // racer but one body for two cars.
  scene.render(engine, 2, engine.bodies, true, {}, false, false, 0, 0, false, false, std::nullopt, 1.6);
  scene.render(engine, 0, {engine.bodies[0]}, true, {}, false, false, 0, 0, false, false, std::nullopt, 1.6);
  // Both calls must return before the stage is applied or a car is built; half an update would
  // leave the scene out of step with the engine.
  EXPECT_EQ(scene.stage(), RallyStage::desert);
  EXPECT_TRUE(scene.cars().empty());
}

TEST(RallyScene, TheStripMovesOnlyWithItsWindowAndSharedViewsWiden) {
  RallyEngine engine(5, {RallySetup{}, RallySetup{}}, RallyStage::savanna, 4000);
  RallyScene scene;
  frame(scene, engine);
  // Keeping this pointer also keeps the old mesh alive, so a new mesh cannot take the same address
  // and pass for the old one.
  const auto strip = scene.terrain().node()->geometry;
  frame(scene, engine);
  EXPECT_EQ(scene.terrain().node()->geometry, strip) << "an unchanged window keeps the strip";
  // The step is 4 m, so this move shifts the window by one whole step wherever in its step the car
  // stood before.
  engine.bodies[0].position.z += 4;
  frame(scene, engine);
  EXPECT_NE(scene.terrain().node()->geometry, strip);
  // Two cars 400 m apart in a shared view: a span past 252 m doubles the step.
  engine.bodies[1].position.z = engine.bodies[0].position.z + 400;
  scene.render(engine, 0, engine.bodies, true, {}, true, false, 3, 0, false, false, std::nullopt, 1.6);
  EXPECT_GE(scene.terrain().step(), 8);
}

TEST(RallyScene, ObstaclesAndCratesNearTheCarsOnly) {
  RallyEngine engine(9, {RallySetup{}, RallySetup{}}, RallyStage::desert, 1000);
  engine.bodies[0].position.z = 600;
  // Runs after the car has been moved and before the frame, so the scene draws from a list
  // refreshed for the position at 600.
  engine.refreshObjects();
  RallyScene scene;
  frame(scene, engine);
  for (const auto& object : engine.objects) {
    const bool near = std::fabs(object.z - 600) < 240;
    // Checked both ways: an object nearer than 240 m has a node and one farther off has none. 240
    // is also where the desert's fog ends.
    EXPECT_EQ(scene.objectNodes().contains(object.id), near) << object.id;
  }
  // Crates one segment behind to two ahead, never past the distance.
  std::set<int> crates;
  for (const auto& [k, node] : scene.salvageNodes()) crates.insert(k);
  // Crate k stands at 200k + 90, so these four are at 290, 490, 690 and 890. Crate 5 would be at
  // 1090, past the distance of 1000.
  EXPECT_EQ(crates, (std::set<int>{1, 2, 3, 4}));
  for (const auto& [k, node] : scene.salvageNodes()) EXPECT_NEAR(node->position.z(), 200 * k + 90, 1e-3);
  // A new course drops every obstacle at once; crates stay and move.
  RallyEngine next(10, engine.setups, RallyStage::desert, 1000);
  next.bodies[0].position.z = 600;
  scene.render(next, 0, next.bodies, true, {}, false, false, 1, 0, false, false, std::nullopt, 1.6);
  EXPECT_EQ(scene.salvageNodes().size(), 4U);
}

TEST(RallyScene, BadgesNameEveryCarAndHideTheLocalOnes) {
  RallyEngine engine(4, {RallySetup{}, RallySetup{}, RallySetup{}}, RallyStage::desert, 2000);
  RallyScene scene;
  // Two profiles for three cars. A list that does not match the cars is not used in part: the
  // names become Driver 1 to Driver 3, and neither Ana nor Bo appears.
  const std::vector<RallyBadge> two{{QStringLiteral("Ana"), {}}, {QStringLiteral("Bo"), {}}};
  scene.render(engine, 0, engine.bodies, false, two, false, false, 1, 0, false, false, std::nullopt, 1.6);
  ASSERT_EQ(scene.profiles().size(), 3U);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(scene.profiles()[std::size_t(i)].name, QStringLiteral("Driver %1").arg(i + 1));
  EXPECT_TRUE(scene.cars()[0].badge->hidden) << "bit 0 hides the local driver's badge";
  EXPECT_FALSE(scene.cars()[1].badge->hidden);
  // The pointer is compared after an identical second frame; a badge drawn anew each time would
  // have another geometry.
  const auto geometry = scene.cars()[1].badge->geometry;
  ASSERT_TRUE(geometry);
  scene.render(engine, 0, engine.bodies, false, two, false, false, 1, 0, false, false, std::nullopt, 1.6);
  EXPECT_EQ(scene.cars()[1].badge->geometry, geometry) << "unchanged profiles keep their badges";
  EXPECT_EQ(scene.badgeImage(1).size(), QSize(256, 64));
}

// A rival's badge that would fall under one of the view's own cards is not
// drawn; elsewhere it is, and the hidden bits still hide the local badge.
TEST(RallyScene, ABadgeUnderTheViewsCardsIsHidden) {
  RallyEngine engine(4, {RallySetup{}, RallySetup{}}, RallyStage::desert, 2000);
  RallyScene scene;
  // Passed to both render and badgeArea, which have to agree on it for the rectangle to match what
  // the frame tested.
  const double aspect = 2.5;
  const auto render = [&](const std::vector<QRectF>& covered) {
    scene.render(engine, 0, engine.bodies, false, {}, false, false, 1, 0, false, false, std::nullopt, aspect, covered);
  };
  // This frame must come first: it builds the cars and places the camera that badgeArea then
  // projects through. With nothing covered it also shows that the rival's badge is normally drawn.
  render({});
  ASSERT_FALSE(scene.cars()[1].badge->hidden);
  const auto area = scene.badgeArea(1, aspect);
  ASSERT_TRUE(area);
  // The area is in fractions of the view, from 0 to 1 on both axes, the same units as the cards
  // passed to render.
  EXPECT_TRUE(QRectF(0, 0, 1, 1).contains(*area)) << "the rival beside the driver is in view";
  EXPECT_GT(area->width(), 0);
  EXPECT_GT(area->height(), 0);

  // The card starts at the badge's centre and is a hundredth of the view wide and high, so a small
  // overlap is enough to hide the badge.
  render({QRectF(area->center(), QSizeF(0.01, 0.01))});
  EXPECT_TRUE(scene.cars()[1].badge->hidden);
  // Picks a top corner on the side of the view away from the badge, so that the card stays clear
  // of it whichever side the rival appears on.
  const QRectF away = area->center().x() > 0.5 ? QRectF(0, 0, 0.1, 0.1) : QRectF(0.9, 0, 0.1, 0.1);
  render({away});
  EXPECT_FALSE(scene.cars()[1].badge->hidden) << "a card elsewhere leaves it";
  EXPECT_TRUE(scene.cars()[0].badge->hidden);
  render({});
  EXPECT_FALSE(scene.cars()[1].badge->hidden) << "shown again once nothing covers it";
}

TEST(RallyScene, ASteadyFrameMakesNoNode) {
  RallyEngine engine(12, {RallySetup{}, RallySetup::preset(2), RallySetup::preset(3)}, RallyStage::forest, 2000);
  RallyScene scene;
  // Cars, strip and scenery are built in the first frames, so the count is taken only after three
  // of them.
  for (int i = 0; i < 3; ++i) frame(scene, engine);
  const int nodes = countNodes(*scene.scene()->rootNode);
  const auto shell = scene.cars()[0].node->children()[0]->geometry;
  for (int i = 0; i < 5; ++i) frame(scene, engine);
  EXPECT_EQ(countNodes(*scene.scene()->rootNode), nodes);
  EXPECT_EQ(scene.cars()[0].node->children()[0]->geometry, shell) << "undented shells are not rebuilt";
}

TEST(RallyScene, DentsPullTheShellsCornersIn) {
  const RallySetup setup;
  // One value per corner of the body, eight in all. Zeros leave the full box, which the three
  // extents below confirm.
  const auto plain = RallyScene::dentedShell(setup, std::vector<double>(8, 0.0));
  const auto [low, high] = plain->boundingBox();
  EXPECT_NEAR(high.x() - low.x(), setup.bodyWidth, 1e-6);
  EXPECT_NEAR(high.y() - low.y(), setup.bodyHeight, 1e-6);
  EXPECT_NEAR(high.z() - low.z(), setup.bodyLength, 1e-6);
  std::vector<double> dents(8, 0.0);
  dents[7] = 0.5;
  const auto dented = RallyScene::dentedShell(setup, dents);
  // Value 7 belongs to the corner where x, y and z are all positive. A dent of 0.5 halves its
  // distance from the centre on each axis: half the width becomes a quarter, and likewise height
  // and length.
  const QVector3D corner(float(setup.bodyWidth / 4), float(setup.bodyHeight / 4), float(setup.bodyLength / 4));
  EXPECT_TRUE(std::ranges::any_of(dented->positions, [&](const QVector3D& p) { return (p - corner).length() < 1e-5; }));
  // Six faces with four vertices each: corners are not shared between faces, so a dented corner
  // has to move in each of the three faces that meet there.
  EXPECT_EQ(dented->positions.size(), 24U);

  // A dented car's body and outline take the new shell with the materials
  // each had, all of them; a child without geometry gets none.
  RallyEngine engine(12, {setup}, RallyStage::forest, 2000);
  RallyScene scene;
  frame(scene, engine);
  // A reference into the car's node, read again after the second frame. It stays valid only
  // because new dents swap the geometry and do not rebuild the car.
  const auto& children = scene.cars()[0].node->children();
  // A second material catches a swap that carries over only the first one.
  children[0]->geometry->materials.push_back(std::make_shared<SceneMaterial>());
  const auto bodyMaterials = children[0]->geometry->materials;
  // The outline now has no geometry to take materials from, so the update must check for null
  // before it reads them.
  children[1]->geometry.reset();
  engine.bodies[0].dents = dents;
  frame(scene, engine);
  ASSERT_NE(children[0]->geometry, nullptr);
  EXPECT_EQ(children[0]->geometry->positions, dented->positions);
  EXPECT_EQ(children[0]->geometry->materials, bodyMaterials);
  ASSERT_NE(children[1]->geometry, nullptr);
  EXPECT_TRUE(children[1]->geometry->materials.empty());
}

// The alpine rocks are drawn as the engine's collision rock: each of the
// three copies holds its vertices, and nothing lies outside them.
TEST(RallyScene, TheAlpineRocksAreTheEnginesRock) {
  RallyScene scene;
  scene.apply(RallyStage::alpine);
  // In the alpine stage the entry for the cactus kind holds the rocks. Applying the stage is
  // enough to build it; no frame is needed.
  const auto& rock = scene.prototypes().at(RallyObstacleKind::cactus);
  ASSERT_TRUE(rock->geometry);
  const auto& positions = rock->geometry->positions;
  // Three copies, three vertices for each triangle: vertices are not shared between triangles.
  EXPECT_EQ(positions.size(), 3 * 3 * RallyContact::rockTriangles().size());
  // The copies are the same rock shifted along x only, by -0.42, 0 and 0.42, with no scaling or
  // turning.
  for (const float x : {-0.42f, 0.0f, 0.42f})
    for (const Vec3& v : RallyContact::rockVertices()) {
      const QVector3D expected(float(v.x) + x, float(v.y), float(v.z));
      EXPECT_TRUE(std::ranges::any_of(positions, [&](const QVector3D& p) { return (p - expected).length() < 1e-6f; }))
          << x << " " << v.x << " " << v.z;
    }
}
