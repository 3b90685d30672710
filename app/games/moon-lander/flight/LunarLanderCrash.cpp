/*
 * Builds the lunar lander's mesh and simulates the debris of a crash. The constructor turns the
 * flight's last state into fragments: every part when it explodes, otherwise the broken leg's
 * parts and one body, plus sparks. Each update then splits the time into short substeps and passes
 * every fragment through advance, which integrates motion, finds ground contact and puts slow
 * pieces to rest. A fragment's life value steers all this, since anything at or below zero is
 * skipped. Fragments refer to mesh parts by index, so update needs the same parts the constructor
 * was given.
 */
#include "app/games/moon-lander/flight/LunarLanderCrash.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "app/games/moon-lander/flight/LanderFlight.h"

namespace Orvanta {
namespace {

constexpr std::array<LanderVector, 4> feet{{{-3, -3, -1.8}, {3, -3, -1.8}, {-3, -3, 1.8}, {3, -3, 1.8}}};

void addPrism(std::vector<LunarLanderMeshPart>& parts, int sides, double radius, double bottom, double top) {
  std::vector<LanderVector> ring;
  for (int k = 0; k < sides; ++k) {
    const double theta = 2 * std::numbers::pi * k / sides + std::numbers::pi / 8;
    ring.push_back({radius * std::cos(theta), 0, radius * std::sin(theta)});
  }
  const auto at = [&](int k, double y) { return LanderVector{ring[k].x, y, ring[k].z}; };
  for (int i = 1; i <= sides; ++i) {
    // The modulo joins the last side to the first: with 8 sides, panel 8 runs from vertex 7 to
    // vertex 0.
    const int j = i % sides;
    parts.push_back({{at(i - 1, bottom), at(j, bottom), at(j, top), at(i - 1, top)}, true, std::nullopt});
  }
  // Only the top gets a cap; the prism's underside stays open.
  LunarLanderMeshPart cap{{}, true, std::nullopt};
  for (int k = 0; k < sides; ++k) cap.points.push_back(at(k, top));
  parts.push_back(std::move(cap));
}

std::vector<LunarLanderMeshPart> buildMesh() {
  std::vector<LunarLanderMeshPart> parts;
  addPrism(parts, 8, 1.9, -1.3, 0.2);
  addPrism(parts, 6, 1.25, 0.2, 2.0);
  parts.push_back({{{-0.8, 1.2, 1.1}, {-0.2, 1.8, 1.1}, {-0.1, 0.9, 1.1}}, true, std::nullopt});
  parts.push_back({{{0.8, 1.2, 1.1}, {0.2, 1.8, 1.1}, {0.1, 0.9, 1.1}}, true, std::nullopt});
  parts.push_back({{{-0.3, -1.3, 0}, {-0.65, -2.0, 0}, {0.65, -2.0, 0}, {0.3, -1.3, 0}}, true, std::nullopt});
  // Each leg adds a strut line and a foot pad, both tagged with the leg's number so that a crash
  // can pick out the pair. The numbers match the indices of the feet array.
  for (int k = 0; k < 4; ++k) {
    const auto [a, b, c] = feet[static_cast<std::size_t>(k)];
    parts.push_back({{{0.4 * a, 0, 0.4 * c}, {a, b, c}, {0.5 * a, -1.2, 0.5 * c}}, false, k});
    parts.push_back(
        {{{a - 0.45, b, c - 0.35}, {a + 0.45, b, c - 0.35}, {a + 0.45, b, c + 0.35}, {a - 0.45, b, c + 0.35}}, true, k});
  }
  parts.push_back({{{0.5, 2.0, 0}, {0.5, 3.0, 0}, {1.1, 3.3, 0}}, false, std::nullopt});
  return parts;
}

LanderFloat3 toFloat(LanderVector v) { return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)}; }
LanderVector toDouble(LanderFloat3 v) { return {v.x, v.y, v.z}; }

struct Float3Ops {
  static float dot(LanderFloat3 a, LanderFloat3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static LanderFloat3 cross(LanderFloat3 a, LanderFloat3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
};

void advance(LunarLanderFragment& fragment, float h, float gravity, std::optional<float> bottom, int brokenLeg,
             const LanderGround& ground) {
  using F = Float3Ops;
  if (fragment.life <= 0) return;
  // Only sparks age. Other pieces keep their starting life until they come to rest or drop into
  // the void.
  if (fragment.part == LunarLanderFragment::spark) fragment.life = std::max(fragment.life - h, 0.0f);
  // Velocity is updated before position, so the position step already uses the new speed.
  fragment.velocity.y -= gravity * h;
  fragment.position.x += fragment.velocity.x * h;
  fragment.position.y += fragment.velocity.y * h;
  fragment.position.z += fragment.velocity.z * h;

  const float rate = std::sqrt(F::dot(fragment.spin, fragment.spin));
  // Below this rate the turn is negligible, and the division by the rate further down would
  // approach zero over zero.
  if (rate > 0.0001f) {
    const float half = rate * h / 2, s = std::sin(half) / rate;
    const LanderQuaternion d{fragment.spin.x * s, fragment.spin.y * s, fragment.spin.z * s, std::cos(half)};
    const LanderQuaternion& q = fragment.rotation;
    // The small turn is multiplied on the left of the current rotation because spin is given in
    // world axes. Dividing by the norm afterwards stops rounding errors from building up over many
    // substeps.
    LanderQuaternion r{d.w * q.x + d.x * q.w + d.y * q.z - d.z * q.y, d.w * q.y - d.x * q.z + d.y * q.w + d.z * q.x,
                       d.w * q.z + d.x * q.y - d.y * q.x + d.z * q.w, d.w * q.w - d.x * q.x - d.y * q.y - d.z * q.z};
    const float norm = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    fragment.rotation = norm > 0 ? LanderQuaternion{r.x / norm, r.y / norm, r.z / norm, r.w / norm} : LanderQuaternion{};
  }

  const LanderFloat3 p = fragment.position;
  // Depth is how far the lowest point lies under the ground. Off the terrain the ground is minus
  // infinity, so depth is too and the piece keeps falling.
  float depth = static_cast<float>(ground(p.x, p.z)) + bottom.value_or(fragment.radius) - p.y;
  LanderFloat3 offset{};
  if (fragment.part == LunarLanderFragment::body) {
    // The lost leg's corner never props the body up, so it settles tilted.
    for (int k = 0; k < 4; ++k) {
      if (k == brokenLeg) continue;
      const LanderFloat3 foot = toFloat(rotate(fragment.rotation, feet[static_cast<std::size_t>(k)]));
      const float footDepth = static_cast<float>(ground(p.x + foot.x, p.z + foot.z)) - (p.y + foot.y);
      // The deepest foot wins and becomes the contact point. With no foot deeper than the hull,
      // the offset stays zero and the bounce adds no spin.
      if (footDepth > depth) {
        depth = footDepth;
        offset = foot;
      }
    }
  }
  if (!(depth > 0)) return;
  fragment.position.y += depth;
  // The vertical speed of the contact point itself, which includes what the spin adds at that
  // offset.
  const float contact = fragment.velocity.y + F::cross(fragment.spin, offset).y;
  if (contact < 0) {
    // Impulse for unit mass and an inverse inertia of 0.125, sized so the contact point leaves at
    // 0.22 of its arrival speed. A centred hit at -2 gives j = 2.44 and a speed of 0.44; at a foot
    // offset of (3, -3, 1.8) the divisor is 2.53 and j is about 0.96.
    const float j = -1.22f * contact / (1 + 0.125f * (offset.x * offset.x + offset.z * offset.z));
    fragment.velocity.y += j;
    const LanderFloat3 torque = F::cross(offset, {0, j, 0});
    fragment.spin.x += 0.125f * torque.x;
    fragment.spin.y += 0.125f * torque.y;
    fragment.spin.z += 0.125f * torque.z;
  }
  // Friction acts once per substep in contact and is not scaled by h, so its strength depends on
  // the substep length.
  fragment.velocity.x *= 0.72f;
  fragment.velocity.z *= 0.72f;
  fragment.spin = {fragment.spin.x * 0.68f, fragment.spin.y * 0.68f, fragment.spin.z * 0.68f};
  if (std::abs(fragment.velocity.y) < 0.06f) fragment.velocity.y = 0;
  // A piece rests once its speed is below 0.08 and its spin below 0.08, and from then on it is not
  // simulated. This is reached only in contact, so a piece at the top of its arc does not freeze.
  if (fragment.part != LunarLanderFragment::spark && F::dot(fragment.velocity, fragment.velocity) < 0.0064f &&
      F::dot(fragment.spin, fragment.spin) < 0.0064f) {
    fragment.velocity = {};
    fragment.spin = {};
    fragment.life = 0;
  }
}

}  // namespace

LanderVector LunarLanderMeshPart::centroid() const {
  LanderVector sum{};
  for (const LanderVector p : points) sum = sum + p;
  // An empty part gives the zero vector instead of dividing by zero.
  return points.empty() ? sum : (1.0 / static_cast<double>(points.size())) * sum;
}

std::span<const LunarLanderMeshPart> lunarLanderMesh() {
  static const std::vector<LunarLanderMeshPart> parts = buildMesh();
  return parts;
}

LunarLanderCrash::LunarLanderCrash(const MoonLanderPhysics& flight, std::span<const LunarLanderMeshPart> parts,
                                   bool forceExplosion) {
  brokenLeg = flight.firstContactLeg.value_or(0);
  exploded = forceExplosion || flight.impactSpeed >= 7.5;
  const LunarLanderFrame pose = landerFrame(flight, 0);
  const LanderQuaternion q = pose.rotation;
  const LanderFloat3 p{static_cast<float>(flight.x), static_cast<float>(flight.y), static_cast<float>(flight.z)};
  const LanderFloat3 v{static_cast<float>(flight.vx), static_cast<float>(flight.vy), static_cast<float>(flight.vz)};
  const double outward = exploded ? 7.5 : 1.1;
  constexpr std::size_t room = 48;
  fragments.reserve(room);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // In a softer crash only the parts tagged with the broken leg come loose. A part with no leg
    // number never equals it and stays with the body.
    if (!exploded && parts[i].leg != brokenLeg) continue;
    const LanderVector r = rotate(q, parts[i].centroid());
    // The bias throws pieces mostly upwards and gives a part centred on the origin a direction to
    // fly in.
    const LanderVector d = normalized(r + LanderVector{0.01, 1.0, 0.02});
    const int k = static_cast<int>(i);
    // Spin comes from the part's index rather than a random source, so the same crash replays
    // identically. Part 8 gets (1, 0.7, 0.4).
    fragments.push_back({toFloat(toDouble(p) + r), toFloat(0.25 * toDouble(v) + outward * d), q,
                         {static_cast<float>(k % 3 - 1), 0.7f, static_cast<float>(0.4 * (k % 5) - 0.8)}, k, 6, 0.25f});
  }
  if (!exploded) {
    const LanderVector foot = feet[static_cast<std::size_t>(brokenLeg)];
    // The spin signs tip the body over its missing corner. For leg 0 at (-3, -3, -1.8) the spin is
    // (-0.3, 0, 0.4), which moves that corner down at 1.74.
    fragments.push_back({p, toFloat(0.3 * toDouble(v)), q, {foot.z > 0 ? 0.3f : -0.3f, 0, foot.x > 0 ? -0.4f : 0.4f},
                         LunarLanderFragment::body, 6, 1.7f});
  }
  // Sparks take what is left of the 48 reserved places. The size test comes first because the
  // subtraction is unsigned and would wrap for a larger mesh.
  const std::size_t sparks = fragments.size() <= room ? std::min<std::size_t>(room - fragments.size(), exploded ? 16 : 5) : 0;
  for (std::size_t k = 0; k < sparks; ++k) {
    const float a = static_cast<float>(k) * 2.399963f;
    fragments.push_back({{p.x, p.y - 2, p.z},
                         {8 * std::cos(a), 2.0f + static_cast<float>(k % 4), 8 * std::sin(a)},
                         q,
                         {},
                         LunarLanderFragment::spark,
                         0.7f + 0.22f * static_cast<float>(k % 5),
                         0.03f});
  }
}

void LunarLanderCrash::update(std::optional<std::span<const LunarLanderMeshPart>> parts, double dt, double voidDepth,
                              double gravity, LanderGround ground) {
  if (std::none_of(fragments.begin(), fragments.end(), [](const auto& f) { return f.life > 0; })) return;
  if (!std::isfinite(dt) || dt <= 0) return;
  // A long pause advances the debris by at most a quarter of a second.
  const double span = std::min(dt, 0.25);
  age += span;
  // Rounding up keeps each substep no longer than landerStepSeconds.
  const int substeps = std::max(static_cast<int>(std::ceil(span / landerStepSeconds)), 1);
  const auto h = static_cast<float>(span / substeps);
  for (int i = 0; i < substeps; ++i) {
    for (LunarLanderFragment& fragment : fragments) {
      std::optional<float> bottom;
      if (parts && fragment.part >= 0 && static_cast<std::size_t>(fragment.part) < parts->size()) {
        const LunarLanderMeshPart& part = (*parts)[static_cast<std::size_t>(fragment.part)];
        const LanderVector c = part.centroid();
        double extent = 0.25;
        // Finds how far the part reaches below its centroid in its current rotation, at least
        // 0.25. It is worked out again each substep because the piece keeps turning.
        for (const LanderVector point : part.points) extent = std::max(extent, -rotate(fragment.rotation, point - c).y);
        bottom = static_cast<float>(extent);
      }
      advance(fragment, h, static_cast<float>(gravity), bottom, brokenLeg, ground);
      const LanderFloat3 p = fragment.position;
      // The limit sinks by 4 for each unit of horizontal distance, so a piece 10 out must fall 40
      // further than one at the centre. The life test keeps resting pieces at 0.
      if (fragment.life > 0 && p.y < -voidDepth - 4 * std::sqrt(p.x * p.x + p.z * p.z)) fragment.life = -1;
    }
  }
}

}  // namespace Orvanta
