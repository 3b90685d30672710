#pragma once
// Band levels (0...1, logarithmically spaced from 55 Hz up) of a short run of
// mono samples, for meters and visualizers: one 256-point FFT of the newest
// 256 samples under a Hann window.
//
// Thread: any; pure, holds no state.
#include <span>
#include <utility>
#include <vector>

namespace Orvanta {

// `bandCount` levels, band 0 the lowest; empty below one band, zeros
// without samples or without a positive rate. Fewer than 16 samples, or a
// rate so low (below about 55.2 Hz) that the bands would lie past the
// transform's bins, give every band the same level from the samples' RMS.
std::vector<double> spectrumBandLevels(std::span<const float> samples, int bandCount, double sampleRate);

// The FFT bins [lo, hi) each band sums; empty where spectrumBandLevels uses
// the flat form.
std::vector<std::pair<int, int>> spectrumBandBins(int bandCount, double sampleRate);

}  // namespace Orvanta
