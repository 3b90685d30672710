/*
 * Draws the lander game as see-through line art with QPainter, reading the session without
 * changing it. World points go through a `Scene`, which scales them, projects them through one
 * camera and strokes or fills the resulting paths. Nothing tests depth between paths, so what is
 * painted later covers what came before, and the order of calls is the layering: ground and tower,
 * then effects, then the vehicle and its flames. The full scene is scenery plus overlay, while the
 * wallpaper variant adds just the tower under the overlay. The reach functions run those same
 * drawing calls on a device that records boxes instead of pixels, so a measured area follows any
 * change to the drawing.
 */
#include "app/games/moon-lander/session/LanderSceneDrawing.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QSizeF>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "app/games/moon-lander/flight/LanderCameraMoves.h"
#include "app/games/moon-lander/flight/LanderFlight.h"
#include "app/games/moon-lander/flight/LanderVehicleModels.h"
#include "app/games/moon-lander/session/LanderGameSession.h"

namespace Orvanta {

namespace {

LanderVector toDouble(LanderFloat3 v) { return {v.x, v.y, v.z}; }
LanderVector toDouble(LunarLanderFrame::Position v) { return {v.x, v.y, v.z}; }

// Replaces the colour's alpha rather than multiplying it. The clamp lets callers pass computed
// opacities unchecked: 1.2 draws as 1, and -0.1 as fully clear.
QColor withOpacity(QColor colour, double opacity) {
  colour.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
  return colour;
}

// The painter is held by reference, so a Scene must not outlive the drawing call that made it.
// Helpers take world points, and anything already in scene units has to be multiplied by `scale`
// before it comes here.
struct Scene {
  QPainter& painter;
  LunarLanderCamera camera;
  double width, height;
  // Scene units per world metre's tenth: 1 for the lander, 10 for the booster and ship.
  double scale;
  QColor tint;

  // Dividing by `scale` brings every vehicle into the same scene units: with a scale of 10, a
  // point 50 m up is projected at height 5.
  QPointF to(LanderVector world) const {
    const LanderViewPoint p = project(camera, (1 / scale) * world, width, height);
    return {p.x, p.y};
  }
  double depthOf(LanderVector world) const { return depth(camera, (1 / scale) * world); }

  // `width` here is the pen's width and hides the view width of the same name.
  void stroke(const QPainterPath& path, double opacity, double width, QColor colour) const {
    QPen pen(withOpacity(colour, opacity), width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(path, pen);
  }
  void fill(const QPainterPath& path, double opacity) const { painter.fillPath(path, withOpacity(tint, opacity)); }

  // A part's points placed in the world, filled at 0.2 when closed, then
  // stroked at `opacity` (the face's depth shading when none is given).
  template <class Place>
  void face(const LunarLanderMeshPart& part, Place&& place, std::optional<LanderVector> shadedAbout) const {
    if (part.points.empty()) return;
    QPainterPath path;
    double depthSum = 0;
    for (std::size_t i = 0; i < part.points.size(); ++i) {
      const LanderVector p = place(part.points[i]);
      depthSum += depthOf(p);
      if (i == 0) {
        path.moveTo(to(p));
      } else {
        path.lineTo(to(p));
      }
    }
    if (part.filled) {
      path.closeSubpath();
      fill(path, 0.2);
    }
    double opacity = 0.85;
    // Shading compares the mean depth of the part's points with that of the reference point. A
    // difference of 0 gives k = 0.5 and opacity 0.525; -1.3 or less gives 0.2, and 1.3 or more
    // gives 0.85. The test is written as `k >= 0` so that a k that is not a number also falls back
    // to 0.2. Without a reference point the opacity stays at 0.85.
    if (shadedAbout) {
      const double mean = depthSum / std::max<double>(static_cast<double>(part.points.size()), 1);
      const double k = (mean - depthOf(*shadedAbout) + 1.3) / 2.6;
      opacity = k >= 0 ? 0.2 + 0.65 * std::min(k, 1.0) : 0.2;
    }
    stroke(path, opacity, 0.8, tint);
  }

  // A closed body-frame triangle placed like the vehicle.
  void triangle(LanderVector position, const LanderQuaternion& rotation, LanderVector a, LanderVector b,
                LanderVector c) const {
    QPainterPath path;
    path.moveTo(to(position + rotate(rotation, a)));
    path.lineTo(to(position + rotate(rotation, b)));
    path.lineTo(to(position + rotate(rotation, c)));
    path.closeSubpath();
    fill(path, 0.2);
    stroke(path, 0.85, 0.8, tint);
  }
};

void drawTerrain(const Scene& scene, const LanderGameSession& game) {
  const auto& terrain = game.terrain();
  if (!terrain) return;
  const LanderCollisionGrid& grid = terrain->grid;
  const int detail = grid.detail;
  const auto side = static_cast<std::size_t>(detail + 1);
  // The lambda below divides by `detail` and indexes the heights unchecked, so both must be
  // settled first. Heights are stored row by row, `detail + 1` to a side: a detail of 80 needs 81
  // × 81 = 6561 of them.
  if (detail <= 0 || grid.heights.size() < side * side) return;
  const auto at = [&](int i, int j) {
    // Grid steps map onto a square from -40 to 40 on each side, which is then turned by the grid's
    // own angle. `insideSquare` undoes this same turn, so the two must change together.
    const double u = -40 + 80.0 * i / detail, w = -40 + 80.0 * j / detail;
    const double x = u * grid.cosine - w * grid.sine, z = w * grid.cosine + u * grid.sine;
    // The grid is in scene units; multiplying by the scale cancels the division in `Scene::to`, so
    // the ground has the same size on screen for every vehicle.
    return scene.to(scene.scale * LanderVector{x, grid.heights[static_cast<std::size_t>(j) * side + i], z});
  };
  QPainterPath path;
  for (int j = 0; j <= detail; ++j) {
    path.moveTo(at(0, j));
    for (int i = 1; i <= detail; ++i) path.lineTo(at(i, j));
  }
  for (int i = 0; i <= detail; ++i) {
    path.moveTo(at(i, 0));
    for (int j = 1; j <= detail; ++j) path.lineTo(at(i, j));
  }
  scene.painter.strokePath(path, QPen(withOpacity(scene.tint, 0.45), 1));
}

void drawMarkers(const Scene& scene, const LanderGameSession& game) {
  if (!game.showsControlDirections() || !game.terrain()) return;
  QPainterPath path;
  for (const LanderDirectionMarker& marker : game.terrain()->controlDirectionMarkers(game.controlYaw())) {
    const LanderVector p = marker.position;
    // The arrow points away from the terrain's centre and stays level, because the height is left
    // out of the direction. For a marker at x = 40, z = 0 the shaft runs from x = 37.5 to 42.5 and
    // the head's barbs start at x = 40.5, z = ±1.5.
    const LanderVector u = normalized({p.x, 0, p.z});
    const LanderVector b = p + 0.5 * u;
    const LanderVector w{-1.5 * u.z, 0, 1.5 * u.x};
    const LanderVector tip = p + 2.5 * u;
    // Scene units: the markers stand on the terrain's rim for every vehicle.
    const auto to = [&](LanderVector v) { return scene.to(scene.scale * v); };
    path.moveTo(to(p - 2.5 * u));
    path.lineTo(to(tip));
    path.moveTo(to(b + w));
    path.lineTo(to(tip));
    path.lineTo(to(b - w));
  }
  scene.stroke(path, 0.9, 1.5, scene.tint);
}

// Turns the point back into the grid's axes before comparing, edges included. With a grid turned
// by 45 degrees the point (50, 0) becomes about 35.4 on both axes and is inside, though it would
// be outside an unturned one.
bool insideSquare(const LanderCollisionGrid& grid, double x, double z) {
  return std::abs(x * grid.cosine + z * grid.sine) <= 40 && std::abs(z * grid.cosine - x * grid.sine) <= 40;
}

void drawSurfaceEffects(const Scene& scene, const LanderGameSession& game, const LunarLanderFrame& frame) {
  const LunarLanderDust& dust = game.dust();
  const auto& terrain = game.terrain();
  // Positions in this function go to the scene without the scale factor. That holds because it is
  // called just for the lunar lander, whose scale is 1.
  if (dust.impact && frame.engine) {
    const LunarLanderDust::Impact& impact = *dust.impact;
    // Glow and streaks fade with the clearance: full strength at 0, half at 8. The glow's radius
    // grows from 0.8 to 10.4 and stops growing at a clearance of 80.
    const double f = 1 / (1 + 0.125 * impact.clearance);
    const double spread = 0.8 + 0.12 * std::min(impact.clearance, 80.0);
    if (terrain) {
      QPainterPath glow;
      bool started = false;
      for (int k = 0; k <= 16; ++k) {
        const double a = 2 * std::numbers::pi * k / 16;
        const double x = impact.position.x + spread * std::cos(a), z = impact.position.z + spread * std::sin(a);
        // Ring points off the terrain are left out, so near the rim the outline closes straight
        // across the gap. `started` is needed because the first point kept may not be k = 0.
        if (!insideSquare(terrain->grid, x, z)) continue;
        const QPointF point = scene.to({x, terrain->collisionHeight(x, z) + 0.04, z});
        if (started) {
          glow.lineTo(point);
        } else {
          glow.moveTo(point);
          started = true;
        }
      }
      if (started) {
        glow.closeSubpath();
        scene.fill(glow, 0.13 * f);
      }
    }
    QPainterPath streaks;
    const LanderVector along = impact.position - impact.nozzle;
    for (int k = 0; k < 6; ++k) {
      // Six short dashes, a sixth of the way apart, run from the nozzle to the impact three times
      // per unit of frame time. At time 0.5 dash 0 is halfway and dash 3 is back at the nozzle.
      // The dash's end is held at 1 so it does not go through the ground.
      const double u = std::fmod(3 * static_cast<double>(frame.time) + k / 6.0, 1.0);
      streaks.moveTo(scene.to(impact.nozzle + u * along));
      streaks.lineTo(scene.to(impact.nozzle + std::min(u + 0.025, 1.0) * along));
    }
    scene.stroke(streaks, 0.45 * f, 0.8, scene.tint);
  }
  // The particles need ground heights, while the streaks above can be drawn without a terrain.
  if (!terrain) return;
  for (const LunarLanderDust::Particle& particle : dust.particles) {
    if (!particle.alive()) continue;
    const LanderVector position{particle.position[0], particle.position[1], particle.position[2]};
    const LanderVector velocity{particle.velocity[0], particle.velocity[1], particle.velocity[2]};
    // Each grain is a line from where it is back along its velocity. The tail is checked against
    // the square before its ground height is asked for, then lifted to at least 0.04 above the
    // ground so that the line does not start below it.
    LanderVector tail = position - 0.075 * velocity;
    if (!insideSquare(terrain->grid, tail.x, tail.z)) continue;
    tail.y = std::max(tail.y, terrain->collisionHeight(tail.x, tail.z) + 0.04);
    QPainterPath line;
    line.moveTo(scene.to(tail));
    line.lineTo(scene.to(position));
    // Fades in a straight line with age: halfway through its lifetime, a grain of intensity 1 is
    // drawn at 0.375.
    const double opacity = (1 - particle.age / particle.lifetime) * 0.75 * particle.intensity;
    scene.stroke(line, opacity, 1.15, scene.tint);
  }
}

void drawDebris(const Scene& scene, const LunarLanderCrash& crash, std::span<const LunarLanderMeshPart> parts) {
  const QColor orange(255, 150, 50);
  for (const LunarLanderFragment& fragment : crash.fragments) {
    // A negative life hides any fragment. At exactly 0 a spark is gone too, but the body and the
    // loose parts are still drawn.
    if (fragment.life < 0) continue;
    const LanderVector position = toDouble(fragment.position);
    if (fragment.part == LunarLanderFragment::spark) {
      if (fragment.life <= 0) continue;
      QPainterPath line;
      line.moveTo(scene.to(position));
      line.lineTo(scene.to(position - 0.06 * toDouble(fragment.velocity)));
      // Sparks stay at full opacity until their life drops below 0.5, then fade out: a life of
      // 0.25 gives 0.5.
      scene.stroke(line, std::min(2.0 * fragment.life, 1.0), 1.6, orange);
    } else if (fragment.part == LunarLanderFragment::body) {
      for (const auto& part : parts) {
        // The body fragment stands for the whole vehicle less the leg that broke, so that leg's
        // parts are left out of it.
        if (part.leg && *part.leg == crash.brokenLeg) continue;
        scene.face(part, [&](LanderVector p) { return position + rotate(fragment.rotation, p); }, position);
      }
    } else if (fragment.part >= 0 && static_cast<std::size_t>(fragment.part) < parts.size()) {
      const auto& part = parts[static_cast<std::size_t>(fragment.part)];
      // Taking the centroid away makes a loose part spin about its own middle, which sits at the
      // fragment's position. Such parts are not depth shaded.
      const LanderVector centre = part.centroid();
      scene.face(part, [&](LanderVector p) { return position + rotate(fragment.rotation, p - centre); },
                 std::nullopt);
    }
  }
}

// The booster's and ship's line art: every stroke 0.8 wide, each element
// a path of its own, filled first where it is filled.
void starshipElement(const Scene& scene, std::initializer_list<LanderVector> points, double stroke, bool closed = false,
                     double fill = 0) {
  // `stroke` and `fill` are opacities, not widths; a `fill` of 0 leaves just the outline.
  QPainterPath path;
  bool first = true;
  for (const LanderVector& p : points) {
    if (first) {
      path.moveTo(scene.to(p));
      first = false;
    } else {
      path.lineTo(scene.to(p));
    }
  }
  if (closed) path.closeSubpath();
  if (fill > 0) scene.fill(path, fill);
  scene.stroke(path, stroke, 0.8, scene.tint);
}

// The catch tower: a square shaft 27 m behind the catch point, its rings
// and braces, and the two arms that open and close with the arm gap.
void drawTower(const Scene& scene, const StarshipCatch& tower) {
  const double x = tower.x, z = tower.z, g = tower.ground, a = tower.armGap;
  for (const double dx : {-6.0, 6.0}) {
    for (const double dz : {-6.0, 6.0})
      starshipElement(scene, {{x + dx, g, z - 27 + dz}, {x + dx, g + 146, z - 27 + dz}}, 0.6);
  }
  // Rings stand every 20 m from 0 to 140 on corner posts 146 m high.
  for (int i = 0; i <= 7; ++i) {
    const double y = g + 20 * i;
    starshipElement(scene, {{x - 6, y, z - 33}, {x + 6, y, z - 33}, {x + 6, y, z - 21}, {x - 6, y, z - 21},
                            {x - 6, y, z - 33}},
                    0.6);
    // Braces rise from one ring to the next, so the top ring gets none; from there they would end
    // at 160 m, above the posts.
    if (i > 6) continue;
    starshipElement(scene, {{x - 6, y, z - 21}, {x + 6, y + 20, z - 21}, {x + 6, y, z - 21}, {x - 6, y + 20, z - 21}},
                    0.3);
    starshipElement(scene, {{x + 6, y, z - 33}, {x + 6, y + 20, z - 21}}, 0.3);
  }
  // The gap is measured from the catch point to each arm's centre line: with a gap of 5 the arms
  // lie at x ± 5 and, being 2.4 m wide, have their inner edges at 3.8. They reach from the shaft's
  // centre to 10 m past the catch point.
  starshipElement(scene, {{x - a, g + 90, z - 27}, {x + a, g + 90, z - 27}}, 0.6);
  for (const double side : {-1.0, 1.0}) {
    const double ax = x + side * a;
    starshipElement(scene,
                    {{ax - 1.2, g + 90, z - 27}, {ax + 1.2, g + 90, z - 27}, {ax + 1.2, g + 90, z + 10},
                     {ax - 1.2, g + 90, z + 10}},
                    0.95, true, 0.1);
    starshipElement(scene, {{ax, g + 87, z - 27}, {ax, g + 87, z + 10}, {ax, g + 90, z + 10}}, 0.7);
  }
}

// A mesh part as one path, placed by `place`.
template <class Place>
void starshipPart(const Scene& scene, const LunarLanderMeshPart& part, Place&& place, double stroke) {
  // An empty part has to leave here, since `front()` on an empty list is undefined.
  if (part.points.empty()) return;
  QPainterPath path;
  path.moveTo(scene.to(place(part.points.front())));
  for (std::size_t i = 1; i < part.points.size(); ++i) path.lineTo(scene.to(place(part.points[i])));
  if (part.filled) {
    path.closeSubpath();
    scene.fill(path, 0.1);
  }
  scene.stroke(path, stroke, 0.8, scene.tint);
}

// The booster or the ship: debris after a crash, else the hull shaded by
// depth, its bells, the plumes of the running engines and the thruster
// puffs; then the control arrows.
void drawStarship(const Scene& scene, const LanderGameSession& game, const LunarLanderFrame& frame) {
  const LanderVehicle vehicle = game.vehicle();
  const MoonLanderPhysics& flight = game.flight();
  const auto parts = meshParts(vehicle);
  const LanderVector position = toDouble(frame.position);
  const auto placed = [&](LanderVector p) { return position + rotate(frame.rotation, p); };
  if (const auto& crash = game.crash()) {
    // Fragments are handled as in `drawDebris`, except that there is no whole-body case: anything
    // that is neither a spark nor a valid part index draws nothing.
    for (const LunarLanderFragment& fragment : crash->fragments) {
      if (fragment.life < 0) continue;
      const LanderVector at = toDouble(fragment.position);
      if (fragment.part == LunarLanderFragment::spark) {
        if (fragment.life > 0) starshipElement(scene, {at, at - 0.08 * toDouble(fragment.velocity)}, 0.9);
        continue;
      }
      if (fragment.part < 0 || static_cast<std::size_t>(fragment.part) >= parts.size()) continue;
      const auto& part = parts[static_cast<std::size_t>(fragment.part)];
      const LanderVector centre = part.centroid();
      starshipPart(scene, part, [&](LanderVector p) { return at + rotate(fragment.rotation, p - centre); }, 0.525);
    }
  } else if (flight.outcome != MoonLanderPhysics::Outcome::missed) {
    // The booster's three fixed centre bells stay hidden while it is whole.
    const std::size_t shown = vehicle == LanderVehicle::starship && parts.size() >= 3 ? parts.size() - 3 : parts.size();
    const double origin = scene.depthOf(position);
    for (std::size_t i = 0; i < shown; ++i) {
      // One depth per part, taken at its centroid. Level with the vehicle's position it gives
      // 0.525, and it runs from 0.2 to 0.85 over a difference of -0.45 to 0.45, a narrower band
      // than in `Scene::face`.
      const double k = (scene.depthOf(placed(parts[i].centroid())) - origin + 0.45) / 0.9;
      starshipPart(scene, parts[i], placed, k < 0 ? 0.2 : std::min(k, 1.0) * 0.65 + 0.2);
    }
    const auto& tower = game.catchTower();
    // Without a tower a default propulsion supplies the thrust axis and the engine count.
    const StarshipPropulsion propulsion = tower ? tower->propulsion : StarshipPropulsion{};
    const LanderVector axis = propulsion.thrustAxis();
    // A sideways direction square to the thrust axis, in the body's frame. For an axis straight up
    // it is (1, 0, 0). Bells and plumes are flat outlines built from these two directions, so they
    // swing together when the axis tilts.
    const LanderVector u = normalized(cross(axis, {0, 0, 1}));
    // `isFlying` is false while paused, so pausing hides the plumes; so do an empty tank and a
    // captured booster.
    const bool lit = game.isFlying() && game.isEngineFiring() && flight.fuel > 0 && !(tower && tower->captured);
    const auto engines = vehicle == LanderVehicle::starship ? boosterEnginePositions() : shipEnginePositions();
    for (std::size_t i = 0; i < engines.size(); ++i) {
      const LanderVector e = engines[i];
      const LanderVector exit = e - 1.5 * axis;
      starshipElement(scene, {placed(e - 0.65 * u), placed(exit - 0.8 * u), placed(exit + 0.8 * u), placed(e + 0.65 * u)},
                      0.65, true, 0.1);
      // Running engines are picked by index, the ship's first three or the booster's first
      // `engineCount`, so the order of the engine position lists matters.
      const bool runs = vehicle == LanderVehicle::ship ? i < 3 : static_cast<int>(i) < propulsion.engineCount;
      if (lit && runs)
        starshipElement(scene, {placed(exit - 0.7 * u), placed(exit - 20 * axis), placed(exit + 0.7 * u)}, 0.85, true,
                        0.1);
    }
    if (game.isFlying() && flight.fuel > 0) {
      // An open wedge at body height 25, starting 4.5 from the centre line and pointing 3 outwards
      // along `d`. Positive steering puffs towards +x and positive pitch control towards -z, the
      // same sides as the lunar lander's upper thrusters.
      const auto puff = [&](LanderVector d) {
        const LanderVector b{4.5 * d.x, 25, 4.5 * d.z};
        starshipElement(scene, {placed(b + LanderVector{0, 0.5, 0}), placed(b + 3 * d), placed(b - LanderVector{0, 0.5, 0})},
                        0.8);
      };
      if (flight.steering != 0) puff({flight.steering > 0 ? 1.0 : -1.0, 0, 0});
      if (flight.pitchControl != 0) puff({0, 0, flight.pitchControl > 0 ? -1.0 : 1.0});
    }
  }
  // Unlike the lunar lander's, these arrows are painted last, over the vehicle. They are drawn
  // after a crash or a miss as well.
  if (!game.showsControlDirections() || !game.terrain()) return;
  for (const LanderDirectionMarker& marker : game.terrain()->controlDirectionMarkers(game.controlYaw())) {
    const LanderVector h = scene.scale * marker.position;
    const LanderVector v = normalized({h.x, 0, h.z});
    const LanderVector w{-v.z, 0, v.x};
    // Scene units times the world scale: 2.5 scene units along the rim's normal.
    const double k = scene.scale;
    starshipElement(scene, {h - 2.5 * k * v, h + 2.5 * k * v}, 0.9);
    starshipElement(scene, {h + 0.5 * k * v + 1.5 * k * w, h + 2.5 * k * v, h + 0.5 * k * v - 1.5 * k * w}, 0.9);
  }
}

// A device that draws nothing and keeps the box of what was drawn on it.
class ReachEngine final : public QPaintEngine {
 public:
  // Claiming every feature makes QPainter hand its operations over as they are instead of
  // emulating them. Transforms and clips are not tracked here, so the drawing being measured has
  // to work in device coordinates.
  ReachEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState& state) override {
    // A fill arrives with the style `NoPen`, whose pen still reports a width, so it has to count
    // as 0 or filled shapes would measure too large. Otherwise half the width lies outside the
    // path.
    if (state.state() & DirtyPen) penReach_ = state.pen().style() == Qt::NoPen ? 0 : state.pen().widthF() / 2;
  }
  // The box of the control points encloses any curve, so it can come out too large but not too
  // small.
  void drawPath(const QPainterPath& path) override { add(path.controlPointRect()); }
  void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override {
    if (count > 0) add(QPolygonF(QList<QPointF>(points, points + count)).boundingRect());
  }
  void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { add(r); }
  Type type() const override { return QPaintEngine::User; }

  QRectF reach;

 private:
  void add(const QRectF& box) {
    const QRectF grown = box.adjusted(-penReach_, -penReach_, penReach_, penReach_);
    // A null box means nothing has been drawn yet, and `reachOf` turns it into an empty result.
    reach = reach.isNull() ? grown : reach.united(grown);
  }
  double penReach_ = 0;
};

class ReachDevice final : public QPaintDevice {
 public:
  ReachDevice(int width, int height) : width_(width), height_(height) {}
  QPaintEngine* paintEngine() const override { return &engine; }
  // Mutable because `paintEngine()` is const yet must return a pointer that can be painted
  // through; `reachOf` reads the box from it afterwards.
  mutable ReachEngine engine;

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth: return width_;
      case PdmHeight: return height_;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      // The scaled ratio is Qt's fixed-point form of 1, so boxes come out in the same units as the
      // width and height passed in.
      case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
      case PdmDepth: return 32;
      default: return 1;
    }
  }

 private:
  int width_, height_;
};

template <class Draw>
QRect reachOf(double width, double height, Draw&& draw) {
  ReachDevice device(std::max(1, static_cast<int>(std::ceil(width))), std::max(1, static_cast<int>(std::ceil(height))));
  {
    // The inner scope ends the painter before the box is read and before the device goes away.
    QPainter painter(&device);
    draw(painter);
  }
  const QRectF reach = device.engine.reach;
  // Antialiasing reaches a pixel past every edge.
  return reach.isNull() ? QRect() : reach.toAlignedRect().adjusted(-2, -2, 2, 2);
}

// The display camera turned with the scene: its yaw and its target.
LunarLanderCamera turnedCamera(LunarLanderCamera camera, double rotation) {
  // A rotation that is not finite is ignored, as it would spoil every projected point.
  if (rotation == 0 || !std::isfinite(rotation)) return camera;
  const double c = std::cos(rotation), s = std::sin(rotation);
  camera.yaw += rotation;
  // Both old coordinates are saved first because each new one needs both. A quarter turn takes a
  // target at (10, 0) to (0, -10); its height is unchanged.
  const double x = camera.target.x, z = camera.target.z;
  camera.target.x = c * x + s * z;
  camera.target.z = c * z - s * x;
  return camera;
}

}  // namespace

// Empty when the game is not presented, as the overlay then draws nothing. The box is not cut to
// the view, so it can extend past `width` and `height`.
QRect landerOverlayReach(const LanderGameSession& game, double width, double height, double rotation) {
  return reachOf(width, height, [&](QPainter& painter) { drawLanderOverlay(painter, game, width, height, rotation); });
}

QRect landerOverWallpaperReach(const LanderGameSession& game, double width, double height, double rotation) {
  return reachOf(width, height,
                 [&](QPainter& painter) { drawLanderOverWallpaper(painter, game, width, height, rotation); });
}

void drawLanderOverWallpaper(QPainter& painter, const LanderGameSession& game, double width, double height,
                             double rotation) {
  if (!game.isPresented()) return;
  painter.setRenderHint(QPainter::Antialiasing);
  const Scene scene{painter, turnedCamera(game.displayCamera(), rotation), width, height,
                    landerWorldScale(game.vehicle()), landerTint(game)};
  // The tower goes under the vehicle and is left out while a rover is driven. The overlay is then
  // given the plain rotation, not the turned camera, because it turns the camera itself.
  if (const auto& tower = game.catchTower(); tower && !game.terrainCrawler()) drawTower(scene, *tower);
  drawLanderOverlay(painter, game, width, height, rotation);
}

QColor landerTint(const LanderGameSession& game) {
  // `fmod` keeps the sign, so 1.25 becomes 0.25 and -0.25 stays negative until 1 is added, giving
  // 0.75. An infinite or undefined hue takes the fallback of 0.58.
  double hue = std::fmod(game.renderConfiguration().hue, 1.0);
  if (!std::isfinite(hue)) hue = 0.58;
  if (hue < 0) hue += 1;
  return QColor::fromHsvF(static_cast<float>(hue), 0.3f, 1.0f, 1.0f);
}

void drawLanderScene(QPainter& painter, const LanderGameSession& game, double width, double height) {
  drawLanderScenery(painter, game, width, height);
  drawLanderOverlay(painter, game, width, height);
}

// Does not check whether the game is presented: ground and tower are drawn from whatever the
// session holds, while the overlay leaves early. The camera is not turned here.
void drawLanderScenery(QPainter& painter, const LanderGameSession& game, double width, double height) {
  painter.setRenderHint(QPainter::Antialiasing);
  const Scene scene{painter, game.displayCamera(), width, height, landerWorldScale(game.vehicle()), landerTint(game)};
  drawTerrain(scene, game);
  if (const auto& tower = game.catchTower()) drawTower(scene, *tower);
}

void drawLanderOverlay(QPainter& painter, const LanderGameSession& game, double width, double height,
                       double rotation) {
  if (!game.isPresented()) return;
  painter.setRenderHint(QPainter::Antialiasing);
  const LanderVehicle vehicle = game.vehicle();
  // A rover replaces the flight entirely. It takes the camera and the rotation separately, so the
  // camera must not be turned beforehand.
  if (const auto& crawler = game.terrainCrawler()) {
    crawler->draw(painter, QSizeF(width, height), rotation, game.displayCamera(), game.configuration().hue);
    return;
  }
  const Scene scene{painter, turnedCamera(game.displayCamera(), rotation), width, height, landerWorldScale(vehicle),
                    landerTint(game)};

  const LunarLanderFrame frame = game.displayFrame();
  if (vehicle != LanderVehicle::lunar) return drawStarship(scene, game, frame);
  drawMarkers(scene, game);
  // Runs before the crash and missed checks, so leftover dust is still drawn when the vehicle is
  // not.
  drawSurfaceEffects(scene, game, frame);
  const auto parts = meshParts(vehicle);
  if (const auto& crash = game.crash()) {
    drawDebris(scene, *crash, parts);
    return;
  }
  const MoonLanderPhysics& flight = game.flight();
  if (flight.outcome == MoonLanderPhysics::Outcome::missed) return;
  const LanderVector position = toDouble(frame.position);
  for (const auto& part : parts) {
    scene.face(part, [&](LanderVector p) { return position + rotate(frame.rotation, p); }, position);
  }
  if (game.isFlying() && flight.fuel > 0) {
    // The thruster flames flicker in length between 0.55 and 0.85, about seven times per unit of
    // frame time.
    const double f = 0.7 + 0.15 * std::sin(45 * static_cast<double>(frame.time));
    // Two thrusters fire on opposite sides, one above and one below the centre, and point opposite
    // ways, so both turn the vehicle in the same direction. Pitch below does the same along z.
    if (flight.steering != 0) {
      const double s = flight.steering > 0 ? 1 : -1;
      scene.triangle(position, frame.rotation, {1.25 * s, 1.2, -0.09}, {1.25 * s + f * s, 1.2, 0}, {1.25 * s, 1.2, 0.09});
      scene.triangle(position, frame.rotation, {-1.9 * s, -1.0, -0.09}, {-1.9 * s - f * s, -1.0, 0},
                     {-1.9 * s, -1.0, 0.09});
    }
    if (flight.pitchControl != 0) {
      const double t = flight.pitchControl > 0 ? 1 : -1;
      scene.triangle(position, frame.rotation, {-0.09, 1.2, -1.25 * t}, {0, 1.2, -1.25 * t - f * t},
                     {0.09, 1.2, -1.25 * t});
      scene.triangle(position, frame.rotation, {-0.09, -1.0, 1.9 * t}, {0, -1.0, 1.9 * t + f * t},
                     {0.09, -1.0, 1.9 * t});
    }
  }
  if (frame.engine && !game.isPaused()) {
    const auto& impact = game.dust().impact;
    // The flame is at most 3 long and shortens near the ground: an impact at distance 1 puts its
    // tip at -3, and one at 3 or more at -5, the same as with no impact.
    const double tip = impact ? -2.0 - std::min(impact->distance, 3.0) : -5.0;
    scene.triangle(position, frame.rotation, {-0.5, -2.0, 0}, {0, tip, 0}, {0.5, -2.0, 0});
  }
}

}  // namespace Orvanta
