#pragma once
// Which notes a played key sounds on a designed sound: the key alone, or a
// chord built on it (inverted, spread, optionally moved onto a major or
// natural-minor scale).
//
// Pure; any thread, the render thread included: the result has a fixed
// capacity and nothing allocates.
#include <array>
#include <cstdint>
#include <span>

#include "app/interfaces/synth/SynthesizerStatus.h"

namespace Orvanta {

// Semitones above the played key; `custom` has the single interval 0 (a
// custom chord sounds the settings' own intervals instead).
std::span<const std::int64_t> synthChordIntervals(SynthChordKind kind);

struct SynthChordNotes {
  // Each note once, ascending, in 0...127.
  std::array<std::uint8_t, 128> notes{};
  std::size_t count = 0;

  std::span<const std::uint8_t> values() const { return {notes.data(), count}; }
};

SynthChordNotes synthChordNotes(const SynthNoteSettings& settings, std::int64_t key);

}  // namespace Orvanta
