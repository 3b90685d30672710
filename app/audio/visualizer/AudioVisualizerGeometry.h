#pragma once
// The numbers behind the visualizer's animated presets, apart from the
// painting: the projected audio terrain (grid, points, cells and their
// painter's order), the 3D solids' projection, the Julia set's cell grid,
// the starfield's hash and the frequency hue ramp. Built without fused
// multiply-add, so a frame's geometry repeats exactly.
//
// Pure; any thread. The terrain's height map is made once, on first use.
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <vector>

#include "app/audio/visualizer/AudioVisualizerSignal.h"

namespace Orvanta {

struct FractalTerrainHeightMap;

// The hue of position t in the frequency colours: 0.02 (red) through 0.74
// (violet); below 0, 0.02.
double audioVisualizerHue(double position);

struct ProjectedAudioTerrainPoint {
  QPointF position;
  // Larger is nearer the viewer.
  double depth = 0;
  double elevation = 0;
  // Horizontal place 0…1, also the place along the levels.
  double frequency = 0;
};

struct ProjectedAudioTerrainCell {
  ProjectedAudioTerrainPoint topLeft, topRight, bottomRight, bottomLeft;
  double meanDepth() const;
  double meanElevation() const;
  double meanFrequency() const;
  // The fill's opacity for a frame of `amplitude`.
  double opacity(double amplitude) const;
};

struct ProjectedAudioTerrain {
  // Cells per side: 12 below 90 points of height, else 18.
  int gridSize = 0;
  // (gridSize + 1)² points, row by row.
  std::vector<ProjectedAudioTerrainPoint> points;
  // gridSize² cells, far ones first.
  std::vector<ProjectedAudioTerrainCell> cells;
  double meshOpacity = 0;
};

// Far before near: the mean corner depth of `a` is smaller.
bool terrainCellPrecedes(const ProjectedAudioTerrainCell& a, const ProjectedAudioTerrainCell& b);
const FractalTerrainHeightMap& audioTerrainHeightMap();
ProjectedAudioTerrain projectedAudioTerrain(QSizeF size, const AudioVisualizerSignal& signal, double time);

struct AudioVisualizerPoint3D {
  double x = 0, y = 0, z = 0;
  // Turned by a1 about z, tilted by a2 about x, turned by a3 about y, then
  // seen from 4 units away (never nearer than 1.5).
  QPointF projected(const std::array<double, 3>& rotation, double scale, QPointF center) const;
};

// The Julia preset's frame: cells sorted into eleven bands and the
// interior, each a list of rectangles to fill.
struct AudioVisualizerJuliaFrame {
  int columns = 0;
  int rows = 0;
  int iterationLimit = 0;
  std::array<std::vector<QRectF>, 11> bands;
  std::vector<QRectF> interior;
};
AudioVisualizerJuliaFrame audioVisualizerJuliaFrame(QSizeF size, const AudioVisualizerSignal& signal, double time);

// The starfield's pseudo-random function: |frac(sin(x) × 43758.5453)|.
double audioVisualizerStarHash(double x);

}  // namespace Orvanta
