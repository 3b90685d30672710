#pragma once
// The abstract visualizer's reduction of a sound: its spectral summary (the
// terrain profile), one concrete expression, 16 to 48 strands and nine
// shaping numbers, with the geometry that places a strand's samples. Plain
// value compared field by field; any thread; a sound that cannot be drawn
// gives no profile.
#include <QPointF>

#include <optional>
#include <span>
#include <vector>

#include "app/synth/visualizers/SynthTerrainProfile.h"

namespace Orvanta {

// The expression the sound chooses for `soundDriven`.
SynthAbstractExpression resolvedExpression(const SynthProceduralSource& source,
                                           const SynthSynthesisSettings& synthesis);

struct SynthAbstractProfile {
  struct Strand {
    double ratio = 1;
    double weight = 0;
    double phase = 0;
    double x = 0;
    double y = 0;
    friend bool operator==(const Strand&, const Strand&) = default;
  };

  SynthTerrainProfile spectral;
  SynthAbstractExpression expression = SynthAbstractExpression::ribbons;
  std::vector<Strand> strands;
  double rate = 0;
  double spread = 0;
  double twist = 0;
  double grain = 0;
  double echo = 0;
  double bloom = 0;
  double orbit = 0;
  double ripple = 0;
  double width = 0;

  // None for non-finite brightness or motion, a negative or non-finite
  // peak, a design the terrain cannot draw, or a source without partials.
  static std::optional<SynthAbstractProfile> make(const SynthSoundDesign& design, SynthAbstractExpression expression,
                                                  std::span<const float> peaks, double brightness, double motion);

  // Samples a strand's path has past its first: 4, 12 or 72 by expression.
  int samplesPerStrand() const;
  bool isClosed() const;
  bool isFilled() const;
  bool linksAnchors() const;

  // The LFOs' movement at animation time `time`.
  double modulation(double time) const;
  // Sample `sample` of strand `strand` in unit coordinates.
  QPointF point(int strand, int sample, double time, double energy, double bass, double high, double impulse,
                double aspect) const;
  // Same, with modulation(time) already taken.
  QPointF point(int strand, int sample, double time, double energy, double bass, double high, double impulse,
                double aspect, double modulationValue) const;
  QPointF anchor(int strand, double time) const;

  friend bool operator==(const SynthAbstractProfile&, const SynthAbstractProfile&) = default;
};

}  // namespace Orvanta
