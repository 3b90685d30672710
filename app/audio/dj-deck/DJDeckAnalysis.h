#pragma once
// What a deck learns of a track when it loads: the tempo from the first
// minute, a coarse waveform of the whole track and the snare hits of the
// first twenty minutes. Pure arithmetic; any thread.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "app/interfaces/audio/DJDeckTypes.h"
#include "app/audio/dj-deck/DJDeckPCM.h"

namespace Orvanta {

inline constexpr std::size_t djWaveformBucketCount = 180;
inline constexpr std::size_t djMaximumSnareCount = 2048;

// The channels' mean of the first `frames` frames (at most the track).
std::vector<float> djMonoMix(const DJDeckPCM& pcm, std::size_t frames);

// The tempo at rate 1 in BPM, one decimal, from onset autocorrelation over
// 70...180 BPM; none below 4 s, for silence or without a clear beat.
std::optional<double> estimateDJTempo(std::span<const float> samples, double sampleRate);
// The same over the track's first minute.
std::optional<double> detectDJBPM(const DJDeckPCM& pcm);

// The loudest |x| per bucket, normalised so the loudest bucket is 1.
std::vector<float> djWaveformPeaks(const DJDeckPCM& pcm, std::size_t bucketCount);
std::vector<float> djWaveformPeaks(std::span<const float> samples, std::size_t bucketCount);

// Peaks of the mono samples, with the snare hits of the first 20 minutes
// (mid-band rises that are not kicks) and how clearly they stand out.
DJDeckTrackAnalysis detectDJSnares(std::span<const float> samples, std::size_t bucketCount, double sampleRate);

// Peaks over every channel, snares from the mono mix; empty without frames.
DJDeckTrackAnalysis analyzeDJTrack(const DJDeckPCM& pcm);

}  // namespace Orvanta
