/*
 * Puts the sound layer's input capture behind the recorder's capture interface: calls go on to one
 * owned AudioRecorderInputCapture, and the factory hands out just the interface.
 */
#include "app/audio/recorder/RecorderInputCapturing.h"

#include "app/platform/audio/AudioInputCapture.h"

namespace Orvanta {

namespace {

class SoundServerInputCapture final : public RecorderInputCapturing {
 public:
  std::expected<void, QString> start(const std::optional<AudioInputDevice>& device, bool voiceProcessing,
                                     ChunkHandler onChunk, LevelHandler onLevels) override {
    auto started = capture_.start(device, voiceProcessing, std::move(onChunk), std::move(onLevels));
    // The capture's error is reduced to its message text here, so its type goes no further than
    // this adapter.
    if (!started) return std::unexpected(started.error().message());
    return {};
  }
  void stop() override { capture_.stop(); }
  bool isRunning() const override { return capture_.isRunning(); }

 private:
  AudioRecorderInputCapture capture_;
};

}  // namespace

std::unique_ptr<RecorderInputCapturing> makeSoundServerInputCapture() {
  return std::make_unique<SoundServerInputCapture>();
}

}  // namespace Orvanta
