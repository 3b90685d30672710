/*
 * Builds small worlds, steps the engine with a fixed set of held keys and compares the bodies,
 * scenery, winner and drawn pixels with values worked out by hand. Each step stands for 1/60 s,
 * which is where the divisions by 60 come from. Tests reach into the engine's public bodies and
 * definition to set up a situation directly, then let the next step react to it. The seed is
 * passed in each time, so runs can be repeated exactly.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

#include "app/created-modules/worlds/ModuleWorldEngine.h"

using namespace Orvanta;

namespace {

// The expectations below depend on two of these numbers: 8 is the acceleration under full throttle
// and the 2 is the track width.
ModuleWorld::Vehicle vehicle(std::string id, std::string controller, double x) {
  return {id, "Car " + id, std::move(controller), x, 32, 8, 1, 3, 2, 90, 16};
}

ModuleWorld world(std::vector<ModuleWorld::Vehicle> vehicles, std::string objective = "explore", double target = 100,
                  bool elimination = false) {
  ModuleWorld w;
  w.terrain = {0, 60, 4, 0.75};
  w.vehicles = std::move(vehicles);
  w.scenery = {{"tree", "cactus", "bush", "tumbleweed", "rabbit"}, 15, true};
  w.objective = {std::move(objective), target, elimination};
  return w;
}

// The same keys count as held down during every one of the steps.
void steps(ModuleWorldEngine& engine, int count, const ModuleWorldKeys& keys = {}) {
  for (int i = 0; i < count; ++i) engine.step(keys);
}

}  // namespace

TEST(ModuleWorldEngine, ThrottleBrakeAndDrag) {
  ModuleWorldEngine engine(world({vehicle("p", "arrows", -10), vehicle("w", "wasd", 0), vehicle("ai", "ai", 10)}), 7);
  engine.step({});
  EXPECT_EQ(engine.bodies[0].speed, 0);  // drag never drives backwards
  EXPECT_EQ(engine.bodies[1].speed, 0);
  // The built-in driver uses 0.9 of its throttle: 7.2 less 0.4 of drag is 6.8, so one step adds
  // about 0.113.
  EXPECT_DOUBLE_EQ(engine.bodies[2].speed, (0.9 * 8 - 0.4) / 60);
  steps(engine, 59, {"up", "w"});
  // Both cars were still at 0 after the first step, so 59 steps at 8 - 0.4 = 7.6 give about 7.47.
  EXPECT_NEAR(engine.bodies[0].speed, 59 * (8 - 0.4) / 60, 1e-9);
  EXPECT_NEAR(engine.bodies[1].speed, 59 * (8 - 0.4) / 60, 1e-9);
  const double before = engine.bodies[0].speed;
  engine.step({"up", "down"});
  // Throttle and brake add up, and drag drops out while braking: 8 - 18 = -10, about -0.167 in one
  // step.
  EXPECT_NEAR(engine.bodies[0].speed, before + (8 - 18.0) / 60, 1e-9);
  const double driver = engine.bodies[2].speed;
  engine.step({"space"});  // Space brakes the built-in driver too
  EXPECT_NEAR(engine.bodies[2].speed, driver + (0.9 * 8 - 18) / 60, 1e-9);
}

TEST(ModuleWorldEngine, SteeringAtRestStillMovesSideways) {
  ModuleWorldEngine engine(world({vehicle("p", "arrows", 0)}), 7);
  engine.step({"right"});
  // One step from rest gives a sideways speed of about 0.167, and x already moves within that same
  // step.
  EXPECT_DOUBLE_EQ(engine.bodies[0].lateralSpeed, 2.0 / 12);
  EXPECT_GT(engine.bodies[0].x, 0);
}

TEST(ModuleWorldEngine, SceneryStartsAtTheThirdRowAndFollowsTheSeed) {
  ModuleWorldEngine engine(world({vehicle("p", "arrows", 0)}), 7);
  ASSERT_EQ(engine.objects.size(), 8u * 3);  // rows 2 ... 9 of -2 ... 9
  // Rows lie 15 apart, so row 2 stands at 30; with three objects to a row its first id is 2 * 3 =
  // 6.
  EXPECT_EQ(engine.objects.front().z, 30);
  EXPECT_EQ(engine.objects.front().id, 6);
  ModuleWorldEngine again(world({vehicle("p", "arrows", 0)}), 7);
  EXPECT_EQ(again.objects, engine.objects);
  ModuleWorldEngine other(world({vehicle("p", "arrows", 0)}), 8);
  EXPECT_NE(other.objects, engine.objects);
  // No step has run, so the sway of the moving kinds is only its phase, the sine of the id, times
  // 2 or 3. position() adds it and leaves the object's own x alone.
  for (const auto& object : engine.objects) {
    const auto [x, z] = engine.position(object);
    EXPECT_EQ(z, object.z);
    if (object.kind == "rabbit") EXPECT_DOUBLE_EQ(x, object.x + 2 * std::sin(static_cast<double>(object.id)));
    else if (object.kind == "tumbleweed") EXPECT_DOUBLE_EQ(x, object.x + 3 * std::sin(static_cast<double>(object.id)));
    else EXPECT_EQ(x, object.x);
  }
}

TEST(ModuleWorldEngine, TuningOnlyBeforeTheRunAndOnlyWhenValid) {
  ModuleWorldEngine engine(world({vehicle("a", "arrows", -1.5), vehicle("b", "wasd", 1.5)}), 7);
  // A ride height of 9 is held to 3 and not refused.
  engine.tune(0, 9, 3, 2);
  EXPECT_EQ(engine.definition.vehicles[0].rideHeight, 3);
  engine.tune(0, 1, 3, 2.2);  // lanes would overlap
  EXPECT_EQ(engine.definition.vehicles[0].trackWidth, 2);
  engine.tune(0, std::nan(""), 3, 2);
  // Still 3 also shows that the refused call with the wide track took nothing over, as it asked
  // for a height of 1.
  EXPECT_EQ(engine.definition.vehicles[0].rideHeight, 3);
  engine.step({});
  engine.tune(0, 1, 3, 2);
  EXPECT_EQ(engine.definition.vehicles[0].rideHeight, 3);
}

TEST(ModuleWorldEngine, ObjectivesDecideTheWinner) {
  {
    ModuleWorldEngine engine(world({vehicle("a", "arrows", -5), vehicle("b", "ai", 5)}, "survival", 10), 7);
    int count = 0;
    while (!engine.finished && count < 1000) engine.step({}), ++count;
    // 10 s at 60 steps a second; the leeway of one covers rounding in the summed time.
    EXPECT_NEAR(count, 600, 1);
    EXPECT_EQ(engine.winner, 1);  // the driver is furthest along
    const double elapsed = engine.elapsed;
    engine.step({"up"});
    // A finished engine ignores further steps, so its time stands still.
    EXPECT_EQ(engine.elapsed, elapsed);
  }
  {
    // Off the strip's edge: free fall, death below -100 m, the other one wins.
    ModuleWorldEngine engine(world({vehicle("a", "arrows", 26), vehicle("b", "wasd", 0)}, "explore", 100, true), 7);
    // "right" steers only the arrows car, while the wasd car stays where it is. The cap on the
    // count turns a run that never ends into a failure.
    int count = 0;
    while (!engine.finished && count < 2000) engine.step({"right"}), ++count;
    EXPECT_FALSE(engine.bodies[0].alive);
    EXPECT_LT(engine.bodies[0].y, -100);
    EXPECT_EQ(engine.winner, 1);
  }
  {
    ModuleWorldEngine engine(world({vehicle("a", "arrows", -5), vehicle("b", "wasd", 5)}), 7);
    engine.bodies[0].z = engine.bodies[1].z = 10;
    ModuleWorld::Objective distance{"distance", 10, false};
    // Set after construction, so the step has to read the objective from the definition as it is
    // now.
    engine.definition.objective = distance;
    engine.step({});
    EXPECT_EQ(engine.winner, 0);  // ties go to the earlier vehicle
  }
}

TEST(ModuleWorldEngine, ALeadOfTheTargetEndsTheRaceOnThatStep) {
  ModuleWorldEngine engine(world({vehicle("a", "arrows", -5), vehicle("b", "ai", 5)}, "leadGap", 65), 7);
  while (!engine.finished && engine.elapsed < 60) {
    engine.step({});
    if (!engine.finished) {
      // Checked after each unfinished step, so a race that ends even one step late fails here.
      EXPECT_LT(engine.bodies[1].z - engine.bodies[0].z, 65);
    }
  }
  EXPECT_EQ(engine.winner, 1);
  EXPECT_GE(engine.bodies[1].z - engine.bodies[0].z, 65);
}

TEST(ModuleWorldEngine, OverlappingVehiclesArePushedApartAtTheSlowerSpeed) {
  ModuleWorldEngine engine(world({vehicle("a", "arrows", -5), vehicle("b", "wasd", 5)}), 7);
  auto& a = engine.bodies[0];
  auto& b = engine.bodies[1];
  // The centres are 1 apart with tracks of 2, so the cars overlap by 1 at the same height and the
  // same z.
  a.x = -0.5, b.x = 0.5;
  a.y = b.y = 3;
  a.speed = 10, b.speed = 4;
  engine.step({});
  EXPECT_EQ(a.speed, b.speed);
  EXPECT_GE(b.x - a.x, 2 - 1e-9) << "a track width apart";
}

TEST(ModuleWorldEngine, DrawingTheSameSeedGivesTheSamePixels) {
  auto render = [](std::int64_t seed) {
    ModuleWorldEngine engine(world({vehicle("a", "arrows", -5), vehicle("b", "ai", 5)}), seed);
    steps(engine, 90, {"up"});
    QImage image(440, 340, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QPen pen(Qt::red, 3);
    painter.setPen(pen);
    engine.draw(painter, QColor(20, 30, 40), 440, 340);
    EXPECT_EQ(painter.pen(), pen);  // the painter's state comes back as it was
    // The painter has to end before its image is handed out.
    painter.end();
    return image;
  };
  const QImage first = render(7319);
  EXPECT_EQ(first, render(7319));
  EXPECT_NE(first, render(7320));
  // The background is transparent, so any alpha above 0 was drawn; this keeps nearly blank
  // pictures from passing as equal.
  int inked = 0;
  for (int y = 0; y < first.height(); ++y)
    for (int x = 0; x < first.width(); ++x) inked += qAlpha(first.pixel(x, y)) > 0;
  EXPECT_GT(inked, 2000);
}
