#pragma once
// A test engine: a sine (or a one-cycle table handed in from the main
// thread) at a frequency and gain that commands from two producer threads
// change, on every channel.
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "app/platform/audio/AudioCommandQueue.h"
#include "app/platform/audio/AudioEngine.h"

namespace OrvantaTest {

struct ToneTable {
  explicit ToneTable(std::size_t size) : samples(size) {
    for (std::size_t i = 0; i < size; ++i) samples[i] = static_cast<float>(std::sin(2 * std::numbers::pi * i / size));
  }
  std::vector<float> samples;
};

class ToneEngine final : public Orvanta::AudioEngine {
 public:
  struct Command {
    double frequency = 0;
    float gain = 0;
  };

  explicit ToneEngine(double frequency, Orvanta::AudioLayout layout = Orvanta::AudioLayout::interleaved)
      : layout_(layout), frequency_(frequency) {}

  // One queue per producer thread.
  Orvanta::AudioCommandQueue<Command> controlCommands{64};
  Orvanta::AudioCommandQueue<Command> automationCommands{64};
  Orvanta::AudioObjectHandoff<ToneTable> tables{4};

  Orvanta::AudioLayout layout() const override { return layout_; }
  void prepare(const Orvanta::AudioFormat& format) override { sampleRate_ = format.sampleRate; }
  void reset() override { phase_ = 0; }

  std::size_t process(const Orvanta::AudioBlock& block) noexcept override {
    for (auto* queue : {&controlCommands, &automationCommands}) {
      while (auto command = queue->pop()) {
        frequency_ = command->frequency;
        gain_ = command->gain;
        ++commandsApplied;
      }
    }
    if (ToneTable* next = tables.receive()) {
      tables.retire(table_);
      table_ = next;
    }
    const double step = frequency_ / sampleRate_;
    for (std::size_t frame = 0; frame < block.frames(); ++frame) {
      float value = 0;
      if (table_ != nullptr) {
        value = table_->samples[static_cast<std::size_t>(phase_ * table_->samples.size()) % table_->samples.size()];
      } else {
        value = static_cast<float>(std::sin(2 * std::numbers::pi * phase_));
      }
      for (int channel = 0; channel < block.channels(); ++channel) block.at(channel, frame) = value * gain_;
      phase_ += step;
      phase_ -= std::floor(phase_);
    }
    return block.frames();
  }

  // Read after the render, on the thread that rendered or joined it.
  std::size_t commandsApplied = 0;

  // The table in use is freed with the engine, off the audio thread.
  ~ToneEngine() override { delete table_; }

 private:
  Orvanta::AudioLayout layout_;
  double frequency_;
  float gain_ = 0.5F;
  int sampleRate_ = 48'000;
  double phase_ = 0;
  ToneTable* table_ = nullptr;
};

}  // namespace OrvantaTest
