#pragma once
// Invents a whole sound from a family, a seed and two amounts, optionally as
// a variation of the sound that plays: a designed source, its envelope and
// filter, LFOs, routes and an effect chain. Every choice comes from one
// seeded source in a fixed order, so equal inputs give equal sounds, down to
// the identifiers; the factory presets and stored seeds rely on that.
//
// Pure; any thread (the designer calls it on the main thread). Never fails;
// the designer still validates a result before it plays.
#include <QString>
#include <cstdint>
#include <optional>

#include "app/interfaces/synth/SynthesizerStatus.h"

namespace Orvanta::SynthSoundGenerator {

// "Atmospheres" and "Soundscapes" go to the atmosphere generator with a
// drawn variant, "Unrestricted" to the unrestricted one, every other string
// (compared exactly) to the family generator.
SynthParameters generate(const QString& family, std::uint64_t seed, const std::optional<SynthParameters>& previous,
                         double character, double movement);

SynthParameters unrestricted(std::uint64_t seed, const std::optional<SynthParameters>& previous, double character,
                             double movement);

// `variant` is limited to 0...7 and drawn instead when `randomVariant`.
SynthParameters atmosphere(std::uint64_t seed, const std::optional<SynthParameters>& previous, int variant,
                           bool randomVariant, double character, double movement);

}  // namespace Orvanta::SynthSoundGenerator
