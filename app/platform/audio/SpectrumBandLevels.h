#pragma once
// How loud each bar of a meter is: `bandCount` bars from the bass up, each
// 0 to 1, read from one windowed 256-point transform of the newest samples.
// The bars widen geometrically from 55 Hz, and higher bars are boosted a
// little so that a flat spectrum does not look bottom-heavy.
//
// Thread: any; nothing is kept between calls.
#include <span>
#include <utility>
#include <vector>

namespace Orvanta {

// No bars for a count below 1; all zeros without samples or without a
// positive rate. Under 16 samples, or at a rate (about 55.2 Hz and under)
// where even the lowest bar would lie past the transform, every bar shows
// the samples' overall loudness instead.
std::vector<double> spectrumBandLevels(std::span<const float> samples, int bandCount, double sampleRate);

// The transform bins each bar sums, first to one past last; empty where every
// bar shows the overall loudness.
std::vector<std::pair<int, int>> spectrumBandBins(int bandCount, double sampleRate);

}  // namespace Orvanta
