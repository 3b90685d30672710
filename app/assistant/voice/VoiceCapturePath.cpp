/*
 * Cuts the capture's bytes into 10 ms frames, cleans each against the matching stretch of
 * playback, and hands on resampled chunks with their levels. The capture sets the pace: playback
 * samples are pulled from the queue only when a microphone frame is full. Incomplete frames and
 * chunks stay in members between calls, so input may arrive in pieces of any size.
 */
#include "app/assistant/voice/VoiceCapturePath.h"

#include <QtEndian>

#include <algorithm>

namespace Orvanta {

std::expected<std::unique_ptr<XAIRealtimeVoiceCapturePath>, VoiceProcessingFailure> XAIRealtimeVoiceCapturePath::make(
    AudioCommandQueue<float>& farEnd, int echoDelayMilliseconds, LevelsHandler onLevels, AudioHandler onAudio) {
  VoiceProcessingSettings settings;
  settings.sampleRate = captureRate;
  settings.noiseSuppression = NoiseSuppressionLevel::moderate;
  settings.gainControl = true;
  settings.echoCancellation = true;
  settings.echoDelayMilliseconds = std::clamp(echoDelayMilliseconds, 0, 500);
  auto processor = VoiceProcessor::make(settings);
  if (!processor) return std::unexpected(processor.error());
  return std::unique_ptr<XAIRealtimeVoiceCapturePath>(
      new XAIRealtimeVoiceCapturePath(std::move(*processor), farEnd, std::move(onLevels), std::move(onAudio)));
}

XAIRealtimeVoiceCapturePath::XAIRealtimeVoiceCapturePath(std::unique_ptr<VoiceProcessor> processor,
                                                         AudioCommandQueue<float>& farEnd, LevelsHandler onLevels,
                                                         AudioHandler onAudio)
    : processor_(std::move(processor)),
      farEnd_(farEnd),
      resampler_(*XAIRealtimeInputAudioProcessor::make(captureRate, 1, chunkSamples + frameSamples)),
      onLevels_(std::move(onLevels)),
      onAudio_(std::move(onAudio)) {
  nearFrame_.reserve(frameSamples);
  farFrame_.resize(frameSamples);
  processed_.reserve(chunkSamples + frameSamples);
}

void XAIRealtimeVoiceCapturePath::take(std::span<const std::byte> bytes) {
  // An odd last byte is ignored, so a sample must not be split between two calls.
  const std::size_t count = bytes.size() / 2;
  for (std::size_t index = 0; index < count; ++index) {
    nearFrame_.push_back(qFromLittleEndian<std::int16_t>(bytes.data() + index * 2));
    if (nearFrame_.size() < frameSamples) continue;
    // The playback frame goes in before the microphone frame, so the processor has its reference
    // when it looks for echo.
    feedFarEnd();
    // A refused frame passes as it was.
    (void)processor_->processNearEnd(std::span<std::int16_t>(nearFrame_));
    processed_.insert(processed_.end(), nearFrame_.begin(), nearFrame_.end());
    nearFrame_.clear();
    // 1600 samples are needed but they come 480 at a time, so a chunk leaves after four frames
    // with 1920 samples, which fits the 2080 reserved.
    if (processed_.size() < chunkSamples) continue;
    const auto chunk = resampler_.resample(processed_);
    processed_.clear();
    if (chunk.empty()) continue;
    if (onLevels_) onLevels_(meter_.measure(chunk));
    if (onAudio_) onAudio_(chunk);
  }
}

void XAIRealtimeVoiceCapturePath::feedFarEnd() {
  // 10 ms at 24 kHz, each sample preceded by its midpoint with the last.
  for (std::size_t index = 0; index < frameSamples / 2; ++index) {
    // An empty queue reads as silence, so the far end still gets a full frame when nothing plays.
    const float value = farEnd_.pop().value_or(0.0f);
    // After 0.2, a new value of 0.4 writes 0.3 and then 0.4, as 9830 and 13106. The last value is
    // kept across frames, so the joins are smoothed as well.
    const float middle = (previousFar_ + value) / 2;
    farFrame_[index * 2] = static_cast<std::int16_t>(std::clamp(middle * 32767.0f, -32768.0f, 32767.0f));
    farFrame_[index * 2 + 1] = static_cast<std::int16_t>(std::clamp(value * 32767.0f, -32768.0f, 32767.0f));
    previousFar_ = value;
  }
  (void)processor_->feedFarEnd(std::span<const std::int16_t>(farFrame_));
}

}  // namespace Orvanta
