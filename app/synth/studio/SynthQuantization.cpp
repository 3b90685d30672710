/*
 * Maps note grids to spacings and labels, and moves a beat towards its nearest grid point by a
 * chosen strength.
 */
#include "app/synth/studio/SynthQuantization.h"

#include <algorithm>
#include <cmath>

namespace Orvanta {

namespace {
constexpr double tripletSpacing = 0.3333333333333333;
}

double synthGridSpacing(SynthQuantizeGrid grid) {
  switch (grid) {
    case SynthQuantizeGrid::quarter: return 1.0;
    case SynthQuantizeGrid::eighth: return 0.5;
    case SynthQuantizeGrid::sixteenth: return 0.25;
    case SynthQuantizeGrid::thirtySecond: return 0.125;
    case SynthQuantizeGrid::triplet: return tripletSpacing;
  }
  // A value outside the enumeration is treated as a sixteenth, and synthGridLabel() falls back the
  // same way.
  return 0.25;
}

// Compares exactly: 1.0 / 3 finds the triplet, 0.333 finds nothing.
std::optional<SynthQuantizeGrid> synthGridFromSpacing(double spacing) {
  for (SynthQuantizeGrid grid : synthQuantizeGrids)
    if (synthGridSpacing(grid) == spacing) return grid;
  return std::nullopt;
}

const char* synthGridLabel(SynthQuantizeGrid grid) {
  switch (grid) {
    case SynthQuantizeGrid::quarter: return "1/4";
    case SynthQuantizeGrid::eighth: return "1/8";
    case SynthQuantizeGrid::sixteenth: return "1/16";
    case SynthQuantizeGrid::thirtySecond: return "1/32";
    case SynthQuantizeGrid::triplet: return "1/8 triplet";
  }
  return "1/16";
}

double SynthQuantization::apply(double beat) const {
  if (!enabled) return beat;
  // std::clamp would let NaN through, so it is turned into 0, which leaves the beat where it was
  // played.
  const double s = std::isnan(strength) ? 0.0 : std::clamp(strength, 0.0, 1.0);
  // Each grid in its own form, so the snapped beats are exact where they can be.
  double snapped = beat;
  switch (grid) {
    case SynthQuantizeGrid::quarter: snapped = 1.0 * std::round(beat); break;
    case SynthQuantizeGrid::eighth: snapped = 0.5 * std::round(beat + beat); break;
    case SynthQuantizeGrid::sixteenth: snapped = 0.25 * std::round(beat * 4.0); break;
    case SynthQuantizeGrid::thirtySecond: snapped = std::round(beat * 8.0) * 0.125; break;
    case SynthQuantizeGrid::triplet: snapped = tripletSpacing * std::round(beat / tripletSpacing); break;
  }
  // Beat 1.1 on sixteenths snaps to 0.25 * round(4.4) = 1.0; strength 0.5 goes half the way, to
  // 1.05.
  const double result = beat + s * (snapped - beat);
  // Written so that NaN, which fails the comparison, becomes 0 just as a negative beat does.
  return result >= 0 ? result : 0.0;
}

}  // namespace Orvanta
