#pragma once
// How a composition's pictures are made: the render size and frame rate,
// instructions that say which tracks play in which time range (with any
// data a compositor needs), and the compositor that turns their source
// frames into the frame shown. Without a compositor the topmost track's
// frame is drawn upright, fitted on black.
//
// Thread: the composition is a value. The compositor's render() runs on the
// renderer's own thread (never the main thread), one request at a time, and
// may be called again for the same time; it must not touch widgets.
#include <QImage>
#include <QSize>
#include <QTransform>

#include <any>
#include <atomic>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/platform/media/MediaError.h"
#include "app/platform/media/MediaTime.h"

namespace Orvanta {

struct MediaVideoCompositionInstruction {
  MediaTimeRange timeRange;
  // Tracks whose frames the compositor gets, bottom first.
  std::vector<int> layerTrackIDs;
  // The compositor's own data (looks, crops, titles); the engine never reads it.
  std::any payload;
};

struct MediaSourceFrame {
  // Premultiplied ARGB as decoded, not turned.
  QImage image;
  QTransform preferredTransform;
  MediaTime sourceTime;
};

struct MediaVideoCompositionRequest {
  MediaTime compositionTime;
  QSize renderSize;
  const MediaVideoCompositionInstruction* instruction = nullptr;
  // By track id; a track with no frame at this time (empty time) is absent.
  std::map<int, MediaSourceFrame> sourceFrames;
  // Set when the renderer no longer wants this frame; a compositor may stop early.
  const std::atomic<bool>* cancelled = nullptr;
};

class MediaVideoCompositor {
 public:
  virtual ~MediaVideoCompositor() = default;
  // A picture of renderSize (premultiplied ARGB), or the reason it failed.
  virtual std::expected<QImage, MediaError> render(const MediaVideoCompositionRequest& request) = 0;
};

struct MediaVideoComposition {
  QSize renderSize{1920, 1080};
  MediaTime frameDuration{20'000, mediaTimescale};
  std::vector<MediaVideoCompositionInstruction> instructions;
  std::shared_ptr<MediaVideoCompositor> compositor;

  const MediaVideoCompositionInstruction* instructionAt(MediaTime time) const;
};

}  // namespace Orvanta
