#pragma once
// What every real-time stream of the sound layer runs: an engine that makes
// (or takes) one block of float samples at a time. The output stream calls
// it from its write callback, the offline driver from a plain loop, so one
// engine plays on the sound server and renders in tests and exports alike.
//
// Owner: whoever made the stream or the driver; the engine outlives both.
// Thread: prepare() and reset() off the audio thread, never while process()
// runs; process() on the stream's real-time thread, where it must not lock,
// allocate, do I/O, log or emit (docs/audio.md).
// Failures: none; an engine that has nothing to play returns fewer frames.
#include <cstddef>
#include <span>

namespace Orvanta {

enum class AudioLayout { interleaved, planar };

struct AudioFormat {
  int sampleRate = 48'000;
  int channels = 2;
};

// One block: `frames` frames of `channels` channels, either interleaved in
// one span or one span per channel.
class AudioBlock {
 public:
  static AudioBlock interleaved(std::span<float> samples, int channels, std::size_t frames) {
    return AudioBlock(AudioLayout::interleaved, channels, frames, samples.data(), nullptr);
  }
  static AudioBlock planar(float* const* planes, int channels, std::size_t frames) {
    return AudioBlock(AudioLayout::planar, channels, frames, nullptr, planes);
  }

  AudioLayout layout() const { return layout_; }
  int channels() const { return channels_; }
  std::size_t frames() const { return frames_; }

  float& at(int channel, std::size_t frame) const {
    return layout_ == AudioLayout::interleaved ? interleaved_[frame * static_cast<std::size_t>(channels_) + channel]
                                               : planes_[channel][frame];
  }
  // Interleaved blocks only.
  std::span<float> samples() const { return {interleaved_, frames_ * static_cast<std::size_t>(channels_)}; }
  // Planar blocks only.
  std::span<float> channel(int index) const { return {planes_[index], frames_}; }

 private:
  AudioBlock(AudioLayout layout, int channels, std::size_t frames, float* interleaved, float* const* planes)
      : layout_(layout), channels_(channels), frames_(frames), interleaved_(interleaved), planes_(planes) {}

  AudioLayout layout_;
  int channels_;
  std::size_t frames_;
  float* interleaved_;
  float* const* planes_;
};

class AudioEngine {
 public:
  // No block is longer: engines size their scratch for it.
  static constexpr std::size_t maximumBlockFrames = 4'096;
  // What a stream asks for in one call.
  static constexpr std::size_t streamBlockFrames = 1'024;

  virtual ~AudioEngine() = default;

  // The layout process() is given.
  virtual AudioLayout layout() const { return AudioLayout::interleaved; }
  // Before the first block of a format.
  virtual void prepare(const AudioFormat&) {}
  // Drops what the engine holds (a flush, a seek), while process() cannot run.
  virtual void reset() {}
  // Fills the block and returns the frames it made, from the start; fewer
  // than the block holds stops the stream's write until it is asked again.
  virtual std::size_t process(const AudioBlock& block) noexcept = 0;
};

// Copies `frames` frames of planar samples into one interleaved buffer.
void interleave(float* const* planes, int channels, std::size_t frames, float* interleaved) noexcept;

// True on a thread while a stream or the driver runs an engine's process():
// what a test build checks allocations and locks against.
bool isRealtimeAudioThread();

// Marks the calling thread as running process() for its lifetime.
class RealtimeAudioScope {
 public:
  RealtimeAudioScope();
  ~RealtimeAudioScope();
  RealtimeAudioScope(const RealtimeAudioScope&) = delete;
  RealtimeAudioScope& operator=(const RealtimeAudioScope&) = delete;

 private:
  bool previous_;
};

}  // namespace Orvanta
