/*
 * Keeps the host's whole state in public fields, which a test sets or reads directly while the
 * designer works through the interface. The setters write the fields that the getters return, so a
 * change shows at the next read. Nothing here announces a change, including one a test makes by
 * hand.
 */
#pragma once
// The synthesizer as the sound designer reaches it: the sound applied, a
// live chain that may differ from the stored one, the studio's lock and
// flags, and the visualizer.
#include <optional>
#include <vector>

#include "app/interfaces/synth/SynthesizerControlling.h"
#include "app/synth/sound-design/SynthInstrumentDesigner.h"

namespace OrvantaTest {

class FakeDesignerHost final : public Orvanta::SynthDesignerHost {
 public:
  Orvanta::SynthParameters sound{Orvanta::SynthInstrument::concertPiano, 12, 0.4, 0.3, 0.2, 0.1, 0.8, std::nullopt};
  // When set, it hides the effects stored in `sound`, even if it is an empty vector: that reads as
  // no pedals, while nullopt falls back to the stored design.
  std::optional<std::vector<Orvanta::SynthPedalSettings>> liveChain;
  bool studioLocked = false;
  bool expanded = true;
  bool tracks = false;
  int applies = 0;
  Orvanta::SynthGeneratedVisualizer visualizer = Orvanta::SynthGeneratedVisualizer::terrain;
  Orvanta::SynthAbstractExpression expression = Orvanta::SynthAbstractExpression::soundDriven;
  // Stays nullopt until the designer reports a choice, so a reported false differs from no report.
  std::optional<bool> rememberedRandomize;

  Orvanta::SynthParameters designerParameters() const override { return sound; }
  // Counts each call, even one with unchanged parameters, and leaves `liveChain` alone: once set,
  // it still decides what liveEffects() returns.
  void applyDesignerParameters(const Orvanta::SynthParameters& parameters) override {
    sound = parameters;
    ++applies;
  }
  std::vector<Orvanta::SynthPedalSettings> liveEffects() const override {
    if (liveChain) return *liveChain;
    return sound.design ? sound.design->effects : std::vector<Orvanta::SynthPedalSettings>{};
  }
  bool studioLocksSound() const override { return studioLocked; }
  bool expandedFeaturesActive() const override { return expanded; }
  bool showsTracks() const override { return tracks; }
  Orvanta::SynthGeneratedVisualizer designerVisualizer() const override { return visualizer; }
  Orvanta::SynthAbstractExpression designerExpression() const override { return expression; }
  void setDesignerVisualizer(Orvanta::SynthGeneratedVisualizer mode, Orvanta::SynthAbstractExpression abstract) override {
    visualizer = mode;
    expression = abstract;
  }
  void rememberRandomizeEffects(bool randomize) override { rememberedRandomize = randomize; }
};

}  // namespace OrvantaTest
