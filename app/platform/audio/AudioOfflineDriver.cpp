/*
 * Pulls audio from an engine on the calling thread and hands it on interleaved. The constructor
 * sizes the buffers and prepares the engine; render() then asks for block after block,
 * interleaving planar output before the sink sees it, and the overload that returns a vector uses
 * a sink that appends.
 */
#include "app/platform/audio/AudioOfflineDriver.h"

#include <algorithm>

namespace Orvanta {

AudioOfflineDriver::AudioOfflineDriver(AudioEngine& engine, AudioFormat format, std::size_t blockFrames)
    : engine_(engine),
      format_(format),
      blockFrames_(std::clamp<std::size_t>(blockFrames, 1, AudioEngine::maximumBlockFrames)),
      interleaved_(blockFrames_ * static_cast<std::size_t>(format.channels)) {
  if (engine_.layout() == AudioLayout::planar) {
    planes_.assign(static_cast<std::size_t>(format.channels), std::vector<float>(blockFrames_));
    for (auto& plane : planes_) planePointers_.push_back(plane.data());
  }
  engine_.prepare(format_);
}

std::size_t AudioOfflineDriver::render(std::size_t frames, const BlockSink& sink) {
  std::size_t made = 0;
  while (made < frames) {
    // With blocks of 512 and 1,200 frames wanted, it asks for 512, 512 and 176.
    const std::size_t asked = std::min(blockFrames_, frames - made);
    std::size_t got = 0;
    {
      // The mark ends with this scope, so the sink runs outside it.
      RealtimeAudioScope realtime;
      if (planes_.empty()) {
        got = engine_.process(AudioBlock::interleaved(interleaved_, format_.channels, asked));
      } else {
        got = engine_.process(AudioBlock::planar(planePointers_.data(), format_.channels, asked));
      }
      got = std::min(got, asked);
      if (!planes_.empty()) interleave(planePointers_.data(), format_.channels, got, interleaved_.data());
    }
    // Counted before the sink runs, so a block at which the sink stops is included.
    made += got;
    if (got > 0 && sink && !sink(interleaved_.data(), got)) break;
    if (got < asked) break;
  }
  return made;
}

std::vector<float> AudioOfflineDriver::render(std::size_t frames) {
  std::vector<float> out;
  out.reserve(frames * static_cast<std::size_t>(format_.channels));
  render(frames, [&](const float* samples, std::size_t count) {
    out.insert(out.end(), samples, samples + count * static_cast<std::size_t>(format_.channels));
    return true;
  });
  return out;
}

}  // namespace Orvanta
