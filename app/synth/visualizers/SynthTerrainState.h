#pragma once
// The running terrain visualizer: the landscape shown and the one it morphs
// away from, the colours a transition starts from, the animation clock, the
// smoothed energy and the age of the newest note. A change of design,
// brightness or peaks replaces the landscape at once; a new generation
// morphs to it over 1.8 s with a ring of light from the centre.
//
// Owner: one per view that shows the terrain, for its life. Thread: main
// thread only, from the owner's drawing, but for copies, which may be drawn
// on any thread. Call order per frame: update, advance (or resetClock for a
// still frame), draw.
#include <QtGlobal>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/common/DesktopAnimatedWallpaper.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/synth/visualizers/SynthTerrainProfile.h"

class QPainter;
class QSizeF;

namespace Orvanta {

// When the current sound was last generated (the designer's generation
// time); none when it never was.
using SynthGenerationStamp = std::optional<qint64>;

class SynthTerrainState {
 public:
  static constexpr double transitionSeconds = 1.8;

  std::optional<FractalTerrainHeightMap> terrain;
  std::optional<SynthTerrainProfile> profile;
  std::optional<SynthSoundDesign> lastDesign;
  double lastBrightness = -1;
  std::vector<float> lastPeaks;
  std::optional<double> lastDate;  // seconds on the owner's clock
  std::optional<std::uint64_t> lastEvent;
  SynthGenerationStamp lastGeneration;
  std::optional<FractalTerrainHeightMap> transitionFrom;
  double transitionAge = transitionSeconds;
  double fromHue = 0;
  double fromSaturation = 0;
  double fromElevation = 1;
  double rotationTime = 0;
  int rebuilds = 0;
  double phase = 0;
  double energy = 0;
  double noteAge = 100;

  // `configuration` is the animated wallpaper's, when the wallpaper draws.
  void update(const SynthSoundDesign& design, std::span<const float> peaks, SynthGenerationStamp generation,
              const FractalTerrainHeightMap& baseTerrain, const DesktopAnimatedWallpaperConfiguration* configuration,
              std::optional<double> rotation, double brightness);
  void advance(double now, const SynthVisualFrame& frame);
  // A still frame: no clock, no morph pending.
  void resetClock();

  double easedProgress() const;
  double currentHue() const;
  double currentSaturation() const;
  double currentElevationScale() const;
  double ringIntensity(double x, double y, std::optional<double> pulseAge) const;

  // Reads the state, changes nothing. Nothing without a profile and terrain.
  void draw(QPainter& painter, const QSizeF& size, bool still,
            const DesktopAnimatedWallpaperConfiguration* configuration, std::optional<double> pulseAge,
            double intensity) const;
};

}  // namespace Orvanta
