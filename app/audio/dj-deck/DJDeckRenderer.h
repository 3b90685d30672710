#pragma once
// A deck's engine: plays one decoded track with a smoothed fractional
// playhead (normal play, a playback rate, or a scratch chasing a target),
// four-point cubic interpolation, and a high-pass and a low-pass share that
// glide to their targets with the gain, so that no change clicks.
//
// Owner: the deck; the renderer outlives its output stream.
// Thread: the setters, send() and the published reads from the main thread;
// process() on the stream's real-time thread. Gain, rate and filter targets
// are atomics; transport changes (mode, seek, scratch) arrive through one
// command queue; position and mode are published per block.
// Failures: send() refuses while the queue is full.
#include <atomic>
#include <cstdint>
#include <cstddef>
#include <memory>

#include "app/platform/audio/AudioCommandQueue.h"
#include "app/platform/audio/AudioEngine.h"
#include "app/audio/dj-deck/DJDeckPCM.h"

namespace Orvanta {

class DJDeckRenderer final : public AudioEngine {
 public:
  enum class Mode { paused, playing, scratching };

  struct Command {
    enum class Kind {
      // Playing; first back to the start when the playhead stands at the end.
      play,
      // Paused with the velocity 0, at once.
      pause,
      // Playhead and target to `frame`, velocity 0, filter memories cleared.
      seek,
      // Scratching from where the playhead stands.
      beginScratch,
      // The target `frame` and the commanded velocity `step`.
      scratchStep,
      // Back to playing at the playback rate when `resumePlaying`, else paused.
      endScratch,
    };
    Kind kind = Kind::pause;
    double frame = 0;
    double step = 0;
    bool resumePlaying = false;
  };

  static constexpr int filterSlots = 32;

  explicit DJDeckRenderer(std::shared_ptr<const DJDeckPCM> pcm);

  const DJDeckPCM& pcm() const { return *pcm_; }
  AudioLayout layout() const override { return AudioLayout::planar; }
  std::size_t process(const AudioBlock& block) noexcept override;

  bool send(const Command& command) noexcept { return commands_.push(command); }
  // How many commands the render side has applied: once it matches what was
  // sent, the published frame is where they left the playhead.
  std::uint64_t appliedCommands() const { return appliedCommands_.load(std::memory_order_acquire); }
  // Applies waiting commands on the caller's thread: only while no stream
  // runs the engine (no sound server), so that the deck still moves.
  void applyCommands() noexcept;

  void setPlaybackRate(double rate) { playbackRate_.store(rate, std::memory_order_relaxed); }
  void setOutputGain(double gain) { outputGain_.store(gain, std::memory_order_relaxed); }
  void setHighPassAmount(double amount) { highPassAmount_.store(amount, std::memory_order_relaxed); }
  void setLowPassEnabled(bool enabled) { lowPassEnabled_.store(enabled, std::memory_order_relaxed); }

  // The playhead in source frames and the mode, as of the last block.
  double publishedFrame() const { return publishedFrame_.load(std::memory_order_acquire); }
  Mode publishedMode() const { return publishedMode_.load(std::memory_order_acquire); }
  // The main thread's own view right after a command, until the next block.
  void publish(double frame, Mode mode);

  // The velocity in source frames per output frame (tests).
  double velocity() const { return publishedVelocity_.load(std::memory_order_relaxed); }

 private:
  void apply(const Command& command) noexcept;
  void resetFilters() noexcept;

  std::shared_ptr<const DJDeckPCM> pcm_;
  AudioCommandQueue<Command> commands_{256};

  std::atomic<double> playbackRate_{1};
  std::atomic<double> outputGain_{1};
  std::atomic<double> highPassAmount_{0};
  std::atomic<bool> lowPassEnabled_{false};
  std::atomic<double> publishedFrame_{0};
  std::atomic<std::uint64_t> appliedCommands_{0};
  std::atomic<Mode> publishedMode_{Mode::paused};
  std::atomic<double> publishedVelocity_{0};

  // The audio thread's own state.
  Mode mode_ = Mode::paused;
  double frame_ = 0;
  double targetFrame_ = 0;
  double scratchStep_ = 0;
  double commandedScratchStep_ = 0;
  double samplesSinceScratchCommand_ = 0;
  double gain_ = 0;
  double highPassMix_ = 0;
  double lowPassMix_ = 0;
  float highPassPreviousInput_[filterSlots] = {};
  float highPassPreviousOutput_[filterSlots] = {};
  float lowPassPreviousOutput_[filterSlots] = {};
};

}  // namespace Orvanta
