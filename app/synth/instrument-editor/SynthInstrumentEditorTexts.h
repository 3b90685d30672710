#pragma once
// The instrument editor's computed texts: the drawer's summary line, a
// source structure's title, and the recipe of a designed sound. Numbers in
// them never follow the user's locale. Pure functions; main thread or any.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/interfaces/synth/SynthesizerStatus.h"

namespace Orvanta {

// "2/4 · Arp off · Chords on".
QString synthSoundSummary(std::size_t effectCount, const SynthNoteSettings& performance);
// "Three-band EQ", localized.
QString synthPedalTitle(SynthPedalKind kind);
// "Harmonic cascade", localized.
QString synthStructureTitle(SynthProceduralSource::Structure structure);
// "Harmonic cascade · 42".
QString synthRecipeHeadline(const SynthProceduralSource& source, std::uint64_t seed);
// "1.00× · 2.50× · 3.75×"; empty without partials.
QString synthRecipeRatios(const SynthProceduralSource& source);

// A beat length as "%.<digits>g" in the C locale, then " beats": 1/3 with
// three digits reads "0.333 beats"; the sync pickers pass six ("%g").
QString synthBeatsItem(double beats, int significantDigits);
// The custom chord intervals typed as "3, , -5, 10": pieces between commas,
// trimmed of blanks; a piece that is not a whole number (sign and ASCII
// digits, 64-bit) is dropped.
std::vector<std::int64_t> synthParseIntervals(const QString& text);
// "3: 50": the step's number and its accent as a truncated percentage.
QString synthStepAccentText(std::size_t index, double accent);

}  // namespace Orvanta
