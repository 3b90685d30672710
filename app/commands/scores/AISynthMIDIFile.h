#pragma once
// Standard MIDI Files (type 0 and 1, quarter-note ticks) read into a score:
// notes, the tempo map, the sustain pedal, a time signature at tick 0 and
// the track ends. Whatever it cannot play faithfully it refuses (SMPTE
// timing, type 2, dangling or zero-length notes) or reports in the score's
// warnings. Every limit is checked while reading, so a hostile file costs at
// most the bounded work. Pure; any thread.
#include <QString>

#include <span>

#include "app/assistant/providers/AIAppControl.h"
#include "app/interfaces/synth/SynthesizerStatus.h"

namespace Orvanta {

inline constexpr std::size_t aiMIDIFileByteLimit = 8'000'000;

// The score of a file's bytes, with `title` cut to 200 characters; it has
// passed validation and renders.
AIAppControlResult<AISynthScore> parseMIDIFile(std::span<const std::uint8_t> bytes, const QString& title);

}  // namespace Orvanta
