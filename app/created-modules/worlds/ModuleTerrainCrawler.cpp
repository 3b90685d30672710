/*
 * Moves, places and draws a six-wheel crawler over ground given by a height callback. A drive step
 * works out a candidate speed, heading and position, then standAt accepts or refuses it: place
 * samples the ground under the wheels, and the pose is written only when that test passes. Drawing
 * reads the same state, turning the body by pitch, roll and heading while the wheels sit on their
 * stored ground heights. Those heights are zero until a first standAt succeeds, so the crawler
 * should be stood on the ground before it is drawn.
 */
#include "app/created-modules/worlds/ModuleTerrainCrawler.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvanta {

namespace {

using Point = ModuleTerrainCrawler::Point;

// Moves by at most maximumChange and lands exactly on the target instead of swinging past it, so a
// braked speed really reaches zero.
double approach(double value, double target, double maximumChange) {
  if (value < target) return std::min(value + maximumChange, target);
  return std::max(value - maximumChange, target);
}

struct Placement {
  std::array<double, 6> heights{};
  double pitchSlope = 0;
  double rollSlope = 0;
};

// The six ground heights under a pose, when every wheel stands on ground
// within the slope and wheel-height limits (all inclusive).
std::optional<Placement> place(double x, double z, double heading, const ModuleTerrainCrawler::Ground& ground) {
  // Heading 0 maps lateral to +x and longitudinal to +z. wheelPosition repeats this turn, and the
  // two must agree or the wheels are drawn away from where their heights were sampled.
  Placement p;
  const double c = std::cos(heading), s = std::sin(heading);
  for (std::size_t k = 0; k < 6; ++k) {
    const auto& w = ModuleTerrainCrawler::wheels[k];
    const auto h = ground(x + w.lateral * c + w.longitudinal * s, z - w.lateral * s + w.longitudinal * c);
    if (!h || !std::isfinite(*h)) return std::nullopt;
    p.heights[k] = *h;
  }
  const auto& h = p.heights;
  // Wheels 2 and 5 are the front pair, 0 and 3 the rear, 2.4 m apart on both sides, hence 4.8. A
  // front 0.6 m higher than the rear gives 1.2 / 4.8 = 0.25. The middle wheels do not count here.
  p.pitchSlope = (h[2] + h[5] - h[0] - h[3]) / 4.8;
  // Right three minus left three, each pair 2 m apart: a right side 0.6 m higher gives 1.8 / 6 =
  // 0.3.
  p.rollSlope = ((h[3] + h[4] + h[5]) - (h[0] + h[1] + h[2])) / 6;
  // The comparisons are negated so that a NaN slope is refused too; a plain "> 0.8" would let it
  // through.
  if (!(std::abs(p.pitchSlope) <= 0.8) || !(std::abs(p.rollSlope) <= 0.8)) return std::nullopt;
  for (double hk : h)
    if (!(std::abs(hk - h[0]) <= 2.8)) return std::nullopt;
  return p;
}

// Body-local (lateral, up, forward) into the scene: pitch about the lateral
// axis, then roll about the forward axis, then the heading about the vertical.
struct BodyFrame {
  // Held by reference, so a frame must not outlive its crawler.
  const ModuleTerrainCrawler& crawler;
  Point operator()(double lateral, double up, double forward) const {
    const double cp = std::cos(crawler.pitch), sp = std::sin(crawler.pitch);
    double y1 = up * cp - forward * sp;
    double z1 = up * sp + forward * cp;
    const double cr = std::cos(crawler.roll), sr = std::sin(crawler.roll);
    const double x2 = lateral * cr - y1 * sr;
    const double y2 = lateral * sr + y1 * cr;
    const double ch = std::cos(crawler.heading), sh = std::sin(crawler.heading);
    return {crawler.x + x2 * ch + z1 * sh, crawler.y + y2, crawler.z - x2 * sh + z1 * ch};
  }
};

}  // namespace

// The finite test comes before the clamp because std::clamp hands a NaN straight back.
ModuleTerrainCrawler::ModuleTerrainCrawler(QUuid id, double requestedSpeed)
    : moduleID(id), maximumSpeed(std::isfinite(requestedSpeed) ? std::clamp(requestedSpeed, 1.0, 4.0) : 2.0) {}

// Takes an index from 0 to 5; wheelHeights has eight lanes, but wheels has only six entries. The
// centre is one radius above the sampled ground and ignores pitch and roll.
Point ModuleTerrainCrawler::wheelPosition(int index) const {
  const auto& w = wheels[std::size_t(index)];
  const double c = std::cos(heading), s = std::sin(heading);
  return {x + w.lateral * c + w.longitudinal * s, wheelHeights[std::size_t(index)] + wheelRadius,
          z - w.lateral * s + w.longitudinal * c};
}

void ModuleTerrainCrawler::drive(double forwardInput, double steeringInput, bool brake, const Ground& ground) {
  if (!std::isfinite(forwardInput) || !std::isfinite(steeringInput)) return;
  double target = 0;
  // Metres per second squared. Braking and coasting share 5, so 2 m/s is lost in 24 steps; driving
  // towards a nonzero target gains 0.02 m/s a step and needs 100 steps for the same 2 m/s.
  double rate = 5;
  if (!brake) {
    target = -std::clamp(forwardInput, -1.0, 1.0) * maximumSpeed;
    rate = target == 0 ? 5 : 1.2;
  }
  // A rover at rest reads 0.0, never -0.0: the sign of a zero target goes.
  const double newSpeed = approach(speed, target, rate * stepSeconds) + 0.0;
  // Steering does not depend on speed, so the crawler can turn on the spot, by about 0.014 rad a
  // step at full input. The remainder keeps long turning within -pi to pi.
  const double newHeading =
      std::remainder(heading - std::clamp(steeringInput, -1.0, 1.0) * 0.85 * stepSeconds, 2 * std::numbers::pi);
  const double newX = x + std::sin(newHeading) * newSpeed * stepSeconds;
  const double newZ = z + std::cos(newHeading) * newSpeed * stepSeconds;
  // All candidates are still locals here. On refusal the old position and heading stay, only the
  // speed drops to zero, and the next step may try again from rest.
  if (!standAt(newX, newZ, newHeading, ground)) {
    speed = 0;
    blocked = true;
    return;
  }
  speed = newSpeed;
  // Adds the length of the step in either direction, so reversing also raises it; draw turns the
  // wheels by it.
  distance += std::abs(newSpeed) * stepSeconds;
  blocked = false;
}

bool ModuleTerrainCrawler::standAt(double atX, double atZ, double facing, const Ground& ground) {
  const auto placed = place(atX, atZ, facing, ground);
  if (!placed) return false;
  x = atX;
  z = atZ;
  heading = facing;
  double sum = 0;
  for (std::size_t k = 0; k < 6; ++k) {
    wheelHeights[k] = placed->heights[k];
    sum += placed->heights[k];
  }
  // The body origin rides 1 m above the mean of the six ground heights.
  y = sum / 6 + 1.0;
  // BodyFrame lowers the front for a positive pitch, so ground rising ahead needs the minus sign.
  // Roll needs none, as a positive roll already lifts the right side.
  pitch = -std::atan(placed->pitchSlope);
  roll = std::atan(placed->rollSlope);
  return true;
}

void ModuleTerrainCrawler::draw(QPainter& painter, QSizeF size, double rotation, const LunarLanderCamera& camera,
                                double hue) const {
  const double W = size.width(), H = size.height();
  const auto& t = camera.target;
  const double tx = t.x * std::cos(rotation) + t.z * std::sin(rotation);
  const double tz = t.z * std::cos(rotation) - t.x * std::sin(rotation);
  const double phi = camera.yaw + rotation;
  // Pixels per metre: a 800 by 600 view at zoom 1 gives 600 * 0.285 / 40 = 4.275. The camera
  // target itself lands at half the width and 0.53 of the height.
  const double scale = std::min(W, H) * 0.285 / 40 * camera.zoom;
  const auto project = [&](const Point& p) {
    const double dx = p.x - tx, dy = p.y - t.y, dz = p.z - tz;
    const double X = std::cos(phi) * dx - std::sin(phi) * dz;
    const double D = std::sin(phi) * dx + std::cos(phi) * dz;
    const double V = std::sin(camera.elevation) * D - std::cos(camera.elevation) * dy;
    return QPointF(W / 2 + scale * X, 0.53 * H + scale * V / std::cos(camera.baseElevation));
  };

  QColor ink = QColor::fromHsvF(float(std::clamp(hue, 0.0, 1.0)), 0.3f, 1.0f);
  QColor fill = ink, stroke = ink;
  fill.setAlphaF(0.16f);
  stroke.setAlphaF(0.85f);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(stroke, 0.9));
  const auto shape = [&](const QPolygonF& polygon, bool closed) {
    QPainterPath path;
    path.addPolygon(polygon);
    if (closed) {
      path.closeSubpath();
      painter.fillPath(path, fill);
    }
    painter.strokePath(path, painter.pen());
  };

  const BodyFrame body{*this};
  const double corners[4][2] = {{-0.85, -1.4}, {0.85, -1.4}, {0.85, 1.4}, {-0.85, 1.4}};
  QPolygonF chassis, deck;
  for (const auto& c : corners) {
    chassis << project(body(c[0], 0, c[1]));
    deck << project(body(c[0], 0.45, c[1]));
  }
  shape(chassis, true);
  shape(deck, true);
  // Both outlines were filled in the same corner order, so equal indices are the two ends of one
  // upright.
  for (int i = 0; i < 4; ++i) shape(QPolygonF{chassis[i], deck[i]}, false);
  shape(QPolygonF{project(body(0, 0.45, 0.65)), project(body(0, 1.5, 0.65)), project(body(0.3, 1.5, 0.65))}, false);

  const double sh = std::sin(heading), ch = std::cos(heading);
  // Rolling without slip turns the wheel one radian per radius travelled, a full turn about every
  // 2.39 m.
  const double alpha = distance / wheelRadius;
  for (int k = 0; k < 6; ++k) {
    const auto& w = wheels[std::size_t(k)];
    const Point centre = wheelPosition(k);
    shape(QPolygonF{project(body(0.65 * w.lateral, 0, w.longitudinal)), project(centre)}, false);
    QPolygonF rim;
    for (int i = 0; i < 10; ++i) {
      const double theta = 2 * std::numbers::pi * i / 10;
      rim << project({centre.x + wheelRadius * std::cos(theta) * sh, centre.y + wheelRadius * std::sin(theta),
                      centre.z + wheelRadius * std::cos(theta) * ch});
    }
    shape(rim, true);
    const Point r{wheelRadius * sh * std::cos(alpha), wheelRadius * std::sin(alpha), wheelRadius * ch * std::cos(alpha)};
    shape(QPolygonF{project({centre.x - r.x, centre.y - r.y, centre.z - r.z}),
                    project({centre.x + r.x, centre.y + r.y, centre.z + r.z})},
          false);
  }
  painter.restore();
}

}  // namespace Orvanta
