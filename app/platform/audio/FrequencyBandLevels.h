#pragma once
// Level-meter bar heights in 0...1, lowest frequencies first, from the
// newest samples (256 at most): windowed and transformed, then summed over
// bin ranges spaced logarithmically from about 55 Hz, with gain rising
// toward the treble so that flat noise gives bars of one height.
//
// Pure: any thread.
#include <span>
#include <utility>
#include <vector>

namespace Orvanta {

// No bars for a count below 1; all zeros without samples or without a
// positive rate. Under 16 samples, or at a rate (about 55.2 Hz and under)
// where even the lowest bar would lie past the transform, every bar shows
// the samples' overall loudness instead.
std::vector<double> spectrumBandLevels(std::span<const float> samples, int bandCount, double sampleRate);
// The same into `levels` (one per bar), with the bars' bins as
// spectrumBandBins gave them: allocates nothing, for the sound threads.
void spectrumBandLevels(std::span<const float> samples, std::span<const std::pair<int, int>> bins,
                        std::span<double> levels);

// The transform bins each bar sums, first to one past last; empty where every
// bar shows the overall loudness.
std::vector<std::pair<int, int>> spectrumBandBins(int bandCount, double sampleRate);

}  // namespace Orvanta
