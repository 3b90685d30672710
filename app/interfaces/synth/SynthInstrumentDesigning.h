#pragma once
// The synthesizer's sound designer as the application reaches it: the
// wallpaper's seed shuffle with the two studio flags that decide whether the
// shuffle goes to the designer instead of the wallpaper, and the typed
// operations the assistant's sound commands call (the sound in force, the
// commit with undo, undo and A/B, generation and its choices, the
// visualizer). The synthesizer service's designer implements it; without
// one the model holds none. The typed operations answer as a designer
// without a synthesizer until overridden.
//
// Owner: the synthesizer service; the model keeps a pointer it does not own.
// Thread: main thread only. Failures: only a generation that commits nothing
// says why; a commit of an invalid design changes nothing.
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "app/interfaces/synth/SynthesizerStatus.h"

namespace Orvanta {

// What a generation starts from: the designer's observable choices.
struct SynthGenerationChoices {
  QString family = QStringLiteral("Unrestricted");
  std::uint64_t seed = 1;
  double character = 0.5;
  double movement = 0.55;
  double attackCharacter = 0.35;
  double roughness = 0.25;
  bool randomizeEffects = false;

  friend bool operator==(const SynthGenerationChoices&, const SynthGenerationChoices&) = default;
};

class SynthInstrumentDesigning {
 public:
  virtual ~SynthInstrumentDesigning() = default;

  virtual bool expandedFeaturesActive() const = 0;
  virtual bool showsTracks() const = 0;
  // A new procedural sound from `seed` (1...2,000,000,000), every other
  // option at its default; it replaces the current sound.
  virtual void generateSound(std::int64_t seed) = 0;

  // False once the synthesizer is gone: every operation does nothing.
  virtual bool hasSynthesizer() const { return false; }
  // Sample work, a microphone take, the studio working or a track recording.
  virtual bool isLocked() const { return false; }
  // The whole sound in force, and its design (the default one when none).
  virtual SynthParameters currentParameters() const { return {}; }
  virtual SynthSoundDesign currentDesign() const { return {}; }
  // The chain that is heard: the studio's selected track, else the design's.
  virtual std::vector<SynthPedalSettings> liveEffects() const { return {}; }
  // Sets the whole sound; with `recordUndo` the one before goes onto the
  // undo list and becomes the alternate.
  virtual void commit(const SynthParameters& /*parameters*/, bool /*recordUndo*/) {}
  virtual bool canUndo() const { return false; }
  virtual bool hasAlternate() const { return false; }
  virtual void undoLastChange() {}
  // Exchanges the sound in force and the alternate.
  virtual void compareAlternate() {}

  virtual SynthGenerationChoices generationChoices() const { return {}; }
  // Each choice stored only when it differs (a changed randomizeEffects is
  // remembered in the settings).
  virtual void setGenerationChoices(const SynthGenerationChoices& /*choices*/) {}
  // A plain generation from the choices, from `explicitSeed` when given;
  // fails with the designer's message when nothing was committed.
  virtual std::expected<void, QString> generateFromChoices(std::optional<std::uint64_t> /*explicitSeed*/) {
    return std::unexpected(QStringLiteral("Synth unavailable"));
  }

  virtual SynthGeneratedVisualizer generatedVisualizer() const { return SynthGeneratedVisualizer::terrain; }
  virtual SynthAbstractExpression abstractExpression() const { return SynthAbstractExpression::soundDriven; }
  // Visual only: the sound and playback stay as they are.
  virtual void setVisualizer(SynthGeneratedVisualizer /*mode*/, SynthAbstractExpression /*expression*/) {}
};

}  // namespace Orvanta
