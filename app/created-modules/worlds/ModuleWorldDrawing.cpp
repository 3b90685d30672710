// The world's wireframe frame: terrain grid, scenery glyphs, vehicles with
// their labels, every line its own stroke in shades of the ink.
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include <cmath>
#include <numbers>

#include "app/created-modules/worlds/ModuleWorldEngine.h"

namespace Orvanta {

namespace {

struct Point3 {
  double x, y, z;
};

// A parallel projection turned 0.25 rad about the vertical and tilted 0.7 rad,
// anchored 25 m ahead of the centre.
class WorldProjection {
 public:
  // Fits at least 110 m across and 85 m down, whichever is tighter: 1100 by 850 gives 10 pixels a
  // metre.
  WorldProjection(double width, double height, double center)
      : scale_(std::min(width / 110, height / 85)), cx_(width * 0.5), cy_(height * 0.55), center_(center) {}

  // Nothing is divided by depth, so far objects keep their size. With 1100 by 850 and a centre of
  // 100, the point (0, 0, 125) lands on the anchor (550, 467.5), while (0, 0, 100) lands near
  // (612, 311): greater z runs down the screen.
  QPointF operator()(const Point3& p) const {
    static const double cosYaw = std::cos(0.25), sinYaw = std::sin(0.25);
    static const double sinTilt = std::sin(0.7), cosTilt = std::cos(0.7);
    const double r = p.z - center_ - 25;
    const double d = p.x * sinYaw + r * cosYaw;
    return {cx_ + scale_ * (p.x * cosYaw - r * sinYaw), cy_ + scale_ * (d * sinTilt - p.y * cosTilt)};
  }

 private:
  double scale_, cx_, cy_, center_;
};

// Keeps references to the painter and the projection, so both must outlive it; the ink is a copy.
class Strokes {
 public:
  Strokes(QPainter& painter, const QColor& ink, const WorldProjection& project)
      : painter_(painter), ink_(ink), project_(project) {}

  // The alpha replaces the ink's own. The pen stays set on the painter afterwards, which is why
  // draw sets the full ink again before a label.
  void line(const Point3& from, const Point3& to, double alpha = 0.65) {
    QColor colour = ink_;
    colour.setAlphaF(static_cast<float>(alpha));
    QPen pen(colour);
    pen.setWidthF(0.85);
    painter_.setPen(pen);
    painter_.drawLine(project_(from), project_(to));
  }

  // The twelve edges of a box from its eight corners (bit 0: z, bit 1: y, bit 2: x).
  void box(const std::array<Point3, 8>& corners) {
    // An edge is drawn only from the corner whose bit is clear, so each comes out once: corner 5
    // (binary 101) draws just the one to 7. Edges along z are fainter.
    for (int c = 0; c < 8; ++c)
      for (const int bit : {1, 2, 4})
        if ((c & bit) == 0) line(corners[static_cast<std::size_t>(c)], corners[static_cast<std::size_t>(c | bit)], bit == 1 ? 0.55 : 0.85);
  }

 private:
  QPainter& painter_;
  QColor ink_;
  const WorldProjection& project_;
};

// Takes half extents and numbers the corners as Strokes::box expects: index 5 is +hx, -hy, +hz.
// There is no heading turn, since vehicles keep facing along z.
std::array<Point3, 8> boxCorners(const Point3& centre, double hx, double hy, double hz, double pitch, double roll) {
  std::array<Point3, 8> corners{};
  const double cp = std::cos(pitch), sp = std::sin(pitch), cr = std::cos(roll), sr = std::sin(roll);
  for (int c = 0; c < 8; ++c) {
    const double ox = (c & 4 ? 1 : -1) * hx, oy = (c & 2 ? 1 : -1) * hy, oz = (c & 1 ? 1 : -1) * hz;
    // About x by the pitch, then about z by the roll.
    const double y1 = oy * cp - oz * sp, z1 = oy * sp + oz * cp;
    const double x2 = ox * cr - y1 * sr, y2 = ox * sr + y1 * cr;
    corners[static_cast<std::size_t>(c)] = {centre.x + x2, centre.y + y2, centre.z + z1};
  }
  return corners;
}

}  // namespace

// Reads the engine's state without changing it. The height parameter hides the method of the same
// name, hence the explicit this-> on ground lookups.
void ModuleWorldEngine::draw(QPainter& painter, const QColor& ink, double width, double height) const {
  painter.save();
  painter.setClipRect(QRectF(0, 0, width, height));
  painter.setRenderHint(QPainter::Antialiasing);
  const WorldProjection project(width, height, center);
  Strokes strokes(painter, ink, project);
  auto ground = [this](double x, double z) { return this->height(x, z).value_or(0); };

  const double stripWidth = definition.terrain.width;
  // Snapping to whole 5 m keeps the grid lines fixed on the terrain while the view moves. A centre
  // of 12 gives 10, with rows from -20 to 110.
  const double z0 = std::floor(center / 5) * 5;
  for (int k = -6; k <= 20; ++k) {
    const double z = z0 + 5 * k;
    for (int i = 0; i <= 16; ++i) {
      const double x = stripWidth * i / 16 - stripWidth / 2;
      const double g = ground(x, z);
      // The last column has no neighbour to its right and the last row none ahead, so both guards
      // keep the grid from sticking out by a cell.
      if (i < 16) strokes.line({x, g, z}, {x + stripWidth / 16, ground(x + stripWidth / 16, z), z}, 0.32);
      if (k < 20) strokes.line({x, g, z}, {x, ground(x, z + 5), z + 5}, 0.32);
    }
  }

  for (const auto& object : objects) {
    // The swayed position, the same one step uses for contacts, so a glyph is drawn where it can
    // be hit.
    const auto [ox, oz] = position(object);
    const double g = ground(ox, oz);
    if (object.kind == "tree") {
      strokes.line({ox, g, oz}, {ox, g + 4, oz});
      for (const double d : {-2.0, 2.0}) {
        strokes.line({ox, g + 5, oz}, {ox + d, g + 1, oz});
        strokes.line({ox, g + 5, oz}, {ox, g + 1, oz + d});
      }
    } else if (object.kind == "cactus") {
      strokes.line({ox, g, oz}, {ox, g + 4, oz});
      strokes.line({ox, g + 2, oz}, {ox + 1, g + 2, oz});
      strokes.line({ox + 1, g + 2, oz}, {ox + 1, g + 3, oz});
      strokes.line({ox, g + 1, oz}, {ox - 1, g + 1, oz});
      strokes.line({ox - 1, g + 1, oz}, {ox - 1, g + 2.5, oz});
    } else if (object.kind == "rabbit") {
      // The absolute sine keeps the hop between 0 and 0.5 m above the ground, and the id shifts
      // the phase so that neighbours do not jump together.
      const double hop = std::abs(std::sin(elapsed * 5 + static_cast<double>(object.id))) * 0.5;
      strokes.box(boxCorners({ox, g + hop + 0.4, oz}, 0.3, 0.25, 0.5, 0, 0));
      for (const double side : {-0.2, 0.2})
        strokes.line({ox + side, g + hop + 0.6, oz + 0.4}, {ox + side, g + hop + 1.4, oz + 0.5});
    } else {
      // Every remaining kind becomes two upright ten-sided rings at right angles. Their centre is
      // raised by the radius so that they rest on the ground instead of being half sunk.
      const double r = object.radius;
      for (int j = 0; j < 10; ++j) {
        const double a = j * std::numbers::pi / 5, b = (j + 1) * std::numbers::pi / 5;
        strokes.line({ox + r * std::cos(a), g + r + r * std::sin(a), oz}, {ox + r * std::cos(b), g + r + r * std::sin(b), oz});
        strokes.line({ox, g + r + r * std::sin(a), oz + r * std::cos(a)}, {ox, g + r + r * std::sin(b), oz + r * std::cos(b)});
      }
    }
  }

  // The system font at 10 layout points (a layout point is a pixel at 96
  // dpi, three quarters of a Qt point), medium: the kit's fixed font,
  // which this room lies below.
  constexpr double layoutPointInQtPoints = 72.0 / 96.0;
  QFont labelFont = QGuiApplication::font();
  labelFont.setPointSizeF(10 * layoutPointInQtPoints);
  labelFont.setWeight(QFont::Medium);
  const double labelAscent = QFontMetricsF(labelFont).ascent();
  // Bodies and vehicles are matched by index, so the loop stops at the shorter list.
  for (std::size_t i = 0; i < bodies.size() && i < definition.vehicles.size(); ++i) {
    const auto& body = bodies[i];
    const auto& v = definition.vehicles[i];
    // A live body is drawn however deep it falls. One that ended by dropping below -100 is
    // skipped, while one that ended at the far limit above -40 stays visible.
    if (!body.alive && body.y <= -40) continue;
    // Half sizes again: a track of 2 and a wheelbase of 3 give a body 1.6 wide, 0.6 high and 3.45
    // long.
    strokes.box(boxCorners({body.x, body.y, body.z}, 0.4 * v.trackWidth, 0.3, 0.575 * v.wheelbase, body.pitch, body.roll));
    for (const double a : {-0.5, 0.5}) {
      for (const double b : {-0.5, 0.5}) {
        const double wx = body.x + a * v.trackWidth, wz = body.z + b * v.wheelbase;
        const double floor = body.y - v.rideHeight;
        // A wheel follows the terrain but hangs no lower than the ride height allows. With body.y
        // 5 and a ride height of 1, ground at 4.5 puts the centre at 4.85, and ground at 3.2, or
        // none, at 4.35.
        const double centre = std::max(this->height(wx, wz).value_or(floor), floor) + 0.35;
        // The strut starts at 0.35 of the track width from the middle, just inside the body's side
        // at 0.4.
        strokes.line({body.x + 0.7 * a * v.trackWidth, body.y, wz}, {wx, centre, wz});
        for (int j = 0; j < 8; ++j) {
          const double p = j * std::numbers::pi / 4, q = (j + 1) * std::numbers::pi / 4;
          strokes.line({wx, centre + 0.4 * std::sin(p), wz + 0.4 * std::cos(p)},
                       {wx, centre + 0.4 * std::sin(q), wz + 0.4 * std::cos(q)}, 0.85);
        }
      }
    }
    painter.setPen(ink);
    painter.setFont(labelFont);
    // The label's top left corner at the point, as a flipped view draws text.
    painter.drawText(project({body.x, body.y + 2, body.z}) + QPointF(0, labelAscent), QString::fromStdString(v.label));
  }
  painter.restore();
}

}  // namespace Orvanta
