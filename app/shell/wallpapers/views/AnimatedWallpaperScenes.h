#pragma once
// The animated wallpaper's scenes: each a pure function of the configuration
// (already normalised), the scaled time t and the canvas size that yields one
// frame. Per-element randomness comes from fixed salts, so the same inputs
// give the same frame. Any thread.
#include <functional>
#include <optional>
#include <vector>

#include "app/common/DesktopAnimatedWallpaper.h"
#include "app/terrain/AnimatedWallpaperRenderer.h"
#include "app/shell/wallpapers/views/WallpaperFrame.h"

namespace Orvanta {

namespace AnimatedWallpaperScenes {

using Configuration = DesktopAnimatedWallpaperConfiguration;

WallpaperFrame fluidSilk(const Configuration& configuration, double t, double w, double h);
WallpaperFrame fluidTracers(const Configuration& configuration, double t, double w, double h);
WallpaperFrame glassOrbits(const Configuration& configuration, double t, double w, double h);
WallpaperFrame auroraVeil(const Configuration& configuration, double t, double w, double h);
WallpaperFrame meshGradient(const Configuration& configuration, double t, double w, double h);
WallpaperFrame fractalBloom(const Configuration& configuration, double t, double w, double h);

// The voice ring and the module-use ring that brighten terrain cells.
struct TerrainHighlight {
  double strength = 0;    // s
  double phase = 0;       // psi
  double rippleAge = 0;   // seconds since the last module use
  bool rippleRuns = false;
  double operator()(double u, double v) const;
};

struct TerrainInputs {
  const FractalTerrainHeightMap* terrain = nullptr;  // none draws nothing
  const LunarLanderCamera* camera = nullptr;
  std::optional<TerrainHighlight> highlight;
  double pulse = 0;
  double lift = 0;
};
WallpaperFrame fractalTerrain(const Configuration& configuration, double t, double w, double h,
                              const TerrainInputs& inputs);
// A cell's paint without a highlight, from its corners' elevations (top
// left, top right, bottom right, bottom left), and the grid's line.
struct TerrainCellShade {
  double hue = 0, saturation = 0, brightness = 0;
  QColor color(const Configuration& configuration) const;
};
TerrainCellShade terrainCellShade(const Configuration& configuration, double e0, double e1, double e2, double e3);
QColor terrainGridColor(const Configuration& configuration, double pulse);
inline constexpr double terrainGridWidth = 0.55;

struct SoundBands {
  double low = 0, mid = 0, high = 0;
  double mix() const { return 0.46 * low + 0.36 * mid + 0.18 * high; }
  // Band means of a spectrum: bins 0..<5, 5..<16 and 16..<28, each clamped.
  static SoundBands fromSpectrum(const std::vector<double>& levels);
};
WallpaperFrame audioFocusFractal(const Configuration& configuration, double t, double w, double h,
                                 const std::vector<AnimatedWallpaperRenderer::AudioFocusFractalPoint>& points,
                                 const SoundBands& bands);

// The assistant's scene: its background, then each layer's objects.
WallpaperFrame generatedScene(const AIGeneratedWallpaper& scene, double t, double w, double h, double opacity);
bool isAnimated(const AIGeneratedWallpaper& scene);
// "#RRGGBB" as an opaque colour; black when it does not parse.
QColor sceneColor(const QString& hex);

// What one frame draws besides the configuration: the scaled time, the
// size and the live inputs of the two scenes that take any.
struct FrameInputs {
  double t = 0;
  double width = 0, height = 0;
  TerrainInputs terrain;
  SoundBands bands;
};
// The configured animation's frame; `aiGenerated` without a scene is empty.
WallpaperFrame frame(const Configuration& configuration, const FrameInputs& inputs);

}  // namespace AnimatedWallpaperScenes

}  // namespace Orvanta
