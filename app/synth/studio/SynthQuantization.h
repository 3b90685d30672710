#pragma once
// A studio track's quantization (SynthQuantization, in the status records):
// non-destructive, so notes keep their played beat and playback (and the
// piano roll) place them on the grid. Plain values.
#include <array>
#include <optional>

#include "app/interfaces/synth/SynthesizerStatus.h"

namespace Orvanta {

inline constexpr std::array<SynthQuantizeGrid, 5> synthQuantizeGrids{
    SynthQuantizeGrid::quarter, SynthQuantizeGrid::eighth, SynthQuantizeGrid::sixteenth,
    SynthQuantizeGrid::thirtySecond, SynthQuantizeGrid::triplet};

// The spacing in beats; the triplet's is the double nearest 1/3.
double synthGridSpacing(SynthQuantizeGrid grid);
// Exactly one of the five spacings, else none.
std::optional<SynthQuantizeGrid> synthGridFromSpacing(double spacing);
// "1/4", "1/8", "1/16", "1/32", "1/8 triplet".
const char* synthGridLabel(SynthQuantizeGrid grid);

}  // namespace Orvanta
