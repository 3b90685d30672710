/*
 * Turns decoded PCM into a tempo, a coarse waveform and a list of snare times. Both detectors cut
 * a mono mix into short hops first: the tempo search compares the rises in loudness with delayed
 * copies of themselves, and the snare search scores the rises of separate frequency bands and
 * picks the peaks. analyzeDJTrack joins the waveform of all channels with the snares of the mix,
 * while detectDJBPM is called on its own. Nothing is kept between calls, so the order of the two
 * does not matter.
 */
#include "app/audio/dj-deck/DJDeckAnalysis.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace Orvanta {

namespace {

std::vector<float> normalisedPeaks(std::vector<float> peaks) {
  const float loudest = peaks.empty() ? 0.0F : *std::max_element(peaks.begin(), peaks.end());
  // Silent peaks stay 0; dividing by a loudest value of 0 would turn them into NaN.
  if (loudest > 0) {
    for (float& value : peaks) value /= loudest;
  }
  return peaks;
}

// Bucket b's frames: [b·N/B, max(start + 1, (b + 1)·N/B)) within N.
template <typename LoudestIn>
std::vector<float> bucketPeaks(std::size_t frames, std::size_t bucketCount, LoudestIn loudestIn) {
  std::vector<float> peaks(bucketCount, 0.0F);
  for (std::size_t b = 0; b < bucketCount; ++b) {
    const std::size_t start = b * frames / bucketCount;
    // With more buckets than frames, neighbours share a frame: 3 frames in 6 buckets start at 0,
    // 0, 1, 1, 2, 2, and start + 1 keeps each of them one frame wide. Without frames, start equals
    // end and the bucket stays 0.
    const std::size_t end = std::min(std::max(start + 1, (b + 1) * frames / bucketCount), frames);
    if (start < end) peaks[b] = loudestIn(start, end);
  }
  return normalisedPeaks(std::move(peaks));
}

// Truncates to whole frames. Negative and NaN products give 0 before the cast, which is undefined
// for values an unsigned type cannot hold.
std::size_t framesOfSeconds(double sampleRate, double seconds) {
  const double frames = sampleRate * seconds;
  return frames > 0 ? static_cast<std::size_t>(frames) : 0;
}

}  // namespace

std::vector<float> djMonoMix(const DJDeckPCM& pcm, std::size_t frames) {
  frames = std::min(frames, pcm.frameCount());
  std::vector<float> mono(frames, 0.0F);
  if (pcm.channels.empty()) return mono;
  const auto count = static_cast<float>(pcm.channelCount());
  for (std::size_t i = 0; i < frames; ++i) {
    float sum = 0;
    // Indexes every channel up to the first one's length, so all of them must be equally long.
    for (const auto& channel : pcm.channels) sum += channel[i];
    mono[i] = sum / count;
  }
  return mono;
}

std::optional<double> estimateDJTempo(std::span<const float> samples, double sampleRate) {
  if (!(sampleRate > 0)) return std::nullopt;
  if (samples.size() < framesOfSeconds(sampleRate, 4)) return std::nullopt;
  const std::size_t hop = std::max<std::size_t>(static_cast<std::size_t>(std::round(sampleRate / 200)), 1);
  const std::size_t frameCount = samples.size() / hop;
  // A hop lasts about 5 ms. At 48000 Hz it is 240 samples, so exactly 4 s make 800 hops and are
  // still refused here.
  if (frameCount < 801) return std::nullopt;

  std::vector<double> onset(frameCount, 0.0);
  double previousRMS = 0;
  for (std::size_t f = 0; f < frameCount; ++f) {
    const std::size_t start = f * hop;
    const std::size_t end = std::min(start + hop, samples.size());
    double sum = 0;
    for (std::size_t i = start; i < end; ++i) sum += static_cast<double>(samples[i] * samples[i]);
    const double rms = std::sqrt(sum / static_cast<double>(std::max<std::size_t>(end - start, 1)));
    // Only rises count, since a beat shows as a jump in loudness and its decay would blur the
    // comparison. The first hop is measured against 0.
    onset[f] = std::max(rms - previousRMS, 0.0);
    previousRMS = rms;
  }
  const double mean = std::accumulate(onset.begin(), onset.end(), 0.0) / static_cast<double>(frameCount);
  double energy = 0;
  for (double& value : onset) {
    // Subtracting a share of the mean removes the small ripple between beats, so that mainly the
    // strong rises are correlated.
    value = std::max(value - 0.55 * mean, 0.0);
    energy += value * value;
  }
  if (!(energy > 1e-6)) return std::nullopt;

  double bestScore = 0;
  std::optional<double> bestBPM;
  for (int index = 0; index <= 440; ++index) {
    const double bpm = 70.0 + 0.25 * index;
    // At 200 hops a second, 120 BPM is a lag of 12000 / 120 = 100 hops. 119.5 and 120.5 round to
    // the same 100, hence the weighting of the score further down.
    const auto lag = std::max<std::size_t>(static_cast<std::size_t>(std::round(12000 / bpm)), 1);
    if (lag >= frameCount) continue;
    double d = 0;
    double e1 = 0;
    double e2 = 0;
    for (std::size_t k = lag; k < frameCount; ++k) {
      d += onset[k] * onset[k - lag];
      e1 += onset[k] * onset[k];
      e2 += onset[k - lag] * onset[k - lag];
    }
    // Dividing by the energy of both overlapping parts makes lags comparable, although a longer
    // lag sums fewer products.
    const double norm = std::sqrt(e1 * e2);
    if (!(norm > 0)) continue;
    // Near 120 wins ties of one lag; at most 5 % across the range.
    const double score = d / norm * (1 - std::abs(bpm - 120) / 1200);
    if (score > bestScore) {
      bestScore = score;
      bestBPM = bpm;
    }
  }
  if (!bestBPM || bestScore < 0.08) return std::nullopt;
  // Candidates lie 0.25 apart, so 120.25 is returned as 120.3.
  return std::round(*bestBPM * 10) / 10;
}

std::optional<double> detectDJBPM(const DJDeckPCM& pcm) {
  if (pcm.channels.empty() || pcm.frameCount() < 1) return std::nullopt;
  const auto mono = djMonoMix(pcm, framesOfSeconds(pcm.sampleRate, 60));
  return estimateDJTempo(mono, pcm.sampleRate);
}

// Takes the loudest channel instead of the mix, so sound in opposite phase on two channels still
// shows although it would cancel in mono.
std::vector<float> djWaveformPeaks(const DJDeckPCM& pcm, std::size_t bucketCount) {
  return bucketPeaks(pcm.frameCount(), bucketCount, [&](std::size_t start, std::size_t end) {
    float loudest = 0;
    for (const auto& channel : pcm.channels) {
      for (std::size_t i = start; i < end; ++i) loudest = std::max(loudest, std::abs(channel[i]));
    }
    return loudest;
  });
}

std::vector<float> djWaveformPeaks(std::span<const float> samples, std::size_t bucketCount) {
  return bucketPeaks(samples.size(), bucketCount, [&](std::size_t start, std::size_t end) {
    float loudest = 0;
    for (std::size_t i = start; i < end; ++i) loudest = std::max(loudest, std::abs(samples[i]));
    return loudest;
  });
}

DJDeckTrackAnalysis detectDJSnares(std::span<const float> samples, std::size_t bucketCount, double sampleRate) {
  if (!(sampleRate > 0) || samples.empty() || bucketCount < 1) return {};
  DJDeckTrackAnalysis result;
  // Filled before the length check, so a clip under 2 s still gets its waveform, with no snares.
  result.waveformPeaks = djWaveformPeaks(samples, bucketCount);
  const std::size_t n = std::min(framesOfSeconds(sampleRate, 1200), samples.size());
  if (n < framesOfSeconds(sampleRate, 2)) return result;

  const std::size_t hop = std::max<std::size_t>(static_cast<std::size_t>(std::round(sampleRate / 100)), 1);
  const std::size_t frameCount = n / hop;
  // Smoothing factor of a one-pole low-pass. The cutoff is held below half the sample rate: at
  // 8000 Hz, 7000 becomes 3600.
  const auto coefficient = [&](double cutoff) {
    return std::exp(-2 * std::numbers::pi * std::min(0.45 * sampleRate, cutoff) / sampleRate);
  };
  const double a1 = coefficient(180);
  const double a2 = coefficient(3200);
  const double a3 = coefficient(7000);
  std::vector<double> low(frameCount);
  std::vector<double> mid(frameCount);
  std::vector<double> high(frameCount);
  double lp1 = 0;
  double lp2 = 0;
  double lp3 = 0;
  // The three filter states run on from hop to hop; resetting them would create a false rise at
  // every hop. Differences of the filters give the bands: up to 180 Hz, 180 to 3200 Hz, and above
  // 7000 Hz.
  for (std::size_t f = 0; f < frameCount; ++f) {
    const std::size_t start = f * hop;
    const std::size_t end = std::min(start + hop, n);
    double lowSum = 0;
    double midSum = 0;
    double highSum = 0;
    for (std::size_t i = start; i < end; ++i) {
      const double x = samples[i];
      lp1 += (1 - a1) * (x - lp1);
      lp2 += (1 - a2) * (x - lp2);
      lp3 += (1 - a3) * (x - lp3);
      lowSum += lp1 * lp1;
      midSum += (lp2 - lp1) * (lp2 - lp1);
      highSum += (x - lp3) * (x - lp3);
    }
    const auto length = static_cast<double>(std::max<std::size_t>(end - start, 1));
    low[f] = std::sqrt(lowSum / length);
    mid[f] = std::sqrt(midSum / length);
    high[f] = std::sqrt(highSum / length);
  }

  std::vector<double> score(frameCount, 0.0);
  for (std::size_t f = 1; f < frameCount; ++f) {
    // A low rise of 0.2 against a mid rise of 0.1 exceeds 1.6 × 0.1, so that hop scores 0.
    const double lowRise = std::max(low[f] - low[f - 1], 0.0);
    const double midRise = std::max(mid[f] - mid[f - 1], 0.0);
    const double highRise = std::max(high[f] - high[f - 1], 0.0);
    // A rise mostly below 180 Hz is a kick, not a snare.
    if (mid[f] >= 0.09 * high[f] && lowRise <= 1.6 * midRise) score[f] = midRise + 0.22 * highRise;
  }
  // Mean and deviation cover the positive scores only, as the many hops that score 0 would pull
  // the threshold down. Scores of 1 and 3 give mean 2, deviation 1 and threshold 2.85.
  double sum = 0;
  std::size_t positives = 0;
  for (double value : score) {
    if (value > 0) {
      sum += value;
      ++positives;
    }
  }
  if (positives == 0) return result;
  const double mean = sum / static_cast<double>(positives);
  double variance = 0;
  for (double value : score) {
    if (value > 0) variance += (value - mean) * (value - mean);
  }
  const double deviation = std::sqrt(variance / static_cast<double>(positives));
  const double threshold = mean + 0.85 * deviation;

  struct Pick {
    std::size_t frame;
    double score;
  };
  std::vector<Pick> picks;
  for (std::size_t f = 1; f + 1 < frameCount; ++f) {
    if (score[f] < threshold || score[f] < score[f - 1] || score[f] < score[f + 1]) continue;
    // Picks stay at least 18 hops apart, about 180 ms. Within that distance the stronger one
    // replaces the last pick, and the distance then counts from its frame: 110 replacing 100 makes
    // 128 the next free frame. On equal scores the earlier one stays.
    if (picks.empty() || f - picks.back().frame > 17) {
      picks.push_back({f, score[f]});
    } else if (score[f] > picks.back().score) {
      picks.back() = {f, score[f]};
    }
  }
  // Keeps the strongest hits when there are too many, then restores the order in time that the
  // sort by score destroyed.
  if (picks.size() > djMaximumSnareCount) {
    std::stable_sort(picks.begin(), picks.end(), [](const Pick& a, const Pick& b) { return a.score > b.score; });
    picks.resize(djMaximumSnareCount);
    std::sort(picks.begin(), picks.end(), [](const Pick& a, const Pick& b) { return a.frame < b.frame; });
  }
  // The threshold's share that lies above the mean: mean 2 and threshold 2.85 give about 0.3.
  // Equal scores have no deviation and give 0.
  result.snareConfidence = std::clamp((threshold - mean) / std::max(threshold, 1e-6), 0.0, 1.0);
  result.snareTimes.reserve(picks.size());
  // The hop is rounded, so a frame is not exactly 10 ms at every rate.
  for (const Pick& pick : picks) {
    result.snareTimes.push_back(static_cast<double>(pick.frame * hop) / sampleRate);
  }
  return result;
}

DJDeckTrackAnalysis analyzeDJTrack(const DJDeckPCM& pcm) {
  if (pcm.channels.empty() || pcm.frameCount() == 0) return {};
  DJDeckTrackAnalysis result;
  result.waveformPeaks = djWaveformPeaks(pcm, djWaveformBucketCount);
  const auto mono = djMonoMix(pcm, framesOfSeconds(pcm.sampleRate, 1200));
  // Only the snares are taken from this result; its peaks come from the mix, and the ones over
  // every channel are kept.
  const DJDeckTrackAnalysis snares = detectDJSnares(mono, djWaveformBucketCount, pcm.sampleRate);
  result.snareTimes = snares.snareTimes;
  result.snareConfidence = snares.snareConfidence;
  return result;
}

}  // namespace Orvanta
