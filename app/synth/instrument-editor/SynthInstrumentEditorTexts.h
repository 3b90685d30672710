#pragma once
// The instrument editor's computed texts: the drawer's summary line, a
// source structure's title, and the recipe of a designed sound. Numbers in
// them never follow the user's locale. Pure functions; main thread or any.
#include <QString>

#include <cstddef>

#include "app/synth/SynthesizerStatus.h"

namespace Orvanta {

// "2/4 · Arp off · Chords on".
QString synthSoundSummary(std::size_t effectCount, const SynthNoteSettings& performance);
// "Harmonic cascade", localized.
QString synthStructureTitle(SynthProceduralSource::Structure structure);
// "Harmonic cascade · 42".
QString synthRecipeHeadline(const SynthProceduralSource& source, std::uint64_t seed);
// "1.00× · 2.50× · 3.75×"; empty without partials.
QString synthRecipeRatios(const SynthProceduralSource& source);

}  // namespace Orvanta
