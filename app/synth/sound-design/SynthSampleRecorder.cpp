/*
 * Collects one take from the system input in memory and writes a finished take as a 16-bit PCM CAF
 * file. The capture's callbacks fill a SynthTakeBuffer while the recorder reads its time, level
 * and samples through atomics. Each start() makes a new buffer, and the first usable chunk fixes
 * that take's rate and channel count.
 */
#include "app/synth/sound-design/SynthSampleRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/platform/media/MediaFileWriter.h"

namespace Orvanta {

// The memory is left uninitialised; readers stay within count_, which covers only written values.
// Allocating here spares append() from doing so.
SynthTakeBuffer::SynthTakeBuffer() : samples_(std::make_unique_for_overwrite<float[]>(capacity)) {}

// Expects a single writer, which is why it may load its own counters relaxed. Samples, rate and
// channels are stored before the release of count_, so a reader that acquires the new count sees
// them too.
void SynthTakeBuffer::append(const RecorderPCMChunk& chunk) noexcept {
  if (full_.load(std::memory_order_relaxed) || chunk.channelCount == 0 || chunk.sampleRate == 0) return;
  const std::size_t count = count_.load(std::memory_order_relaxed);
  if (sampleRate_.load(std::memory_order_relaxed) == 0) {
    sampleRate_.store(int(chunk.sampleRate), std::memory_order_relaxed);
    channels_.store(chunk.channelCount, std::memory_order_relaxed);
  }
  const int rate = sampleRate_.load(std::memory_order_relaxed);
  const int channels = channels_.load(std::memory_order_relaxed);
  // A stream that changes its format mid-take ends the take.
  if (rate != int(chunk.sampleRate) || channels != chunk.channelCount) {
    full_.store(true, std::memory_order_release);
    return;
  }
  const auto width = std::size_t(channels);
  // Counts values, not frames, and rounds the capacity down to whole frames: a capacity of 7 with
  // two channels would allow 6.
  const std::size_t limit =
      std::min(std::size_t(maximumSeconds * rate) * width, capacity / width * width);
  const std::size_t values = std::size_t(chunk.pcm16Interleaved.size()) / 2;
  // The subtraction cannot wrap: the format is fixed, so the limit is too, and reaching it sets
  // full_, which ends later calls at the top.
  const std::size_t taken = std::min(values, limit - count);
  const auto* pcm = reinterpret_cast<const std::int16_t*>(chunk.pcm16Interleaved.constData());
  for (std::size_t i = 0; i < taken; ++i) samples_[count + i] = float(pcm[i]) / 32768.0f;
  count_.store(count + taken, std::memory_order_release);
  if (count + taken >= limit) full_.store(true, std::memory_order_release);
}

// Stores the root mean square of the measured samples, or 0 when there were none.
void SynthTakeBuffer::setLevel(const RecorderLevelSample& level) noexcept {
  level_.store(level.sampleCount > 0 ? std::sqrt(level.squareSum / double(level.sampleCount)) : 0,
               std::memory_order_relaxed);
}

double SynthTakeBuffer::seconds() const {
  const std::size_t count = count_.load(std::memory_order_acquire);
  const int rate = sampleRate_.load(std::memory_order_relaxed);
  const int channels = channels_.load(std::memory_order_relaxed);
  // 96,000 values in two channels at 48,000 Hz are one second; before the first chunk the result
  // is 0.
  return rate > 0 && channels > 0 ? double(count / std::size_t(channels)) / rate : 0;
}

// Copies what was counted at the moment of the load, so it can run while the capture still
// appends.
SynthRecordedTake SynthTakeBuffer::take() const {
  const std::size_t count = count_.load(std::memory_order_acquire);
  SynthRecordedTake take;
  take.sampleRate = sampleRate_.load(std::memory_order_relaxed);
  take.channels = channels_.load(std::memory_order_relaxed);
  take.samples.assign(samples_.get(), samples_.get() + count);
  return take;
}

SynthSampleRecorder::~SynthSampleRecorder() { stop(); }

std::expected<void, QString> SynthSampleRecorder::start() {
  stop();
  // Made here, so the capture's thread only writes into it.
  buffer_ = std::make_shared<SynthTakeBuffer>();
  // The callbacks share ownership of this take's buffer, so a late one cannot write into the
  // buffer of the next take.
  auto buffer = buffer_;
  const auto started = capture_.start(
      std::nullopt, false, [buffer](const RecorderPCMChunk& chunk) { buffer->append(chunk); },
      [buffer](const RecorderLevelSample& level) { buffer->setLevel(level); });
  if (!started) return std::unexpected(started.error().message());
  return {};
}

void SynthSampleRecorder::stop() { capture_.stop(); }

// A full buffer already counts as not recording, although the capture itself runs on until stop().
bool SynthSampleRecorder::isRecording() const { return capture_.isRunning() && !buffer_->isFull(); }

double SynthSampleRecorder::currentTime() const { return buffer_->seconds(); }

double SynthSampleRecorder::averageLevel() const { return buffer_->level(); }

SynthRecordedTake SynthSampleRecorder::take() const { return buffer_->take(); }

std::expected<void, QString> writeSynthTake(const SynthRecordedTake& take, const QString& path) {
  // An empty take is refused before the writer is created.
  if (take.sampleRate <= 0 || take.channels <= 0 || take.samples.empty()) {
    return std::unexpected(QStringLiteral("Nothing was recorded from the system input."));
  }
  MediaFileWriter::Options options;
  options.container = MediaContainer::caf;
  options.fastStart = false;
  options.audio = MediaAudioEncoding{QStringLiteral("pcm_s16le"), take.sampleRate, take.channels, 0};
  auto writer = MediaFileWriter::create(path, options);
  if (!writer) return std::unexpected(writer.error().description());
  if (auto appended = (*writer)->appendAudio(take.samples); !appended) {
    return std::unexpected(appended.error().description());
  }
  // The take counts as written only once finish() succeeds as well.
  if (auto finished = (*writer)->finish(); !finished) return std::unexpected(finished.error().description());
  return {};
}

}  // namespace Orvanta
