#pragma once
// The running abstract visualizer: the profile shown and the one fading out
// over 1.2 s, the animation clock, smoothed energy, bass and treble, and up
// to 12 note impulses. A profile is rebuilt only when an input changed.
//
// Owner: one per view that shows it, for its life. Thread: main thread
// only, but for copies, which may be drawn on any thread. Call order per
// frame: update, advance (or reset when motion is reduced or paused), draw.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/synth/service/SynthesizerService.h"
#include "app/synth/visualizers/SynthAbstractProfile.h"
#include "app/synth/visualizers/SynthTerrainState.h"

class QPainter;
class QSizeF;

namespace Orvanta {

class SynthAbstractState {
 public:
  static constexpr double transitionSeconds = 1.2;
  static constexpr std::size_t maximumImpulses = 12;

  struct Impulse {
    double age = 0;
    int note = 0;
    double velocity = 0;
  };

  SynthAbstractState() { impulses.reserve(maximumImpulses + 32); }

  std::optional<SynthAbstractProfile> profile;
  std::optional<SynthAbstractProfile> previous;
  int rebuilds = 0;
  double phase = 0;
  double energy = 0;
  double bass = 0;
  double high = 0;
  std::vector<Impulse> impulses;
  double transitionAge = transitionSeconds;
  std::optional<SynthSoundDesign> lastDesign;
  double lastBrightness = -1;
  double lastMotion = -1;
  SynthAbstractExpression lastExpression = SynthAbstractExpression::soundDriven;
  std::vector<float> lastPeaks;
  SynthGenerationStamp lastGeneration;
  std::optional<double> lastDate;  // seconds on the owner's clock
  std::optional<std::uint64_t> lastEvent;

  void update(const SynthSoundDesign& design, SynthAbstractExpression expression, std::span<const float> peaks,
              SynthGenerationStamp generation, double brightness, double motion);
  void advance(double now, const SynthVisualFrame& frame);
  void reset();

  // `generationAge`: seconds since the sound was generated, or none.
  void draw(QPainter& painter, const QSizeF& size, double intensity, bool dark, bool reduceMotion,
            std::optional<double> generationAge) const;
};

}  // namespace Orvanta
