#pragma once
// The heights of a meter's bars, bass first, each 0 to 1. The latest samples
// (up to 256) go through a Hann window and a Fourier transform; bar widths
// grow by a constant ratio from the bass end near 55 Hz, and the treble gets
// extra gain so that white noise draws a level row.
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

// The transform bins each bar sums, first to one past last; empty where every
// bar shows the overall loudness.
std::vector<std::pair<int, int>> spectrumBandBins(int bandCount, double sampleRate);

}  // namespace Orvanta
