/*
 * Writes three small programs as data, using helpers for operands, variables, rules and entities,
 * and wraps each one in a recipe with a single interactive component that holds the program as
 * JSON. The rules of an event build on one another in list order, so moving a rule can change the
 * result even when its text stays the same. Positions, ranges and step sizes are tuned to each
 * other across variables, entities and rules. firstInteractiveProgram goes the other way and
 * decodes a program back out of a recipe.
 */
#include "app/created-modules/programs/ModuleProgramSamples.h"

#include <numbers>

namespace Orvanta {

namespace {

using Operand = ModuleProgram::Operand;
using Entity = ModuleProgram::Entity;

// An operand has a slot for a variable id and one for a literal; var leaves the literal at 0 and
// lit leaves the id empty.
Operand var(std::string id) { return {std::move(id), 0}; }
Operand lit(double value) { return {{}, value}; }

ModuleProgram::Variable variable(std::string id, std::string label, double value, double minimum, double maximum,
                                 bool input = false) {
  return {std::move(id), std::move(label), value, minimum, maximum, input};
}

ModuleProgram::Rule rule(std::string event, Operand lhs, std::string comparison, Operand rhs, std::string target,
                         std::string operation, Operand operand) {
  return {std::move(event), std::move(lhs), std::move(comparison), std::move(rhs),
          std::move(target), std::move(operation), std::move(operand)};
}

// The two zero operands merely fill the comparison's slots for a rule without a condition.
ModuleProgram::Rule always(std::string event, std::string target, std::string operation, Operand operand) {
  return rule(std::move(event), lit(0), "always", lit(0), std::move(target), std::move(operation), std::move(operand));
}

// Leaves z, depth and rotation empty, and ModuleWireframe::project draws nothing for such an
// entity.
Entity flat(std::string id, std::string label, std::string shape, Operand x, Operand y, double width, double height,
            Operand visible) {
  return {std::move(id), std::move(label), std::move(shape), std::move(x), std::move(y), width, height,
          std::move(visible), std::nullopt, std::nullopt, std::nullopt};
}

// Starts from the flat entity and fills in the three fields that the wireframe projection
// requires.
Entity solid(std::string id, std::string label, std::string shape, Operand x, Operand y, double width, double height,
             Operand visible, Operand z, double depth, Operand rotation) {
  auto e = flat(std::move(id), std::move(label), std::move(shape), std::move(x), std::move(y), width, height,
                std::move(visible));
  e.z = std::move(z);
  e.depth = depth;
  e.rotation = std::move(rotation);
  return e;
}

ModuleRecipe recipe(std::int64_t version, const char16_t* name, const char16_t* summary, const char16_t* title,
                    const ModuleProgram& program) {
  ModuleRecipe::Component component;
  component.id = QStringLiteral("interactive");
  component.kind = ModuleComponentKind::interactive;
  component.title = QString::fromUtf16(title);
  component.program = encodeJSON(program);
  return {version, QString::fromUtf16(name), QString::fromUtf16(summary), {component}};
}

// The button copies the price into the total and then multiplies twice: 1200 * 2 * 1.1 gives 2640.
// The set rule must come first, or a second press would multiply the previous total. Only the
// first three variables are inputs, so a reset that keeps inputs still returns the total to 0.
ModuleProgram priceCalculator() {
  ModuleProgram p;
  p.mode = "app";
  p.variables = {variable("price", "Price", 1200, 0, 100000, true), variable("quantity", "Quantity", 2, 0, 100, true),
                 variable("tax", "Tax multiplier", 1.1, 1, 2, true), variable("total", "Total", 0, 0, 1000000)};
  p.buttons = {{"calculate", "Calculate total"}};
  p.rules = {always("button:calculate", "total", "set", var("price")),
             always("button:calculate", "total", "multiply", var("quantity")),
             always("button:calculate", "total", "multiply", var("tax"))};
  return p;
}

ModuleProgram orbitalPatrol() {
  ModuleProgram p;
  p.mode = "game";
  // Ranges go with the entity sizes below: ship_x ends at 920 because the ship is 80 wide, which
  // puts its right edge at 1000. bullet_y may fall to -100 so that the "less than 0" test can come
  // true.
  p.variables = {variable("ship_x", "", 450, 0, 920),    variable("bullet_x", "", 0, 0, 1000),
                 variable("bullet_y", "", 850, -100, 1000), variable("bullet_on", "", 0, 0, 1),
                 variable("fleet_y", "", 120, 0, 1000),  variable("direction", "", 2, -10, 10),
                 variable("score", "Score", 0, 0, 1000000), variable("remaining", "Targets", 6, 0, 6),
                 variable("lives", "Lives", 1, 0, 1)};
  // Enemies start 130 apart, at x 100, 230 and so on up to 750. The ids built here must match
  // those used by the entities and the rules below.
  for (int i = 0; i < 6; ++i) {
    const auto n = std::to_string(i);
    p.variables.push_back(variable("enemy_x_" + n, "", 100 + 130 * i, 0, 1000));
    p.variables.push_back(variable("enemy_on_" + n, "", 1, 0, 1));
  }
  // Each entity is shown through a variable, so setting lives, bullet_on or an enemy_on variable
  // to 0 hides it.
  p.entities = {flat("ship", "Player spacecraft", "triangle", var("ship_x"), lit(870), 80, 70, var("lives")),
                flat("shot", "Projectile", "rectangle", var("bullet_x"), var("bullet_y"), 12, 36, var("bullet_on"))};
  for (int i = 0; i < 6; ++i) {
    const auto n = std::to_string(i);
    p.entities.push_back(flat("enemy_" + n, "Target " + std::to_string(i + 1), "ellipse", var("enemy_x_" + n),
                              var("fleet_y"), 70, 55, var("enemy_on_" + n)));
  }
  // Firing works only while no shot is flying. The shot starts at ship_x + 34, which centres its
  // width of 12 on the ship's 80. bullet_on is set last, since the three rules before it need it
  // to be 0, and it takes the value of lives, so a lost game cannot fire. A shot loses 22 per step
  // and passes 0 after 39 steps (850 - 858 = -8). The fleet sinks 0.7 per step from 120 and ends
  // the game above 800, after about 972 steps.
  p.rules = {rule("key:left", var("lives"), "greater", lit(0), "ship_x", "subtract", lit(15)),
             rule("key:right", var("lives"), "greater", lit(0), "ship_x", "add", lit(15)),
             rule("key:space", var("bullet_on"), "equal", lit(0), "bullet_x", "set", var("ship_x")),
             rule("key:space", var("bullet_on"), "equal", lit(0), "bullet_x", "add", lit(34)),
             rule("key:space", var("bullet_on"), "equal", lit(0), "bullet_y", "set", lit(850)),
             always("key:space", "bullet_on", "set", var("lives")),
             rule("tick", var("bullet_on"), "greater", lit(0), "bullet_y", "subtract", lit(22)),
             rule("tick", var("bullet_y"), "less", lit(0), "bullet_on", "set", lit(0)),
             rule("tick", var("remaining"), "greater", lit(0), "fleet_y", "add", lit(0.7)),
             rule("tick", var("fleet_y"), "greater", lit(800), "lives", "set", lit(0))};
  for (int i = 0; i < 6; ++i) {
    const auto n = std::to_string(i);
    const auto hit = "collision:shot:enemy_" + n;
    p.rules.push_back(rule("tick", var("lives"), "greater", lit(0), "enemy_x_" + n, "add", var("direction")));
    // A hit adds 10 points and switches off both the enemy and the shot, which frees the shot for
    // the next press. Six hits make 60 points and bring remaining to 0, where the fleet stops
    // sinking.
    p.rules.push_back(always(hit, "score", "add", lit(10)));
    p.rules.push_back(always(hit, "remaining", "subtract", lit(1)));
    p.rules.push_back(always(hit, "enemy_on_" + n, "set", lit(0)));
    p.rules.push_back(always(hit, "bullet_on", "set", lit(0)));
  }
  // The turn is decided after all six enemies have moved, so the row keeps its spacing. Enemy 5
  // goes from 750 in steps of 2 and turns the row at 912, well before its maximum of 1000. The
  // outer enemies steer even after being hit, because their x goes on changing while they are
  // hidden.
  p.rules.push_back(rule("tick", var("enemy_x_5"), "greater", lit(910), "direction", "set", lit(-2)));
  p.rules.push_back(rule("tick", var("enemy_x_0"), "less", lit(20), "direction", "set", lit(2)));
  return p;
}

ModuleProgram orbitalSurvey() {
  ModuleProgram p;
  p.mode = "game";
  p.camera = ModuleProgram::Camera{var("camera_yaw"), lit(0.35)};
  // The starting probe position must agree with angle and radius: 472.5 + 210 * cos(0.9) is about
  // 603.04 and 210 * sin(0.9) about 164.50. Changing either start value means recomputing both.
  // The probe ranges also have to hold the largest orbit, 472.5 ± 330 in x and ± 330 in z.
  p.variables = {variable("angle", "", 0.9, 0, 7),
                 variable("radius", "Orbit radius", 210, 150, 330),
                 variable("probe_x", "", 603.0380933368396, -1000, 1000),
                 variable("probe_z", "", 164.4986510217715, -400, 400),
                 variable("seconds", "Time remaining · seconds", 30, 0, 30),
                 variable("score", "Scans · goal 1", 0, 0, 1),
                 variable("active", "", 1, 0, 1),
                 variable("scan", "", 0, 0, 1),
                 variable("target_on", "", 1, 0, 1),
                 variable("camera_yaw", "", 0.45, -1000, 1000)};
  p.buttons = {{"restart", "New flight"}};
  // Moon and orbit ring are centred on 500, 500, and so is the probe's path, since 472.5 is 500
  // less half its width of 55. The target's centre is at 760, so a radius of 260 leads straight
  // through it, which is why the ring is 520 wide. From the starting 210 that takes 25 steps of 2.
  p.entities = {
      solid("moon", "Moon", "wireSphere", lit(390), lit(390), 220, 220, lit(1), lit(0), 220, lit(0)),
      solid("probe", "Orbiting survey probe", "wirePyramid", var("probe_x"), lit(472.5), 55, 55, lit(1),
            var("probe_z"), 55, var("angle")),
      solid("target", "Survey target", "wireCube", lit(732.5), lit(472.5), 55, 55, var("target_on"), lit(0), 55,
            lit(0)),
      solid("orbit", "Target orbit", "wireCylinder", lit(240), lit(499.5), 520, 1, lit(1), lit(0), 520, lit(0))};
  // scan is cleared first and set again by Space, so the collision rule sees 1 only while Space is
  // held in an active game. The score rules precede the countdown, so a successful scan stops the
  // clock. Thirty seconds at 1/30 per tick last about 900 ticks, a little over two orbits at 0.015
  // each. The modulo keeps angle below 2 pi, inside its maximum of 7, before cosine and sine turn
  // it into a position that is scaled and then shifted.
  p.rules = {always("tick", "scan", "set", lit(0)),
             rule("key:left", var("active"), "equal", lit(1), "radius", "subtract", lit(2)),
             rule("key:right", var("active"), "equal", lit(1), "radius", "add", lit(2)),
             always("key:up", "camera_yaw", "add", lit(0.035)),
             always("key:down", "camera_yaw", "subtract", lit(0.035)),
             always("key:space", "scan", "set", var("active")),
             rule("collision:probe:target", var("scan"), "equal", lit(1), "score", "set", lit(1)),
             rule("tick", var("score"), "equal", lit(1), "active", "set", lit(0)),
             rule("tick", var("score"), "equal", lit(1), "target_on", "set", lit(0)),
             rule("tick", var("active"), "equal", lit(1), "seconds", "subtract", lit(1.0 / 30.0)),
             rule("tick", var("seconds"), "lessOrEqual", lit(0), "active", "set", lit(0)),
             rule("tick", var("active"), "equal", lit(1), "angle", "add", lit(0.015)),
             always("tick", "angle", "modulo", lit(2 * std::numbers::pi)),
             always("tick", "probe_x", "cosine", var("angle")),
             always("tick", "probe_x", "multiply", var("radius")),
             always("tick", "probe_x", "add", lit(472.5)),
             always("tick", "probe_z", "sine", var("angle")),
             always("tick", "probe_z", "multiply", var("radius"))};
  // The restart restores every gameplay variable; the camera stays turned.
  for (const auto& v : p.variables)
    if (v.id != "camera_yaw") p.rules.push_back(always("button:restart", v.id, "set", lit(v.value)));
  return p;
}

}  // namespace

ModuleRecipe interactiveSample(InteractiveSample sample) {
  // Every value other than orbitalPatrol gets the price calculator.
  if (sample == InteractiveSample::orbitalPatrol)
    return recipe(4, u"Orbital Patrol",
                  u"Move with Left/Right and fire with Space. Clear six descending targets before they reach your "
                  u"ship. Reset to play again.",
                  u"Orbital Patrol", orbitalPatrol());
  return recipe(4, u"Price calculator",
                u"Enter a price, quantity and tax multiplier, then calculate. Works locally without AI or a "
                u"connection.",
                u"Calculate", priceCalculator());
}

ModuleRecipe orbitalSurveySample() {
  return recipe(6, u"Orbital Survey",
                u"Scan the cube before time runs out. Left/Right adjusts orbit radius; Up/Down turns the camera. Hold "
                u"Space while passing the target. New flight restarts the challenge.",
                u"Orbital Survey", orbitalSurvey());
}

std::optional<ModuleProgram> firstInteractiveProgram(const ModuleRecipe& recipe) {
  for (const auto& component : recipe.components) {
    // A component that is not interactive, has no program or does not decode is passed over, so a
    // later one can still supply the result.
    if (component.kind != ModuleComponentKind::interactive || !component.program) continue;
    auto program = decodeModuleProgram(*component.program);
    if (program) return std::move(*program);
  }
  return std::nullopt;
}

}  // namespace Orvanta
