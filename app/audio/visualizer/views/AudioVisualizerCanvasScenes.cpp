// The canvas's animated presets: halo, wormhole, starfield, the four wire
// solids, the Julia set and the fractal terrain. Every frame is computed
// from the time and the signal alone.
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "app/audio/visualizer/AudioVisualizerGeometry.h"
#include "app/audio/visualizer/views/AudioVisualizerCanvas.h"

namespace Orvanta {

namespace {

// Turns a time and a list of audio levels into vector drawings, one const method per preset, and
// stores nothing between calls. All but the last two methods unpack a SceneFrame, pick levels by
// an index modulo the level count, and build paths that are then stroked or filled in palette
// colours. That modulo means the level list must hold at least one value. The solids project 3D
// points onto the canvas first; the Julia set and the terrain receive ready geometry from helpers.
// Later painter calls cover earlier ones, so their order is part of the picture.
constexpr double scenePi = std::numbers::pi;

// Flooring instead of truncating keeps negative input in range: 2.75 and -0.25 both give 0.75. A
// tiny negative value can round up to exactly 1, so code that makes an index from the result needs
// an upper clamp.
double fractionalPart(double value) { return value - std::floor(value); }

// Appends a subpath instead of returning a path, so a scene can collect many lines and stroke them
// in one call. An empty list leaves the path as it was, and front() is not called on it.
void addPolyline(QPainterPath& path, const std::vector<QPointF>& points, bool closed = false) {
  if (points.empty()) return;
  path.moveTo(points.front());
  for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
  if (closed) path.closeSubpath();
}

// Takes the full diameter while addEllipse wants radii, hence the halving. Callers that work in
// radii pass twice the radius.
QPainterPath circlePath(QPointF centre, double diameter) {
  QPainterPath path;
  path.addEllipse(centre, diameter / 2, diameter / 2);
  return path;
}

// What every scene reads first: the size, the levels and their count, the
// shorter side, the centre and the time folded to 120 s.
struct SceneFrame {
  // Members are initialised in the order they are declared, so w and h must stay ahead of s and c,
  // which are built from the same size. The scenes unpack the struct by position as [w, h, v, n,
  // s, c, T]: adding, removing or reordering a member means changing those bindings too.
  SceneFrame(QSizeF size, const AudioVisualizerSignal& signal, double time)
      : w(size.width()), h(size.height()), v(signal.values), n(signal.values.size()), s(std::min(w, h)),
        c(w / 2, h / 2), T(std::fmod(time, 120.0)) {}
  double w, h;
  // Refers to the signal's own list without copying it, so the frame must not outlive the signal.
  const std::vector<double>& v;
  std::size_t n;
  double s;
  QPointF c;
  // Used for slow sines and rotations. Motions that repeat through fractionalPart take the raw
  // time instead, because 120 s need not be a whole number of their cycles.
  double T;
};

}  // namespace

// Paints from back to front: glow, three tilted ellipses, three closed loops shaped by the levels,
// rays, sparks and last the core disc. haloMotion supplies the spin that the moving layers share,
// each multiplying it by its own factor so that they drift apart.
void AudioVisualizerCanvas::drawHalo(QPainter& painter, QSizeF size, const AudioVisualizerSignal& signal,
                                     double time) const {
  const auto& [w, h, v, n, s, c, T] = SceneFrame(size, signal, time);
  const auto motion = signal.haloMotion(time);
  const double radius = s * 0.46;
  const double core = radius * motion.glowScale;

  // The glow: a disc whose edge is blurred by the stated radius.
  const double blur = std::max(s * 0.035, 1.5);
  const double glowRadius = core * (signal.bass * 0.7 + 1.8);
  const QColor glow = paletteColor(0.08, signal.bass * 0.12 + 0.12);
  QRadialGradient gradient(c, glowRadius + blur);
  // The same colour with alpha 0, so the rim changes in opacity alone.
  QColor clear = glow;
  clear.setAlpha(0);
  gradient.setColorAt(0, glow);
  // Full colour up to glowRadius - blur, then a fade that ends at glowRadius + blur. With a glow
  // radius of 100 and a blur of 7 the fade starts at 93 / 107, about 0.87. The clamp keeps the
  // stop from going below 0 when the glow is smaller than its blur.
  gradient.setColorAt(std::max(glowRadius - blur, 0.0) / (glowRadius + blur), glow);
  gradient.setColorAt(1, clear);
  painter.fillPath(circlePath(c, 2 * (glowRadius + blur)), gradient);

  for (int k = 0; k < 3; ++k) {
    const double f = k / 2.0;
    const double rx = radius * (f * 0.24 + 0.7) * (v[static_cast<std::size_t>(7 * k) % n] * 0.1 + 0.93);
    const double ry = rx * (signal.mid * 0.08 + motion.ringTilt + f * 0.18);
    // The ellipses start 60 degrees apart, and the middle one turns the other way at 0.72 of the
    // speed.
    const double angle = k * scenePi / 3 + motion.spin * (k == 1 ? -0.72 : 1.0);
    QPainterPath ring;
    ring.addEllipse(QRectF(-rx, -ry, 2 * rx, 2 * ry));
    painter.save();
    // The ellipse is built around the origin, so moving to c first and then rotating turns it
    // about its own centre. In the reverse order it would swing around the canvas origin. The save
    // and restore stop the transforms from adding up over the three passes.
    painter.translate(c);
    painter.rotate(angle * 180 / scenePi);
    strokePath(painter, ring, paletteColor(std::min(f * 0.55 + 0.2, 1.0), f * 0.12 + 0.16),
               std::max(s / 145, 0.65));
    painter.restore();
  }

  const double lobes = signal.centroid * 4 + 3;
  for (int j = 0; j < 3; ++j) {
    const double f = j / 2.0;
    const double start = f * scenePi / 5 + motion.spin * (f * 0.24 + 0.42);
    const double base = radius * 0.58 * (f * 0.13 + 0.88);
    std::vector<QPointF> points;
    points.reserve(2 * n + 1);
    // Two samples per band, with every second one halfway between neighbours. For n = 8, i = 5
    // gives q = 2.5, so the level is the mean of v[2] and v[3]; i = 15 gives q = 7.5 and blends
    // v[7] with v[0]. The modulo in u makes the last point repeat the first.
    for (std::size_t i = 0; i <= 2 * n; ++i) {
      const double u = static_cast<double>(i % (2 * n)) / static_cast<double>(2 * n);
      const double q = u * static_cast<double>(n);
      const auto band = static_cast<std::size_t>(std::floor(q)) % n;
      const double e = q - std::floor(q);
      const double level = v[band] + e * (v[(band + 1) % n] - v[band]);
      const double theta = start + 2 * scenePi * u;
      // Three parts add up: a resting radius, a ripple whose height follows the mids, and the
      // level itself scaled by waveGain.
      const double r = signal.mid * radius * std::sin(lobes * theta - motion.spin * 1.7) * 0.045 + base +
                       motion.waveGain * radius * level;
      points.push_back(c + QPointF(std::cos(theta), std::sin(theta)) * r);
    }
    QPainterPath loop;
    addPolyline(loop, points, true);
    strokePath(painter, loop, paletteColor(std::min(f * 0.45 + 0.28, 1.0), f * 0.28 + 0.2),
               std::max(s / (175 - 45 * f), 0.7));
  }

  QPainterPath rays;
  for (std::size_t i = 0; i < n; ++i) {
    // Quiet bands get no ray. The others share one path, so they are stroked once in one colour.
    if (v[i] <= 0.08) continue;
    const double theta = 2 * scenePi * static_cast<double>(i) / static_cast<double>(n) - motion.spin * 0.55;
    const double inner = radius * 0.58 * (v[i] * 0.08 + 0.88);
    const double length = radius * v[i] * (signal.treble * 0.25 + 0.15);
    const QPointF direction(std::cos(theta), std::sin(theta));
    rays.moveTo(c + direction * inner);
    rays.lineTo(c + direction * (inner + length));
  }
  strokePath(painter, rays, paletteColor(0.9, signal.treble * 0.35 + 0.25), std::max(s / 190, 0.6));

  for (std::size_t i = 0; i < n; ++i) {
    if (v[i] <= motion.sparkThreshold) continue;
    // The remainder of i by 3 spreads the sparks over three speeds, 1.15, 1.28 and 1.41 times the
    // spin, so neighbours do not move as one block.
    const double theta = 2 * scenePi * static_cast<double>(i) / static_cast<double>(n) +
                         motion.spin * (static_cast<double>(i % 3) * 0.13 + 1.15);
    const double orbit = radius * (v[i] * 0.23 + 0.75);
    const double spark = std::max(s * (v[i] * 0.018 + 0.012), 1.5);
    painter.fillPath(circlePath(c + QPointF(std::cos(theta), std::sin(theta)) * orbit, spark),
                     paletteColor(static_cast<double>(i) / static_cast<double>(std::max<std::size_t>(n - 1, 1)),
                                  v[i] * 0.4 + 0.38));
  }

  // Drawn last so that the disc and its outline lie over the glow and any ray or loop that reaches
  // inward.
  const QPainterPath corePath = circlePath(c, 2 * core);
  painter.fillPath(corePath, paletteColor(0.08, signal.bass * 0.22 + 0.14));
  strokePath(painter, corePath, paletteColor(0.5, 0.62), std::max(s / 125, 0.8));
}

// Builds rings at different depths, keeps their points, then links equal point numbers from ring
// to ring as spokes. Depth d runs from 0 at the far end to 1 at the near end and drives size,
// twist, sway, line width and opacity.
void AudioVisualizerCanvas::drawWormhole(QPainter& painter, QSizeF size, const AudioVisualizerSignal& signal,
                                         double time) const {
  const auto& [w, h, v, n, s, c, T] = SceneFrame(size, signal, time);
  // Small canvases get fewer rings and points. The spoke step divides the segment count in both
  // cases, 28 / 4 = 7 and 18 / 3 = 6, so the spokes are spread evenly.
  const bool large = h >= 90;
  const int ringCount = large ? 18 : 12;
  const int segments = large ? 28 : 18;
  const int spokeStep = large ? 4 : 3;

  std::vector<double> depths;
  depths.reserve(static_cast<std::size_t>(ringCount));
  // A ring travels from 0 to 1 in 6.25 s and starts again. This needs the raw time: 120 s is 19.2
  // cycles, so with the folded T the rings would jump by 0.2 at each fold.
  for (int k = 0; k < ringCount; ++k) depths.push_back(fractionalPart(time * 0.16 + static_cast<double>(k) / ringCount));
  // Sorting puts far rings under near ones, and it lets the spokes run through neighbouring
  // depths. Without it a spoke would double back across the tunnel after a ring has wrapped to 0.
  std::sort(depths.begin(), depths.end());

  const double swirl = s * (signal.mid * 0.045 + 0.04);
  const double twistBase = T * 0.32 + (signal.centroid - 0.5) * 0.12;
  const double wobblePhase = T * (signal.treble * 0.8 + 0.9);
  const double wobbleFrequency = signal.centroid * 1.5 + 3.5;
  std::vector<std::vector<QPointF>> rings;
  rings.reserve(depths.size());
  for (const double d : depths) {
    // The power keeps far rings small and close together and makes them grow faster as they
    // approach. Without bass, d = 0 gives 0.025 s, d = 0.5 about 0.23 s and d = 1 gives 0.695 s.
    const double rho = s * (std::pow(d, 1.72) * (signal.bass * 0.035 + 0.67) + 0.025);
    // The sway grows with d squared, so the far end stays on the centre while the mouth wanders.
    const QPointF centre(c.x() + d * d * swirl * std::sin(T * 0.31 + d * 5.2),
                         c.y() + d * d * swirl * std::cos(T * 0.23 + d * 4.1));
    const double twist = twistBase * (d * 0.42 + 0.12);
    // Shifts the levels around the ring by up to 30 places as it approaches, so the bulges do not
    // line up along the tunnel.
    const int offset = static_cast<int>(d * 31);
    std::vector<QPointF> ring;
    ring.reserve(static_cast<std::size_t>(segments));
    for (int j = 0; j < segments; ++j) {
      const double theta = twist + 2 * scenePi * j / segments;
      const double level = v[static_cast<std::size_t>(std::abs(j + offset)) % n];
      const double wobble = std::sin(wobbleFrequency * theta - wobblePhase);
      const double r = rho * (signal.treble * wobble * 0.025 + level * 0.045 + 1);
      ring.push_back(centre + QPointF(std::cos(theta), std::sin(theta)) * r);
    }
    QPainterPath path;
    addPolyline(path, ring, true);
    strokePath(painter, path, paletteColor(d, d * 0.65 + 0.1), std::max(h / 260 + d * 0.85, 0.45));
    rings.push_back(std::move(ring));
  }
  QPainterPath spokes;
  for (int j = 0; j < segments; j += spokeStep) {
    std::vector<QPointF> spoke;
    spoke.reserve(rings.size());
    // The twist depends on depth, so joining the same j on successive rings gives a curved spoke,
    // not a straight one.
    for (const auto& ring : rings) spoke.push_back(ring[static_cast<std::size_t>(j)]);
    addPolyline(spokes, spoke);
  }
  strokePath(painter, spokes, paletteColor(0.55, signal.mid * 0.3 + 0.16), std::max(h / 260, 0.45));
  painter.fillPath(circlePath(c, std::max(s * (signal.bass * 0.025 + 0.025), 2.0)),
                   paletteColor(0.06, signal.bass * 0.42 + 0.42));
}

// Each star's direction comes from a hash of its number, so it is the same in each frame and needs
// no storage; time changes its depth z. Trails, four depth layers and then the sparks of a recent
// beat are painted in that order.
void AudioVisualizerCanvas::drawStarfield(QPainter& painter, QSizeF size, const AudioVisualizerSignal& signal,
                                          double time, long beatSequence, double beatTime) const {
  const auto& [w, h, v, n, s, c, T] = SceneFrame(size, signal, time);
  const int count = h >= 90 ? 92 : 52;
  const QPointF view(w / 2 + std::sin(T * 0.16) * w * 0.012, h / 2 + std::cos(T * 0.13) * h * 0.012);
  const double spread = signal.bass * 0.035 + 1;
  QPainterPath streaks;
  std::array<QPainterPath, 4> layers;
  // Stars that overlap fill as one (the non-zero rule).
  for (auto& layer : layers) layer.setFillRule(Qt::WindingFill);
  for (int i = 1; i <= count; ++i) {
    const double seed = i * 12.9898;
    // A star takes 8 s to come from z = 0 to z = 1, and its own hash offsets the start so that the
    // stars do not arrive together.
    const double z = fractionalPart(time * 0.125 + audioVisualizerStarHash(seed + 15.31));
    const QPointF direction(w * (2 * audioVisualizerStarHash(seed + 4.17) - 1) * 0.62,
                            h * (2 * audioVisualizerStarHash(seed + 9.73) - 1) * 0.62);
    const double level = v[static_cast<std::size_t>(i - 1) % n];
    const QPointF position = view + direction * (spread * std::pow(z, 1.62));
    // The trail ends where the star was at a slightly smaller depth. The clamp at 0 is needed
    // because pow with a negative base and the exponent 1.62 gives NaN.
    const double trailDepth = std::max(z - (signal.amplitude * 0.025 + 0.018 + level * 0.01), 0.0);
    streaks.moveTo(view + direction * (spread * std::pow(trailDepth, 1.62)));
    streaks.lineTo(position);
    const double dot = std::max(h * (z * z * 0.018 + 0.005 + level * 0.004), 0.8);
    // Sorts the dots into four depth ranges, so z = 0.6 falls in layer 2, and four fills replace
    // one per star. The min keeps a z of exactly 1 inside the array.
    layers[static_cast<std::size_t>(std::min(static_cast<int>(z * 4), 3))].addEllipse(position, dot / 2, dot / 2);
  }
  strokePath(painter, streaks, paletteColor(0.5, signal.amplitude * 0.32 + 0.16), std::max(h / 250, 0.45));
  for (int layer = 0; layer < 4; ++layer) {
    painter.fillPath(layers[static_cast<std::size_t>(layer)],
                     paletteColor(layer / 3.0, signal.treble * 0.16 + layer * 0.16 + 0.2));
  }
  const double age = time - beatTime;
  // Written as a negated range, so a NaN age returns here as well, just like a beat in the future
  // or one older than 1.25 s.
  if (beatSequence < 1 || !(age >= 0 && age < 1.25)) return;
  const int sparks = h >= 90 ? 15 : 8;
  const double progress = age / 1.25;
  const double sparkSize = std::max(h * ((1 - progress) * 0.012 + 0.01), 1.2);
  const double opacity = std::max(1 - progress, 0.0) * 0.86;
  for (int k = 0; k < sparks; ++k) {
    // The beat number changes the pattern from beat to beat. Since k stays below 37, two beats do
    // not share a seed.
    const double seed = (k + static_cast<double>(beatSequence) * 37 + 1) * 12.9898;
    const double angle = 2 * scenePi * audioVisualizerStarHash(seed + 22.41);
    const double distance = std::min(progress * (audioVisualizerStarHash(seed + 31.77) * 0.34 + 0.72), 1.0);
    const QPointF centre = view + QPointF(w * std::cos(angle), h * std::sin(angle)) * (0.56 * distance);
    painter.fillPath(circlePath(centre, sparkSize), paletteColor(static_cast<double>(k) / (sparks - 1), opacity));
  }
}

// Draws a torus: u runs around the tube and phi around the central hole. With signal values from 0
// to 1 the tube radius stays below 0.5 and the main radius is at least 1.05, so the hole stays
// open.
void AudioVisualizerCanvas::drawWireframe(QPainter& painter, QSizeF size, const AudioVisualizerSignal& signal,
                                          double time) const {
  const auto& [w, h, v, n, s, c, T] = SceneFrame(size, signal, time);
  const double major = signal.bass * 0.08 + 1.05;
  const double tube = signal.mid * 0.07 + 0.4;
  const double scale = s * (signal.amplitude * 0.015 + 0.29);
  const std::array<double, 3> rotation{T * 0.13 + (signal.mid - signal.bass) * 0.08,
                                       std::sin(T * 0.25) * 0.18 + 0.68 + signal.treble * 0.06,
                                       T * 0.42 + (signal.centroid - 0.5) * 0.12};
  const auto node = [&](int i, int j) {
    const double u = 2 * scenePi * i / 12;
    const double phi = 2 * scenePi * j / 20;
    const double r = tube * (v[static_cast<std::size_t>(2 * i + j) % n] * 0.16 + 0.9);
    return AudioVisualizerPoint3D{std::cos(phi) * (major + r * std::cos(u)), std::sin(phi) * (major + r * std::cos(u)),
                                  r * std::sin(u)}
        .projected(rotation, scale, c);
  };
  // One set of lines holds u and goes the long way around; the other holds phi and circles the
  // tube.
  QPainterPath rings, sections;
  for (int i = 0; i < 12; ++i) {
    std::vector<QPointF> points;
    for (int j = 0; j <= 20; ++j) points.push_back(node(i, j));
    addPolyline(rings, points);
  }
  for (int j = 0; j < 20; ++j) {
    std::vector<QPointF> points;
    for (int i = 0; i <= 12; ++i) points.push_back(node(i, j));
    addPolyline(sections, points);
  }
  strokePath(painter, rings, paletteColor(0.35, 0.76), std::max(h / 170, 0.7));
  strokePath(painter, sections, paletteColor(0.78, 0.38), std::max(h / 210, 0.55));
}

void AudioVisualizerCanvas::drawSphere(QPainter& painter, QSizeF size, const AudioVisualizerSignal& signal,
                                       double time) const {
  const auto& [w, h, v, n, s, c, T] = SceneFrame(size, signal, time);
  const double scale = s * (signal.bass * 0.014 + 0.39);
  const std::array<double, 3> rotation{T * 0.075 + signal.mid * 0.045,
                                       std::sin(T * 0.22) * 0.3 + 0.35 + signal.mid * 0.045,
                                       T * 0.34 + (signal.centroid - 0.5) * 0.1};
  const auto node = [&](int p, int q) {
    // Latitude in steps of 20 degrees, from -90 at p = 0 to 90 at p = 9; q is the longitude in
    // steps of 22.5 degrees.
    const double theta = scenePi * p / 9 - scenePi / 2;
    const double lambda = 2 * scenePi * q / 16;
    const double r = v[static_cast<std::size_t>(q + 3 * p) % n] * 0.065 + 0.97;
    return AudioVisualizerPoint3D{r * std::cos(theta) * std::cos(lambda), r * std::sin(theta),
                                  r * std::cos(theta) * std::sin(lambda)}
        .projected(rotation, scale, c);
  };
  QPainterPath meridians, parallels;
  for (int q = 0; q < 16; ++q) {
    std::vector<QPointF> points;
    for (int p = 0; p <= 9; ++p) points.push_back(node(p, q));
    addPolyline(meridians, points);
  }
  // Rows 0 and 9 are left out: they are the poles, where the cosine is 0 and a circle shrinks to
  // the axis.
  for (int p = 1; p <= 8; ++p) {
    std::vector<QPointF> points;
    for (int q = 0; q <= 16; ++q) points.push_back(node(p, q));
    addPolyline(parallels, points);
  }
  strokePath(painter, meridians, paletteColor(0.38, 0.68), std::max(h / 190, 0.6));
  strokePath(painter, parallels, paletteColor(0.82, signal.treble * 0.28 + 0.34), std::max(h / 225, 0.5));
}

void AudioVisualizerCanvas::drawCube(QPainter& painter, QSizeF size, const AudioVisualizerSignal& signal,
                                     double time) const {
  const auto& [w, h, v, n, s, c, T] = SceneFrame(size, signal, time);
  constexpr std::array<std::array<double, 3>, 8> corners{{{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                                          {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}};
  constexpr std::array<std::pair<int, int>, 12> edges{
      {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}}};
  // Three nested cubes with half edges of 0.47, 0.685 and 0.9. A level of 1 adds 0.035, too little
  // for one to outgrow the next. Their rotation speeds differ, so they turn against one another,
  // and the larger ones get stronger, wider lines.
  for (int k = 0; k < 3; ++k) {
    const double f = k / 2.0;
    const double e = f * 0.43 + 0.47 + v[static_cast<std::size_t>(8 * k) % n] * 0.035;
    const std::array<double, 3> rotation{signal.mid * 0.045 + T * (f * 0.06 + 0.12),
                                         signal.treble * 0.055 + T * (f * 0.09 + 0.21),
                                         (signal.centroid - 0.5) * 0.08 + T * (0.31 - f * 0.08)};
    std::array<QPointF, 8> projected;
    for (std::size_t i = 0; i < corners.size(); ++i) {
      projected[i] = AudioVisualizerPoint3D{corners[i][0] * e, corners[i][1] * e, corners[i][2] * e}.projected(
          rotation, s * 0.31, c);
    }
    QPainterPath path;
    for (const auto& [from, to] : edges) {
      path.moveTo(projected[static_cast<std::size_t>(from)]);
      path.lineTo(projected[static_cast<std::size_t>(to)]);
    }
    strokePath(painter, path, paletteColor(f, f * 0.42 + 0.2), std::max(h / (230 - 70 * f), 0.55));
  }
}

// Draws an icosahedron whose corners move outward with their levels, then marks each corner with a
// dot driven by the same level.
void AudioVisualizerCanvas::drawCrystal(QPainter& painter, QSizeF size, const AudioVisualizerSignal& signal,
                                        double time) const {
  const auto& [w, h, v, n, s, c, T] = SceneFrame(size, signal, time);
  constexpr double phi = 1.618033988749895;
  constexpr std::array<std::array<double, 3>, 12> vertices{{{-1, phi, 0}, {1, phi, 0}, {-1, -phi, 0}, {1, -phi, 0},
                                                            {0, -1, phi}, {0, 1, phi}, {0, -1, -phi}, {0, 1, -phi},
                                                            {phi, 0, -1}, {phi, 0, 1}, {-phi, 0, -1}, {-phi, 0, 1}}};
  const double scale = s * (signal.bass * 0.01 + 0.22);
  const std::array<double, 3> rotation{T * 0.16 + signal.treble * 0.05, T * 0.23 + signal.mid * 0.06,
                                       T * 0.37 + (signal.centroid - 0.5) * 0.1};
  std::array<QPointF, 12> projected;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const double lift = v[(2 * i) % n] * 0.055 + 0.97;
    projected[i] = AudioVisualizerPoint3D{vertices[i][0] * lift, vertices[i][1] * lift, vertices[i][2] * lift}.projected(
        rotation, scale, c);
  }
  QPainterPath edges;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    // Starting at i + 1 tests each pair once. Corners that share an edge are 2 apart, as (-1, phi,
    // 0) and (1, phi, 0) are, and the next distance is 2 * phi, about 3.24, so the tolerance of
    // 0.08 cannot confuse them.
    for (std::size_t j = i + 1; j < vertices.size(); ++j) {
      const double dx = vertices[i][0] - vertices[j][0];
      const double dy = vertices[i][1] - vertices[j][1];
      const double dz = vertices[i][2] - vertices[j][2];
      // The unscaled solid decides the edges, so there are always 30.
      if (std::abs(std::sqrt(dx * dx + dy * dy + dz * dz) - 2) >= 0.08) continue;
      edges.moveTo(projected[i]);
      edges.lineTo(projected[j]);
    }
  }
  strokePath(painter, edges, paletteColor(0.5, signal.amplitude * 0.32 + 0.52), std::max(h / 175, 0.65));
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const double level = v[(2 * i) % n];
    painter.fillPath(circlePath(projected[i], std::max(h * (level * 0.016 + 0.008), 1.2)),
                     paletteColor(static_cast<double>(i) / 11, level * 0.55 + 0.3));
  }
}

// Only paints; the helper decides which cells belong to the interior and which to a band. Cells of
// one colour go into one path, because translucent cells filled one by one would show darker
// strips where they overlap.
void AudioVisualizerCanvas::drawJulia(QPainter& painter, QSizeF size, const AudioVisualizerSignal& signal,
                                      double time) const {
  const auto frame = audioVisualizerJuliaFrame(size, signal, time);
  // Twelve fills paint the whole picture.
  const auto fillCells = [&](const std::vector<QRectF>& cells, const QColor& colour) {
    QPainterPath path;
    // The cells overlap by 0.4 to hide seams: the overlaps must fill too.
    path.setFillRule(Qt::WindingFill);
    for (const auto& cell : cells) path.addRect(cell);
    painter.fillPath(path, colour);
  };
  painter.save();
  // Smoothed cell edges would let the background show between neighbours. The restore below brings
  // back the caller's setting.
  painter.setRenderHint(QPainter::Antialiasing, false);
  fillCells(frame.interior, paletteColor(0.04, signal.bass * 0.15 + 0.1));
  for (std::size_t band = 0; band < frame.bands.size(); ++band) {
    // Maps band 0 to 0 and band 10 to 1, and opacity rises along with it from 0.1 to 0.82 before
    // the treble is added.
    const double g = static_cast<double>(band) / 10;
    fillCells(frame.bands[band], paletteColor(g, signal.treble * 0.1 + g * 0.72 + 0.1));
  }
  painter.restore();
}

void AudioVisualizerCanvas::drawFractalTerrain(QPainter& painter, QSizeF size, const AudioVisualizerSignal& signal,
                                               double time) const {
  const double w = size.width(), h = size.height();
  const auto terrain = projectedAudioTerrain(size, signal, time);
  for (const auto& cell : terrain.cells) {
    QPainterPath path;
    // The corners must be taken in turn around the cell; swapping two would make the outline cross
    // itself.
    path.moveTo(cell.topLeft.position);
    path.lineTo(cell.topRight.position);
    path.lineTo(cell.bottomRight.position);
    path.lineTo(cell.bottomLeft.position);
    path.closeSubpath();
    painter.fillPath(path, paletteColor(cell.meanFrequency(), cell.opacity(signal.amplitude)));
  }
  // Here n is the number of cells per side, not the level count as in the other scenes. A side has
  // n + 1 points stored row by row, so with n = 4 the point at row 2, column 3 has index 13.
  const int n = terrain.gridSize;
  const auto point = [&](int r, int col) { return terrain.points[static_cast<std::size_t>(r * (n + 1) + col)].position; };
  // Rows and columns are drawn as long lines over the filled cells, so an edge shared by two cells
  // is stroked once.
  QPainterPath mesh;
  for (int r = 0; r <= n; ++r) {
    mesh.moveTo(point(r, 0));
    for (int col = 1; col <= n; ++col) mesh.lineTo(point(r, col));
  }
  for (int col = 0; col <= n; ++col) {
    mesh.moveTo(point(0, col));
    for (int r = 1; r <= n; ++r) mesh.lineTo(point(r, col));
  }
  strokePath(painter, mesh, shading(w, terrain.meshOpacity), std::max(h / 260, 0.45), Qt::RoundCap, Qt::RoundJoin);
}

}  // namespace Orvanta
