#pragma once
// The microphone's way to the voice: 48 kHz mono 16-bit capture in 10 ms
// frames through the voice processor (echo cancellation against the far end
// the playback made, at 24 kHz, doubled to the capture's rate; gain control;
// noise suppression), then the resampler to the voice format, a chunk about
// every 33 ms with its 28 levels.
// Owner: the audio input. Thread: take() on the capture's thread; the far
// end is filled by the playback's thread. Past the processor, take() locks
// and allocates nothing: the resampler, the meter and the frames work in
// room made with the path, and the handlers get views of it.
// Failures: make() says why there is no processor.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "app/assistant/voice/VoiceSignalProcessing.h"
#include "app/platform/audio/AudioCommandQueue.h"
#include "app/platform/audio/VoiceProcessor.h"

namespace Orvanta {

class XAIRealtimeVoiceCapturePath {
 public:
  static constexpr int captureRate = 48'000;
  static constexpr std::size_t frameSamples = captureRate / 100;
  // max(rate / 30, 512).
  static constexpr std::size_t chunkSamples = std::max<std::size_t>(captureRate / 30, 512);

  // Views valid during the call only.
  using LevelsHandler = std::function<void(std::span<const double> levels)>;
  using AudioHandler = std::function<void(std::span<const std::byte> chunk)>;

  // `farEnd` (what was played, 24 kHz, -1...1) outlives the path.
  static std::expected<std::unique_ptr<XAIRealtimeVoiceCapturePath>, VoiceProcessingFailure> make(
      AudioCommandQueue<float>& farEnd, int echoDelayMilliseconds, LevelsHandler onLevels, AudioHandler onAudio);

  // Interleaved 16-bit little-endian mono samples of the capture.
  void take(std::span<const std::byte> bytes);
  bool isEchoCancelling() const { return processor_->settings().echoCancellation; }

 private:
  XAIRealtimeVoiceCapturePath(std::unique_ptr<VoiceProcessor> processor, AudioCommandQueue<float>& farEnd,
                              LevelsHandler onLevels, AudioHandler onAudio);
  void feedFarEnd();

  std::unique_ptr<VoiceProcessor> processor_;
  AudioCommandQueue<float>& farEnd_;
  XAIRealtimeInputAudioProcessor resampler_;
  VoiceLevelMeter meter_;
  LevelsHandler onLevels_;
  AudioHandler onAudio_;
  std::vector<std::int16_t> nearFrame_;
  std::vector<std::int16_t> farFrame_;
  std::vector<std::int16_t> processed_;
  float previousFar_ = 0;
};

}  // namespace Orvanta
