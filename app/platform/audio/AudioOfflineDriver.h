#pragma once
// Runs an engine without a device: block after block into memory, as a
// stream's callback would, for tests and exports. The thread that calls
// render() is marked real-time while each block is processed.
//
// Owner: the caller; the engine outlives the driver. Thread: one thread at a
// time. Failures: a block size of 0 or over AudioEngine::maximumBlockFrames
// is clamped into range.
#include <cstddef>
#include <functional>
#include <vector>

#include "app/platform/audio/AudioEngine.h"

namespace Orvanta {

class AudioOfflineDriver {
 public:
  AudioOfflineDriver(AudioEngine& engine, AudioFormat format, std::size_t blockFrames = AudioEngine::streamBlockFrames);

  std::size_t blockFrames() const { return blockFrames_; }

  // Called after each block with its interleaved samples (the frames the
  // engine made); a false return stops the render.
  using BlockSink = std::function<bool(const float* interleaved, std::size_t frames)>;

  // Renders up to `frames` frames (stopping early where the engine makes
  // fewer than a block asks) and returns the frames made.
  std::size_t render(std::size_t frames, const BlockSink& sink);
  // The same into one interleaved buffer.
  std::vector<float> render(std::size_t frames);

 private:
  AudioEngine& engine_;
  AudioFormat format_;
  std::size_t blockFrames_;
  // Made once, so that rendering allocates nothing of the driver's own.
  std::vector<float> interleaved_;
  std::vector<std::vector<float>> planes_;
  std::vector<float*> planePointers_;
};

}  // namespace Orvanta
