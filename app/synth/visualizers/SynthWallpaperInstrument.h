#pragma once
// The synthesizer's instrument visualizer for one animated-wallpaper layer:
// it takes over while the synthesizer is active with an expanded surface,
// no track list, no full-desktop visualizer of its own, a mode other than
// off and a designed sound with a procedural source; the abstract form
// replaces the animation, the terrain form (only over the wallpaper's
// fractal terrain) lays the sound's terrain over it.
//
// Owner: the wallpaper layer. Thread: main thread only.
#include <memory>
#include <optional>
#include <utility>

#include "app/terrain/WallpaperInstrument.h"
#include "app/synth/visualizers/SynthAbstractState.h"
#include "app/synth/visualizers/SynthTerrainState.h"

namespace Orvanta {

class SynthesizerService;

class SynthWallpaperInstrument final : public WallpaperInstrumentDrawing {
 public:
  explicit SynthWallpaperInstrument(SynthesizerService& synthesizer);

  WallpaperInstrumentForm form(const DesktopAnimatedWallpaperConfiguration& configuration) const override;
  void draw(QPainter& painter, const QSizeF& size, WallpaperInstrumentForm form,
            const DesktopAnimatedWallpaperConfiguration& configuration, double t, std::optional<double> uptime,
            bool dark) override;
  void reset() override;
  bool holdsWallpaperStill() const override;

  const SynthTerrainState& terrainState() const { return terrain_; }
  const SynthAbstractState& abstractState() const { return abstract_; }

 private:
  const FractalTerrainHeightMap& baseTerrain(const DesktopAnimatedWallpaperConfiguration& configuration);

  SynthesizerService& synthesizer_;
  SynthTerrainState terrain_;
  SynthAbstractState abstract_;
  // The wallpaper's height map, for the seed and smoothness it was made of.
  std::optional<std::pair<std::int64_t, double>> baseKey_;
  std::unique_ptr<FractalTerrainHeightMap> base_;
};

}  // namespace Orvanta
