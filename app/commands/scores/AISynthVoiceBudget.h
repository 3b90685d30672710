#pragma once
// The studio's voice budget: the four tracks' notes rendered at the one
// studio tempo, the voices each holds down or keeps with the sustain pedal
// merged on one time line, and a refusal at the first moment the sum passes
// 128 voices, 96 designed units (4 per layered, 3 per simple designed voice)
// or 32 drum voices. Release tails are not counted.
//
// Pure; any thread (callers run it on a worker). Refusals are
// AIAppControlError values with the texts the assistant is shown.
#include <QString>

#include <array>
#include <optional>
#include <vector>

#include "app/assistant/providers/AIAppControl.h"
#include "app/interfaces/synth/SynthesizerStatus.h"

namespace Orvanta {

// One studio track as the budget reads it.
struct AISynthBudgetTrack {
  // "drumKit" or an instrument's raw value.
  QString instrumentID;
  std::optional<SynthParameters> sound;
  // In stored order; empty: the track is skipped, its pedals too.
  std::vector<AISynthScoreNote> notes;
  // None: the latest note end.
  std::optional<double> lengthBeats;
  // The track's sustain-pedal (controller 64) events, in order.
  std::vector<AISynthScorePedal> pedals;
};

inline const QString aiSynthVoiceBudgetText = QStringLiteral(
    "Song exceeds held/pedaled voice budget (128 total, 24 layered or 32 simple designed voices, 32 drums); reduce "
    "overlap. Release tails may still be stolen.");

AIAppControlResult<void> checkVoiceBudget(const std::array<AISynthBudgetTrack, 4>& tracks, int bpm);

}  // namespace Orvanta
