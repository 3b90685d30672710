#include "app/synth/service/SynthAudioEngine.h"

namespace Orvanta {

namespace {

// A server that is still away is asked again after this long.
constexpr std::chrono::milliseconds reconnectInterval{1'000};

}  // namespace

SynthAudioEngine::SynthAudioEngine(SynthRenderEngine& engine) : engine_(engine) {}

SynthAudioEngine::~SynthAudioEngine() = default;

bool SynthAudioEngine::isRunning() const { return running_ && !(stream_ && stream_->serverLost()); }

void SynthAudioEngine::start() {
  wanted_ = true;
  // A stream whose server went away plays nothing again: a new one is made.
  if (stream_ && stream_->serverLost()) {
    stream_.reset();
    running_ = false;
  }
  if (running_) return;
  if (!stream_) {
    lastAttempt_ = std::chrono::steady_clock::now();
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

bool SynthAudioEngine::recover() {
  if (!wanted_ || isRunning()) return false;
  if (std::chrono::steady_clock::now() - lastAttempt_ < reconnectInterval) return false;
  start();
  return true;
}

void SynthAudioEngine::pause() {
  wanted_ = false;
  if (!stream_ || !running_) return;
  stream_->setRunning(false);
  running_ = false;
}

}  // namespace Orvanta
