#pragma once
// One fuzz input through the MIDI file reader. Aborts when a refusal is not
// a plain invalid-input answer with a text, or when an accepted file's score
// fails its own checks. Used by the libFuzzer target and by the replay test
// that runs under the sanitizers.
#include <cstdlib>
#include <span>
#include <string_view>

#include "app/commands/scores/AISynthMIDIFile.h"
#include "app/commands/scores/AISynthScorePerformance.h"

namespace OrvantaFuzz {

inline void fuzzMIDIFile(std::string_view bytes) {
  const std::span data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const auto score = Orvanta::parseMIDIFile(data, QStringLiteral("fuzz"));
  if (!score) {
    if (score.error().kind != Orvanta::AIAppControlError::Kind::invalid || score.error().text.isEmpty()) std::abort();
    return;
  }
  if (!Orvanta::performance(*score) || score->notes.empty()) std::abort();
}

}  // namespace OrvantaFuzz
