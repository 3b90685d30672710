#pragma once
// A microphone for tests: the built-in device (or none), a start that may
// fail, and chunks the test hands in where the capture's thread would.
#include <QThread>

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>

#include "app/synth/service/SynthesizerService.h"

namespace OrvantaTest {

// What the fake capture shares with the test.
struct MicrophoneRig {
  std::mutex lock;
  std::function<void(const Orvanta::RecorderPCMChunk&)> onChunk;
  std::atomic<int> made{0};
  std::atomic<int> starts{0};
  std::atomic<int> stops{0};
  std::atomic<bool> hasDevice{true};
  std::atomic<bool> holdLookup{false};
  std::optional<QString> startError;

  void deliver(const Orvanta::RecorderPCMChunk& chunk) {
    std::scoped_lock guard(lock);
    if (onChunk) onChunk(chunk);
  }
};

class FakeMicrophone final : public Orvanta::SynthesizerService::MicrophoneSource {
 public:
  explicit FakeMicrophone(std::shared_ptr<MicrophoneRig> rig) : rig_(std::move(rig)) { ++rig_->made; }
  std::optional<Orvanta::AudioInputDevice> builtInDevice() override {
    while (rig_->holdLookup.load()) QThread::msleep(1);
    if (!rig_->hasDevice) return std::nullopt;
    return Orvanta::AudioInputDevice{QStringLiteral("mic"), 3, QStringLiteral("Built-in Microphone")};
  }
  std::expected<void, QString> start(const Orvanta::AudioInputDevice&, std::function<void(const Orvanta::RecorderPCMChunk&)> onChunk) override {
    ++rig_->starts;
    if (rig_->startError) return std::unexpected(*rig_->startError);
    std::scoped_lock guard(rig_->lock);
    rig_->onChunk = std::move(onChunk);
    return {};
  }
  void stop() override {
    std::scoped_lock guard(rig_->lock);
    if (rig_->onChunk) ++rig_->stops;
    rig_->onChunk = nullptr;
  }

 private:
  std::shared_ptr<MicrophoneRig> rig_;
};

// `frames` mono frames at `rate` of a sine of `amplitude` (0: silence).
inline Orvanta::RecorderPCMChunk tone(std::size_t frames, std::uint32_t rate, double amplitude) {
  Orvanta::RecorderPCMChunk chunk;
  chunk.sampleRate = rate;
  chunk.channelCount = 1;
  chunk.pcm16Interleaved.resize(static_cast<qsizetype>(frames * 2));
  for (std::size_t frame = 0; frame < frames; ++frame) {
    const auto value =
        static_cast<std::int16_t>(std::lround(amplitude * 32'767 * std::sin(2 * std::numbers::pi * 300 * frame / rate)));
    std::memcpy(chunk.pcm16Interleaved.data() + frame * 2, &value, 2);
  }
  return chunk;
}

}  // namespace OrvantaTest
