/*
 * Answers where and how deeply a buggy touches another box or a rock, and whether that touch
 * should make a sound. Body and setup become oriented boxes: enclosingBox gives one cheap box for
 * early rejection, partBoxes the detailed ones. between and rock both try separating axes and keep
 * the one with the least overlap as normal and depth. registerContact is independent of the
 * geometry; it only needs a stable key and the current time from its caller.
 */
#include "app/games/rally-engine/RallyContact.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orvanta::Rally {

namespace {

double component(Vec3 v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

// Half the box's extent along a unit axis: each half size weighted by how far its own axis leans
// that way.
double radius(const RallyContact::Box& box, Vec3 axis) {
  double r = 0;
  for (int k = 0; k < 3; ++k) r += component(box.half, k) * std::fabs(dot(box.axes[static_cast<std::size_t>(k)], axis));
  return r;
}

Quat steeredRotation(const RallyBody& body, const RallySetup& setup, int wheel) {
  if (!setup.isSteered(wheel)) return body.rotation;
  return body.rotation * axisAngle({0, 1, 0}, body.steering);
}

}  // namespace

// Clamps the offset to the half size on each box axis; a point inside the box comes back
// unchanged.
Vec3 RallyContact::Box::closestPoint(Vec3 p) const {
  const Vec3 d = p - center;
  Vec3 result = center;
  for (int i = 0; i < 3; ++i) {
    const Vec3 axis = axes[static_cast<std::size_t>(i)];
    const double h = component(half, i);
    result += axis * clamp(dot(axis, d), -h, h);
  }
  return result;
}

bool protrudes(const RallySetup& setup, Vec3 c, Vec3 s) {
  return std::fabs(c.x) + s.x / 2 > setup.bodyWidth / 2 || std::fabs(c.y) + s.y / 2 > setup.bodyHeight / 2 ||
         std::fabs(c.z) + s.z / 2 > setup.bodyLength / 2;
}

// Must cover everything partBoxes can return, since callers drop a pair once these boxes are
// apart. The wheels therefore hang at the longest current suspension length, and steered wheels
// widen the box by their turned diameter.
RallyContact::Box RallyContact::enclosingBox(const RallyBody& body, const RallySetup& setup) {
  const double r = body.wheels.empty() ? setup.rideHeight : *std::max_element(body.wheels.begin(), body.wheels.end());
  const double width = std::max({setup.trackWidth + setup.wheelWidth + 2 * setup.wheelRadius * std::fabs(std::sin(body.steering)),
                                 setup.bodyWidth, setup.leaningUnit ? 2.0 : 0.0});
  const double length = std::max(setup.wheelbase + 2 * setup.wheelRadius + setup.wheelWidth, setup.bodyLength);
  Vec3 lo{-width / 2, -r - setup.wheelRadius, -length / 2};
  Vec3 hi{width / 2, setup.bodyHeight / 2 + (setup.leaningUnit ? 0.8 : 0.0), length / 2};
  // A NaN edge leaves the bound as it was.
  auto grow = [](double& lo, double& hi, double a, double b) {
    if (!std::isnan(a)) lo = std::min(lo, a);
    if (!std::isnan(b)) hi = std::max(hi, b);
  };
  for (const auto& m : setup.modules) {
    const Vec3 c = setup.mountPoint(m.x, m.z, m.kind);
    const Vec3 h = size(m.kind) / 2;
    grow(lo.x, hi.x, c.x - h.x, c.x + h.x);
    grow(lo.y, hi.y, c.y - h.y, c.y + h.y);
    grow(lo.z, hi.z, c.z - h.z, c.z + h.z);
  }
  // lo and hi are not symmetric about the body's origin, so the centre is shifted in body space
  // before it is rotated.
  return {body.position + rotate(body.rotation, (lo + hi) / 2), (hi - lo) / 2, matrix(body.rotation)};
}

RallyContact::Boxes RallyContact::partBoxes(const RallyBody& body, const RallySetup& setup) {
  Boxes boxes;
  const Matrix3 axes = matrix(body.rotation);
  boxes.push({body.position, {setup.bodyWidth / 2, setup.bodyHeight / 2, setup.bodyLength / 2}, axes});
  if (setup.leaningUnit) {
    const RallyPlanar lean = body.leaningOffset.value_or(RallyPlanar{});
    boxes.push({body.position + rotate(body.rotation, {lean.x, setup.bodyHeight / 2 + 0.55, lean.z}),
                {0.22, 0.25, 0.22}, axes});
  }
  for (const auto& m : setup.modules) {
    const Vec3 c = setup.mountPoint(m.x, m.z, m.kind);
    const Vec3 s = size(m.kind);
    // A module wholly inside the chassis adds no surface that the chassis box lacks.
    if (protrudes(setup, c, s)) boxes.push({body.position + rotate(body.rotation, c), s / 2, axes});
  }
  for (int i = 0; i < setup.wheelCount(); ++i) {
    const auto wheel = static_cast<std::size_t>(i);
    const double length = wheel < body.wheels.size() ? body.wheels[wheel] : setup.rideHeight;
    const Vec3 hub = setup.wheelMount(i) - Vec3{0, length, 0};
    // Wheels carry their own axes because steered ones turn with the steering angle; the other
    // parts share the body's.
    boxes.push({body.position + rotate(body.rotation, hub),
                {setup.wheelWidth / 2, setup.wheelRadius, setup.wheelRadius},
                matrix(steeredRotation(body, setup, i))});
  }
  return boxes;
}

// Tests 15 axes: three from each box and nine cross products of their edges. One axis without
// positive overlap proves the boxes apart, so boxes that merely touch give no contact.
std::optional<RallyContact> RallyContact::between(const Box& a, const Box& b) {
  const Vec3 d = b.center - a.center;
  std::array<Vec3, 15> candidates;
  std::size_t n = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    candidates[n++] = a.axes[i];
    candidates[n++] = b.axes[i];
  }
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) candidates[n++] = cross(a.axes[i], b.axes[j]);
  }
  double best = std::numeric_limits<double>::infinity();
  Vec3 normal;
  bool found = false;
  for (const Vec3& raw : candidates) {
    const double l = length(raw);
    // Parallel edges give a cross product near zero, which cannot be normalized and adds no new
    // direction.
    if (l < 0.0001) continue;
    const Vec3 L = raw / l;
    const double along = dot(d, L);
    const double overlap = radius(a, L) + radius(b, L) - std::fabs(along);
    if (overlap <= 0) return std::nullopt;
    if (!found || overlap < best) {
      best = overlap;
      normal = along >= 0 ? L : -L;
      found = true;
    }
  }
  if (!found) return std::nullopt;
  // Two rounds of closest points settle a spot between the boxes. It then slides along the normal
  // to the plane midway between the facing surfaces: with a's face at 1.0 and b's at 0.8, that
  // plane is at 0.9 and the depth is 0.2.
  const Vec3 m = (a.center + b.center) / 2;
  const Vec3 m2 = (a.closestPoint(m) + b.closestPoint(m)) / 2;
  const Vec3 c = (a.closestPoint(m2) + b.closestPoint(m2)) / 2;
  const double s = (dot(normal, a.center) + radius(a, normal) + dot(normal, b.center) - radius(b, normal)) / 2;
  return RallyContact{normal, c + normal * (s - dot(normal, c)), best};
}

const std::array<Vec3, 7>& RallyContact::rockVertices() {
  static const std::array<Vec3, 7> vertices = [] {
    std::array<Vec3, 7> v;
    for (int k = 0; k < 6; ++k) {
      const double angle = k * 60.0 * pi / 180;
      v[static_cast<std::size_t>(k)] = {0.65 * std::cos(angle), 0, 0.65 * std::sin(angle)};
    }
    v[6] = {0, 2.1, 0};
    return v;
  }();
  return vertices;
}

// Index 6 is the apex. Six side triangles come first, then a fan of four that closes the base.
const std::array<std::array<int, 3>, 10>& RallyContact::rockTriangles() {
  static const std::array<std::array<int, 3>, 10> triangles{{{0, 6, 1}, {1, 6, 2}, {2, 6, 3}, {3, 6, 4}, {4, 6, 5},
                                                             {5, 6, 0}, {0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}}};
  return triangles;
}

const std::array<Vec3, 7>& RallyContact::rockNormals() {
  static const std::array<Vec3, 7> normals = [] {
    const auto& v = rockVertices();
    std::array<Vec3, 7> n;
    // The factor order makes the side normals point outward and up; swapping the two would turn
    // them inward.
    for (std::size_t k = 0; k < 6; ++k) n[k] = normalized(cross(v[6] - v[k], v[(k + 1) % 6] - v[k]));
    n[6] = {0, -1, 0};
    return n;
  }();
  return normals;
}

const std::array<Vec3, 12>& RallyContact::rockEdges() {
  static const std::array<Vec3, 12> edges = [] {
    const auto& v = rockVertices();
    std::array<Vec3, 12> e;
    for (std::size_t k = 0; k < 6; ++k) {
      e[2 * k] = v[(k + 1) % 6] - v[k];
      e[2 * k + 1] = v[6] - v[k];
    }
    return e;
  }();
  return edges;
}

std::optional<RallyContact> RallyContact::rock(const RallyBody& body, const RallySetup& setup, std::int64_t id,
                                               double x, double z, double ground) {
  const Vec3 P{x, ground, z};
  const Box E = enclosingBox(body, setup);
  // 2.7 bounds the whole cluster: the tallest apex is 2.1 * 1.15 = 2.415 high and at most 0.42 off
  // centre, about 2.45 from P.
  if (length(E.center - P) >= length(E.half) + 2.7) return std::nullopt;
  // The id alone sets turn and height, so a rock looks the same on every query. Id 25 gives g = 8,
  // a turn of 3.14 and a height scale of 1.0; the scale runs from 0.85 to 1.15.
  const std::int64_t g = id % 17 < 0 ? -(id % 17) : id % 17;
  const double turn = static_cast<double>(g) / 16 * 6.28;
  const double sigma = static_cast<double>(g) / 16 * 0.3 + 0.85;
  const Quat Q = axisAngle({0, 1, 0}, turn);
  std::array<Vec3, 7> vertices, normals;
  std::array<Vec3, 12> edges;
  for (std::size_t k = 0; k < 7; ++k) {
    const Vec3 V = rockVertices()[k], N = rockNormals()[k];
    vertices[k] = rotate(Q, {V.x, V.y * sigma, V.z});
    // Normals divide y by sigma where vertices multiply by it; otherwise they would not stay
    // perpendicular to the stretched faces.
    normals[k] = normalized(rotate(Q, {N.x, N.y / sigma, N.z}));
  }
  for (std::size_t k = 0; k < 12; ++k) {
    const Vec3 D = rockEdges()[k];
    edges[k] = rotate(Q, {D.x, D.y * sigma, D.z});
  }
  const auto boxes = partBoxes(body, setup);
  std::optional<RallyContact> best;
  // The cluster is three copies of one cone along its turned x axis. Only the deepest contact over
  // all cones and boxes is kept.
  for (double u : {-0.42, 0.0, 0.42}) {
    const Vec3 C = P + rotate(Q, {u, 0, 0});
    for (const Box& b : boxes) {
      const Vec3 d = b.center - C;
      double ry = 0;
      for (std::size_t k = 0; k < 3; ++k) ry += component(b.half, static_cast<int>(k)) * std::fabs(b.axes[k].y);
      if (!(d.y - ry < 2.1 * sigma && d.y + ry > 0)) continue;
      // 3 box axes, 7 face normals and 12 * 3 edge products make 46; a change to the rock's shape
      // must change this size too.
      std::array<Vec3, 46> axes;
      std::size_t n = 0;
      for (const Vec3& a : b.axes) axes[n++] = a;
      for (const Vec3& a : normals) axes[n++] = a;
      for (const Vec3& e : edges) {
        for (const Vec3& a : b.axes) axes[n++] = cross(e, a);
      }
      bool touching = true;
      double smallest = std::numeric_limits<double>::infinity();
      Vec3 normal;
      for (const Vec3& raw : axes) {
        const double l = length(raw);
        if (l < 0.00001) continue;
        const Vec3 L = raw / l;
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const Vec3& V : vertices) {
          const double p = dot(L, V);
          lo = std::min(lo, p);
          hi = std::max(hi, p);
        }
        const double c = dot(d, L);
        const double r = radius(b, L);
        const double o1 = (c + r) - lo, o2 = hi - (c - r);
        if (o1 <= 0 || o2 <= 0) {
          touching = false;
          break;
        }
        const double pen = std::min(o1, o2);
        if (pen < smallest) {
          smallest = pen;
          // The smaller overlap tells which side the box is on, so the normal points from the
          // buggy into the rock.
          normal = o1 < o2 ? L : -L;
        }
      }
      if (!touching || !std::isfinite(smallest)) continue;
      if ((!best && smallest > 0) || (best && smallest > best->depth)) {
        // The point is the spot on the box nearest to a quarter of the cone's height, 0.525 of
        // 2.1.
        best = RallyContact{normal, b.closestPoint({C.x, C.y + 0.525 * sigma, C.z}), smallest};
      }
    }
  }
  return best;
}

const std::pair<RallyImpactContacts::Key, RallyImpactContacts::State>* RallyImpactContacts::find(Key key) const {
  for (const auto& entry : contacts_) {
    if (entry.first == key) return &entry;
  }
  return nullptr;
}

// A touch lasts while the same key returns within the gap of 0.12 s. Its first instant decides the
// sound: with a threshold of 2, a touch that starts at speed 1 stays silent even if speed 5
// follows 0.05 s later.
bool RallyImpactContacts::registerContact(Key key, double speed, double threshold, double now) {
  if (pruneAt_ <= now) {
    std::erase_if(contacts_, [&](const auto& entry) { return now - entry.second.seen > gap; });
    pruneAt_ = now + 1.0;
  }
  auto it = std::find_if(contacts_.begin(), contacts_.end(), [&](const auto& entry) { return entry.first == key; });
  if (it != contacts_.end() && now - it->second.seen <= gap) {
    // The touch goes on: only a second registration in its first instant may still sound.
    State& state = it->second;
    bool result = false;
    if (!state.sounded && state.began == now) {
      result = speed > threshold;
      state.sounded = result;
    }
    state.seen = now;
    return result;
  }
  const bool sounded = speed > threshold;
  // A stale entry that pruning has not yet removed is restarted in place.
  if (it != contacts_.end()) {
    it->second = {now, now, sounded};
    return sounded;
  }
  // When full, the entry seen longest ago makes room.
  if (contacts_.size() >= capacity) {
    auto oldest = std::min_element(contacts_.begin(), contacts_.end(),
                                   [](const auto& l, const auto& r) { return l.second.seen < r.second.seen; });
    contacts_.erase(oldest);
  }
  contacts_.push_back({key, {now, now, sounded}});
  return sounded;
}

}  // namespace Orvanta::Rally
