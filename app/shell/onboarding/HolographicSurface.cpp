/*
 * Paints a translucent, animated terrain mesh, either alone or inside a tilted screen with small
 * module tiles. The caller's `time` drives both motions, the mesh's turn and the light band's
 * sweep, so a frame depends only on the arguments; what persists between calls is constant colours
 * and one height map. Projected points go from `landscapePoints` to `drawLandscape`, which fills
 * the cells and lays the grid over them. The drawing helpers leave pens, brushes, a transform and
 * a clip behind, and `render` undoes these with its outer save and restore.
 */
#include "app/shell/onboarding/HolographicSurface.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace Orvanta::HolographicSurface {

namespace {

using AnimatedWallpaperRenderer::ProjectedTerrainPoint;

const QColor& cyan() {
  static const QColor value = QColor::fromRgbF(0.12f, 0.88f, 0.88f);
  return value;
}

const QColor& blue() {
  static const QColor value = QColor::fromRgbF(0.16f, 0.52f, 0.95f);
  return value;
}

// Built on the first call and kept, with fixed arguments, so each frame samples the same landscape
// and only its rotation changes.
const FractalTerrainHeightMap& terrain() {
  static const FractalTerrainHeightMap value(7319, 0.55);
  return value;
}

// Multiplies the alpha the colour already has, so calls compound: `accent` at 0.6 passed through
// again with 0.7 ends at 0.42.
QColor withOpacity(QColor color, double opacity) {
  color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return color;
}

QPointF at(const ProjectedTerrainPoint& point) { return {point.position.x, point.position.y}; }

void drawLandscape(QPainter& painter, double time, QPointF origin, double k) {
  const auto points = landscapePoints(time, origin, k);
  const auto order = AnimatedWallpaperRenderer::terrainCellOrder(points, meshSide - 1);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  for (const auto& cell : order) {
    // `topLeft` indexes the row-major point list: + 1 is the next column, + `meshSide` the next
    // row. The fills are translucent, so the cell order shows in the result.
    const auto i = static_cast<std::size_t>(cell.topLeft);
    const auto& p00 = points[i];
    const auto& p01 = points[i + 1];
    const auto& p11 = points[i + meshSide + 1];
    const auto& p10 = points[i + meshSide];
    const double level = std::clamp((p00.elevation + p01.elevation + p11.elevation + p10.elevation) / 4 * 0.5 + 0.5, 0.0, 1.0);
    // The slope is taken between mesh corners, not screen positions, so the shading turns with the
    // landscape. A flat cell at elevation 0 gets level 0.5, light 0.55, hue 0.52 and brightness
    // 0.766.
    const double light =
        std::clamp((p00.elevation - p11.elevation) * 0.34 + 0.55 + (p01.elevation - p10.elevation) * 0.16, 0.0, 1.0);
    const double hue = AnimatedWallpaperRenderer::wrapHue(0.52 + 0.1 * (level - 0.5));
    const double brightness = std::min(1.0, 0.6 + 0.2 * level + 0.12 * light);
    painter.setBrush(QColor::fromHsvF(static_cast<float>(hue), 0.65f, static_cast<float>(brightness), 0.455f));
    const std::array<QPointF, 4> quad{at(p00), at(p01), at(p11), at(p10)};
    painter.drawPolygon(quad.data(), 4, Qt::WindingFill);
  }
  painter.restore();
  QPainterPath grid;
  for (int row = 0; row < meshSide; ++row) {
    grid.moveTo(at(points[static_cast<std::size_t>(row * meshSide)]));
    for (int column = 1; column < meshSide; ++column) grid.lineTo(at(points[static_cast<std::size_t>(row * meshSide + column)]));
  }
  for (int column = 0; column < meshSide; ++column) {
    grid.moveTo(at(points[static_cast<std::size_t>(column)]));
    for (int row = 1; row < meshSide; ++row) grid.lineTo(at(points[static_cast<std::size_t>(row * meshSide + column)]));
  }
  painter.setBrush(Qt::NoBrush);
  // A hairline in device pixels (the width under the picture's scale) takes
  // the thin-line rasteriser rather than the outline stroker.
  const double scale = std::sqrt(std::abs(painter.transform().determinant()));
  QPen pen(QColor::fromHsvF(0.52f, 0.455f, 1.0f, 0.312f), std::min(1.0, 0.55 * scale), Qt::SolidLine, Qt::RoundCap,
           Qt::RoundJoin);
  // The width already includes the painter's scale; a cosmetic pen keeps the transform from
  // applying it again. At scale 1.25 the line is 0.6875 pixels wide, and from about 1.82 up it
  // stays at 1.
  pen.setCosmetic(true);
  painter.setPen(pen);
  painter.drawPath(grid);
}

void drawModuleStacks(QPainter& painter) {
  const QColor accent = withOpacity(cyan(), 0.6);
  // Tiles are 27 wide, so the columns span -78 to -51 and 51 to 78, mirrored about the screen's
  // centre.
  for (const double x : {-78.0, 51.0}) {
    for (int k = 0; k < 3; ++k) {
      const double y = -42 + 29 * k;
      painter.setPen(QPen(withOpacity(cyan(), 0.4), 0.5));
      painter.setBrush(withOpacity(blue(), 0.065));
      painter.drawRoundedRect(QRectF(x, y, 27, 23), 3, 3);
      if (k == 0) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(accent, 0.5));
        painter.drawEllipse(QRectF(x + 9, y + 5, 10, 10));
        painter.setPen(QPen(accent, 0.6));
        const std::array<QPointF, 3> hands{QPointF(x + 14, y + 7), QPointF(x + 14, y + 10), QPointF(x + 17, y + 10)};
        painter.drawPolyline(hands.data(), 3);
        continue;
      }
      painter.setPen(Qt::NoPen);
      painter.setBrush(withOpacity(accent, 0.7));
      for (const auto& [dy, width] : {std::pair{6.0, 17.0}, std::pair{10.0, 13.0}, std::pair{14.0, 9.0}}) {
        painter.drawRoundedRect(QRectF(x + 5, y + dy, width, 1), 0.5, 0.5);
      }
    }
  }
}

void drawGraphical(QPainter& painter, QSizeF size, double time) {
  // Combined with the caller's transform, this puts (0, 0) at the middle of `size` with a slight
  // tilt. `size` only centres the picture; the screen stays 176 by 114 units.
  painter.setTransform(QTransform(0.98, -0.035, 0.06, 0.96, size.width() / 2, size.height() / 2), true);
  const QRectF screen(-88, -57, 176, 114);
  QPainterPath outline;
  outline.addRoundedRect(screen, 7, 7);
  QLinearGradient fill(screen.topLeft(), screen.bottomRight());
  fill.setColorAt(0, withOpacity(cyan(), 0.035));
  fill.setColorAt(1, withOpacity(blue(), 0.07));
  QLinearGradient rim(screen.topLeft(), screen.bottomRight());
  rim.setColorAt(0, withOpacity(cyan(), 0.8));
  rim.setColorAt(1, withOpacity(blue(), 0.4));
  painter.fillPath(outline, fill);
  painter.strokePath(outline, QPen(QBrush(rim), 0.8));
  // Set after the rim is stroked, so the stroke's outer half is not cut off. It intersects with
  // any clip the caller set and also bounds the sweeping band below.
  painter.setClipRect(screen, Qt::IntersectClip);
  drawModuleStacks(painter);
  painter.save();
  painter.translate(-48, -51);
  // With the translation above, the mesh's centre lands at (0, 3.06), just below the screen's
  // middle.
  drawLandscape(painter, time, QPointF(48, 54.06), 27.36);
  painter.restore();
  const double left = sweepLeft(time);
  QLinearGradient band(QPointF(left, 0), QPointF(left + 40, 0));
  band.setColorAt(0, Qt::transparent);
  band.setColorAt(0.5, withOpacity(cyan(), 0.09));
  band.setColorAt(1, Qt::transparent);
  painter.fillRect(QRectF(left, -57, 40, 114), band);
}

}  // namespace

// The rate is 0.221 radians per unit of `time`, a full turn in about 28.4.
double turnAngle(double time) { return 0.34 * std::fmod(time, 10000.0) * 0.65; }

std::vector<ProjectedTerrainPoint> landscapePoints(double time, QPointF origin, double k) {
  const double theta = turnAngle(time);
  const double cosine = std::cos(theta);
  const double sine = std::sin(theta);
  std::vector<ProjectedTerrainPoint> points;
  points.reserve(meshSide * meshSide);
  for (int row = 0; row < meshSide; ++row) {
    for (int column = 0; column < meshSide; ++column) {
      const double u = column / 24.0;
      const double v = row / 24.0;
      const double e = terrain().sample(u, v);
      const double x = 2 * u - 1;
      const double z = 2 * v - 1;
      const double rx = x * cosine - z * sine;
      const double rz = x * sine + z * cosine;
      // Depth is squashed to 0.55 and height is subtracted, because y grows downwards. At angle 0
      // with k = 27.36, the first corner at elevation 0 lies 27.36 left of the origin and about
      // 15.05 above it. The rotated depth is kept with the point for ordering the cells.
      points.push_back({{origin.x() + k * rx, origin.y() + 0.55 * k * rz - 0.46 * 0.9 * k * e}, rz, e});
    }
  }
  return points;
}

// Runs from -150 towards 110 every 7 units of `time`. The band is 40 wide and the screen spans -88
// to 88, so both ends are out of sight and the jump back doesn't show. At 3.5 the band covers -20
// to 20, the middle.
double sweepLeft(double time) { return std::fmod(time, 7.0) / 7 * 260 - 130 - 20; }

void render(QPainter& painter, QSizeF size, bool voice, double time) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (voice) {
    const double w = size.width();
    const double h = size.height();
    painter.translate(w / 2, h / 2);
    // Scaling between the two translations keeps the centre fixed. For a 200 by 200 size, k is 57
    // and appears as 71.25.
    painter.scale(1.25, 1.25);
    painter.translate(-w / 2, -h / 2);
    drawLandscape(painter, time, QPointF(w / 2, 0.53 * h), 0.285 * std::min(w, h));
  } else {
    drawGraphical(painter, size, time);
  }
  painter.restore();
}

}  // namespace Orvanta::HolographicSurface
