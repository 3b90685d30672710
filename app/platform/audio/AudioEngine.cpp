/*
 * Interleaves planar samples and keeps a per-thread mark of running audio processing.
 */
#include "app/platform/audio/AudioEngine.h"

namespace Orvanta {

namespace {
thread_local bool realtimeAudioThread = false;
}  // namespace

void interleave(float* const* planes, int channels, std::size_t frames, float* interleaved) noexcept {
  const auto count = static_cast<std::size_t>(channels);
  for (std::size_t frame = 0; frame < frames; ++frame) {
    // In stereo, frame 3 of channel 1 lands at 3 * 2 + 1 = 7.
    for (std::size_t channel = 0; channel < count; ++channel) interleaved[frame * count + channel] = planes[channel][frame];
  }
}

bool isRealtimeAudioThread() { return realtimeAudioThread; }

RealtimeAudioScope::RealtimeAudioScope() : previous_(realtimeAudioThread) { realtimeAudioThread = true; }

// Restores rather than clears, so an inner scope's end leaves the outer one marked.
RealtimeAudioScope::~RealtimeAudioScope() { realtimeAudioThread = previous_; }

}  // namespace Orvanta
