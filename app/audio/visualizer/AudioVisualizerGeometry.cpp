/*
 * Computes the shapes of the audio visualizer from a size, a signal and a time, without painting
 * anything. The terrain path bends a height map with the signal, turns and projects it, and
 * returns its cells sorted by depth. The Julia path sorts screen cells into an interior and eleven
 * colour bands by how fast their points escape. Both work from their arguments alone, apart from
 * one shared height map built on first use, so equal input gives equal output.
 */
#include "app/audio/visualizer/AudioVisualizerGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/terrain/FractalTerrainHeightMap.h"

namespace Orvanta {

namespace {

constexpr double twoPi = 2 * std::numbers::pi;

}  // namespace

// Positions from 0 to 1 map to hues from 0.02 to 0.74, with 0.5 at 0.38; values outside are held
// at the ends.
double audioVisualizerHue(double position) { return position < 0 ? 0.02 : 0.02 + 0.72 * std::min(position, 1.0); }

double ProjectedAudioTerrainCell::meanDepth() const {
  return (topLeft.depth + topRight.depth + bottomRight.depth + bottomLeft.depth) / 4;
}

double ProjectedAudioTerrainCell::meanElevation() const {
  return (topLeft.elevation + topRight.elevation + bottomRight.elevation + bottomLeft.elevation) / 4;
}

double ProjectedAudioTerrainCell::meanFrequency() const {
  return (topLeft.frequency + topRight.frequency + bottomRight.frequency + bottomLeft.frequency) / 4;
}

// Adds a little for amplitude, 0.18 to 0.46 for elevation and 0 to 0.2 for slope. The slope term
// is shading: a cell whose top left is higher than its bottom right gets more. A flat cell at
// elevation 0 with amplitude 1 gives 0.1 + 0.32 + 0.1 = 0.52. With amplitude in 0 to 1 the sum
// stays between 0.18 and 0.76.
double ProjectedAudioTerrainCell::opacity(double amplitude) const {
  const double light = 0.5 * meanElevation() + 0.5;
  const double base = light < 0 ? 0.18 : 0.18 + 0.28 * std::min(light, 1.0);
  const double slope = 0.5 + 0.28 * (topLeft.elevation - bottomRight.elevation) +
                       0.14 * (topRight.elevation - bottomLeft.elevation);
  const double slopeTerm = slope < 0 ? 0.0 : 0.2 * std::min(slope, 1.0);
  return 0.1 * amplitude + base + slopeTerm;
}

// Must stay a strict less-than, as the sort requires: equal depths may not precede each other.
bool terrainCellPrecedes(const ProjectedAudioTerrainCell& a, const ProjectedAudioTerrainCell& b) {
  return a.meanDepth() < b.meanDepth();
}

// Built on the first call and kept, so frames sample the same heights without building the map
// again.
const FractalTerrainHeightMap& audioTerrainHeightMap() {
  static const FractalTerrainHeightMap map(7319, 0.55);
  return map;
}

ProjectedAudioTerrain projectedAudioTerrain(QSizeF size, const AudioVisualizerSignal& signal, double time) {
  const double w = size.width();
  const double h = size.height();
  const auto& values = signal.values;
  const std::size_t m = values.size();
  const double t = std::fmod(time, 120.0);
  const double yaw = t * (0.16 + 0.08 * signal.centroid);
  const double s = std::sin(yaw);
  const double c = std::cos(yaw);
  const double wavePhase = t * (0.12 + 0.14 * signal.treble);
  const double heightGain = 0.72 + 0.12 * signal.bass;
  const double audioGain = 0.18 + 0.12 * signal.bass + 0.42 * signal.amplitude;
  const double tilt = 0.32 + 0.1 * signal.mid;
  const auto& heights = audioTerrainHeightMap();

  ProjectedAudioTerrain terrain;
  // A low view gets the coarser grid: 169 points and 144 cells instead of 361 and 324.
  const int n = h < 90 ? 12 : 18;
  terrain.gridSize = n;
  terrain.points.reserve(static_cast<std::size_t>((n + 1) * (n + 1)));
  for (int r = 0; r <= n; ++r) {
    for (int col = 0; col <= n; ++col) {
      const double u = static_cast<double>(col) / n;
      const double v = static_cast<double>(r) / n;
      const double height = heights.sample(u, v);
      double level = values.empty() ? 0.0 : values[0];
      // Spreads the values over the grid's width and blends neighbours. With 5 values, u = 0.3
      // gives p = 1.2, so 0.8 of value 1 and 0.2 of value 2. At u = 1 the index j is held at the
      // last value. A single value applies everywhere, and an empty signal counts as 0.
      if (m > 1) {
        const double p = std::clamp(u, 0.0, 1.0) * static_cast<double>(m - 1);
        const auto i = static_cast<std::size_t>(std::floor(p));
        const std::size_t j = std::min(i + 1, m - 1);
        const double fraction = p - static_cast<double>(i);
        level = (1 - fraction) * values[i] + fraction * values[j];
      }
      // Runs between 0.38 and 1, so the ripple weakens the signal's share of the height but never
      // removes it.
      const double wave =
          (std::sin(twoPi * (2.7 * v - wavePhase) + 0.7 * std::numbers::pi * u) * 0.5 + 0.5) * 0.62 + 0.38;
      const double elevation = heightGain * height + audioGain * wave * level;
      const double x = 2 * u - 1;
      const double z = 2 * v - 1;
      // Turns the grid about its vertical axis. A corner reaches at most √2 from the middle, and
      // 0.34 × 1.414 is about 0.48, so the turned grid stays within the width.
      const double turnedX = c * x - s * z;
      const double turnedZ = s * x + c * z;
      // Screen y grows downwards, so elevation is subtracted, and a larger turnedZ lands lower in
      // the view, which makes it the nearer side.
      terrain.points.push_back({QPointF(0.5 * w + 0.34 * w * turnedX, 0.58 * h + tilt * h * turnedZ - 0.32 * h * elevation),
                                turnedZ, elevation, u});
    }
  }
  terrain.cells.reserve(static_cast<std::size_t>(n * n));
  // The index relies on the points having been pushed row by row, n + 1 to a row: with n = 12, row
  // 1 and column 2 is point 15.
  const auto point = [&](int r, int col) { return terrain.points[static_cast<std::size_t>(r * (n + 1) + col)]; };
  for (int r = 0; r < n; ++r) {
    for (int col = 0; col < n; ++col) {
      terrain.cells.push_back({point(r, col), point(r, col + 1), point(r + 1, col + 1), point(r + 1, col)});
    }
  }
  // Puts far cells first, so drawing them in order lets near ones cover them. The sort is stable
  // because ties are common: at yaw 0 a whole row has the same depth and keeps its column order.
  std::stable_sort(terrain.cells.begin(), terrain.cells.end(), terrainCellPrecedes);
  terrain.meshOpacity = 0.52 + 0.28 * signal.treble;
  return terrain;
}

// Turns about the z, x and y axes in that order; changing the order changes the picture. The eye
// sits 4 from the origin, where the factor is 1. A point turned to 1 towards the eye has distance
// 3 and is enlarged by 4/3; the floor limits this to 4 / 1.5, about 2.67.
QPointF AudioVisualizerPoint3D::projected(const std::array<double, 3>& rotation, double scale, QPointF center) const {
  const double c1 = std::cos(rotation[0]), s1 = std::sin(rotation[0]);
  const double c2 = std::cos(rotation[1]), s2 = std::sin(rotation[1]);
  const double c3 = std::cos(rotation[2]), s3 = std::sin(rotation[2]);
  const double x1 = c1 * x - s1 * y;
  const double y1 = s1 * x + c1 * y;
  const double y2 = c2 * y1 - s2 * z;
  const double z2 = s2 * y1 + c2 * z;
  const double x3 = c3 * x1 + s3 * z2;
  const double distance = s3 * x1 - c3 * z2 + 4;
  // The floor keeps points close to the eye from exploding.
  const double f = 4 / std::max(distance, 1.5);
  return {center.x() + scale * x3 * f, center.y() + scale * y2 * f};
}

AudioVisualizerJuliaFrame audioVisualizerJuliaFrame(QSizeF size, const AudioVisualizerSignal& signal, double time) {
  const double w = size.width();
  const double h = size.height();
  const double t = time;
  AudioVisualizerJuliaFrame frame;
  // Swings from 1 at time 0 to 18 at 16 and back to 1 at 32, so the wrap shows no jump; bass adds
  // up to 16 percent when it lies in 0 to 1.
  const double zoom =
      std::pow(18.0, 0.5 - 0.5 * std::cos(twoPi * std::fmod(t, 32.0) / 32)) * (signal.bass * 0.16 + 1);
  frame.iterationLimit = static_cast<int>(std::round(signal.treble * 18)) + 42;
  // Truncated, then clamped: the work stays bounded whatever the size.
  frame.columns = std::clamp(static_cast<int>(w / 3.6), 72, 136);
  frame.rows = std::clamp(static_cast<int>(h / 2.9), 42, 84);
  // The lower clamps also keep this and the divisions by columns − 1 and rows − 1 below away from
  // zero.
  const double cellWidth = w / frame.columns;
  const double cellHeight = h / frame.rows;
  const double aspect = w / std::max(h, 1.0);
  const double centerX = -0.125 + 0.018 * std::cos(0.045 * t) + 0.018 * (signal.centroid - 0.5);
  const double centerY = 0.015 + 0.016 * std::sin(0.038 * t) + 0.014 * (signal.mid - 0.5);
  const double angle = 0.022 * t + 0.16 * (signal.centroid - 0.5);
  const double cosAngle = std::cos(angle), sinAngle = std::sin(angle);
  const double cr = -0.748 + 0.006 * std::sin(0.027 * t) + 0.012 * (signal.bass - 0.5);
  const double ci = 0.105 + 0.007 * std::cos(0.023 * t) + 0.014 * (signal.mid - 0.5);
  const int limit = frame.iterationLimit;
  for (int r = 0; r < frame.rows; ++r) {
    for (int q = 0; q < frame.columns; ++q) {
      const double xn = aspect * (static_cast<double>(q) / (frame.columns - 1) - 0.5) * 3.2 / zoom;
      const double yn = (static_cast<double>(r) / (frame.rows - 1) - 0.5) * 3.0 / zoom;
      double x = centerX + cosAngle * xn - sinAngle * yn;
      double y = centerY + sinAngle * xn + cosAngle * yn;
      int steps = 0;
      while (x * x + y * y < 4 && steps < limit) {
        // Held in a temporary because the next line still needs the old x.
        const double nextX = x * x - y * y + cr;
        y = 2 * x * y + ci;
        x = nextX;
        ++steps;
      }
      // 0.4 of overlap hides the seams between cells.
      const QRectF cell(q * cellWidth, r * cellHeight, cellWidth + 0.4, cellHeight + 0.4);
      // Tests the point, not the step count: one that escapes on the very last step belongs to a
      // band, not to the interior.
      if (x * x + y * y < 4) {
        frame.interior.push_back(cell);
        continue;
      }
      // Points that escape at once get no cell at all, which leaves the background there.
      if (steps < 2) continue;
      const double modulus = std::sqrt(std::max(x * x + y * y, 4.000001));
      // The double logarithm smooths the whole step count into a continuous value. With 20 steps,
      // a limit of 42 and a modulus of 4, it is (21 − 1) / 42 × 11 = 5.2, so band 5. An escape on
      // the last step can give 43 / 42 × 11 = 11.3, which the clamp puts into band 10.
      const double smooth = (steps + 1 - std::log2(std::max(std::log2(modulus), 0.000001))) / limit * 11;
      const int band = std::clamp(static_cast<int>(smooth), 0, 10);
      frame.bands[static_cast<std::size_t>(band)].push_back(cell);
    }
  }
  return frame;
}

// Keeps the fractional part of a large multiple of the sine, giving a scattered but repeatable
// value from 0 up to, but not including, 1. The absolute value is needed because trunc keeps the
// sign: −3.25 leaves −0.25.
double audioVisualizerStarHash(double x) {
  const double value = std::sin(x) * 43758.5453;
  return std::abs(value - std::trunc(value));
}

}  // namespace Orvanta
