#pragma once
// A composition's pictures, one frame at a time: for each frame time the
// instruction in force, the source frames of its tracks (decoded from the
// segments playing then, kept open while playback moves forward), and the
// compositor's picture. Playback, exports and tests read it.
//
// Owner: the caller; it keeps its own copies of the compositions.
// Thread: one thread at a time, never the main thread; the compositor runs on it.
// Failures: a source that cannot be read, or the compositor's error.
#include <QImage>

#include <atomic>
#include <expected>
#include <memory>
#include <optional>

#include "app/platform/media/MediaComposition.h"
#include "app/platform/media/MediaError.h"
#include "app/platform/media/MediaReaders.h"
#include "app/platform/media/MediaVideoComposition.h"

namespace Orvanta {

class MediaCompositionFrames {
 public:
  // Without a video composition: the composition's first video track's size
  // and frame rate, drawn as the default compositor draws. Each source's
  // decoder runs `decoderThreads` threads (0: FFmpeg's choice).
  MediaCompositionFrames(MediaComposition composition, std::optional<MediaVideoComposition> videoComposition,
                         int decoderThreads = 0);
  ~MediaCompositionFrames();
  MediaCompositionFrames(const MediaCompositionFrames&) = delete;
  MediaCompositionFrames& operator=(const MediaCompositionFrames&) = delete;

  QSize renderSize() const;
  MediaTime frameDuration() const;
  MediaTime duration() const;
  // The frame shown at `time` (snapped down to the frame grid); `time` in
  // the result is the grid time. The end and later times show the last frame.
  std::expected<MediaVideoFrame, MediaError> frame(MediaTime time, const std::atomic<bool>* cancelled = nullptr);
  // Closes every source's file and decoder and drops its frames; the next
  // frame() opens them again and seeks.
  void releaseSources();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace Orvanta
