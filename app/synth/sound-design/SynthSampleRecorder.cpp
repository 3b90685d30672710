#include "app/synth/sound-design/SynthSampleRecorder.h"

#include <cmath>
#include <cstring>

#include "app/platform/media/MediaFileWriter.h"

namespace Orvanta {

SynthSampleRecorder::~SynthSampleRecorder() { stop(); }

std::expected<void, QString> SynthSampleRecorder::start() {
  stop();
  shared_ = std::make_shared<Shared>();
  auto shared = shared_;
  const auto started = capture_.start(
      std::nullopt, false,
      [shared](RecorderPCMChunk chunk) {
        const std::lock_guard lock(shared->mutex);
        SynthRecordedTake& take = shared->take;
        if (shared->full || chunk.channelCount == 0 || chunk.sampleRate == 0) return;
        if (take.sampleRate == 0) {
          take.sampleRate = int(chunk.sampleRate);
          take.channels = chunk.channelCount;
        }
        // A stream that changes its format mid-take ends the take.
        if (take.sampleRate != int(chunk.sampleRate) || take.channels != chunk.channelCount) {
          shared->full = true;
          return;
        }
        const std::size_t limit = std::size_t(maximumSeconds * take.sampleRate) * std::size_t(take.channels);
        const std::size_t count = std::size_t(chunk.pcm16Interleaved.size()) / 2;
        const auto* values = reinterpret_cast<const std::int16_t*>(chunk.pcm16Interleaved.constData());
        for (std::size_t i = 0; i < count && take.samples.size() < limit; ++i) {
          take.samples.push_back(float(values[i]) / 32768.0f);
        }
        if (take.samples.size() >= limit) shared->full = true;
      },
      [shared](const RecorderLevelSample& level) {
        const std::lock_guard lock(shared->mutex);
        shared->level = level.sampleCount > 0 ? std::sqrt(level.squareSum / double(level.sampleCount)) : 0;
      });
  if (!started) return std::unexpected(started.error().message());
  return {};
}

void SynthSampleRecorder::stop() { capture_.stop(); }

bool SynthSampleRecorder::isRecording() const {
  const std::lock_guard lock(shared_->mutex);
  return capture_.isRunning() && !shared_->full;
}

double SynthSampleRecorder::currentTime() const {
  const std::lock_guard lock(shared_->mutex);
  const SynthRecordedTake& take = shared_->take;
  return take.sampleRate > 0 ? double(take.samples.size() / std::size_t(take.channels)) / take.sampleRate : 0;
}

double SynthSampleRecorder::averageLevel() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->level;
}

SynthRecordedTake SynthSampleRecorder::take() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->take;
}

std::expected<void, QString> writeSynthTake(const SynthRecordedTake& take, const QString& path) {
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
  if (auto finished = (*writer)->finish(); !finished) return std::unexpected(finished.error().description());
  return {};
}

}  // namespace Orvanta
