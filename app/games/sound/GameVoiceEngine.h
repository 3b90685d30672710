#pragma once
// The render side of the game voice mixer: a fixed set of voices, each one
// mono sound played once or looped, at its own gain, pan and playback rate
// (linear resampling), summed into a stereo block under a master gain.
//
// Owner: the mixer (GameVoiceMixer), which keeps every sound a voice may
// read alive until processedSequence() says the voice has let go of it.
// Thread: post() and the parameter setters from one producer (the main
// thread); process() on the stream's real-time thread, where it takes no
// lock and allocates nothing (docs/audio.md).
// Failures: post() refuses when its queue is full.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "app/games/sound/GameSoundBuffer.h"
#include "app/platform/audio/AudioCommandQueue.h"
#include "app/platform/audio/AudioEngine.h"

namespace Orvanta {

struct GameVoiceCommand {
  enum class Kind { play, stop, stopAll };
  Kind kind = Kind::stop;
  int voice = 0;
  // Kept alive by the mixer; see processedSequence().
  const GameSoundBuffer* sound = nullptr;
  bool loops = false;
  std::uint64_t sequence = 0;
};

class GameVoiceEngine final : public AudioEngine {
 public:
  static constexpr int maximumVoices = 16;
  static constexpr int channels = 2;

  GameVoiceEngine(int voiceCount, float masterGain);

  int voiceCount() const { return voiceCount_; }

  // Producer thread.
  bool post(const GameVoiceCommand& command) { return commands_.push(command); }
  void setGain(int voice, float gain) { voices_[voice].gain.store(gain, std::memory_order_relaxed); }
  void setPan(int voice, float pan) { voices_[voice].pan.store(pan, std::memory_order_relaxed); }
  void setRate(int voice, float rate) { voices_[voice].rate.store(rate, std::memory_order_relaxed); }
  float gain(int voice) const { return voices_[voice].gain.load(std::memory_order_relaxed); }
  float pan(int voice) const { return voices_[voice].pan.load(std::memory_order_relaxed); }
  float rate(int voice) const { return voices_[voice].rate.load(std::memory_order_relaxed); }
  // The sequence of the last command the render thread has applied.
  std::uint64_t processedSequence() const { return processed_.load(std::memory_order_acquire); }
  // Whether the voice was sounding at the end of the last block.
  bool isSounding(int voice) const { return voices_[voice].sounding.load(std::memory_order_relaxed); }

  void prepare(const AudioFormat& format) override;
  std::size_t process(const AudioBlock& block) noexcept override;

 private:
  struct Voice {
    std::atomic<float> gain{1};
    std::atomic<float> pan{0};
    std::atomic<float> rate{1};
    std::atomic<bool> sounding{false};
    // Render thread only.
    const GameSoundBuffer* sound = nullptr;
    bool loops = false;
    double position = 0;
    float leftGain = 0;
    float rightGain = 0;
  };

  void apply(const GameVoiceCommand& command) noexcept;
  void render(Voice& voice, const AudioBlock& block) noexcept;

  const int voiceCount_;
  const float masterGain_;
  // Source frames per output frame at rate 1.
  double step_ = 1;
  std::array<Voice, maximumVoices> voices_;
  AudioCommandQueue<GameVoiceCommand> commands_{256};
  std::atomic<std::uint64_t> processed_{0};
};

}  // namespace Orvanta
