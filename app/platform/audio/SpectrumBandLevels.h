#pragma once
// How loud each of `bandCount` frequency bands of a sound is, for the meters
// and the visualizer: each 0 to 1, lowest band first, evenly spaced in pitch
// upwards of 55 Hz, read from the newest 256 samples through one windowed
// 256-point FFT.
//
// Thread: any; nothing is kept between calls.
#include <span>
#include <utility>
#include <vector>

namespace Orvanta {

// No bands: empty. No samples, or a rate that is not positive: all zero.
// Under 16 samples, or below about 55.2 Hz, where even the lowest band would
// lie beyond the transform, every band shows the samples' overall RMS.
std::vector<double> spectrumBandLevels(std::span<const float> samples, int bandCount, double sampleRate);

// The FFT bins [lo, hi) summed for each band; empty where every band shows
// the overall RMS.
std::vector<std::pair<int, int>> spectrumBandBins(int bandCount, double sampleRate);

}  // namespace Orvanta
