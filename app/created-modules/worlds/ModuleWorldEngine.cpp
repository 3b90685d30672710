/*
 * Simulates vehicles racing along a terrain strip in the +z direction. Each step moves the live
 * bodies one by one (controls, suspension, scenery contact), then separates overlapping pairs,
 * recentres on the greatest z, refreshes the scenery and tests the objective. Scenery and terrain
 * depend on the seed, and swaying objects on the elapsed time, so the same world and keys replay
 * alike. Bodies and definition.vehicles are parallel lists: reset rebuilds the one from the other,
 * and tune goes through reset for that reason.
 */
#include "app/created-modules/worlds/ModuleWorldEngine.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Orvanta {

namespace {

constexpr double gravityStep = 9.81 * ModuleWorldEngine::stepSeconds;

// SplitMix64's finaliser; wrapping unsigned arithmetic gives the same
// scenery on every build.
std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Yields a value from 0 up to but not including 1, from the low 24 bits of the hash. It depends on
// nothing but its arguments, so a row of scenery is the same whenever it is rebuilt; k separates
// the draws made for one object.
double unitHash(std::int64_t seed, std::uint64_t k, std::int64_t id) {
  const std::uint64_t h =
      mix(static_cast<std::uint64_t>(seed) + k + static_cast<std::uint64_t>(id) * 0x9e3779b97f4a7c15ULL);
  return static_cast<double>(h & 0xFFFFFFULL) / 16777216.0;
}

double objectRadius(const std::string& kind) {
  if (kind == "rabbit") return 0.5;
  if (kind == "bush") return 1.2;
  return 0.8;
}

}  // namespace

// The terrain's initialiser reads definition, so definition must stay declared before terrain. A
// seed of 0 takes the fallback, but a negative one does not: -5 becomes 1.
ModuleWorldEngine::ModuleWorldEngine(ModuleWorld world, std::int64_t fallbackSeed)
    : definition(std::move(world)),
      terrain(std::make_shared<NativeTerrainStream>(
          std::max<std::int64_t>(definition.terrain.seed != 0 ? definition.terrain.seed : fallbackSeed, 1),
          definition.terrain.smoothness)) {
  reset();
}

std::optional<double> ModuleWorldEngine::height(double x, double z) const {
  return terrain->height(x, z, definition.terrain.width, definition.terrain.relief);
}

// Computes the sway from the elapsed time and leaves the stored x alone. Tumbleweeds swing 3 m
// either way in about 7.9 s, rabbits 2 m in about 3.5 s, each shifted by its id.
std::pair<double, double> ModuleWorldEngine::position(const NativeWorldObject& object) const {
  double amplitude = 0, rate = 0;
  if (object.kind == "tumbleweed") {
    amplitude = 3, rate = 0.8;
  } else if (object.kind == "rabbit") {
    amplitude = 2, rate = 1.8;
  } else {
    return {object.x, object.z};
  }
  return {object.x + amplitude * std::sin(elapsed * rate + static_cast<double>(object.id)), object.z};
}

void ModuleWorldEngine::reset() {
  center = 0;
  elapsed = 0;
  winner.reset();
  finished = false;
  // No real cell has this value, so the refreshScenery call below cannot take its early return and
  // keep the old objects.
  sceneryCell = std::numeric_limits<std::int64_t>::min();
  bodies.clear();
  const double halfWidth = definition.terrain.width / 2;
  for (const auto& vehicle : definition.vehicles) {
    NativeWorldBody body;
    body.x = vehicle.x;
    double ground = 0;
    // A start off the strip, or one without ground, counts as height 0, so the body still gets a
    // finite start height.
    if (std::isfinite(vehicle.x) && std::abs(vehicle.x) <= halfWidth) ground = height(vehicle.x, 0).value_or(0);
    body.y = ground + vehicle.rideHeight;
    bodies.push_back(body);
  }
  refreshScenery();
}

void ModuleWorldEngine::refreshScenery() {
  const double spacing = definition.scenery.spacing;
  // The spacing divides here and must be above 0. While the centre stays in one cell the objects
  // are kept as they are, which makes the call in every step cheap.
  const auto cell = static_cast<std::int64_t>(std::floor(center / spacing));
  if (cell == sceneryCell) return;
  sceneryCell = cell;
  const auto& kinds = definition.scenery.kinds;
  const double width = definition.terrain.width;
  objects.clear();
  if (kinds.empty()) return;
  const auto n = static_cast<double>(kinds.size());
  // Two rows behind to nine ahead. With a spacing of 20, a centre of 45 is cell 2, so rows 2 to 11
  // are placed at z 40 to 220.
  for (std::int64_t row = cell - 2; row <= cell + 9; ++row) {
    if (row <= 1) continue;  // the start area stays clear
    for (std::int64_t j = 0; j < 3; ++j) {
      NativeWorldObject object;
      object.id = 3 * row + j;
      // Scales the hash to an index: 0.5 with three kinds gives floor(1.5) = 1. The min keeps the
      // index inside the list.
      const auto pick = std::min(kinds.size() - 1, static_cast<std::size_t>(std::floor(unitHash(terrain->seed(), 1, object.id) * n)));
      object.kind = kinds[pick];
      // Three lanes, each with a jitter of an eighth of the width either way. At width 24 the
      // lanes are -8, 0 and 8 with up to 3 added, so objects stay within 11 of the middle and
      // inside the strip.
      object.x = static_cast<double>(j - 1) * width / 3 + (unitHash(terrain->seed(), 2, object.id) - 0.5) * width * 0.25;
      object.z = spacing * static_cast<double>(row);
      object.radius = objectRadius(object.kind);
      objects.push_back(std::move(object));
    }
  }
}

// Pulls the vehicle back to its starting x at 0.3 per metre, full lock from about 3.3 m. An object
// less than 18 m ahead and 3 m to the side overrides that with a swerve away from it. Objects are
// listed by rising z, so the nearest row decides.
double ModuleWorldEngine::steeringOfDriver(const NativeWorldBody& body, const ModuleWorld::Vehicle& vehicle) const {
  double steering = std::clamp((vehicle.x - body.x) * 0.3, -1.0, 1.0);
  for (const auto& object : objects) {
    const auto [ox, oz] = position(object);
    if (oz > body.z && oz - body.z < 18 && std::abs(ox - body.x) < 3) return ox <= body.x ? 0.8 : -0.8;
  }
  return steering;
}

void ModuleWorldEngine::step(const ModuleWorldKeys& keys) {
  if (finished) return;
  constexpr double dt = stepSeconds;
  elapsed += dt;
  const bool spaceHeld = keys.contains("space");
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    // Works on a copy that is stored back at the end of the pass; a body that is no longer alive
    // keeps its last state.
    NativeWorldBody body = bodies[i];
    if (!body.alive) continue;
    const auto& v = definition.vehicles[i];
    const bool wasd = v.controller == "wasd";
    const bool throttleHeld = keys.contains(wasd ? "w" : "up");
    const bool brakeHeld = keys.contains(wasd ? "s" : "down");
    double steering = 0, throttle = 0;
    if (v.controller == "ai") {
      steering = steeringOfDriver(body, v);
      throttle = 0.9 * v.acceleration;
    } else {
      steering = (keys.contains(wasd ? "d" : "right") ? 1.0 : 0.0) - (keys.contains(wasd ? "a" : "left") ? 1.0 : 0.0);
      throttle = throttleHeld ? v.acceleration : 0;
    }
    // Space brakes every vehicle, the built-in driver's too; the brake key works only for the
    // key-driven ones.
    const bool braking = spaceHeld || (v.controller != "ai" && brakeHeld);
    const double brake = braking ? 18 : 0.4;
    // The brake of 18 is subtracted from the throttle rather than replacing it, and 0.4 is the
    // rolling drag. Without throttle, 18 m/s is gone in 60 steps. The clamp at 0 means there is no
    // reverse.
    body.speed = std::clamp(body.speed + (throttle - brake) * dt, 0.0, v.maximumSpeed);
    // The sideways speed aimed at grows from 2 m/s at rest to 12, and a twelfth of the gap is
    // closed per step. At 10 m/s full steering aims at 5 and first adds about 0.42.
    const double rate = std::min(body.speed * 0.3 + 2, 12.0);
    body.lateralSpeed += (steering * rate - body.lateralSpeed) / 12;
    double x = body.x + body.lateralSpeed * dt;
    const double z = body.z + body.speed * dt;

    std::array<double, 4> h{};
    int found = 0;
    // This loop order fixes the corners as rear left, front left, rear right, front right. The
    // pitch and roll below rely on it, and it holds only when all four were found.
    for (const double lateral : {-v.trackWidth / 2, v.trackWidth / 2}) {
      for (const double along : {-v.wheelbase / 2, v.wheelbase / 2}) {
        if (const auto ground = height(x + lateral, z + along)) h[static_cast<std::size_t>(found++)] = *ground;
      }
    }
    double y = 0;
    if (found == 4) {
      const double ground = (h[0] + h[1] + h[2] + h[3]) / 4;
      const double compression = ground + v.rideHeight - body.y;
      const double force = compression * v.spring - body.verticalSpeed * v.damping;
      // The spring only pushes, never pulls the body down, and its net lift is capped at 100 m/s².
      // With spring 40, no vertical speed and a compression of 0.3, force is 12 and the change (12
      // - 9.81) / 60 = 0.0365 m/s.
      const double change = compression > 0 && force >= 0 ? std::min(force - 9.81, 100.0) * dt : -gravityStep;
      body.verticalSpeed += change;
      y = body.y + body.verticalSpeed * dt;
      // A hard stop for landings too fast for the spring: the body stays 0.18 above the mean
      // ground and loses its downward speed.
      if (y < ground + 0.18) {
        y = ground + 0.18;
        if (body.verticalSpeed < 0) body.verticalSpeed = 0;
      }
      // Eases 12 % of the way to the ground's slope each step, so bumps do not snap the body
      // round.
      body.pitch += (std::atan((h[1] + h[3] - h[0] - h[2]) / (2 * v.wheelbase)) - body.pitch) * 0.12;
      body.roll += (std::atan((h[2] + h[3] - h[0] - h[1]) / (2 * v.trackWidth)) - body.roll) * 0.12;
    } else {
      // One missing wheel is enough for free fall; pitch and roll then stay as they were.
      body.verticalSpeed -= gravityStep;
      y = body.y + body.verticalSpeed * dt;
    }

    if (definition.scenery.collidable) {
      for (const auto& object : objects) {
        const auto [ox, oz] = position(object);
        const double reach = v.trackWidth / 2 + object.radius;
        if ((x - ox) * (x - ox) + (z - oz) * (z - oz) >= reach * reach) continue;
        if (std::abs(y - height(ox, oz).value_or(-100)) < 4) {
          // Applied for each touching object in each step, so 20 m/s becomes 16.4, then 13.4. The
          // shift of 1/15 m moves the body out sideways, and later objects are tested against the
          // new x.
          body.speed *= 0.82;
          x += x < ox ? -1.0 / 15 : 1.0 / 15;
        }
      }
    }
    // NaN fails both comparisons, so it needs its own test to end the body.
    body.alive = !(z >= 999'000 || y < -100 || std::isnan(y));
    body.x = x;
    body.z = z;
    body.y = y;
    bodies[i] = body;
  }

  for (std::size_t i = 0; i < bodies.size(); ++i) {
    for (std::size_t j = i + 1; j < bodies.size(); ++j) {
      auto& a = bodies[i];
      auto& b = bodies[j];
      if (!a.alive || !b.alive) continue;
      const auto& va = definition.vehicles[i];
      const auto& vb = definition.vehicles[j];
      const double dx = a.x - b.x;
      const double w = (va.trackWidth + vb.trackWidth) / 2;
      if (std::abs(dx) < w && std::abs(a.z - b.z) < (va.wheelbase + vb.wheelbase) / 2 && std::abs(a.y - b.y) < 2) {
        // Each body takes half the overlap. With a combined width of 2 and dx -0.5, a moves 0.75
        // left and b 0.75 right, leaving them exactly 2 apart.
        const double push = (w - std::abs(dx)) / 2 * (dx < 0 ? -1 : 1);
        a.x += push;
        b.x -= push;
        a.speed = b.speed = std::min(a.speed, b.speed);
      }
    }
  }

  center = 0;
  // Bodies that are out still count, so the view does not jump back when the leader drops out.
  if (!bodies.empty()) center = std::ranges::max(bodies, {}, &NativeWorldBody::z).z;
  refreshScenery();
  decideOutcome();
}

void ModuleWorldEngine::decideOutcome() {
  std::vector<std::size_t> alive;
  for (std::size_t i = 0; i < bodies.size(); ++i)
    if (bodies[i].alive) alive.push_back(i);
  if (alive.empty()) {
    finished = true;
    return;
  }
  std::optional<std::size_t> won;
  // The last one standing wins only if there were others to outlast; a lone vehicle goes on to the
  // objective below.
  if (definition.objective.elimination && alive.size() == 1 && bodies.size() > 1) {
    won = alive.front();
  } else {
    std::size_t leader = alive.front();
    double trailing = bodies[leader].z;
    for (const std::size_t i : alive) {
      // The strict comparison gives a tie to the lower index. For leadGap only live bodies count:
      // z of 120, 95 and 80 with a target of 40 is a win.
      if (bodies[i].z > bodies[leader].z) leader = i;
      trailing = std::min(trailing, bodies[i].z);
    }
    const auto& objective = definition.objective;
    const double lead = bodies[leader].z;
    if ((objective.kind == "leadGap" && lead - trailing >= objective.target) ||
        (objective.kind == "distance" && lead >= objective.target) ||
        (objective.kind == "survival" && elapsed >= objective.target)) {
      won = leader;
    }
  }
  if (won) {
    winner = static_cast<std::int64_t>(*won);
    finished = true;
  }
}

void ModuleWorldEngine::tune(std::size_t vehicle, double rideHeight, double wheelbase, double trackWidth) {
  if (vehicle >= bodies.size() || elapsed != 0 || !std::isfinite(rideHeight) || !std::isfinite(wheelbase) ||
      !std::isfinite(trackWidth)) {
    return;
  }
  // Edited and validated as a copy, so a refused tuning leaves the running definition untouched.
  // The reset after the swap recomputes start heights from the new ride height.
  ModuleWorld tuned = definition;
  auto& v = tuned.vehicles[vehicle];
  v.rideHeight = std::clamp(rideHeight, 0.4, 3.0);
  v.wheelbase = std::clamp(wheelbase, 1.5, 6.0);
  v.trackWidth = std::clamp(trackWidth, 1.0, 4.0);
  if (!tuned.validate()) return;
  definition = std::move(tuned);
  reset();
}

std::optional<ModuleCreatorError> checkModuleWorld(const nlohmann::json& world) {
  const auto failed = ModuleCreatorError::invalid(QStringLiteral("Native world simulation failed numeric checks."));
  auto definition = decodeModuleWorld(world);
  if (!definition) return failed;
  ModuleWorldEngine engine(std::move(*definition), 1);
  // Two seconds of world time, with the throttle held for both key layouts. A world that finishes
  // sooner ignores the remaining steps.
  for (int step = 0; step < 120; ++step) engine.step(ModuleWorldKeys{"up", "w"});
  for (const auto& body : engine.bodies) {
    if (!std::isfinite(body.x) || !std::isfinite(body.y) || !std::isfinite(body.z) || !std::isfinite(body.speed))
      return failed;
  }
  return std::nullopt;
}

}  // namespace Orvanta
