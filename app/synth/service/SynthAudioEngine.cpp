#include "app/synth/service/SynthAudioEngine.h"

namespace Orvanta {

SynthAudioEngine::SynthAudioEngine(SynthRenderEngine& engine) : engine_(engine) {}

SynthAudioEngine::~SynthAudioEngine() = default;

void SynthAudioEngine::start() {
  if (running_) return;
  if (!stream_) {
    AudioOutputStream::Options options;
    options.format = AudioFormat{SynthRenderEngine::sampleRate, 2};
    options.name = "Synthesizer";
    options.role = "music";
    // Keys are heard within a few blocks.
    options.targetLatency = std::chrono::microseconds(30'000);
    auto stream = std::make_unique<AudioOutputStream>(engine_, options);
    if (auto connected = stream->connect(); !connected) {
      errorDescription_ = connected.error();
      return;
    }
    stream_ = std::move(stream);
  }
  stream_->setRunning(true);
  running_ = true;
  errorDescription_.reset();
}

void SynthAudioEngine::pause() {
  if (!stream_ || !running_) return;
  stream_->setRunning(false);
  running_ = false;
}

}  // namespace Orvanta
