/*
 * Builds the picture of one wallpaper scene at a moment t and a size w by h, as a list of filled
 * and stroked paths. Callers enter through frame(), which picks the builder for the configured
 * animation and hands it the inputs it needs. Builders keep nothing from one call to the next:
 * movement comes from t inside sines, and variety among items comes from their index with a fixed
 * salt. Many scenes stroke one path twice, a wide faint line under a narrow strong one, to get a
 * glow. The terrain builder shares its cell and grid colours through separate functions.
 */
#include "app/shell/wallpapers/views/AnimatedWallpaperScenes.h"

#include <QRectF>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace Orvanta::AnimatedWallpaperScenes {

namespace {

using AnimatedWallpaperRenderer::unitRandom;
using AnimatedWallpaperRenderer::wrapHue;
constexpr double pi = std::numbers::pi;

// The standard wallpaper ink at a hue and opacity.
QColor ink(double hue, double opacity) { return wallpaperColor(hue, 0.46, 0.94, opacity); }

// Transparent end of the gradients, where a colour fades to nothing.
QColor clear() { return QColor(0, 0, 0, 0); }

QColor white(double opacity) { return wallpaperColor(0, 0, 1, opacity); }

// Distinct salts give one item unrelated values for its place, size and speed, while the same
// index and salt are asked for again at every t.
double random(std::size_t index, std::uint32_t salt) { return unitRandom(static_cast<std::uint32_t>(index), salt); }

QPainterPath ellipse(QPointF centre, double radiusX, double radiusY) {
  QPainterPath path;
  path.addEllipse(centre, radiusX, radiusY);
  return path;
}

}  // namespace

// Traces each stream through a flow field that changes with t, from a start point that depends on
// the index alone. The streams therefore sway about fixed starts and need no positions remembered
// between frames.
WallpaperFrame fluidSilk(const Configuration& c, double t, double w, double h) {
  WallpaperFrame frame;
  const auto n = static_cast<std::size_t>(std::max<std::int64_t>(c.fluidStreamCount, 0));
  // With 42 steps of 0.021, a stream is at most about 0.88 of the shorter side long.
  const double step = 0.021 * std::min(w, h);
  const double gain = 1.6 * c.fluidCurl + 0.65;
  for (std::size_t i = 0; i < n; ++i) {
    // Runs from 0 for the first stream to 1 for the last. Counting at least 2 keeps the divisor at
    // 1 for a single stream, which then gets 0.
    const double f = static_cast<double>(i) / (static_cast<double>(std::max<std::size_t>(n, 2)) - 1);
    double x = w * (0.84 * random(i, 37035) + 0.08);
    double y = h * (0.84 * random(i, 135795) + 0.08);
    QPainterPath path;
    path.moveTo(x, y);
    for (int k = 0; k < 42; ++k) {
      // Position as an angle, one full turn across the layer; the floor of 1 prevents a division
      // by zero at an empty size.
      const double u = 2 * pi * x / std::max(w, 1.0), v = 2 * pi * y / std::max(h, 1.0);
      const double dx = -std::sin(t + gain * u) * std::sin(v - 0.41 * t) - 0.38 * std::sin(0.7 * t + 2.1 * v);
      const double dy = 0.38 * std::sin(1.7 * u - 0.5 * t) - gain * std::cos(t + gain * u) * std::cos(v - 0.41 * t);
      // Dividing by the speed leaves only the direction, so steps have equal length; the floor
      // covers spots where the field nearly vanishes.
      const double d = std::max(std::hypot(dx, dy), 0.001);
      x += step * dx / d;
      y += step * dy / d;
      // Ends the stream once it is 20 pixels outside. Written as a negation so that a NaN
      // coordinate, which fails every comparison, ends it too.
      if (!(x > -20 && x < w + 20 && y > -20 && y < h + 20)) break;
      path.lineTo(x, y);
    }
    const double hue = wrapHue(c.hue + 0.16 * f);
    // The path is copied here and moved in the next call, so the two strokes cannot swap places
    // without swapping that as well.
    frame.stroke(path, ink(hue, 0.16 * c.opacity), 10);
    frame.stroke(std::move(path), ink(hue, 0.72 * c.opacity), 1.15);
  }
  return frame;
}

// Recomputes for each tracer a line of up to 35 points through a swirling field and shows only the
// stretch behind its head. The phase carries the head along the line from 0 to 1 and then starts
// over.
WallpaperFrame fluidTracers(const Configuration& c, double t, double w, double h) {
  WallpaperFrame frame;
  const int trail = static_cast<int>(11 * c.tracerTrailLength + 3);
  const double q = c.tracerVorticity;
  const double frequency = (1.3 * q + 1.45) * pi;
  struct Velocity {
    double x, y;
  };
  // A grid of eddies plus one vortex circling (cx, cy). The 0.055 added to the squared distance
  // keeps the vortex finite at its own centre.
  const auto field = [&](double u, double v, double tau, double cx, double cy) {
    const double a = frequency * v - 0.73 * tau, b = 0.51 * tau + frequency * u;
    const double r2 = (u - cx) * (u - cx) + (v - cy) * (v - cy) + 0.055;
    return Velocity{frequency * std::cos(a) * std::sin(b) - 0.72 * q * (v - cy) / r2,
                    -frequency * std::sin(a) * std::cos(b) + 0.72 * q * (u - cx) / r2};
  };
  // Folds a coordinate that left 0 to 1 back inside: -0.2 becomes 0.2 and 1.3 becomes 0.7. The
  // inner min and max hold larger overshoots at the far edge.
  const auto reflect = [](double a) { return a < 0 ? std::min(-a, 1.0) : (a > 1 ? std::max(2 - a, 0.0) : a); };
  // Room for the indices 0 to 34: j is at most 33 and the head needs point j + 1.
  std::array<QPointF, 35> points;
  const auto n = static_cast<std::size_t>(std::max<std::int64_t>(c.tracerCount, 0));
  for (std::size_t i = 0; i < n; ++i) {
    // Steps of the golden ratio spread the starting phases evenly for any count: at t = 0, tracers
    // 1, 2 and 3 begin near 0.62, 0.24 and 0.85.
    const double golden = static_cast<double>(i) * 0.61803398875;
    double phase = wrapHue(golden + t * (0.016 * random(i, 827115) + 0.028));
    // A negative phase would make j negative and index before the array.
    if (phase < 0) phase += 1;
    // Gives each tracer its own field time, so neighbours do not follow the same currents.
    const double tau = 0.34 * t + 0.08 * golden;
    const double cx = 0.5 + 0.24 * std::sin(0.37 * tau), cy = 0.5 + 0.22 * std::cos(0.29 * tau);
    double u = 0.92 * random(i, 654285) + 0.04, v = 0.92 * random(i, 753045) + 0.04;
    const double step = 0.008 * random(i, 876495) + 0.019;
    const double head = 34 * phase;
    // Phase 0.51 gives head 17.34 and j 17, so the tip lies 0.34 of the way from point 17 to 18.
    // The cap matters at phase 1, where head is 34: j stays 33 and the tip lands on point 34.
    const int j = std::min(static_cast<int>(std::floor(head)), 33);
    // Stopping at point 0 lets the trail grow out of the start while the head is still close to
    // it.
    const int tail = std::max(j - trail, 0);
    // The path ends between the points j and j + 1: none after is made.
    points[0] = {w * u, h * v};
    // The walk has to begin at point 0 even when the tail is far along, since each point depends
    // on the one before.
    for (std::size_t k = 1; k <= static_cast<std::size_t>(j + 1); ++k) {
      const Velocity velocity = field(u, v, tau, cx, cy);
      const double d = std::max(std::hypot(velocity.x, velocity.y), 0.001);
      u = reflect(u + step * velocity.x / d);
      v = reflect(v + step * velocity.y / d);
      points[k] = {w * u, h * v};
    }
    QPainterPath path;
    path.moveTo(points[static_cast<std::size_t>(tail)]);
    for (int k = tail + 1; k <= j; ++k) path.lineTo(points[static_cast<std::size_t>(k)]);
    const QPointF a = points[static_cast<std::size_t>(j)], b = points[static_cast<std::size_t>(j + 1)];
    // Interpolating between two points makes the head glide instead of jumping from point to
    // point.
    const QPointF end = a + (head - j) * (b - a);
    path.lineTo(end);
    const Velocity atHead = field(end.x() / std::max(w, 1.0), end.y() / std::max(h, 1.0), tau, cx, cy);
    // Field speed at the tip, with 2.4 and above counted as 1; faster tracers are more saturated,
    // brighter and have a larger head.
    const double sigma = std::min(std::hypot(atHead.x, atHead.y) / 2.4, 1.0);
    const double mix = c.tracerColorMix;
    // Adding 1 is a whole turn and leaves the hue alone; it keeps the sum positive when the base
    // hue is small, as with 0 - 0.5 + 1.
    const double hue = wrapHue(c.hue + mix * (random(i, 975255) - 0.5) + 0.16 * mix * sigma + 1);
    // Reaches 0 at both ends of the run, which hides the jump back to the start. The max keeps pow
    // from getting a negative base, which would give NaN.
    const double fade = std::pow(std::max(std::sin(pi * phase), 0.0), 0.62);
    const QColor color = wallpaperColor(hue, 0.5 + 0.28 * sigma, 0.82 + 0.16 * sigma, c.opacity * fade);
    frame.stroke(path, withOpacityFactor(color, 0.16), 4.2);
    frame.stroke(std::move(path), withOpacityFactor(color, 0.86), 0.82);
    const double radius = 0.8 + 1.25 * sigma;
    frame.fill(ellipse(end, radius, radius), color);
  }
  return frame;
}

// Draws discs that swing about the middle of the layer, each as a soft body and a thin bright rim.
WallpaperFrame glassOrbits(const Configuration& c, double t, double w, double h) {
  WallpaperFrame frame;
  const double m = std::min(w, h);
  const auto n = static_cast<std::size_t>(std::max<std::int64_t>(c.glassOrbCount, 0));
  for (std::size_t i = 0; i < n; ++i) {
    // Diameter, not radius: a random value of 0.5 gives 0.18 of the shorter side, times the
    // configured scale.
    const double size = m * c.glassScale * (0.16 * random(i, 86415) + 0.1);
    const double a = 1.91 * static_cast<double>(i);
    // Unequal speeds across and down make the path slow to repeat. Centres stay within 0.11 to
    // 0.89 of the width and 0.12 to 0.88 of the height, though the discs may reach past the edges.
    const QRectF rect(w * (0.5 + 0.39 * std::sin(0.37 * t + a)) - size / 2,
                      h * (0.5 + 0.38 * std::cos(0.29 * t + 0.73 * a)) - size / 2, size, size);
    const QColor color = ink(wrapHue(c.hue + 0.055 * static_cast<double>(i)), 0.34 * c.opacity);
    QPainterPath body;
    body.addEllipse(rect);
    // The gradient starts up and left of the centre like a reflection. Its radius of 0.62 of the
    // size ends before the lower right edge, about 0.77 away, so that side is clear.
    WallpaperGradient radial{WallpaperGradient::Kind::radial, {white(0.12 * c.opacity), color, clear()},
                             rect.center() + QPointF(-0.18 * size, -0.2 * size), {}, 0, 0.62 * size};
    frame.fill(std::move(body), std::move(radial));
    QPainterPath rim;
    // Drawn in by a pixel so that the 1-pixel line stays within the disc.
    rim.addEllipse(rect.adjusted(1, 1, -1, -1));
    WallpaperGradient linear{WallpaperGradient::Kind::linear, {white(0.72 * c.opacity), color, clear()},
                             rect.topLeft(), rect.bottomRight(), 0, 0};
    frame.stroke(std::move(rim), std::move(linear), 1, WallpaperPrimitive::Ends::plain);
  }
  return frame;
}

// Draws horizontal bands stacked down the layer, each a line of 18 segments bent by two sines that
// move at different speeds.
WallpaperFrame auroraVeil(const Configuration& c, double t, double w, double h) {
  WallpaperFrame frame;
  const auto n = static_cast<std::size_t>(std::max<std::int64_t>(c.auroraBandCount, 0));
  // The two sines add up to at most 1.45, so with a spread of 1 a band strays up to about 0.25 of
  // the height from its baseline.
  const double amplitude = h * (0.12 * c.auroraSpread + 0.05);
  for (std::size_t i = 0; i < n; ++i) {
    const double band = static_cast<double>(i);
    const double f = band / (static_cast<double>(std::max<std::size_t>(n, 2)) - 1);
    // From 0.15 of the height for the first band to 0.87 for the last; a single band sits at 0.15.
    const double baseline = h * (0.72 * f + 0.15);
    QPainterPath path;
    // Begins 40 pixels outside so that the line's left end is out of view.
    path.moveTo(-40, baseline);
    for (int k = 1; k <= 18; ++k)
      path.lineTo(w * k / 18.0, baseline + amplitude * (std::sin(t + 0.8 * band + 0.63 * k) +
                                                        0.45 * std::sin(0.21 * k - 0.7 * t + band)));
    const double hue = wrapHue(c.hue + 0.22 * f);
    // The glow's width is in pixels and does not follow the layer's size: a spread of 1 gives 86.
    frame.stroke(path, ink(hue, 0.1 * c.opacity), 58 * c.auroraSpread + 28);
    frame.stroke(std::move(path), ink(hue, 0.62 * c.opacity), 1.2);
  }
  return frame;
}

// Lays soft wobbling blobs over a faint diagonal wash. Blob centres are found in three stages: a
// slow swing, a bend by the distortion and a twist about the middle by the swirl.
WallpaperFrame meshGradient(const Configuration& c, double t, double w, double h) {
  WallpaperFrame frame;
  // Soft blobs: drawn at a quarter of the width and height and stretched,
  // their outlines blurred over about four pixels; at full size they blend
  // about three screens of samples.
  frame.resolution = 0.25;
  const std::int64_t n = std::max<std::int64_t>(c.meshSpotCount, 0);
  // Centres the hues on the configured one: with five spots the shifts run from -0.5 to 0.5 of the
  // spread. At least 1, so one spot does not divide by zero.
  const double q = static_cast<double>(std::max<std::int64_t>(n - 1, 1));
  const double d = c.meshDistortion, s = c.meshSwirl, m = std::min(w, h);
  const auto hue = [&](std::int64_t i) {
    return wrapHue(c.hue + c.meshColorSpread * (static_cast<double>(i) / q - 0.5) + 1);
  };
  QPainterPath wash;
  wash.addRect(0, 0, w, h);
  frame.fill(std::move(wash),
             WallpaperGradient{WallpaperGradient::Kind::linear,
                               {wallpaperColor(hue(0), 0.56, 0.96, 0.1 * c.opacity), clear(),
                                wallpaperColor(hue(n - 1), 0.56, 0.96, 0.08 * c.opacity)},
                               {0, 0}, {w, h}, 0, 0});
  for (std::int64_t i = 0; i < n; ++i) {
    const auto index = static_cast<std::size_t>(i);
    // The golden angle, about 137.5 degrees, keeps successive spots well apart.
    const double a = 2.39996323 * static_cast<double>(i);
    const double sx = 0.5 + 0.34 * std::sin(a + t * (0.13 * random(index, 209865) + 0.21));
    const double sy = 0.5 + 0.32 * std::cos(0.83 * a + t * (0.11 * random(index, 283935) + 0.17));
    // Measured from the middle of the layer from here on, as the twist below turns about that
    // point. The bend across depends on the height and the other way round.
    const double px = sx + 0.075 * d * std::sin(a + 0.47 * t + 11 * sy) - 0.5;
    const double py = sy + 0.075 * d * std::cos(1.3 * a + 9 * sx - 0.41 * t) - 0.5;
    // The turn grows with distance from the middle, which makes a swirl rather than a plain
    // rotation; a swirl of 0 turns nothing.
    const double phi = s * (std::hypot(px, py) + 0.55) * std::sin(0.22 * t + a);
    const double cx = w * (px * std::cos(phi) - py * std::sin(phi) + 0.5);
    const double cy = h * (px * std::sin(phi) + py * std::cos(phi) + 0.5);
    const double radius = m * (0.13 * random(index, 382695) + 0.24);
    const double ax = 0.45 * random(index, 456765) + 1.0, ay = 0.38 * random(index, 506145) + 0.78;
    QPainterPath outline;
    for (int k = 0; k < 20; ++k) {
      const double theta = 2 * pi * k / 20;
      // Whole numbers of waves around the outline, 5 and 3, make the last corner meet the first
      // without a step.
      const double wobble =
          1 + 0.045 * d * std::sin(5 * theta - 0.7 * a - 0.23 * t) + 0.09 * d * std::sin(0.31 * t + a + 3 * theta);
      const QPointF point(cx + ax * radius * wobble * std::cos(theta), cy + ay * radius * wobble * std::sin(theta));
      if (k == 0)
        outline.moveTo(point);
      else
        outline.lineTo(point);
    }
    outline.closeSubpath();
    const QColor color = wallpaperColor(hue(i), 0.56, 0.96, 0.82 * c.opacity);
    frame.fill(std::move(outline),
               WallpaperGradient{WallpaperGradient::Kind::radial, {color, withOpacityFactor(color, 0.52), clear()},
                                 {cx - 0.14 * radius, cy - 0.12 * radius}, {}, 0, radius * std::max(ax, ay)});
  }
  return frame;
}

// Grows one binary tree per arm from the middle of the layer. A budget of branches that rises and
// falls with t is spent in drawing order, so the bloom opens and closes.
WallpaperFrame fractalBloom(const Configuration& c, double t, double w, double h) {
  WallpaperFrame frame;
  const int depth = static_cast<int>(c.fractalDepth);
  const auto arms = static_cast<int>(c.fractalSymmetry);
  // Branches in one full tree: a depth of 3 gives 1 + 2 + 4 = 7.
  const double perTree = std::exp2(depth) - 1;
  // Swings between 0.22 and 1 of all branches: 6 arms of 7 give 9.24 to 42. At 9.24 the first arm
  // is complete and the second has two branches and 0.24 of a third.
  double budget = std::max(((0.5 * std::sin(0.42 * t) + 0.5) * 0.78 + 0.22) * arms * perTree, 0.001);
  const double trunk = (0.08 * std::sin(0.7 * t) + 0.88) * 0.135 * std::min(w, h);
  const double spread = 0.045 * std::sin(0.31 * t) + c.fractalBranchAngle;
  QPainterPath path;
  // Depth first, left before right; the right branch continues the loop, so
  // the recursion is only as deep as the tree.
  std::function<void(int, QPointF, double, double)> grow = [&](int d, QPointF p, double length, double angle) {
    while (d >= 1) {
      // The budget is shared by all levels and arms, so once spent every pending call returns
      // here.
      if (budget <= 0) return;
      const QPointF end = p + length * QPointF(std::cos(angle), std::sin(angle));
      const double f = std::min(budget, 1.0);
      budget -= f;
      path.moveTo(p);
      path.lineTo(p + f * (end - p));
      // A branch cut short means the budget ran out; nothing may grow from its unfinished end.
      if (f < 1) return;
      grow(d - 1, end, 0.71 * length, angle - spread);
      p = end;
      length *= 0.71;
      angle += spread;
      --d;
    }
  };
  // Arms divide the circle evenly and turn slowly together; the first points up at t = 0, since y
  // runs downwards.
  for (int a = 0; a < arms && budget > 0; ++a)
    grow(depth, {w / 2, h / 2}, trunk, 0.025 * t + (2 * pi / arms) * a - pi / 2);
  frame.stroke(path, ink(wrapHue(c.hue + 0.08), 0.2 * c.opacity), 5);
  frame.stroke(std::move(path), ink(wrapHue(c.hue), 0.9 * c.opacity), 0.9);
  return frame;
}

// Brightness added at a point of the ground, u and v running from 0 to 1: the larger of a
// repeating pulse and a single ripple, both spreading from the middle. The distance rho is 0 there
// and about 1.41 at the corners.
double TerrainHighlight::operator()(double u, double v) const {
  const double x = 2 * u - 1, y = 2 * v - 1;
  const double rho = std::hypot(x, y);
  double base = 0;
  if (strength > 0 && std::isfinite(u) && std::isfinite(v)) {
    // Crests lie 0.8 apart and move outwards by one spacing for every 3 of phase: at phase 1.5 the
    // crest from the middle is at 0.4.
    const double wave = std::cos(2 * pi * (rho / 0.8 - phase / 3));
    const double g = (wave + 1) / 2;
    base = std::max(1 - rho / std::numbers::sqrt2, 0.0) * strength * g * g;
  }
  // Outside its 1.8 of age there is no ripple; a NaN age fails the test as well.
  if (!rippleRuns || !(rippleAge >= 0 && rippleAge < 1.8)) return std::max(base, 0.0);
  const double a = rippleAge / 1.8, d = rho - rippleAge;
  const double envelope = std::pow(std::sin(pi * rippleAge / 1.8), 2);
  // A weak flash over the whole ground that dies quickly, plus a narrow ring at a distance equal
  // to the age. The envelope is 0 at both ends of the run, so the ripple neither pops in nor cuts
  // off.
  const double ring = (0.08 * std::exp(-4 * a) + 0.7 * std::exp(-24 * d * d)) * envelope;
  return std::max(base, ring);
}

// The corners go round the cell, so e0 and e2 are opposite. The mean height sets hue, saturation
// and most of the brightness; height differences along the diagonals act as light from one side. A
// flat cell at 0 gets saturation 0.37 and brightness 0.766.
TerrainCellShade terrainCellShade(const Configuration& c, double e0, double e1, double e2, double e3) {
  const double mean = (e0 + e1 + e2 + e3) / 4;
  const double shade = std::clamp(0.5 * mean + 0.5, 0.0, 1.0);
  const double light = std::clamp(0.34 * (e0 - e2) + 0.55 + 0.16 * (e1 - e3), 0.0, 1.0);
  return {wrapHue(c.hue + 0.1 * (shade - 0.5) + 1), 0.18 * shade + 0.28, 0.12 * light + 0.2 * shade + 0.6};
}

QColor TerrainCellShade::color(const Configuration& c) const {
  return wallpaperColor(hue, saturation, std::min(brightness, 1.0), std::min(0.7 * c.opacity, 1.0));
}

// Without a pulse the lines have 0.48 of the opacity; from a pulse of about 0.37 they have all of
// it.
QColor terrainGridColor(const Configuration& c, double pulse) {
  return wallpaperColor(c.hue, 0.24, 1.0, c.opacity * std::min(0.48 + 1.4 * std::min(pulse, 1.0), 1.0));
}

// Projects a grid of n + 1 by n + 1 ground points, fills the cells between them and lays the grid
// lines on top. Without a height map the frame is empty.
WallpaperFrame fractalTerrain(const Configuration& c, double t, double w, double h, const TerrainInputs& inputs) {
  WallpaperFrame frame;
  if (inputs.terrain == nullptr) return frame;
  const int n = static_cast<int>(std::max<std::int64_t>(c.terrainDetail, 1));
  AnimatedWallpaperRenderer::TerrainProjection projection{n, c.terrainElevation, c.terrainTilt, inputs.lift, t,
                                                          w, h, inputs.camera};
  const auto points = AnimatedWallpaperRenderer::projectTerrain(*inputs.terrain, projection);
  const auto point = [&](int index) { return points[static_cast<std::size_t>(index)]; };
  // Projected cells can cover one another, so the order given here decides which one hides which
  // and has to be kept.
  for (const auto& cell : AnimatedWallpaperRenderer::terrainCellOrder(points, n)) {
    const int k = cell.topLeft;
    // Points are stored in rows of n + 1: with n = 4, the cell at 6 has the corners 6, 7, 12 and
    // 11.
    const auto p0 = point(k), p1 = point(k + 1), p2 = point(k + n + 2), p3 = point(k + n + 1);
    QPainterPath path;
    path.moveTo(p0.position.x, p0.position.y);
    path.lineTo(p1.position.x, p1.position.y);
    path.lineTo(p2.position.x, p2.position.y);
    path.lineTo(p3.position.x, p3.position.y);
    path.closeSubpath();
    const TerrainCellShade cellShade =
        terrainCellShade(c, p0.elevation, p1.elevation, p2.elevation, p3.elevation);
    if (!inputs.highlight) {
      frame.fill(std::move(path), cellShade.color(c));
      continue;
    }
    const double hue = cellShade.hue, saturation = cellShade.saturation, brightness = cellShade.brightness;
    // Turns the index back into column and row as fractions: with n = 4, index 6 is column 1 and
    // row 1, so both are 0.25.
    const double u = static_cast<double>(k % (n + 1)) / n, v = static_cast<double>(k / (n + 1)) / n;
    std::vector<QColor> stops;
    // Samples the cell's diagonal from p0 to p2, the line the gradient runs along, so the stops
    // match the places they were taken from.
    for (const double offset : {0.0, 0.5, 1.0}) {
      const double sample = (*inputs.highlight)(u + offset / n, v + offset / n);
      // Checked before clamping, because clamp passes NaN through.
      const double q = std::isfinite(sample) ? std::clamp(sample, 0.0, 1.0) : 0.0;
      const double fade = 1 - 0.35 * q;
      // At q = 0 this equals the plain cell colour, so cells the highlight does not touch look the
      // same as without one.
      stops.push_back(wallpaperColor(hue, saturation * fade * fade, std::min(brightness + 0.46 * q, 1.0),
                                     std::min(c.opacity * (0.7 + 3.02 * q), 1.0)));
    }
    frame.fill(std::move(path), WallpaperGradient{WallpaperGradient::Kind::linear, std::move(stops),
                                                  {p0.position.x, p0.position.y}, {p2.position.x, p2.position.y}, 0, 0});
  }
  QPainterPath grid;
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      const auto p = point(j * (n + 1) + i).position;
      if (i == 0)
        grid.moveTo(p.x, p.y);
      else
        grid.lineTo(p.x, p.y);
    }
  }
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      const auto p = point(i + j * (n + 1)).position;
      if (j == 0)
        grid.moveTo(p.x, p.y);
      else
        grid.lineTo(p.x, p.y);
    }
  }
  frame.stroke(std::move(grid), terrainGridColor(c, inputs.pulse), terrainGridWidth);
  return frame;
}

// Averages the levels 0 to 4, 5 to 15 and 16 to 27. A shorter spectrum averages what it has: with
// 10 levels the middle band uses 5 to 9 and the high band is 0.
SoundBands SoundBands::fromSpectrum(const std::vector<double>& levels) {
  const auto mean = [&](std::size_t from, std::size_t to) {
    to = std::min(to, levels.size());
    if (from >= to) return 0.0;
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += std::isnan(levels[i]) ? 0.0 : std::clamp(levels[i], 0.0, 1.0);
    return sum / static_cast<double>(to - from);
  };
  return {mean(0, 5), mean(5, 16), mean(16, 28)};
}

// Sends waves of light through a fixed cloud of points, the sound changing their size, speed and
// strength. Dots are gathered by intensity into six paths, so the frame holds twelve fills however
// many points there are.
WallpaperFrame audioFocusFractal(const Configuration& c, double t, double w, double h,
                                 const std::vector<AnimatedWallpaperRenderer::AudioFocusFractalPoint>& points,
                                 const SoundBands& bands) {
  WallpaperFrame frame;
  const double response = c.focusAudioResponse;
  const auto count = std::min(static_cast<std::size_t>(std::max<std::int64_t>(c.focusPointCount, 0)), points.size());
  const double rotation = 0.045 * t + 0.035 * bands.mid * response;
  std::array<QPainterPath, 6> dots, halos;
  if (count > 0) {
    const double m = std::min(w, h);
    const double scale = 0.43 * m * (1 + 0.055 * bands.low * response);
    const double omega = t * (0.17 + 0.035 * bands.low * response);
    const double width = 0.105 * c.focusWaveWidth + 0.025;
    const double gain = 0.92 * bands.mix() * response + 0.58;
    const double growth = 7.2 * c.focusBlurSpread + 2.2;
    const double boost = 0.45 * bands.high * response;
    const double cosR = std::cos(rotation), sinR = std::sin(rotation);
    for (std::size_t index = 0; index < count; ++index) {
      const auto& p = points[index];
      // Points with equal keys light up together, so the key shapes the wave: rings for radial,
      // slanted fronts for sweep, and an added angle for spiral.
      double key = 0;
      switch (c.focusPattern) {
        case WallpaperFocusPattern::spiral:
          key = 0.82 * std::hypot(p.x, p.y) + 0.72 * std::atan2(p.y, p.x) / (2 * pi) + 0.08 * p.order;
          break;
        case WallpaperFocusPattern::radial:
          key = 1.28 * std::hypot(p.x, p.y) + 0.04 * p.order;
          break;
        case WallpaperFocusPattern::sweep:
          key = 0.58 * p.x + 0.34 * p.y + 0.12 * p.order;
          break;
      }
      // Shifted so that a crest, where key equals omega, lands on 0.5 and the wrap falls midway
      // between crests. A key of 1.3 with omega 0.1 gives 0.7, which is 0.2 from the crest.
      double q = wrapHue(key - omega + 0.5);
      if (q < 0) q += 1;
      const double ratio = std::abs(q - 0.5) / width;
      const double intensity = std::min(gain * std::exp(-(ratio * ratio)), 1.0);
      // Intensity 0.5 goes to bin 3; the cap puts 1.0, which would be 6, into the last bin.
      const auto bin = static_cast<std::size_t>(std::min(static_cast<int>(6 * intensity), 5));
      const QPointF centre(0.5 * w + scale * (p.x * cosR - p.y * sinR), 0.51 * h + scale * (p.x * sinR + p.y * cosR));
      // Lit dots shrink, from 2.15 to 0.9 across before the boost, while their halos grow.
      const double size = boost + 1.25 * (1 - intensity) + 0.9;
      dots[bin].addEllipse(centre, size / 2, size / 2);
      if (intensity > 0.025) {
        const double halo = growth * intensity + size;
        halos[bin].addEllipse(centre, halo / 2, halo / 2);
      }
    }
  }
  const double dotHue = wrapHue(c.hue + 0.07 * bands.high * response);
  const double haloHue = wrapHue(c.hue + 0.07 * bands.high * response + 0.1);
  // Halos go before the dots of the same bin. From bin 0 to 5 the halo factor rises from 0.025 to
  // 0.165 and the dot factor falls from 0.92 to 0.38.
  for (std::size_t b = 0; b < 6; ++b) {
    const double bin = static_cast<double>(b);
    frame.fill(std::move(halos[b]), ink(haloHue, c.opacity * (0.025 + 0.028 * bin)));
    frame.fill(std::move(dots[b]), ink(dotHue, c.opacity * (0.92 - 0.108 * bin)));
  }
  return frame;
}

// Drops the first character and reads the rest as hexadecimal: "#3366cc" gives 51, 102, 204. Text
// that does not parse gives black, and bits above the lowest 24 are ignored.
QColor sceneColor(const QString& hex) {
  bool ok = false;
  const uint value = hex.mid(1).toUInt(&ok, 16);
  if (!ok || hex.isEmpty()) return QColor(0, 0, 0);
  return QColor::fromRgbF(static_cast<float>(((value >> 16) & 0xff) / 255.0),
                          static_cast<float>(((value >> 8) & 0xff) / 255.0), static_cast<float>((value & 0xff) / 255.0));
}

// Has to agree with generatedScene: a layer that is still or has speed 0 comes out the same at
// every t there.
bool isAnimated(const AIGeneratedWallpaper& scene) {
  return std::ranges::any_of(scene.layers, [](const AIGeneratedWallpaper::Layer& layer) {
    return layer.motion != AIGeneratedWallpaper::Motion::still && layer.speed != 0;
  });
}

// Paints the background and then each layer in turn, its copies set out on a sunflower spiral
// about the layer's centre.
WallpaperFrame generatedScene(const AIGeneratedWallpaper& scene, double t, double w, double h, double opacity) {
  using Shape = AIGeneratedWallpaper::Shape;
  using Motion = AIGeneratedWallpaper::Motion;
  WallpaperFrame frame;
  // Applied to the frame as a whole, so the colours below carry only their layer's own opacity.
  frame.opacity = opacity;
  QPainterPath background;
  background.addRect(0, 0, w, h);
  frame.fill(std::move(background), sceneColor(scene.background));
  const double m = std::min(w, h);
  for (const auto& layer : scene.layers) {
    const QColor color = withOpacityFactor(sceneColor(layer.color), layer.opacity);
    if (layer.count <= 0) continue;
    const double seedAngle = static_cast<double>(layer.seed) * 0.731;
    const double baseRadius = m * layer.size;
    const double p = t * layer.speed;
    const double orbit = layer.motion == Motion::orbit ? p * 0.4 : 0;
    // Wave shapes travel under every motion except still, also when the layer pulses or drifts.
    const double wavePhase = layer.motion == Motion::still ? 0 : p;
    const auto count = static_cast<double>(layer.count);
    for (std::int64_t i = 0; i < layer.count; ++i) {
      const double index = static_cast<double>(i);
      // The square root spaces copies evenly by area: four lie at 0.5, 0.71, 0.87 and 1 of the
      // spread. A lone copy sits exactly at the centre.
      const double r = layer.count == 1 ? 0 : layer.spread * std::sqrt((index + 1) / count);
      const double a = seedAngle + index * 2.399963;
      double px = layer.x + std::cos(orbit + a) * r * 0.5, py = layer.y + std::sin(orbit + a) * r * 0.5;
      double scale = 1;
      // Between half and full size, each copy at its own point of the cycle.
      if (layer.motion == Motion::pulse) scale = 0.75 + 0.25 * std::sin(p + a);
      if (layer.motion == Motion::drift) {
        px += layer.spread * std::sin(0.3 * p + a) * 0.15;
        py += layer.spread * std::cos(0.2 * p + a) * 0.15;
      }
      const double radius = baseRadius * scale;
      const QPointF centre(w * px, h * py);
      switch (layer.shape) {
        case Shape::circle:
          frame.fill(ellipse(centre, radius, radius),
                     WallpaperGradient{WallpaperGradient::Kind::radial, {color, withOpacityFactor(color, 0)}, centre,
                                       {}, 0, radius});
          break;
        case Shape::ring:
          frame.stroke(ellipse(centre, radius, radius), color, std::max(radius * 0.035, 0.5),
                       WallpaperPrimitive::Ends::plain);
          break;
        case Shape::star: {
          QPainterPath star;
          // Eight corners alternating between the full radius and 0.22 of it make a star of four
          // points.
          for (int k = 0; k < 8; ++k) {
            const double angle = pi / 4 * k;
            const double length = k % 2 == 0 ? radius : 0.22 * radius;
            const QPointF vertex = centre + length * QPointF(std::cos(angle), std::sin(angle));
            if (k == 0)
              star.moveTo(vertex);
            else
              star.lineTo(vertex);
          }
          star.closeSubpath();
          frame.fill(std::move(star), color);
          break;
        }
        case Shape::wave: {
          QPainterPath wave;
          // Two full waves across the whole width. Only the copy's height is used, and the radius
          // serves as the wave's amplitude.
          for (int k = 0; k <= 48; ++k) {
            const QPointF point(w * k / 48.0, centre.y() + radius * std::sin(wavePhase + a + 4 * pi * k / 48.0));
            if (k == 0)
              wave.moveTo(point);
            else
              wave.lineTo(point);
          }
          frame.stroke(std::move(wave), color, std::max(radius * 0.08, 1.0),
                       WallpaperPrimitive::Ends::roundCapsMitreJoins);
          break;
        }
      }
    }
  }
  return frame;
}

// An AI scene that is not there, or a value outside the enumeration, gives an empty frame. Only
// the terrain reads the terrain inputs and only the focus fractal the sound bands.
WallpaperFrame frame(const Configuration& c, const FrameInputs& inputs) {
  const double t = inputs.t, w = inputs.width, h = inputs.height;
  switch (c.animation) {
    case DesktopWallpaperAnimation::fluidSilk:
      return fluidSilk(c, t, w, h);
    case DesktopWallpaperAnimation::fluidTracers:
      return fluidTracers(c, t, w, h);
    case DesktopWallpaperAnimation::glassOrbits:
      return glassOrbits(c, t, w, h);
    case DesktopWallpaperAnimation::auroraVeil:
      return auroraVeil(c, t, w, h);
    case DesktopWallpaperAnimation::meshGradient:
      return meshGradient(c, t, w, h);
    case DesktopWallpaperAnimation::fractalTerrain:
      return fractalTerrain(c, t, w, h, inputs.terrain);
    case DesktopWallpaperAnimation::fractalBloom:
      return fractalBloom(c, t, w, h);
    case DesktopWallpaperAnimation::audioFocusFractal:
      return audioFocusFractal(c, t, w, h, AnimatedWallpaperRenderer::sharedFocusPoints(), inputs.bands);
    case DesktopWallpaperAnimation::aiGenerated:
      if (c.generatedScene) return generatedScene(*c.generatedScene, t, w, h, c.opacity);
      return {};
  }
  return {};
}

}  // namespace Orvanta::AnimatedWallpaperScenes
