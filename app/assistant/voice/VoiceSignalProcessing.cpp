#include "app/assistant/voice/VoiceSignalProcessing.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

#include "app/platform/audio/FrequencyBandLevels.h"

namespace Orvanta {

namespace {

std::int16_t sampleAt(const QByteArray& chunk, qsizetype index) {
  return qFromLittleEndian<std::int16_t>(chunk.constData() + index * 2);
}

}  // namespace

std::optional<XAIRealtimeInputAudioProcessor> XAIRealtimeInputAudioProcessor::make(double sampleRate, int channels) {
  if (!(sampleRate > 0) || channels <= 0) return std::nullopt;
  return XAIRealtimeInputAudioProcessor(sampleRate, channels);
}

std::optional<QByteArray> XAIRealtimeInputAudioProcessor::process(std::span<const std::int16_t> interleaved) {
  const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels_);
  if (frames < 1) return std::nullopt;
  for (std::size_t frame = 0; frame < frames; ++frame) {
    bufferedSamples_.push_back(static_cast<float>(interleaved[frame * static_cast<std::size_t>(channels_)]) / 32768.0f);
  }
  const double step = inputSampleRate_ / voiceSampleRate;
  QByteArray output;
  output.reserve(static_cast<qsizetype>((static_cast<double>(frames) / step + 2) * 2));
  while (sourcePosition_ + 1 < static_cast<double>(bufferedSamples_.size())) {
    const auto index = static_cast<std::size_t>(sourcePosition_);
    const double fraction = sourcePosition_ - static_cast<double>(index);
    const double value = bufferedSamples_[index] + (bufferedSamples_[index + 1] - bufferedSamples_[index]) * fraction;
    const double scaled = value >= 1 ? 32767.0 : std::round(std::max(value, -1.0) * 32767.0);
    const auto sample = static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
    char bytes[2];
    qToLittleEndian(sample, bytes);
    output.append(bytes, 2);
    sourcePosition_ += step;
  }
  const auto consumed = std::min(static_cast<std::size_t>(sourcePosition_), bufferedSamples_.size());
  if (consumed >= 1) {
    bufferedSamples_.erase(bufferedSamples_.begin(), bufferedSamples_.begin() + static_cast<std::ptrdiff_t>(consumed));
    sourcePosition_ -= static_cast<double>(consumed);
  }
  if (output.isEmpty()) return std::nullopt;
  return output;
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

std::optional<MicrophoneSignalReport> XAIRealtimeAudioSignalMonitor::observe(const QByteArray& chunk) {
  long chunkPeak = 0;
  for (qsizetype index = 0; index < chunk.size() / 2; ++index) {
    chunkPeak = std::max(chunkPeak, std::labs(static_cast<long>(sampleAt(chunk, index))));
  }
  std::lock_guard guard(lock_);
  ++callbackCount_;
  peak_ = std::max(peak_, chunkPeak);
  if (didReportFirstCallback_ && callbackCount_ < 30) return std::nullopt;
  didReportFirstCallback_ = true;
  MicrophoneSignalReport report{callbackCount_, peak_, static_cast<long>(chunk.size())};
  callbackCount_ = 0;
  peak_ = 0;
  return report;
}

QList<QByteArray> XAIRealtimeVoiceSilenceGate::process(const QByteArray& chunk, double time) {
  if (chunk.isEmpty()) return {};
  std::lock_guard guard(lock_);
  double rms = 0;
  const qsizetype count = chunk.size() / 2;
  if (count >= 1) {
    double sum = 0;
    for (qsizetype index = 0; index < count; ++index) {
      const double value = sampleAt(chunk, index) / 32768.0;
      sum += value * value;
    }
    rms = std::sqrt(sum / static_cast<double>(count));
  }
  if (rms >= speechRMS) {
    lastSpeechTime_ = time;
    if (isForwarding_) return {chunk};
    isForwarding_ = true;
    QList<QByteArray> chunks(preRoll_.begin(), preRoll_.end());
    chunks.append(chunk);
    preRoll_.clear();
    preRollBytes_ = 0;
    return chunks;
  }
  if (isForwarding_ && time - lastSpeechTime_ < silenceTailDuration) return {chunk};
  isForwarding_ = false;
  appendPreRoll(chunk);
  return {};
}

void XAIRealtimeVoiceSilenceGate::appendPreRoll(const QByteArray& chunk) {
  preRoll_.push_back(chunk);
  preRollBytes_ += chunk.size();
  while (preRollBytes_ > preRollLimitBytes && !preRoll_.empty()) {
    preRollBytes_ -= preRoll_.front().size();
    preRoll_.pop_front();
  }
}

bool XAIRealtimeCaptureStartSignal::take() {
  std::lock_guard guard(lock_);
  if (wasTaken_) return false;
  wasTaken_ = true;
  return true;
}

}  // namespace Orvanta
