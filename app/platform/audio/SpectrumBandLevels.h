#pragma once
// The bars of the level meters and the visualizer: the loudness of
// `bandCount` slices of the spectrum, bass first, each 0 to 1. Each slice is
// a constant ratio wider than the one below it, starting at 55 Hz; only the
// last 256 samples count, through one Hann-windowed FFT.
//
// Thread: any; nothing is kept between calls.
#include <span>
#include <utility>
#include <vector>

namespace Orvanta {

// A count below 1 gives nothing; no samples, or a rate of zero, below or NaN,
// gives zeros. A run too short for the FFT (under 16 samples), or a rate so
// low (about 55.2 Hz and under) that the bass slice would start past the
// FFT's end, gives every bar the run's RMS level.
std::vector<double> spectrumBandLevels(std::span<const float> samples, int bandCount, double sampleRate);

// Each bar's FFT bins, [lo, hi); empty where every bar shows the RMS level.
std::vector<std::pair<int, int>> spectrumBandBins(int bandCount, double sampleRate);

}  // namespace Orvanta
