#pragma once
// A composition's sound as one stream: every audio track decoded from its
// segments, resampled and time-scaled as its mix says, turned by its volume
// and passed through its tap, then summed. The player's mix thread and the
// exports read it; tests render with it offline.
//
// Owner: the caller; the reader keeps its own copy of composition and mix,
// and one decoder per segment it is playing.
// Thread: one thread at a time, never the main thread; taps run on it.
// Failures: a segment's file that cannot be read fails the read with its
// error (empty time and past-the-end read as silence).
#include <cstddef>
#include <expected>
#include <memory>
#include <span>

#include "app/platform/media/MediaAudioMix.h"
#include "app/platform/media/MediaComposition.h"
#include "app/platform/media/MediaError.h"
#include "app/platform/media/MediaTime.h"

namespace Orvanta {

class MediaMixdownReader {
 public:
  struct Options {
    int sampleRate = 48'000;
    int channels = 2;
    // Largest read; taps are prepared for it.
    std::size_t maximumFrames = 4'096;
  };

  MediaMixdownReader(MediaComposition composition, MediaAudioMix mix, Options options);
  MediaMixdownReader(MediaComposition composition, MediaAudioMix mix);
  // Unprepares the taps.
  ~MediaMixdownReader();
  MediaMixdownReader(const MediaMixdownReader&) = delete;
  MediaMixdownReader& operator=(const MediaMixdownReader&) = delete;

  int sampleRate() const;
  int channels() const;
  // The composition's length; reads past it return 0 frames.
  MediaTime duration() const;
  // Interleaved float frames; returns the frames written (fewer only at the
  // end). Any length: taps get it in pieces of at most maximumFrames. Once a
  // segment plays, reads allocate nothing.
  std::expected<std::size_t, MediaError> read(std::span<float> interleaved);
  // The next read starts at `time`; taps see startOfStream.
  std::expected<void, MediaError> seek(MediaTime time);
  // Over the output rate as timescale, as are the times the taps get.
  MediaTime position() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace Orvanta
