// The terrain visualizer's frame: the height map on a turning grid, lifted
// by the energy, rippled by the LFOs and a struck membrane, shaded cell by
// cell far to near under a glowing grid.
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/terrain/AnimatedWallpaperRenderer.h"
#include "app/synth/dsp/SynthModulation.h"
#include "app/synth/visualizers/SynthTerrainState.h"

namespace Orvanta {

namespace {

// A swell that starts and ends at zero and peaks at 0.32 halfway through the transition. Ages
// outside that span give 0, so a finished pulse adds nothing.
double terrainGlow(double age) {
  if (!(age > 0 && age < SynthTerrainState::transitionSeconds)) return 0;
  const double s = std::sin(std::numbers::pi * age / SynthTerrainState::transitionSeconds);
  return 0.32 * s * s;
}

// QColor rejects components outside 0 to 1, hence the clamps. Hue is clamped rather than wrapped,
// so a caller that shifts it has to wrap it first.
QColor terrainColour(double hue, double saturation, double brightness, double opacity) {
  return QColor::fromHsvF(static_cast<float>(std::clamp(hue, 0.0, 1.0)),
                          static_cast<float>(std::clamp(saturation, 0.0, 1.0)),
                          static_cast<float>(std::clamp(brightness, 0.0, 1.0)),
                          static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
}

double fractionalPart(double value) { return value - std::floor(value); }

}  // namespace

void SynthTerrainState::draw(QPainter& painter, const QSizeF& size, bool still,
                             const DesktopAnimatedWallpaperConfiguration* configuration,
                             std::optional<double> pulseAge, double intensity) const {
  using namespace AnimatedWallpaperRenderer;
  // Both are needed: the profile gives colour and motion, the terrain the heights.
  if (!profile || !terrain) return;
  const double width = size.width(), height = size.height();
  // A still frame sets clock and energy to zero and skips the ripple, the transition and the
  // turning, so it does not depend on when it is drawn.
  const double clock = still ? 0 : phase;
  const double loud = still ? 0 : energy;
  const double l1 = shapeValue(profile->lfo1.shape, clock * synthVisualLFOFrequency(profile->lfo1, profile->bpm));
  const double l2 = shapeValue(profile->lfo2.shape, clock * synthVisualLFOFrequency(profile->lfo2, profile->bpm));
  const double motion = profile->motion1 * l1 + profile->motion2 * l2;
  MembraneRippleModes membrane;
  // The strike's age is measured against the sound's tail, so long sounds ripple longer. The floor
  // of 0.2 keeps a very short tail from dividing by almost nothing.
  if (!still) membrane = rippleModes(noteAge / std::max(profile->tail, 0.2));

  const double opacity = configuration ? configuration->opacity : 0.24;
  const int detail = configuration ? static_cast<int>(configuration->terrainDetail) : 18;
  const double terrainElevation = configuration ? configuration->terrainElevation : 0.58;
  const double tilt = configuration ? configuration->terrainTilt : 0.52;
  // The grid coordinates below divide by `detail`.
  if (detail <= 0) return;
  // 0.55 is the profile's elevation without resonance, so such a sound scales by 1 and full
  // resonance by 0.8 / 0.55, about 1.45.
  const double elevationScale = still ? profile->elevation / 0.55 : currentElevationScale();
  const double e = terrainElevation * (0.3 * loud + 1) * elevationScale;
  const double o = intensity * (0.15 * loud + 0.85) * opacity;

  double hue = profile->hue, saturation = profile->saturation, glow = 0, angle = 0;
  bool ring = false;
  double s = 1;
  if (!still) {
    hue = currentHue();
    saturation = currentSaturation();
    s = easedProgress();
    glow = terrainGlow(transitionAge);
    if (pulseAge) glow = std::max(glow, terrainGlow(*pulseAge));
    angle = rotationTime * 0.34;
    // The costlier gradient cells are used only while a transition or a pulse can put a ring on
    // the terrain.
    ring = transitionAge < transitionSeconds || pulseAge.has_value();
  }

  const int n = detail;
  const int stride = n + 1;
  const double side = std::min(width, height);
  // Half the side of the grid on screen. A corner turned outwards reaches 1.41 times this, about
  // 0.4 of the shorter side, so the turning grid stays within the width.
  const double k = 0.285 * side;
  const double ca = std::cos(angle), sa = std::sin(angle);
  std::vector<ProjectedTerrainPoint> points;
  points.reserve(static_cast<std::size_t>(stride * stride));
  for (int row = 0; row <= n; ++row) {
    const double v = static_cast<double>(row) / n;
    for (int column = 0; column <= n; ++column) {
      const double u = static_cast<double>(column) / n;
      const double ux = 2 * u - 1, vy = 2 * v - 1;
      const double rx = ca * ux - sa * vy;
      const double ry = sa * ux + ca * vy;
      // Heights are sampled at the unturned u and v while the position uses the turned pair, so
      // the relief rotates with the grid.
      double h = terrain->sample(u, v);
      if (!still) {
        // Blends from the old terrain to the new: s = 0 gives the old height, s = 1 the new one.
        if (transitionFrom) h += (1 - s) * (transitionFrom->sample(u, v) - terrain->sample(u, v));
        if (membrane.present) h += (loud + 0.3) * rippleDisplacement(ux, vy, membrane);
        h += 0.07 * motion * std::sin(2 * std::numbers::pi * (u + v));
      }
      // Screen y grows downwards, so height is subtracted. The turned depth `ry` is stored with
      // the point for sorting, and points are added row by row because the cell and grid code
      // index them that way.
      points.push_back({{width / 2 + k * rx, 0.53 * height + tilt * k * ry - 0.46 * e * k * h}, ry, h});
    }
  }

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  // Cells are opaque enough to matter in order: nearer ones must be painted over those behind
  // them.
  for (const TerrainCellIndex& cell : terrainCellOrder(points, n)) {
    const int a = cell.topLeft;
    // Corners run around the cell so that the polygon does not cross itself. For n = 18 and cell 0
    // they are points 0, 1, 20 and 19.
    const auto& p0 = points[static_cast<std::size_t>(a)];
    const auto& p1 = points[static_cast<std::size_t>(a + 1)];
    const auto& p2 = points[static_cast<std::size_t>(a + n + 2)];
    const auto& p3 = points[static_cast<std::size_t>(a + n + 1)];
    const QPointF q0(p0.position.x, p0.position.y), q2(p2.position.x, p2.position.y);
    const QPolygonF quad{q0, QPointF(p1.position.x, p1.position.y), q2, QPointF(p3.position.x, p3.position.y)};
    // Light comes from the height differences across the two diagonals; a flat cell gets 0.55. The
    // tone is half the mean height plus 0.5.
    const double lit =
        std::clamp(0.34 * (p0.elevation - p2.elevation) + 0.55 + 0.16 * (p1.elevation - p3.elevation), 0.0, 1.0);
    const double tone =
        std::clamp(0.125 * (p0.elevation + p1.elevation + p2.elevation + p3.elevation) + 0.5, 0.0, 1.0);
    // Height moves the hue by up to 0.05 each way; wrapping turns 1.03 into 0.03.
    const double cellHue = fractionalPart(hue + 0.1 * (tone - 0.5) + 1);
    const double b = 0.12 * lit + 0.2 * tone + 0.6;
    if (!ring) {
      painter.setBrush(terrainColour(cellHue, saturation, std::min(b, 1.0), std::min(0.7 * o, 1.0)));
    } else {
      const int c = a % stride, r = a / stride;
      // The gradient runs along the cell's diagonal, and its three stops sample the ring at the
      // matching grid positions, so the ring passes smoothly through a cell.
      QLinearGradient gradient(q0, q2);
      for (int stop = 0; stop < 3; ++stop) {
        const double offset = 0.5 * stop / n;
        const double rho =
            std::clamp(ringIntensity(static_cast<double>(c) / n + offset, static_cast<double>(r) / n + offset, pulseAge),
                       0.0, 1.0);
        // At full ring strength saturation falls to 0.65 squared, about 0.42 of its value, while
        // brightness and opacity rise, which whitens the crest.
        const double fade = 1 - 0.35 * rho;
        gradient.setColorAt(0.5 * stop, terrainColour(cellHue, saturation * fade * fade,
                                                      std::min(b + 0.16 * rho + 0.3 * rho, 1.0),
                                                      std::min(o * (0.7 + 0.22 * rho + 2.8 * rho), 1.0)));
      }
      painter.setBrush(gradient);
    }
    painter.drawPolygon(quad, Qt::WindingFill);
  }

  // Rows first, then columns, stroked after all the cells, so that lines behind a ridge show
  // through as well.
  QPainterPath grid;
  for (int row = 0; row <= n; ++row) {
    for (int column = 0; column <= n; ++column) {
      const auto& point = points[static_cast<std::size_t>(row * stride + column)].position;
      if (column == 0) grid.moveTo(point.x, point.y);
      else grid.lineTo(point.x, point.y);
    }
  }
  for (int column = 0; column <= n; ++column) {
    for (int row = 0; row <= n; ++row) {
      const auto& point = points[static_cast<std::size_t>(row * stride + column)].position;
      if (row == 0) grid.moveTo(point.x, point.y);
      else grid.lineTo(point.x, point.y);
    }
  }
  // The lines rest at 0.48 of the opacity and reach about 0.93 at the peak glow of 0.32.
  const double g = glow < 0 ? 0.48 : std::min(1.4 * std::min(glow, 1.0) + 0.48, 1.0);
  QPen pen(terrainColour(hue, 0.7 * saturation, 1, o * g), 0.55, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  pen.setMiterLimit(10);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(pen);
  painter.drawPath(grid);
  painter.restore();
}

}  // namespace Orvanta
