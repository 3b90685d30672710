/*
 * Runs the race: each step moves every buggy, resolves its contacts and decides who wins. step
 * checks the inputs, counts down, then calls integrateBody per racer, which ends in contacts;
 * collisions between vehicles, the wall again, salvage, nearby obstacles and the finish follow in
 * that order. Everything is timed by elapsed, which only step advances. Terrain, obstacles and
 * crates come from the seed, while events collects what happened for a reader. Computer racers get
 * their input from computerInput, which the caller must pass back into step.
 */
#include "app/games/rally-engine/RallyEngine.h"

#include <algorithm>
#include <cmath>

#include "app/games/rally-engine/RallyLoads.h"

namespace Orvanta::Rally {

namespace {

using Key = RallyImpactContacts::Key;
using KeyKind = RallyImpactContacts::Kind;

// Non-finite controls fail too. step drops the whole tick if one racer's input fails.
bool inBounds(const RallyInput& input) {
  auto unit = [](double v) { return std::isfinite(v) && v >= -1 && v <= 1; };
  auto counter = [](std::int64_t v) { return v >= 0 && v <= 1'000'000'000; };
  return unit(input.throttle) && unit(input.steering) && counter(input.action) && counter(input.lights) &&
         (!input.horn || counter(*input.horn));
}

// The cast truncates toward zero, so z from just above -18 to just below 18 falls in cell 0.
std::int64_t cellOf(double z) { return static_cast<std::int64_t>(z / 18); }

// Contact radius per unit of size. Tree, cactus and bush match laneFactor in the driver, so
// planning and collision agree on their widths.
double reach(RallyObstacleKind kind) {
  switch (kind) {
    case RallyObstacleKind::tree: return 0.65;
    case RallyObstacleKind::cactus: return 0.45;
    case RallyObstacleKind::bush: return 0.85;
    case RallyObstacleKind::tumbleweed: return 0.65;
    case RallyObstacleKind::jackrabbit: return 0.3;
  }
  return 0;
}

// The corners of one collision box, x sign from bit 2, y from bit 1, z from bit 0.
Vec3 corner(Vec3 center, Vec3 size, int c) {
  return center + Vec3{size.x * ((c & 4) ? 0.5 : -0.5), size.y * ((c & 2) ? 0.5 : -0.5), size.z * ((c & 1) ? 0.5 : -0.5)};
}

}  // namespace

// Turns at an even rate from a to b. The lengths of difference and sum give the angle without
// acos, which loses precision for nearly equal rotations.
Quat slerp(Quat a, Quat b, double t) {
  // q and -q are the same rotation; the flip picks the shorter way round.
  if (dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  const Quat diff{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
  const Quat sum{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
  const double theta = 2 * std::atan2(length(diff), length(sum));
  // The limit 1 at zero avoids 0/0: for equal rotations the weights become 1 - t and t.
  auto sinc = [](double u) { return u == 0 ? 1.0 : std::sin(u) / u; };
  const double s = sinc(theta);
  const double wa = (1 - t) * sinc((1 - t) * theta) / s, wb = t * sinc(t * theta) / s;
  const Quat r{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
  return normalized(r);
}

// Falls back rather than fails: a non-finite distance becomes 2000, others are held to 500 to
// 10000, and a list that is empty, longer than six or holds an invalid setup is replaced by two
// default buggies.
RallyEngine::RallyEngine(std::int64_t seed, std::vector<RallySetup> setups, RallyStage stage, double distance)
    : distance(std::isfinite(distance) ? clamp(distance, 500, 10000) : 2000),
      stage(stage),
      terrain(std::make_shared<NativeTerrainStream>(std::max<std::int64_t>(seed, 1), 0.65)),
      seed(seed),
      setups(std::move(setups)) {
  const bool usable = !this->setups.empty() && this->setups.size() <= 6 &&
                      std::all_of(this->setups.begin(), this->setups.end(), [](const RallySetup& s) { return s.isValid(); });
  if (!usable) this->setups = {RallySetup{}, RallySetup{}};
  if (stage == RallyStage::canyon) canyon = std::make_shared<RallyCanyonTerrain>(seed, terrain);
  const std::size_t n = this->setups.size();
  for (std::size_t i = 0; i < n; ++i) {
    const RallySetup& s = this->setups[i];
    // Two racers start at -4 and 4; larger fields are spaced 6 apart around the centre, so three
    // stand at -6, 0 and 6.
    const double x = n <= 2 ? (i == 0 ? -4.0 : 4.0) : (static_cast<double>(i) - static_cast<double>(n - 1) / 2) * 6;
    RallyBody body;
    body.position = {x, groundHeight(x, 0).value_or(0.0) + s.rideHeight + s.wheelRadius, 0};
    body.wheels.assign(static_cast<std::size_t>(s.wheelCount()), s.rideHeight);
    bodies.push_back(std::move(body));
  }
  drivers.assign(n, RallyDriver{});
  actions.assign(n, 0);
  lights.assign(n, 0);
  horns.assign(n, 0);
  // Ten seconds in the past lets recovery and jump pass their waiting times from the first tick,
  // and keeps the post-jump spring and post-recovery damping off at the start.
  recoveryAt.assign(n, -10.0);
  jumpAt.assign(n, -10.0);
  refreshObjects();
}

int RallyEngine::driverStyle(int index) const {
  // The second modulo lifts negative remainders: seed -7 gives -2, then 3, so racer 1 gets style
  // 4.
  const std::int64_t s = ((seed % 5) + 5) % 5;
  return static_cast<int>(((s + index) % 5 + 5) % 5);
}

void RallyEngine::emit(RallyEventKind kind, int player, std::optional<double> intensity,
                       std::optional<RallyEventMaterial> material, double cooldown) {
  // Cooldown is kept per player and kind, and an effect not seen before counts as 10 s old. A
  // suppressed event does not restart the wait. Only the newest 24 events stay, but eventID keeps
  // rising, so a reader can tell new ones from old.
  const std::string key = std::to_string(player) + "." + std::string(rawValue(kind));
  auto it = effectAt.find(key);
  const double since = it == effectAt.end() ? elapsed + 10 : elapsed - it->second;
  if (since < cooldown) return;
  effectAt[key] = elapsed;
  events.push_back({++eventID, kind, player, intensity, material});
  if (events.size() > 24) events.erase(events.begin(), events.end() - 24);
}

// A sound passes two gates: the tracker admits a fresh, fast enough touch, then emit allows one
// per kind every 0.3 s. Callers pass the closing speed as a positive number; 11 gives an intensity
// of 0.5. The material argument counts only for obstacles.
void RallyEngine::impact(Key key, double speed, double threshold, int player, RallyEventKind kind,
                         std::optional<RallyEventMaterial> material) {
  if (!impactContacts.registerContact(key, speed, threshold, elapsed)) return;
  RallyEventMaterial chosen = RallyEventMaterial::gravel;
  switch (key.kind) {
    case KeyKind::suspension:
    case KeyKind::ground: chosen = RallyEventMaterial::gravel; break;
    case KeyKind::wall: chosen = RallyEventMaterial::rock; break;
    case KeyKind::obstacle: chosen = material.value_or(RallyEventMaterial::wood); break;
    case KeyKind::vehicles: chosen = RallyEventMaterial::metal; break;
  }
  emit(kind, player, std::min(std::max(speed / 22, 0.08), 1.0), chosen, 0.3);
}

// Course ---------------------------------------------------------------------

std::optional<double> RallyEngine::groundHeight(double x, double z) const {
  // Empty means no ground here; callers skip that point or supply their own fallback.
  const auto base = terrain->height(x, z, courseWidth, relief(stage));
  if (!base) return std::nullopt;
  const double h = *base + courseWaves(z);
  // The canyon gets the height with the waves already in it, since its puddle levels include them.
  return canyon ? canyon->height(x, z, h) : h;
}

Vec3 RallyEngine::groundNormal(double x, double z) const {
  // Samples stay within the course sideways, so near an edge the spacing shrinks and the slope is
  // divided by the real distance. At the edge itself only the inner 0.2 remains.
  const double xl = std::max(x - 0.2, -courseHalfWidth), xr = std::min(x + 0.2, courseHalfWidth);
  auto h = [&](double px, double pz) { return groundHeight(px, pz).value_or(0.0); };
  const double sx = -(h(xr, z) - h(xl, z)) / std::max(xr - xl, 0.01);
  const double sz = -(h(x, z + 0.2) - h(x, z - 0.2)) / 0.4;
  return normalized(Vec3{sx, 1, sz});
}

std::optional<double> RallyEngine::waterLevel(double x, double z) const {
  if (!canyon) return std::nullopt;
  const auto p = canyon->puddle(z);
  if (!p) return std::nullopt;
  const double dx = (x - p->x) / p->radiusX, dz = (z - p->z) / p->radiusZ;
  // The same 0.2 bounds the canyon's fully formed bed, so water exists only there, and only where
  // the ground lies more than 0.015 below the level.
  if (dx * dx + dz * dz >= 0.2) return std::nullopt;
  const auto ground = groundHeight(x, z);
  if (ground && *ground < p->level - 0.015) return p->level;
  return std::nullopt;
}

// Unsigned arithmetic wraps by definition, so negative seeds work and equal inputs give equal bits
// on every platform.
std::uint64_t RallyEngine::courseHash(std::uint64_t n) const {
  std::uint64_t h = static_cast<std::uint64_t>(seed) + n * 0x9E3779B97F4A7C15ull;
  h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
  h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
  return h;
}

// Cells 0 to 2 stay empty, which clears the first 54 m. Each later cell holds two obstacles 7 m
// apart with ids no other cell uses: cell 3 gives ids 6 and 7 at z = 54 and 61.
std::vector<RallyObstacle> RallyEngine::obstacles(std::int64_t cell) const {
  if (cell <= 2) return {};
  std::vector<RallyObstacle> out;
  for (std::int64_t n : {2 * cell, 2 * cell + 1}) {
    const std::uint64_t h = courseHash(static_cast<std::uint64_t>(n));
    RallyObstacle o;
    o.id = n;
    o.kind = static_cast<RallyObstacleKind>((h >> 20) % 5);
    // The low 16 bits spread x over -27.68 to 27.68; the kind uses bits from 20 up.
    o.x = (static_cast<double>(h & 0xFFFF) / 65535 - 0.5) * 55.36;
    o.z = 18.0 * static_cast<double>(cell) + (n == 2 * cell ? 0.0 : 7.0);
    const bool bigCactus = o.kind == RallyObstacleKind::cactus &&
                           (stage == RallyStage::forest || stage == RallyStage::alpine || stage == RallyStage::savanna);
    o.size = bigCactus ? 2.2 : 1.0;
    out.push_back(o);
  }
  return out;
}

void RallyEngine::refreshObjects() {
  std::set<std::int64_t> occupied;
  for (const auto& b : bodies) {
    if (!b.fallen && std::isfinite(b.position.z)) occupied.insert(cellOf(b.position.z));
  }
  // Rebuilds only when some standing racer enters another cell; otherwise the current list still
  // fits.
  if (occupied == cells) return;
  cells = occupied;
  std::set<std::int64_t> wanted;
  for (std::int64_t c : occupied) {
    // Eight cells behind and thirteen ahead of each racer. The set merges overlapping windows, so
    // racers close together do not get an obstacle twice, and keeps the list in course order.
    for (std::int64_t k = c - 8; k <= c + 13; ++k) wanted.insert(k);
  }
  objects.clear();
  for (std::int64_t k : wanted) {
    for (const auto& o : obstacles(k)) objects.push_back(o);
  }
}

double RallyEngine::crateX(int crate) const {
  // Lands on -6, -3, 0, 3 or 6: seed 1 and crate 2 give 35, remainder 0, so -6.
  const std::int64_t r = (((seed + 17 * static_cast<std::int64_t>(crate)) % 5) + 5) % 5;
  return static_cast<double>(r - 2) * 3;
}

void RallyEngine::collectSalvage(const std::vector<RallyBody>& previous) {
  for (std::size_t i = 0; i < bodies.size() && i < previous.size(); ++i) {
    RallyBody& body = bodies[i];
    // The bound on z keeps the cast to an integer below within range.
    if (body.fallen || !std::isfinite(body.position.z) || std::fabs(body.position.z) > 1e7) continue;
    const auto k = static_cast<std::int64_t>((body.position.z - 90) / 200);
    // Crates stand at 90, 290, 490 and so on up to index 49. Only the neighbours of the current
    // position are tried: at z = 500, k is 2, so crates 1 to 3.
    const std::int64_t first = std::max<std::int64_t>(k - 1, 0);
    const std::int64_t last = std::min<std::int64_t>(std::max<std::int64_t>(k + 1, 0), 49);
    for (std::int64_t s = first; s <= last; ++s) {
      const int crate = static_cast<int>(s);
      if (body.salvage && std::find(body.salvage->begin(), body.salvage->end(), crate) != body.salvage->end()) continue;
      const double cz = 200.0 * static_cast<double>(s) + 90;
      if (cz > distance) continue;
      const double cx = crateX(crate);
      const auto ground = groundHeight(cx, cz);
      if (!ground) continue;
      const Vec3 centre{cx, *ground + 1.0, cz};
      // Measures the closest approach along the whole step, not just its end, so a fast buggy
      // cannot jump over a crate. The 0.001 avoids dividing by zero when it has not moved.
      const Vec3 p0 = previous[i].position, p1 = body.position, d = p1 - p0;
      const double t = clamp(dot(centre - p0, d) / std::max(dot(d, d), 0.001), 0, 1);
      const double miss = length(centre - (p0 + d * t));
      if (miss < std::max(setups[i].bodyWidth * 0.5 + 0.8, 2.2)) {
        if (!body.salvage) body.salvage = std::vector<int>{};
        body.salvage->push_back(crate);
        emit(RallyEventKind::salvage, static_cast<int>(i), std::nullopt, std::nullopt, 0.1);
      }
    }
  }
}

// Works on a copy and returns it, unchanged when nothing touches. The wall stands only at positive
// x. Early exits cover bodies far from it, more than 3 below the edge ground, or above its top.
RallyBody RallyEngine::resolveCanyonWall(RallyBody body, const RallySetup& setup, int player) {
  if (stage != RallyStage::canyon) return body;
  const Vec3 p = body.position;
  if (!(p.x > 23.68)) return body;
  const double g = groundHeight(courseHalfWidth, p.z).value_or(courseWaves(p.z));
  if (p.y <= g - 3) return body;
  const double phase = canyon ? canyon->phase() : 0.0;
  // The top varies between 21.4 and 30.6 above the edge ground.
  const double rise = canyon ? 26 + 3.2 * std::sin(2 * pi * p.z / 67 + phase) + 1.4 * std::sin(2 * pi * p.z / 29 - phase) : 26.0;
  if (p.y >= g + rise + setup.bodyHeight) return body;
  const Matrix3 R = matrix(body.rotation);
  // Finds the largest world x that a part reaches, starting with the chassis: each half size times
  // how far its axis points along x.
  double farthest = p.x + 0.5 * (setup.bodyWidth * std::fabs(R[0].x) + setup.bodyHeight * std::fabs(R[1].x) +
                                 setup.bodyLength * std::fabs(R[2].x));
  if (setup.leaningUnit) {
    const RallyPlanar lean = body.leaningOffset.value_or(RallyPlanar{});
    farthest = std::max(farthest, p.x + rotate(body.rotation, {lean.x, setup.bodyHeight * 0.5 + 0.55, lean.z}).x + 0.25);
  }
  for (const auto& m : setup.modules) {
    const Vec3 c = setup.mountPoint(m.x, m.z, m.kind), s = size(m.kind);
    const double centre = p.x + rotate(body.rotation, c).x;
    farthest = std::max(farthest, centre + 0.5 * (s.x * std::fabs(R[0].x) + s.y * std::fabs(R[1].x) + s.z * std::fabs(R[2].x)));
  }
  for (int wheel = 0; wheel < setup.wheelCount(); ++wheel) {
    const auto j = static_cast<std::size_t>(wheel);
    const double len = j < body.wheels.size() ? body.wheels[j] : setup.rideHeight;
    const Vec3 hub = setup.wheelMount(wheel) - Vec3{0, len, 0};
    const Quat wheelRotation = setup.isSteered(static_cast<int>(j)) ? body.rotation * axisAngle({0, 1, 0}, body.steering)
                                                                     : body.rotation;
    const double a = rotate(wheelRotation, {1, 0, 0}).x;
    // A wheel is treated as a cylinder: the nearer its axle points along x, the less its radius
    // counts and the more its half width does.
    farthest = std::max(farthest, p.x + rotate(body.rotation, hub).x + setup.wheelRadius * std::sqrt(std::max(1 - a * a, 0.0)) +
                                      setup.wheelWidth * 0.5 * std::fabs(a));
  }
  if (farthest <= courseHalfWidth) return body;
  const double vx = body.velocity.x;
  if (impactContacts.registerContact({KeyKind::wall, player, 0}, vx, 2.0, elapsed)) {
    emit(RallyEventKind::bump, player, std::min(std::max(vx / 22, 0.08), 1.0), RallyEventMaterial::rock, 0.3);
  }
  // Moves out by the overlap plus 0.005, so the next check finds it just clear.
  body.position.x -= farthest - courseHalfWidth + 0.005;
  if (vx > 0) {
    body.dent({courseHalfWidth, body.position.y, body.position.z}, vx, setup);
    // Only an approaching body bounces: vx = 10 becomes -1.2. One already leaving is moved but
    // keeps its speed.
    body.velocity.x = -0.12 * vx;
    body.velocity.z *= 0.97;
    body.angular = body.angular * 0.8;
  }
  return body;
}

// Inertia is stored per body axis, so the torque is divided in the body's frame and turned back.
// Given an angular impulse instead, the result is a change of angular velocity.
Vec3 RallyEngine::angularAcceleration(int index, Vec3 torque) const {
  const RallyBody& b = bodies[static_cast<std::size_t>(index)];
  const Vec3 I = setups[static_cast<std::size_t>(index)].inertia();
  const Vec3 local = unrotate(b.rotation, torque);
  return rotate(b.rotation, Vec3{local.x / I.x, local.y / I.y, local.z / I.z});
}

// Step -----------------------------------------------------------------------

void RallyEngine::step(const std::vector<RallyInput>& inputs) {
  // Input must hold one entry per racer, fallen ones included; otherwise the tick is ignored and
  // time does not advance.
  if (finished || inputs.size() != bodies.size()) return;
  if (!std::all_of(inputs.begin(), inputs.end(), inBounds)) return;
  if (countdown > 0) {
    const double c0 = std::ceil(countdown);
    countdown = std::max(countdown - stepLength, 0.0);
    const double c1 = std::ceil(countdown);
    // Fires when the shown whole number changes: 2.01 to 1.99 goes from 3 to 2. The cooldown must
    // be 0 because elapsed stands still during the countdown.
    if (c1 != c0) emit(countdown > 0 ? RallyEventKind::countdown : RallyEventKind::go, 0, std::nullopt, std::nullopt, 0);
    return;
  }
  elapsed += stepLength;
  // Collisions and salvage need the poses from before the move to check the path between.
  const std::vector<RallyBody> previous = bodies;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    if (!bodies[i].fallen) integrateBody(static_cast<int>(i), inputs[i]);
  }
  // While a reaction is listed, contacts ignores that obstacle, so it can be hit again after 2 s.
  std::erase_if(reactions, [&](const RallyReaction& r) { return elapsed - r.time > 2.0; });
  resolveVehicleCollisions(previous);
  if (stage == RallyStage::canyon) {
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      // contacts has already applied the wall, but vehicle collisions may have pushed a body back
      // into it.
      if (!bodies[i].fallen) bodies[i] = resolveCanyonWall(bodies[i], setups[i], static_cast<int>(i));
    }
  }
  collectSalvage(previous);
  refreshObjects();
  checkFinish();
}

// Ends the race when at most one racer stands, on a 200 m lead between the first two when there is
// no finish line, or when the leader reaches the distance. A single racer's run never ends here.
void RallyEngine::checkFinish() {
  if (finished || bodies.size() < 2) return;
  std::vector<int> standing;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    if (!bodies[i].fallen) standing.push_back(static_cast<int>(i));
  }
  if (standing.size() <= 1) {
    finished = true;
    winner = standing.empty() ? std::nullopt : std::optional<int>(standing.front());
  } else if (!endsAtDistance()) {
    const double z0 = bodies[0].position.z, z1 = bodies[1].position.z;
    if (std::fabs(z1 - z0) >= 200) {
      finished = true;
      winner = z1 >= z0 ? 1 : 0;
    }
  } else {
    // The strict comparison leaves a tie to the lower index.
    int leader = standing.front();
    for (int i : standing) {
      if (bodies[static_cast<std::size_t>(i)].position.z > bodies[static_cast<std::size_t>(leader)].position.z) leader = i;
    }
    if (bodies[static_cast<std::size_t>(leader)].position.z >= distance) {
      finished = true;
      winner = leader;
    }
  }
  if (finished) emit(RallyEventKind::win, winner.value_or(0), std::nullopt, std::nullopt, 0);
}

RallyInput RallyEngine::computerInput(int index) {
  const auto i = static_cast<std::size_t>(index);
  if (i >= bodies.size()) return {};
  const RallyBody& body = bodies[i];
  if (body.fallen) return {};
  if (body.up().y >= 0.25) {
    // drive receives the whole engine, drivers included, so it plans on a copy that is stored once
    // finished.
    RallyDriver driver = drivers[i];
    const RallyInput input = driver.drive(*this, index, actions[i]);
    drivers[i] = driver;
    return input;
  }
  RallyInput input;
  input.action = actions[i];
  const auto ground = groundHeight(body.position.x, body.position.z);
  // A tipped buggy asks for recovery by raising the count by one. The 1.8 s wait exceeds the 1.5 s
  // integrateBody requires, so the request is not spent too early.
  if (ground && body.position.y - *ground < 3 && elapsed - recoveryAt[i] > 1.8) input.action = actions[i] + 1;
  return input;
}

// Vehicle dynamics -------------------------------------------------------------

void RallyEngine::integrateBody(int index, const RallyInput& input) {
  const auto i = static_cast<std::size_t>(index);
  const RallySetup& S = setups[i];
  // The body is read in place; the step works on the racer's own working
  // copy, whose lists keep their storage from step to step, and writes it
  // back once by a swap.
  const RallyBody& B = bodies[i];
  // Makes room for all racers at once, so the reference taken next is not invalidated by a later
  // resize in this step.
  if (working_.size() < bodies.size()) working_.resize(bodies.size());
  RallyBody& W = working_[i];
  W = B;
  const double dt = stepLength;
  const double m = S.effectiveMass();
  const Vec3 I = S.inertia();
  const int N = S.wheelCount();
  // Sharing out four wheels' stiffness keeps the total support equal for any wheel count.
  const double k = 4 * S.stiffness / N;
  const double engineFactor = S.engineDriveFactor();
  const RallyTuning tune = tuning(S.parts);
  const Quat R = B.rotation;
  const Vec3 up = rotate(R, {0, 1, 0});
  const Vec3 forward = rotate(R, {0, 0, 1});
  W.wheels.resize(static_cast<std::size_t>(N), S.rideHeight);

  // Counters act on a rise, not on the value: going from 2 to 5 toggles the lights once, and
  // repeating 5 does nothing.
  if (input.lights > lights[i]) {
    lights[i] = input.lights;
    W.headlights = !B.headlights;
    emit(RallyEventKind::light, index, std::nullopt, std::nullopt, 0.15);
  }
  if (input.horn && *input.horn > horns[i]) {
    horns[i] = *input.horn;
    emit(RallyEventKind::horn, index, std::nullopt, std::nullopt, 0.5);
  }
  if (input.action > actions[i]) {
    actions[i] = input.action;
    // One action serves two needs: righting a tipped buggy, otherwise a jump. The count is
    // consumed even if neither is possible now.
    if (up.y < 0.25) {
      const auto ground = groundHeight(B.position.x, B.position.z);
      if (elapsed - recoveryAt[i] > 1.5 && ground && B.position.y < *ground + 3.0) {
        W.velocity.y = std::max(B.velocity.y, 0.0) + 7.0;
        // This is up crossed with the world's vertical, the axis that turns the buggy upright. It
        // vanishes when the buggy is exactly upside down, so it then rolls about its forward axis.
        Vec3 axis{-up.z, 0, up.x};
        axis = length(axis) <= 0.1 ? forward : normalized(axis);
        W.angular = B.angular + axis * 5.8;
        recoveryAt[i] = elapsed;
        emit(RallyEventKind::recover, index, std::nullopt, std::nullopt, 0);
      }
    } else if (elapsed - jumpAt[i] >= 1.0) {
      for (int j = 0; j < N; ++j) {
        const Vec3 P = B.position + rotate(R, S.wheelMount(j));
        const auto ground = groundHeight(P.x, P.z);
        if (!ground) continue;
        // One wheel within reach of the ground is enough. Only the time is recorded here; the push
        // comes from the longer springs below.
        if ((P.y - *ground - S.wheelRadius) / std::max(up.y, 0.2) <= S.rideHeight + 0.02) {
          jumpAt[i] = elapsed;
          break;
        }
      }
    }
  }

  const double vf = dot(B.velocity, forward);
  const double t = input.throttle;
  double drive = t;
  if (t >= 0) {
    W.reversing = false;
  } else {
    // Negative throttle first brakes; below a forward speed of 0.8 it drives backward at a fixed
    // 0.65, whatever its size, until -12.
    W.reversing = vf < 0.8;
    drive = vf < 0.8 && vf > -12 ? -0.65 : 0.0;
  }
  const bool braking = input.brake || (t < 0 && vf >= 0.8);
  W.motorLoad = std::fabs(drive);
  // The largest angle shrinks with speed, to half at 40, and the wheels approach it exponentially,
  // so a change of input does not snap them over.
  const double steerTarget = input.steering * S.maximumSteeringAngle * pi / 180 / (1 + 0.025 * length(B.velocity));
  W.steering = B.steering + (steerTarget - B.steering) * (1 - std::exp(-8 * S.steeringSensitivity * tune.steering * dt));
  const bool actuated = std::any_of(S.modules.begin(), S.modules.end(), [](const RallyModule& mod) { return isActuated(mod.kind); });
  if (actuated) {
    W.aeroFlap = clamp(B.aeroFlap.value_or(0.0) + t * 1.6 * dt, -1, 1);
  } else {
    W.aeroFlap.reset();
  }

  const RallyLoad aero = aeroLoads(S, W);
  const bool wasBoosting = W.boostActive.value_or(false);
  const RallyLoad boost = boostThrust(S, W, input.boost.value_or(false), dt);
  // The state before boostThrust is compared with the one after, so the event marks the start of a
  // boost and not each step of it.
  if (W.boostActive.value_or(false) && !wasBoosting) emit(RallyEventKind::boost, index, std::nullopt, std::nullopt, 0.5);

  Vec3 F = aero.force + boost.force + Vec3{0, -gravity * m, 0};
  Vec3 tau = aero.torque + boost.torque - W.angular * (0.35 * m);
  // For 1.3 s after a recovery, extra damping slows tumbling so the buggy does not roll over
  // again. Spin about its own up axis is left alone.
  if (elapsed - recoveryAt[i] < 1.3 && up.y > 0.3) {
    const Vec3 perpendicular = W.angular - up * dot(W.angular, up);
    const Vec3 local = unrotate(R, perpendicular);
    tau -= rotate(R, Vec3{local.x * I.x, local.y * I.y, local.z * I.z} * 7);
  }

  // For 0.36 s after a jump the springs' rest length follows jumpRideHeight; from 0.18 s they are
  // also stiffer and less damped, which throws the body up.
  double restLength = S.rideHeight, springScale = 1.0, dampingScale = 1.5;
  const double sinceJump = elapsed - jumpAt[i];
  if (up.y >= 0.25 && sinceJump < 0.36) {
    restLength = S.jumpRideHeight(sinceJump);
    if (sinceJump >= 0.18) {
      springScale = 1.8;
      dampingScale = 0.32;
    }
  }
  // Critical damping for one wheel's share of the mass is 2 * sqrt(m * k / N), so the normal scale
  // of 1.5 gives three quarters of it before tuning.
  const double c = dampingScale * tune.damping * std::sqrt(m * k / N);
  const double loadLimit = 12 * m * gravity / N;
  const double D = 13200 * drive * engineFactor;
  const double widthFactor = std::min(S.wheelWidth + 0.8, 1.3);
  const double tireGrip = grip(S.tire, stage);
  bool grounded = false;

  for (int j = 0; j < N; ++j) {
    const auto ju = static_cast<std::size_t>(j);
    // A wheel with no ground below hangs at the rest length.
    W.wheels[ju] = restLength;
    if (up.y <= 0.15) continue;
    const Vec3 r = rotate(R, S.wheelMount(j));
    const Vec3 P = W.position + r;
    const auto ground = groundHeight(P.x, P.z);
    if (!ground) continue;
    const Vec3 n = groundNormal(P.x, P.z);
    // Dividing the vertical gap by up.y gives the length along the tilted strut; the floor of 0.2
    // keeps it bounded.
    const double len = (P.y - *ground - S.wheelRadius) / std::max(up.y, 0.2);
    W.wheels[ju] = std::min(std::max(len, 0.08), restLength);
    // Uses the raw length, not the stored one: with rest 0.5 and length 0.02 the wheel is stored
    // at 0.08 but compression is 0.48, so a bottomed spring still pushes harder.
    const double compression = restLength - len;
    if (compression <= 0) continue;
    const Vec3 u = W.velocity + cross(W.angular, r);
    if (canyon && length(u) > 2.5 && waterLevel(P.x, P.z)) {
      emit(RallyEventKind::splash, index, std::min(length(u) / 24, 1.0), std::nullopt, 0.28);
    }
    // Held at zero or above because the ground can push a wheel but not pull it.
    const double Fs = clamp(springScale * k * compression - c * dot(u, n), 0, loadLimit);
    impact({KeyKind::suspension, index, 0}, -dot(u, n), 4.0, index, RallyEventKind::bump, std::nullopt);
    F += n * Fs;
    tau += cross(r, n * Fs);
    const double delta = S.isSteered(j) ? W.steering : 0.0;
    const Vec3 h = rotate(R, {std::sin(delta), 0, std::cos(delta)});
    const Vec3 fw = normalized(h - n * dot(h, n));
    const Vec3 sw = cross(n, fw);
    // The force that would cancel this wheel's share of the sideways speed within one step. The
    // grip limit below decides how much is applied, and the rest is a slide.
    const double Fside = -m * dot(u, sw) / (N * dt);
    // Drive fades as the wheel moves faster and is halved at a speed of 30.
    const double Fdrive = (0.48 / S.wheelRadius) * D * S.driveShare(j) * tune.engine / (1 + std::fabs(dot(u, fw)) / 30);
    const double Froll = braking ? -m * dot(u, fw) / (N * dt) : -96 * dot(u, fw) / N;
    const double G = widthFactor * Fs * tireGrip * tune.grip;
    Vec3 T = sw * Fside + fw * (Fdrive + Froll);
    const double Tl = std::max(length(T), 0.001);
    // Sideways, drive and brake forces share one budget that grows with the spring load. Scaling
    // the sum keeps its direction, so hard braking leaves less for cornering.
    if (Tl > G) T = T * (G / Tl);
    F += T;
    tau += cross(r - up * W.wheels[ju], T);
    grounded = true;
  }
  // Tipping over cancels a jump under way.
  if (up.y < 0.25) jumpAt[i] = -10;

  if (grounded) {
    // With one wheel per axle nothing holds the buggy up sideways, so a limited torque steers the
    // roll toward a lean into the turn. That lean grows with speed up to 0.22.
    if (S.wheelsPerAxle() == 1 && up.y > 0.45) {
      const Vec3 lu = unrotate(R, {0, 1, 0});
      const double lean = std::atan2(lu.x, lu.y);
      const double target = -input.steering * std::min(std::fabs(vf) * 0.008, 0.22);
      const double rollRate = unrotate(R, W.angular).z;
      const double torque = clamp(14 * (target - lean) - 5 * rollRate, -7, 7) * I.z;
      tau += rotate(R, Vec3{0, 0, torque});
    }
    tau += moduleWeightTorque(S, W);
  }
  tau += leaningUnitTorque(W, S, input, grounded, dt);
  // One axle cannot turn the body by steering alone, so a yaw torque aims at the rate the steering
  // angle implies. It is limited by weight and wheel width.
  if (S.axles == 1 && up.y > 0.45 && grounded) {
    const double desired = vf * std::tan(W.steering) / std::max(S.bodyLength, 1.0);
    const double limit = m * gravity * S.wheelWidth * 0.5;
    const double yaw = clamp(I.y * (desired - unrotate(R, W.angular).y) * 4, -limit, limit);
    tau += rotate(R, Vec3{0, yaw, 0});
  }

  // Velocity is updated first and position then uses the new value, which keeps stiff springs
  // steadier than moving with the old one.
  Vec3 v = W.velocity + F / m * dt;
  const Vec3 w = unrotate(R, W.angular);
  const Vec3 tl = unrotate(R, tau);
  // Euler's equations in the body frame; the products of spin rates account for unequal inertia
  // about the three axes.
  const Vec3 alpha{(tl.x - (I.z - I.y) * w.y * w.z) / I.x, (tl.y - (I.x - I.z) * w.z * w.x) / I.y,
                   (tl.z - (I.y - I.x) * w.x * w.y) / I.z};
  W.angular += rotate(R, alpha) * dt;
  // Caps on spin and speed bound how far one step can carry a body.
  if (length(W.angular) > 8) W.angular = W.angular * (8 / length(W.angular));
  if (length(v) > 90) v = v * (90 / length(v));
  W.velocity = v;
  W.position += W.velocity * dt;
  const double spin = length(W.angular);
  if (spin > 0.00001) {
    const Vec3 axis = W.angular / spin;
    const double half = spin * dt / 2;
    const double s = std::sin(half);
    // The spin axis is in world space, so the step's rotation multiplies from the left.
    W.rotation = normalized(Quat{axis.x * s, axis.y * s, axis.z * s, std::cos(half)} * W.rotation);
  }

  // Runs after the move on the new pose, but receives the tilt from before it, since that decided
  // whether the springs carried the wheels.
  contacts(index, W, S, input, up.y, grounded);

  W.travel += dot(W.velocity, rotate(W.rotation, {0, 0, 1})) * dt;
  const Vec3 p = W.position;
  // Any one of these ends the racer's run: too far along, 18 below the course waves, or beyond
  // 43.68 sideways. The fall is recorded once, because step skips fallen bodies.
  if (p.z > 990000 || p.y < courseWaves(p.z) - 18 || std::fabs(p.x) > 43.68) {
    W.fallen = true;
    W.boostActive = false;
    W.fall = RallyFall{elapsed, W.position, W.rotation, W.velocity};
    emit(RallyEventKind::fall, index, std::nullopt, std::nullopt, 0);
  }
  std::swap(bodies[i], W);
}

void RallyEngine::contacts(int index, RallyBody& W, const RallySetup& S, const RallyInput& input, double upBefore,
                           bool grounded) {
  const double m = S.effectiveMass();
  const Vec3 I = S.inertia();
  const Quat R = W.rotation;
  bool touching = grounded;
  // Applies an impulse of size j along n at offset rc: a push on the mass plus the spin its lever
  // arm gives.
  auto apply = [&](Vec3 rc, Vec3 n, double j) {
    const Vec3 kv = unrotate(R, cross(rc, n));
    W.velocity += n * (j / m);
    W.angular += rotate(R, Vec3{kv.x * j / I.x, kv.y * j / I.y, kv.z * j / I.z});
  };
  // How easily that point yields along n, spin included; dividing a speed by it gives the impulse
  // needed to change that speed.
  auto inverseMass = [&](Vec3 rc, Vec3 n) {
    const Vec3 kv = unrotate(R, cross(rc, n));
    return 1 / m + kv.x * kv.x / I.x + kv.y * kv.y / I.y + kv.z * kv.z / I.z;
  };

  // Box corners: the chassis, the rider, then each protruding module, one
  // shape at a time (no list of them is built).
  auto touchCorners = [&](Vec3 center, Vec3 extent) {
    for (int cIndex = 0; cIndex < 8; ++cIndex) {
      const Vec3 local = corner(center, extent, cIndex);
      const Vec3 P = W.position + rotate(R, local);
      const auto ground = groundHeight(P.x, P.z);
      if (!ground) continue;
      // Within 0.05 of the ground counts as touching, which blocks air pitch, but only a corner
      // below it is corrected.
      if (P.y > *ground + 0.05) continue;
      touching = true;
      if (P.y >= *ground) continue;
      const Vec3 n = groundNormal(P.x, P.z);
      // Lifts by half the depth, at most 0.125, so several buried corners share the correction and
      // the body does not pop up.
      W.position.y += 0.5 * std::min(*ground - P.y, 0.25);
      const Vec3 rc = rotate(R, local);
      const double vn = dot(W.velocity + cross(W.angular, rc), n);
      impact({KeyKind::ground, index, 0}, -vn, 2.0, index, RallyEventKind::bump, std::nullopt);
      if (vn < -2) W.dent(P, -vn, S);
      if (vn < 0) {
        // 1 would just stop the corner; 1.08 adds a slight bounce.
        apply(rc, n, -1.08 * vn / inverseMass(rc, n));
        W.velocity = W.velocity * 0.995;
      }
    }
  };
  touchCorners({0, 0, 0}, {S.bodyWidth, S.bodyHeight, S.bodyLength});
  if (S.leaningUnit) {
    const RallyPlanar lean = W.leaningOffset.value_or(RallyPlanar{});
    touchCorners({lean.x, S.bodyHeight / 2 + 0.55, lean.z}, {0.44, 0.5, 0.44});
  }
  for (const auto& mod : S.modules) {
    const Vec3 c = S.mountPoint(mod.x, mod.z, mod.kind), s = size(mod.kind);
    if (protrudes(S, c, s)) touchCorners(c, s);
  }

  // Rims of bottomed wheels.
  const auto wheelCount = static_cast<std::size_t>(std::max(S.wheelCount(), 0));
  for (std::size_t j = 0; j < wheelCount && j < W.wheels.size(); ++j) {
    // Normally the springs carry the wheels. Rims count only when the tilt had switched the
    // springs off or the stored length sits at its 0.08 floor.
    if (!(upBefore <= 0.2 || W.wheels[j] <= 0.081)) continue;
    const Vec3 hub = S.wheelMount(static_cast<int>(j)) - Vec3{0, W.wheels[j], 0};
    const Quat wheelFrame = S.isSteered(static_cast<int>(j)) ? R * axisAngle({0, 1, 0}, W.steering) : R;
    const Vec3 worldHub = W.position + rotate(R, hub);
    const Vec3 n0 = groundNormal(std::min(worldHub.x, courseHalfWidth), worldHub.z);
    // The ground's inward direction, flattened into the wheel's plane, finds the rim's lowest
    // point. If the normal runs along the axle nothing is left, and the wheel's own downward
    // direction serves.
    Vec3 toward = unrotate(wheelFrame, -n0);
    toward.x = 0;
    const Vec3 rim = length(toward) < 0.001 ? Vec3{0, -S.wheelRadius, 0} : normalized(toward) * S.wheelRadius;
    for (double offset : {-0.5 * S.wheelWidth, 0.5 * S.wheelWidth}) {
      const Vec3 P = worldHub + rotate(wheelFrame, Vec3{offset, rim.y, rim.z});
      const auto ground = groundHeight(P.x, P.z);
      if (!ground || P.y >= *ground) continue;
      touching = true;
      const Vec3 n = groundNormal(P.x, P.z);
      const Vec3 rc = P - W.position;
      const double vn = dot(W.velocity + cross(W.angular, rc), n);
      impact({KeyKind::ground, index, 0}, -vn, 2.0, index, RallyEventKind::bump, std::nullopt);
      W.position += n * std::min((*ground - P.y) * 0.5, 0.15);
      if (vn < 0) apply(rc, n, -vn / inverseMass(rc, n));
    }
  }

  // Throttle pitch in the air.
  const double t = input.throttle;
  if (t != 0 && !touching) {
    const double pitch = unrotate(R, W.angular).x;
    // Throttle adds pitch only until the rate that way reaches 0.1; at 0.05 it has half its
    // effect. The driver uses this to level its nose in flight.
    const double a = t > 0 ? std::max(pitch, 0.0) : std::max(-pitch, 0.0);
    const double f = std::max(1 - a / 0.1, 0.0);
    W.angular += rotate(R, Vec3{t * 0.1 * f * stepLength, 0, 0});
  }

  // Obstacles.
  for (const RallyObstacle& o : objects) {
    if (std::fabs(o.z - W.position.z) >= 8) continue;
    if (std::any_of(reactions.begin(), reactions.end(), [&](const RallyReaction& r) { return r.id == o.id; })) continue;
    const Key key{KeyKind::obstacle, index, o.id};
    // On the alpine stage a cactus is the rock cluster, which needs exact shape contact instead of
    // the circle test below.
    if (stage == RallyStage::alpine && o.kind == RallyObstacleKind::cactus) {
      const auto ground = groundHeight(o.x, o.z);
      if (!ground) continue;
      const auto contact = RallyContact::rock(W, S, o.id, o.x, o.z, *ground);
      if (!contact) continue;
      // The contact's normal points into the rock; pushing the buggy out needs the reverse.
      const Vec3 n = -contact->normal;
      const double vn = dot(W.velocity, n);
      impact(key, -vn, 2.0, index, RallyEventKind::bump, RallyEventMaterial::ice);
      W.position += n * contact->depth;
      if (vn < 0) {
        W.dent(contact->point, -vn, S);
        // Cancels the approach and returns 15 % of it: vn = -10 leaves the buggy moving away at
        // 1.5.
        W.velocity += n * (-1.15 * vn);
        W.angular.y += 0.025 * vn;
      }
      continue;
    }
    if (std::fabs(o.z - W.position.z) >= 5) continue;
    // Tested at the obstacle's place at this moment, since its position depends on elapsed.
    const double ox = o.position(elapsed).x;
    const double radius = o.size * reach(o.kind) + std::max(S.trackWidth, S.bodyWidth) * 0.5;
    const double dx = W.position.x - ox, dz = W.position.z - o.z;
    if (dx * dx + dz * dz >= radius * radius) continue;
    // With no ground the height is so low that the next test rejects the obstacle.
    const double ground = groundHeight(ox, o.z).value_or(-1e8);
    if (std::fabs(W.position.y - ground) >= 3) continue;
    const double d = std::sqrt(dx * dx + dz * dz);
    // At nearly the same spot there is no direction to divide out, so the buggy is pushed back
    // along the course.
    const Vec3 n = d <= 0.01 ? Vec3{0, 0, -1} : Vec3{dx / d, 0, dz / d};
    const double vn = dot(W.velocity, n);
    switch (o.kind) {
      case RallyObstacleKind::bush:
        impact(key, -vn, 0.8, index, RallyEventKind::rustle, std::nullopt);
        // A bush does not block; it takes 6 % of the approach speed, so -10 becomes -9.4.
        if (vn < 0) W.velocity += n * (vn * -0.06);
        break;
      case RallyObstacleKind::tumbleweed:
      case RallyObstacleKind::jackrabbit:
        if (vn < 0) {
          // Registering the reaction hides the obstacle from further hits while it is thrown; the
          // buggy itself is not slowed.
          reactions.push_back({o.id, elapsed, {ox, o.z},
                               {W.velocity.x * 0.35, 4.0, std::min(W.velocity.z * 0.35, 15.0)}});
          if (reactions.size() > 44) reactions.erase(reactions.begin());
          emit(o.kind == RallyObstacleKind::jackrabbit ? RallyEventKind::rabbit : RallyEventKind::tumble, index,
               std::nullopt, std::nullopt, 0.12);
        }
        break;
      case RallyObstacleKind::tree:
      case RallyObstacleKind::cactus: {
        RallyEventMaterial material = RallyEventMaterial::wood;
        if (o.kind == RallyObstacleKind::cactus && stage == RallyStage::forest) material = RallyEventMaterial::rock;
        if (o.kind == RallyObstacleKind::cactus && stage == RallyStage::savanna) material = RallyEventMaterial::gravel;
        impact(key, -vn, 2.0, index, RallyEventKind::bump, material);
        // The overlap is removed even when the buggy is already leaving; only an approach dents
        // and bounces it.
        W.position += n * (radius - d);
        if (vn < 0) {
          W.dent(W.position - n * (S.bodyWidth * 0.5), -vn, S);
          W.velocity += n * (-1.15 * vn);
          W.angular.y += 0.025 * vn;
        }
        break;
      }
    }
  }

  // Last, because the pushes above can move the body into the wall.
  W = resolveCanyonWall(std::move(W), S, index);
}

// Vehicle collisions -----------------------------------------------------------

bool RallyEngine::touching(int i, int j, const RallyBody& a, const RallyBody& b) const {
  return deepest(i, j, a, b).has_value();
}

std::optional<RallyContact> RallyEngine::deepest(int i, int j, const RallyBody& a, const RallyBody& b) const {
  const RallySetup& sa = setups[static_cast<std::size_t>(i)];
  const RallySetup& sb = setups[static_cast<std::size_t>(j)];
  // Most pairs end at this single test. The part boxes, up to 16 against 16, are built only when
  // the enclosing ones overlap.
  if (!RallyContact::between(RallyContact::enclosingBox(a, sa), RallyContact::enclosingBox(b, sb))) return std::nullopt;
  const auto boxesA = RallyContact::partBoxes(a, sa), boxesB = RallyContact::partBoxes(b, sb);
  std::optional<RallyContact> best;
  for (const auto& ba : boxesA) {
    for (const auto& bb : boxesB) {
      // A sphere around each box rejects distant parts before the costlier 15-axis test.
      if (length(bb.center - ba.center) >= length(ba.half) + length(bb.half)) continue;
      const auto contact = RallyContact::between(ba, bb);
      if (contact && contact->depth > 0 && (!best || contact->depth > best->depth)) best = contact;
    }
  }
  return best;
}

// Works in two stages. First, pairs that could have passed through each other within the step are
// set back to their first sampled touch. Then up to three passes separate all overlapping pairs
// and exchange impulses.
void RallyEngine::resolveVehicleCollisions(const std::vector<RallyBody>& previous) {
  const std::size_t n = bodies.size();
  if (previous.size() == n && n > 0) {
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) {
        if (bodies[i].fallen || bodies[j].fallen) continue;
        // Relative motion matters: two buggies moving side by side at high speed cannot cross and
        // skip the sampling.
        const Vec3 d = (bodies[j].position - previous[j].position) - (bodies[i].position - previous[i].position);
        const double threshold = 0.75 * std::min(setups[i].wheelWidth, setups[j].wheelWidth);
        if (!(length(d) > threshold) || !(length(previous[j].position - previous[i].position) < 10)) continue;
        const int ii = static_cast<int>(i), jj = static_cast<int>(j);
        // A pair that already touched before the move is left to the passes below; setting it back
        // would hold it in place.
        if (touching(ii, jj, previous[i], previous[j])) continue;
        // One sample per threshold travelled, from 2 to 16: a relative move of 1.0 with a
        // threshold of 0.3 tests at one and two thirds.
        const int samples = static_cast<int>(std::clamp(std::floor(length(d) / threshold), 2.0, 16.0));
        for (int s = 1; s < samples; ++s) {
          const double f = static_cast<double>(s) / samples;
          RallyBody a = bodies[i], b = bodies[j];
          a.position = previous[i].position + (bodies[i].position - previous[i].position) * f;
          b.position = previous[j].position + (bodies[j].position - previous[j].position) * f;
          a.rotation = slerp(previous[i].rotation, bodies[i].rotation, f);
          b.rotation = slerp(previous[j].rotation, bodies[j].rotation, f);
          if (touching(ii, jj, a, b)) {
            // Only the pose goes back. Velocities keep their end-of-step values, so the passes
            // below still see the pair closing.
            bodies[i].position = a.position;
            bodies[i].rotation = a.rotation;
            bodies[j].position = b.position;
            bodies[j].rotation = b.rotation;
            break;
          }
        }
      }
    }
  }
  // Separating one pair can press another together, hence the repeats; a pass without contacts
  // ends the loop early.
  for (int pass = 0; pass < 3; ++pass) {
    bool resolved = false;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) {
        RallyBody& A = bodies[i];
        RallyBody& B = bodies[j];
        if (A.fallen || B.fallen) continue;
        if (!(length(B.position - A.position) < 10)) continue;
        const int ii = static_cast<int>(i), jj = static_cast<int>(j);
        const auto contact = deepest(ii, jj, A, B);
        if (!contact) continue;
        // Leaves 0.005 of overlap uncorrected, so resting pairs keep contact instead of jittering.
        const double depth = std::max(contact->depth - 0.005, 0.0);
        const Vec3 nrm = contact->normal, p = contact->point;
        const double mi = setups[i].effectiveMass(), mj = setups[j].effectiveMass();
        const Vec3 ri = p - A.position, rj = p - B.position;
        // Speed of j relative to i at the contact point along the normal from i to j; negative
        // means they are closing.
        const double vn = dot(nrm, (B.velocity + cross(B.angular, rj)) - (A.velocity + cross(A.angular, ri)));
        if (pass == 0 && impactContacts.registerContact({KeyKind::vehicles, ii, jj}, -vn, 2.0, elapsed)) {
          const std::string key = std::to_string(i) + ".bump";
          auto it = effectAt.find(key);
          const double since = it == effectAt.end() ? elapsed + 10 : elapsed - it->second;
          if (since >= 0.3) {
            effectAt[key] = elapsed;
            events.push_back({++eventID, RallyEventKind::bump, ii, std::min(std::max(-vn / 22, 0.08), 1.0),
                              RallyEventMaterial::metal});
            if (events.size() > 24) events.erase(events.begin(), events.end() - 24);
          }
        }
        if (vn < 0) {
          // The part of a body's give at the contact that comes from its spin; together with the
          // inverse masses it turns a speed into an impulse.
          auto angularTerm = [&](int index, Vec3 r, Vec3 axis) {
            return dot(axis, cross(angularAcceleration(index, cross(r, axis)), r));
          };
          // A hit faster than 2 bounces by 12 %, in the first pass only. Later passes merely stop
          // the approach, so repeats add no energy.
          const double bounce = vn < -2 && pass == 0 ? 1.12 : 1.0;
          const double J = -vn * bounce / (1 / mi + 1 / mj + angularTerm(ii, ri, nrm) + angularTerm(jj, rj, nrm));
          auto push = [&](Vec3 impulse) {
            A.velocity -= impulse / mi;
            B.velocity += impulse / mj;
            A.angular -= angularAcceleration(ii, cross(ri, impulse));
            B.angular += angularAcceleration(jj, cross(rj, impulse));
          };
          push(nrm * J);
          // Measured again because the normal impulse has changed both velocities. Friction then
          // opposes the sliding that is left, at most 0.35 of that impulse.
          const Vec3 rel = (B.velocity + cross(B.angular, rj)) - (A.velocity + cross(A.angular, ri));
          const Vec3 vt = rel - nrm * dot(rel, nrm);
          if (dot(vt, vt) > 0.0001) {
            const Vec3 u = normalized(vt);
            const double Jt = std::min(length(vt) / (1 / mi + 1 / mj + angularTerm(ii, ri, u) + angularTerm(jj, rj, u)),
                                       0.35 * J);
            push(-u * Jt);
          }
          if (vn < -2 && pass == 0) {
            // Each body is dented by its own change of speed, so the lighter one suffers more.
            A.dent(p, J / mi, setups[i]);
            B.dent(p, J / mj, setups[j]);
          }
        }
        // Moves 80 % of the remaining depth, shared by inverse mass: at depth 0.1, masses of 1000
        // and 3000 move 0.06 and 0.02.
        const double s = depth * 0.8 / (1 / mi + 1 / mj);
        A.position -= nrm * (s / mi);
        B.position += nrm * (s / mj);
        resolved = true;
      }
    }
    if (!resolved) break;
  }
}

}  // namespace Orvanta::Rally
