#pragma once
// A studio track's quantization: non-destructive, so notes keep their
// played beat and playback (and the piano roll) place them on the grid.
// A plain value.
#include <array>
#include <optional>

namespace Orvanta {

enum class SynthQuantizeGrid { quarter, eighth, sixteenth, thirtySecond, triplet };

inline constexpr std::array<SynthQuantizeGrid, 5> synthQuantizeGrids{
    SynthQuantizeGrid::quarter, SynthQuantizeGrid::eighth, SynthQuantizeGrid::sixteenth,
    SynthQuantizeGrid::thirtySecond, SynthQuantizeGrid::triplet};

// The spacing in beats; the triplet's is the double nearest 1/3.
double synthGridSpacing(SynthQuantizeGrid grid);
// Exactly one of the five spacings, else none.
std::optional<SynthQuantizeGrid> synthGridFromSpacing(double spacing);
// "1/4", "1/8", "1/16", "1/32", "1/8 triplet".
const char* synthGridLabel(SynthQuantizeGrid grid);

struct SynthQuantization {
  bool enabled = false;
  SynthQuantizeGrid grid = SynthQuantizeGrid::sixteenth;
  // 0 leaves a note where it was played, 1 snaps it; clamped when used.
  double strength = 1.0;

  // Never negative; a disabled setting gives the beat bit for bit.
  double apply(double beat) const;

  friend bool operator==(const SynthQuantization&, const SynthQuantization&) = default;
};

}  // namespace Orvanta
