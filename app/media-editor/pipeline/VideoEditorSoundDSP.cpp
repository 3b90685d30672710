/*
 * Shapes and measures the editor's sound, block by block and in place. The equalizer, the
 * compressor and the clip processor are set up with their sample rate and then configured, because
 * the coefficients are derived from that rate. They carry filter memory, envelope and gate gain
 * from one block to the next, and take no lock. Meter lanes are the shared part: a writer stores
 * recent samples in a ring by sample number, and VideoEditorOutputMeter sums all its lanes into
 * one peak and RMS reading.
 */
#include "app/media-editor/pipeline/VideoEditorSoundDSP.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"

namespace Orvanta {

namespace {

constexpr double pi = std::numbers::pi;
// Bands closer to 0 dB than this are skipped in processing, as they would change nothing audible.
constexpr double flatBandDB = 0.001;
// A third of an octave: Q = sqrt(2^(1/3)) / (2^(1/3) - 1).
const double thirdOctaveQ = std::sqrt(std::pow(2.0, 1.0 / 3)) / (std::pow(2.0, 1.0 / 3) - 1);

// Keeps design frequencies below half the sample rate, where these formulas stop working: at
// 44,100 Hz the ceiling is 19,845 Hz.
double designLimit(double sampleRate) { return 0.45 * sampleRate; }

}  // namespace

double VideoEditorBiquad::magnitudeDB(double frequency, double sampleRate) const {
  // z holds the one-sample delay, z to the power -1, at this frequency. The leading 1.0 in the
  // denominator stands for a0, which the design functions have already divided out.
  const std::complex<double> z = std::polar(1.0, -2 * pi * frequency / sampleRate);
  const auto response = (b0 + b1 * z + b2 * z * z) / (1.0 + a1 * z + a2 * z * z);
  return 20 * std::log10(std::abs(response));
}

VideoEditorBiquad highPassSection(double frequency, double sampleRate) {
  const double w0 = 2 * pi * std::min(frequency, designLimit(sampleRate)) / sampleRate;
  // The divisor is 2Q for Q = 0.7071, the Butterworth value: flat above the corner and 3 dB down
  // at it.
  const double alpha = std::sin(w0) / 1.41421356;
  const double a0 = 1 + alpha;
  VideoEditorBiquad section;
  section.b0 = (1 + std::cos(w0)) / 2 / a0;
  section.b1 = -(1 + std::cos(w0)) / a0;
  section.b2 = section.b0;
  section.a1 = -2 * std::cos(w0) / a0;
  section.a2 = (1 - alpha) / a0;
  return section;
}

VideoEditorBiquad notchSection(double frequency, double sampleRate) {
  const double w0 = 2 * pi * std::min(frequency, designLimit(sampleRate)) / sampleRate;
  // The divisor 40 is 2Q with Q = 20, a narrow cut: around 50 Hz it is about 2.5 Hz wide, so
  // neighbouring sound is barely touched.
  const double alpha = std::sin(w0) / 40;
  const double a0 = 1 + alpha;
  VideoEditorBiquad section;
  section.b0 = 1 / a0;
  section.b1 = -2 * std::cos(w0) / a0;
  section.b2 = section.b0;
  section.a1 = section.b1;
  section.a2 = (1 - alpha) / a0;
  return section;
}

VideoEditorBiquad peakingSection(double frequency, double gainDB, double sampleRate) {
  const double w0 = 2 * pi * std::min(frequency, designLimit(sampleRate)) / sampleRate;
  // Divided by 40, not 20, because the amplitude acts once in the numerator and once in the
  // denominator: +6 dB gives 1.413, and its square, 1.995, is the gain at the centre. A gain of 0
  // makes both halves equal, so the signal passes unchanged.
  const double amplitude = std::pow(10.0, gainDB / 40);
  const double alpha = std::sin(w0) / (2 * thirdOctaveQ);
  const double a0 = 1 + alpha / amplitude;
  VideoEditorBiquad section;
  section.b0 = (1 + alpha * amplitude) / a0;
  section.b1 = -2 * std::cos(w0) / a0;
  section.b2 = (1 - alpha * amplitude) / a0;
  section.a1 = section.b1;
  section.a2 = (1 - alpha / amplitude) / a0;
  return section;
}

void VideoEditorGraphicEqualizer::prepare(int channels, double sampleRate) {
  sampleRate_ = std::max(sampleRate, 1.0);
  // Replaces the sections of all channels, which discards their designs and memory. Bands stay
  // inactive until configure is called.
  sections_.assign(static_cast<std::size_t>(std::max(channels, 0)), {});
  active_.fill(false);
}

void VideoEditorGraphicEqualizer::configure(const std::vector<double>& gains) {
  for (std::size_t band = 0; band < active_.size(); ++band) {
    // A missing or non-finite gain counts as 0 dB, so a short list leaves the remaining bands
    // flat.
    const double gain = band < gains.size() && std::isfinite(gains[band]) ? gains[band] : 0;
    active_[band] = std::abs(gain) >= flatBandDB;
    const VideoEditorBiquad design = peakingSection(VideoEditorEqualizer::bandFrequencies[band], gain, sampleRate_);
    // Assigns the whole section, z1 and z2 included, so filter memory does not carry over a change
    // of gains.
    for (auto& channel : sections_) channel[band] = design;
  }
}

// Clears the memory but keeps the designs, so sound from before a jump doesn't ring into what
// follows.
void VideoEditorGraphicEqualizer::reset() {
  for (auto& channel : sections_) {
    for (auto& section : channel) section.z1 = section.z2 = 0;
  }
}

void VideoEditorGraphicEqualizer::process(std::span<float* const> channels, std::size_t frames) {
  // Channels beyond those prepared pass through untouched. Each channel has its own sections
  // because filter memory can't be shared between signals.
  const std::size_t count = std::min(channels.size(), sections_.size());
  for (std::size_t c = 0; c < count; ++c) {
    float* samples = channels[c];
    if (samples == nullptr) continue;
    for (std::size_t band = 0; band < active_.size(); ++band) {
      if (!active_[band]) continue;
      VideoEditorBiquad& section = sections_[c][band];
      for (std::size_t f = 0; f < frames; ++f) samples[f] = section.run(samples[f]);
    }
  }
}

void VideoEditorCompressor::configure(VideoEditorCompression compression) {
  // Threshold and head room as the presets give them: the range above the
  // threshold up to full scale is squeezed into the head room.
  struct Preset {
    double threshold, headRoom, attack, release;
  };
  Preset preset{0, 0, 0, 0};
  switch (compression) {
    // A ratio of 1 is what process tests for, so the remaining fields can keep their old values.
    case VideoEditorCompression::off: ratio_ = 1; return;
    case VideoEditorCompression::gentle: preset = {-18, 12, 0.01, 0.1}; break;
    case VideoEditorCompression::balanced: preset = {-24, 8, 0.01, 0.1}; break;
    case VideoEditorCompression::strong: preset = {-30, 6, 0.005, 0.15}; break;
  }
  thresholdDB_ = preset.threshold;
  // Balanced gives 24 / 8 = 3, so a full-scale input, 24 dB over the threshold, comes out 8 dB
  // over it, at -16 dB.
  ratio_ = -preset.threshold / preset.headRoom;
  // The share of the old envelope kept per sample. A 0.01 s attack at 48,000 Hz gives exp(-1/480),
  // about 0.998, so a gap shrinks to roughly 37% in 480 samples.
  attack_ = std::exp(-1 / (sampleRate_ * preset.attack));
  release_ = std::exp(-1 / (sampleRate_ * preset.release));
  envelope_ = 0;
}

void VideoEditorCompressor::process(std::span<float* const> channels, std::size_t frames) {
  if (ratio_ <= 1) return;
  for (std::size_t f = 0; f < frames; ++f) {
    // One peak across all channels drives one gain, so the balance between left and right doesn't
    // shift when a single side is loud.
    double peak = 0;
    for (float* samples : channels) {
      if (samples != nullptr) peak = std::max(peak, double(std::abs(samples[f])));
    }
    const double coefficient = peak > envelope_ ? attack_ : release_;
    envelope_ = peak + coefficient * (envelope_ - peak);
    // The 1e-9 floor keeps silence away from log10(0); it reads as -180 dB.
    const double level = 20 * std::log10(std::max(envelope_, 1e-9));
    const double over = level - thresholdDB_;
    if (over <= 0) continue;
    // Balanced at -12 dB is 12 over the threshold: 12 / 3 - 12 = -8 dB, a factor of about 0.398.
    const auto gain = static_cast<float>(std::pow(10.0, (over / ratio_ - over) / 20));
    for (float* samples : channels) {
      if (samples != nullptr) samples[f] *= gain;
    }
  }
}

void VideoEditorSoundDSP::prepare(int channels, double sampleRate) {
  sampleRate_ = std::max(sampleRate, 1.0);
  filters_.assign(static_cast<std::size_t>(std::max(channels, 0)), {});
}

void VideoEditorSoundDSP::configure(const VideoEditorSound& sound) {
  const double fs = sampleRate_;
  // Keeps a pointer, not a copy: process reads pan, gate and volume points through it, so the
  // sound must outlive its use here.
  settings_ = &sound;
  activeFilterCount_ = 0;
  const auto install = [&](const VideoEditorBiquad& design) {
    // The design goes to the same index in every channel. At most five are installed, one
    // high-pass and four notches, and filters_ needs room for them.
    for (auto& channel : filters_) channel[static_cast<std::size_t>(activeFilterCount_)] = design;
    ++activeFilterCount_;
  };
  if (sound.highPass > 0) install(highPassSection(sound.highPass, fs));
  if (sound.humHz != 0) {
    // Hum carries overtones, so 50 Hz also cuts 100, 150 and 200 Hz.
    for (int harmonic = 1; harmonic <= 4; ++harmonic) install(notchSection(double(sound.humHz) * harmonic, fs));
  }
  // Starts open, so the beginning of a clip isn't faded in by the gate.
  gateGain_ = 1;
  // Gate times are in milliseconds, hence the 1000, while the reduction is a positive number of
  // dB: 20 gives a floor of 0.1.
  gateAttack_ = std::exp(-1 / (fs * sound.gateAttack / 1000));
  gateRelease_ = std::exp(-1 / (fs * sound.gateRelease / 1000));
  gateFloor_ = std::pow(10.0, -sound.gateReduction / 20);
  gateThreshold_ = std::pow(10.0, sound.gateThreshold / 20);
}

void VideoEditorSoundDSP::process(std::span<float* const> channels, std::size_t frames, double time,
                                  double segmentStart, const VideoEditorTimeMap* timeMap) {
  // A channel count other than the prepared one leaves the block unchanged, as the filters are
  // indexed by channel below.
  if (channels.empty() || channels.size() != filters_.size() || settings_ == nullptr) return;
  const VideoEditorSound& settings = *settings_;
  const double p = settings.pan;
  // Only the side being panned away from is lowered: pan 0.5 puts left at cos(pi/4), about 0.707,
  // and keeps right at 1.
  const double leftPan = p > 0 ? std::cos(p * pi / 2) : 1;
  const double rightPan = p < 0 ? std::cos(p * pi / 2) : 1;
  for (std::size_t f = 0; f < frames; ++f) {
    double peak = 0;
    for (std::size_t c = 0; c < channels.size(); ++c) {
      float* samples = channels[c];
      if (samples == nullptr) continue;
      float value = samples[f];
      for (int s = 0; s < activeFilterCount_; ++s) value = filters_[c][static_cast<std::size_t>(s)].run(value);
      samples[f] = value;
      // Measured after the filters, so hum or rumble they take out doesn't hold the gate open.
      peak = std::max(peak, double(std::abs(value)));
    }
    if (settings.gateEnabled) {
      const double target = peak >= gateThreshold_ ? 1.0 : gateFloor_;
      // Attack applies while the gain is rising towards open, release while it is falling to the
      // floor.
      const double coefficient = gateGain_ < target ? gateAttack_ : gateRelease_;
      gateGain_ = target + coefficient * (gateGain_ - target);
    }
    double gain = 1;
    if (!settings.volumePoints.empty()) {
      // Volume points are looked up per sample at the time within the clip. With a time map, that
      // time is first turned into source time, so the points follow the material through speed
      // changes.
      const double clipTime = time + double(f) / sampleRate_ - segmentStart;
      gain = gainAt(settings, timeMap ? sourceTimeAt(timeMap->segments, clipTime) : clipTime);
    }
    if (settings.gateEnabled) gain *= gateGain_;
    for (std::size_t c = 0; c < channels.size(); ++c) {
      if (channels[c] == nullptr) continue;
      // Left and right are the first two channels; further ones get the volume and gate but no
      // pan.
      const double panGain = c == 0 ? leftPan : c == 1 ? rightPan : 1;
      channels[c][f] *= static_cast<float>(gain * panGain);
    }
  }
}

// A stamp of -1 marks a slot as empty; reading starts its window at 0 or later, so it doesn't look
// for that number.
VideoEditorMeterLane::VideoEditorMeterLane(double sampleRate)
    : sampleRate_(std::max(sampleRate, 1.0)), left_(slotCount, 0.0f), right_(slotCount, 0.0f), stamps_(slotCount, -1) {}

void VideoEditorMeterLane::write(std::span<float* const> channels, std::size_t frames,
                                 const std::vector<VideoEditorEqualizerSegment>* segments, double time) {
  if (!std::isfinite(time) || channels.empty() || channels[0] == nullptr) return;
  // Gives up the block when a reader holds the lock, so the thread delivering sound doesn't wait
  // for the meter. The skipped samples keep old stamps and are left out of the reading.
  std::unique_lock guard(lock_, std::try_to_lock);
  if (!guard.owns_lock()) return;
  const float* left = channels[0];
  // A single channel feeds both sides of the meter.
  const float* right = channels.size() > 1 ? channels[1] : channels[0];
  if (right == nullptr) return;
  const auto base = static_cast<std::int64_t>(std::llround(time * sampleRate_));
  std::size_t cursor = 0;
  if (segments) {
    while (cursor < segments->size() && (*segments)[cursor].end <= time) ++cursor;
  }
  for (std::size_t i = 0; i < frames; ++i) {
    const std::int64_t n = base + static_cast<std::int64_t>(i);
    // The low 16 bits pick the slot: sample 70,000 goes to 4,464, and the stamp tells it from
    // sample 4,464 itself.
    const std::size_t slot = static_cast<std::size_t>(n & 0xFFFF);
    double factor = 1;
    if (segments) {
      const double t = time + double(i) / sampleRate_;
      while (cursor < segments->size() && (*segments)[cursor].end <= t) ++cursor;
      // Time outside the segments is metered as silence. The cursor only moves forward, so the
      // segments must be in time order.
      factor = 0;
      if (cursor < segments->size() && (*segments)[cursor].start <= t) {
        const auto& segment = (*segments)[cursor];
        const double in = segment.fadeIn <= 0 ? 1 : (t - segment.start) / segment.fadeIn;
        const double out = segment.fadeOut <= 0 ? 1 : (segment.end - t) / segment.fadeOut;
        // The lower of the two fades wins: in a segment from 2 to 6 with volume 0.5 and a fade-in
        // of 1, t = 2.25 gives 0.5 x 0.25 = 0.125.
        factor = segment.volume * std::clamp(std::min(in, out), 0.0, 1.0);
      }
    }
    stamps_[slot] = n;
    left_[slot] = static_cast<float>(left[i] * factor);
    right_[slot] = static_cast<float>(right[i] * factor);
  }
}

void VideoEditorMeterLane::addWindow(std::span<float> left, std::span<float> right, double start, double rate) {
  std::lock_guard guard(lock_);
  for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) {
    // The position in the lane's own samples, usually fractional when the rates differ: a 44,100
    // Hz lane read at 48,000 Hz from 0 has its second point at 0.91875.
    const double p = sampleRate_ * (start + double(i) / rate);
    const auto n = static_cast<std::int64_t>(std::floor(p));
    // The ring's slot, never the raw index: the ring wraps every 65,536 samples.
    const std::size_t slot = static_cast<std::size_t>(n & 0xFFFF);
    // The slot was not written for this sample or holds a different one, so the lane adds nothing
    // here.
    if (stamps_[slot] != n) continue;
    const std::size_t next = static_cast<std::size_t>((n + 1) & 0xFFFF);
    const double fraction = p - double(n);
    double l = left_[slot], r = right_[slot];
    // Interpolates only when the following sample is present; at the newest edge of the ring the
    // sample is used as it is.
    if (stamps_[next] == n + 1) {
      l += (left_[next] - l) * fraction;
      r += (right_[next] - r) * fraction;
    }
    // Adds to what is there, so lanes passed through in turn are mixed before peaks are taken.
    left[i] += static_cast<float>(l);
    right[i] += static_cast<float>(r);
  }
}

std::shared_ptr<VideoEditorMeterLane> VideoEditorOutputMeter::lane(const QUuid& id, double sampleRate) {
  auto made = std::make_shared<VideoEditorMeterLane>(sampleRate);
  std::lock_guard guard(lock_);
  // An existing lane under this id is replaced. Whoever still holds the old one can keep writing
  // to it, but readings no longer include it.
  lanes_[id] = made;
  return made;
}

void VideoEditorOutputMeter::removeAll() {
  std::lock_guard guard(lock_);
  lanes_.clear();
}

VideoEditorMeterReading VideoEditorOutputMeter::reading(double time) {
  std::vector<std::shared_ptr<VideoEditorMeterLane>> lanes;
  {
    std::lock_guard guard(lock_);
    // Copies the pointers so the map's lock is free before the lanes take their own, and a lane
    // removed meanwhile stays alive until the reading is done.
    for (const auto& [id, lane] : lanes_) lanes.push_back(lane);
  }
  if (lanes.empty() || !std::isfinite(time)) return {};
  double rate = 0;
  for (const auto& lane : lanes) rate = std::max(rate, lane->sampleRate());
  rate = rate > 0 ? std::min(rate, 192'000.0) : 48'000.0;
  // A fifteenth of a second: 3,200 points at 48,000 Hz. The highest lane rate is used, capped at
  // 192,000 to bound the buffers.
  const auto window = static_cast<std::size_t>(rate / 15);
  const double start = std::max(time - 1.0 / 15, 0.0);
  std::vector<float> left(window, 0.0f), right(window, 0.0f);
  for (const auto& lane : lanes) lane->addWindow(left, right, start, rate);
  VideoEditorMeterReading reading;
  double leftSquares = 0, rightSquares = 0;
  for (std::size_t i = 0; i < window; ++i) {
    reading.left = std::max(reading.left, double(std::abs(left[i])));
    reading.right = std::max(reading.right, double(std::abs(right[i])));
    leftSquares += double(left[i]) * left[i];
    rightSquares += double(right[i]) * right[i];
  }
  // A rate below 15 gives an empty window, which must not reach the division.
  if (window > 0) {
    reading.leftRMS = std::sqrt(leftSquares / double(window));
    reading.rightRMS = std::sqrt(rightSquares / double(window));
  }
  return reading;
}

}  // namespace Orvanta
