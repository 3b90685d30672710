/*
 * Turns captured microphone samples into 24 kHz mono PCM and derives from it the level bars, a
 * periodic signal report and the decision whether a chunk is loud enough to send. Resampler,
 * meter, monitor and gate each carry their own state from one chunk to the next, so chunks must
 * reach them in capture order. Results cross to another thread through the mailbox, whose posts
 * overwrite each other under a version counter instead of a lock. Work on the capture side reuses
 * buffers sized beforehand.
 */
#include "app/assistant/voice/VoiceSignalProcessing.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/platform/audio/FrequencyBandLevels.h"

namespace Orvanta {

namespace {

// The index counts samples, not bytes. Callers stop at size / 2, so the odd last byte of a chunk
// is never read.
std::int16_t sampleAt(const QByteArray& chunk, qsizetype index) {
  return qFromLittleEndian<std::int16_t>(chunk.constData() + index * 2);
}

std::int16_t sampleAt(std::span<const std::byte> chunk, std::size_t index) {
  return qFromLittleEndian<std::int16_t>(chunk.data() + index * 2);
}

constexpr std::size_t levelSamples = 256;

}  // namespace

std::optional<XAIRealtimeInputAudioProcessor> XAIRealtimeInputAudioProcessor::make(double sampleRate, int channels,
                                                                                   std::size_t largestInputFrames) {
  // Written as a negation so that a NaN rate is refused too.
  if (!(sampleRate > 0) || channels <= 0) return std::nullopt;
  XAIRealtimeInputAudioProcessor processor(sampleRate, channels);
  // What an input leaves for the next is under two samples at any rate.
  processor.bufferedSamples_.reserve(largestInputFrames + 2);
  const double step = sampleRate / voiceSampleRate;
  // Two bytes per output sample, with slack for the carried samples and rounding. For 480 frames
  // at 48 kHz the step is 2, so (480 + 2) / 2 + 2 = 243 samples, or 486 bytes.
  processor.output_.reserve(static_cast<std::size_t>((static_cast<double>(largestInputFrames) + 2) / step + 2) * 2);
  return processor;
}

std::span<const std::byte> XAIRealtimeInputAudioProcessor::resample(std::span<const std::int16_t> interleaved) {
  output_.clear();
  const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels_);
  if (frames < 1) return {};
  for (std::size_t frame = 0; frame < frames; ++frame) {
    bufferedSamples_.push_back(static_cast<float>(interleaved[frame * static_cast<std::size_t>(channels_)]) / 32768.0f);
  }
  const double step = inputSampleRate_ / voiceSampleRate;
  // Each output sample lies between two buffered ones, so the last buffered sample waits for its
  // successor. At 48 kHz with five samples buffered, outputs are taken at 0 and 2; position 4 has
  // no right neighbour yet, so four samples are erased and the fifth opens the next input.
  while (sourcePosition_ + 1 < static_cast<double>(bufferedSamples_.size())) {
    const auto index = static_cast<std::size_t>(sourcePosition_);
    const double fraction = sourcePosition_ - static_cast<double>(index);
    const double value = bufferedSamples_[index] + (bufferedSamples_[index + 1] - bufferedSamples_[index]) * fraction;
    const double scaled = value >= 1 ? 32767.0 : std::round(std::max(value, -1.0) * 32767.0);
    const auto sample = static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
    std::byte bytes[2];
    qToLittleEndian(sample, bytes);
    output_.push_back(bytes[0]);
    output_.push_back(bytes[1]);
    sourcePosition_ += step;
  }
  // The position can step past the buffer's end when the input rate is high. At 96 kHz with six
  // samples buffered it goes 0, 4, 8: all six are erased and the remaining 2 makes the next input
  // start at its third sample, which keeps the spacing even across calls.
  const auto consumed = std::min(static_cast<std::size_t>(sourcePosition_), bufferedSamples_.size());
  if (consumed >= 1) {
    bufferedSamples_.erase(bufferedSamples_.begin(), bufferedSamples_.begin() + static_cast<std::ptrdiff_t>(consumed));
    sourcePosition_ -= static_cast<double>(consumed);
  }
  return output_;
}

std::optional<QByteArray> XAIRealtimeInputAudioProcessor::process(std::span<const std::int16_t> interleaved) {
  const auto bytes = resample(interleaved);
  if (bytes.empty()) return std::nullopt;
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

QList<double> pcm16Levels(const QByteArray& chunk, int bandCount) {
  const qsizetype count = chunk.size() / 2;
  if (count < 1) return QList<double>(bandCount, 0.0);
  const qsizetype first = std::max<qsizetype>(0, count - 256);
  std::vector<float> samples;
  samples.reserve(static_cast<std::size_t>(count - first));
  for (qsizetype index = first; index < count; ++index) samples.push_back(static_cast<float>(sampleAt(chunk, index)) / 32768.0f);
  const auto levels = spectrumBandLevels(samples, bandCount, voiceSampleRate);
  return QList<double>(levels.begin(), levels.end());
}

// The band edges depend only on constants, so they are worked out once here and measure() reuses
// them.
VoiceLevelMeter::VoiceLevelMeter() : bins_(spectrumBandBins(voiceLevelBands, voiceSampleRate)) {
  samples_.reserve(levelSamples);
}

std::span<const double> VoiceLevelMeter::measure(std::span<const std::byte> chunk) {
  const std::size_t count = chunk.size() / 2;
  samples_.clear();
  // The subtraction is unsigned; taking the smaller value first keeps it from wrapping. 1000
  // samples start at 744, 100 samples at 0.
  for (std::size_t index = count - std::min(count, levelSamples); index < count; ++index) {
    samples_.push_back(static_cast<float>(sampleAt(chunk, index)) / 32768.0f);
  }
  spectrumBandLevels(samples_, bins_, levels_);
  return levels_;
}

std::optional<MicrophoneSignalReport> XAIRealtimeAudioSignalMonitor::observe(std::span<const std::byte> chunk) {
  long chunkPeak = 0;
  for (std::size_t index = 0; index < chunk.size() / 2; ++index) {
    // Widened to long before the absolute value, because 32768, the magnitude of the lowest
    // sample, does not fit in 16 bits.
    chunkPeak = std::max(chunkPeak, std::labs(static_cast<long>(sampleAt(chunk, index))));
  }
  ++callbackCount_;
  peak_ = std::max(peak_, chunkPeak);
  if (didReportFirstCallback_ && callbackCount_ < 30) return std::nullopt;
  didReportFirstCallback_ = true;
  // The count and peak cover the chunks since the previous report, while the byte count is that of
  // the current chunk alone.
  MicrophoneSignalReport report{callbackCount_, peak_, static_cast<long>(chunk.size())};
  callbackCount_ = 0;
  peak_ = 0;
  return report;
}

namespace {

// A seqlock over atomics: the writer makes the version odd, writes, makes
// it even again; the reader keeps what it read only when the version was
// even and unchanged across its reads.
template <typename Write>
void publish(std::atomic<std::uint32_t>& version, Write write) {
  // A relaxed load is enough because a single thread writes this version.
  const std::uint32_t before = version.load(std::memory_order_relaxed);
  version.store(before + 1, std::memory_order_relaxed);
  // Keeps the value writes from becoming visible ahead of the odd version that marks them
  // unfinished.
  std::atomic_thread_fence(std::memory_order_release);
  write();
  version.store(before + 2, std::memory_order_release);
}

// Returns false when nothing new was posted, a post is under way, or one began during the read.
// `taken` starts at 0 like the version, so nothing is read before the first post; that post makes
// it 2, and the reader then waits for 4. After a torn read `taken` stays as it was, so the next
// poll tries again.
template <typename Read>
bool readPublished(const std::atomic<std::uint32_t>& version, std::uint32_t& taken, Read read) {
  const std::uint32_t before = version.load(std::memory_order_acquire);
  if ((before & 1U) != 0 || before == taken) return false;
  read();
  std::atomic_thread_fence(std::memory_order_acquire);
  if (version.load(std::memory_order_relaxed) != before) return false;
  taken = before;
  return true;
}

}  // namespace

void VoiceCaptureMailbox::postLevels(std::span<const double> levels) {
  publish(levelsVersion_, [&] {
    for (std::size_t index = 0; index < levels_.size(); ++index) {
      // A shorter post clears the remaining bands, so no bar survives from an earlier one.
      levels_[index].store(index < levels.size() ? levels[index] : 0.0, std::memory_order_relaxed);
    }
  });
}

std::optional<QList<double>> VoiceCaptureMailbox::takeLevels() {
  QList<double> levels(voiceLevelBands, 0.0);
  const bool read = readPublished(levelsVersion_, levelsTaken_, [&] {
    for (std::size_t index = 0; index < levels_.size(); ++index) {
      levels[static_cast<qsizetype>(index)] = levels_[index].load(std::memory_order_relaxed);
    }
  });
  if (!read) return std::nullopt;
  return levels;
}

void VoiceCaptureMailbox::postReport(const MicrophoneSignalReport& report) {
  publish(reportVersion_, [&] {
    reportCallbacks_.store(report.callbacks, std::memory_order_relaxed);
    reportPeak_.store(report.peak, std::memory_order_relaxed);
    reportBytes_.store(report.bytes, std::memory_order_relaxed);
  });
}

std::optional<MicrophoneSignalReport> VoiceCaptureMailbox::takeReport() {
  MicrophoneSignalReport report;
  const bool read = readPublished(reportVersion_, reportTaken_, [&] {
    report.callbacks = reportCallbacks_.load(std::memory_order_relaxed);
    report.peak = reportPeak_.load(std::memory_order_relaxed);
    report.bytes = reportBytes_.load(std::memory_order_relaxed);
  });
  if (!read) return std::nullopt;
  return report;
}

XAIRealtimeVoiceSilenceGate::XAIRealtimeVoiceSilenceGate() {
  preRoll_.resize(static_cast<std::size_t>(preRollLimitBytes));
}

// Compares the root mean square of the whole chunk with the threshold; 0.006 of full scale is
// about 197 in 16-bit units.
bool XAIRealtimeVoiceSilenceGate::isSpeech(std::span<const std::byte> chunk) {
  const std::size_t count = chunk.size() / 2;
  if (count < 1) return false;
  double sum = 0;
  for (std::size_t index = 0; index < count; ++index) {
    const double value = sampleAt(chunk, index) / 32768.0;
    sum += value * value;
  }
  return std::sqrt(sum / static_cast<double>(count)) >= speechRMS;
}

// The bytes lie in a row but their sizes sit in a ring, so the offset is found by adding up the
// sizes of the older chunks. The index must be below preRollCount_.
std::span<const std::byte> XAIRealtimeVoiceSilenceGate::preRollChunk(std::size_t index) const {
  std::size_t offset = preRollStart_;
  for (std::size_t earlier = 0; earlier < index; ++earlier) {
    offset += preRollSizes_[(preRollFirst_ + earlier) % preRollChunkLimit];
  }
  return std::span(preRoll_).subspan(offset, preRollSizes_[(preRollFirst_ + index) % preRollChunkLimit]);
}

// Needs at least one held chunk. Only the bookkeeping moves; the bytes stay until overwritten.
void XAIRealtimeVoiceSilenceGate::dropOldestPreRoll() {
  const std::size_t size = preRollSizes_[preRollFirst_];
  preRollStart_ += size;
  preRollBytes_ -= size;
  preRollFirst_ = (preRollFirst_ + 1) % preRollChunkLimit;
  --preRollCount_;
  if (preRollCount_ == 0) preRollStart_ = 0;
}

void XAIRealtimeVoiceSilenceGate::clearPreRoll() {
  preRollStart_ = 0;
  preRollFirst_ = 0;
  preRollCount_ = 0;
  preRollBytes_ = 0;
}

void XAIRealtimeVoiceSilenceGate::appendPreRoll(std::span<const std::byte> chunk) {
  // A chunk over the limit would push everything out, itself too.
  if (chunk.size() > preRoll_.size()) {
    clearPreRoll();
    return;
  }
  // Both limits apply. With 1600-byte chunks six fill the 9600 bytes, so a seventh drops the
  // oldest; with very small chunks the 64 size entries run out first.
  while (preRollCount_ > 0 && (preRollBytes_ + chunk.size() > preRoll_.size() || preRollCount_ == preRollChunkLimit)) {
    dropOldestPreRoll();
  }
  // The loop above made enough room in total, but perhaps not at the end. In the 1600-byte case
  // the start is 1600 with 8000 bytes held, and 1600 + 8000 + 1600 exceeds 9600, so the held bytes
  // slide to the front. The ranges may overlap, hence memmove.
  if (preRollStart_ + preRollBytes_ + chunk.size() > preRoll_.size()) {
    std::memmove(preRoll_.data(), preRoll_.data() + preRollStart_, preRollBytes_);
    preRollStart_ = 0;
  }
  std::memcpy(preRoll_.data() + preRollStart_ + preRollBytes_, chunk.data(), chunk.size());
  preRollSizes_[(preRollFirst_ + preRollCount_) % preRollChunkLimit] = chunk.size();
  ++preRollCount_;
  preRollBytes_ += chunk.size();
}

}  // namespace Orvanta
