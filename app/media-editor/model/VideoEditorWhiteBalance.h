#pragma once
// White balance from a grey patch: the frame of a clip rendered with its
// brightness, exposure, saturation and grade (at most 960 × 540, upright),
// the 7 × 7 patch average around a point, and the failures with their texts.
// The model's loadWhiteBalanceFrame and applyWhiteBalance use these.
//
// Thread: makeWhiteBalanceFrame blocks on decoding (call it on a worker);
// the rest is pure, any thread.
#include <QImage>
#include <QPointF>
#include <QString>
#include <QUuid>

#include <array>
#include <expected>
#include <optional>
#include <stop_token>

#include "app/interfaces/media-editor/VideoEditorRecords.h"

namespace Orvanta {

enum class VideoEditorWhiteBalanceError { selectFrame, changed, unavailable, unsuitable };
QString message(VideoEditorWhiteBalanceError error);

// An error of ours, or the decoder's own text; neither for a cancellation,
// which the caller that cancelled ignores.
struct VideoEditorWhiteBalanceFailure {
  std::optional<VideoEditorWhiteBalanceError> error;
  QString text;
  static VideoEditorWhiteBalanceFailure of(VideoEditorWhiteBalanceError error) { return {error, message(error)}; }
  static VideoEditorWhiteBalanceFailure cancelled() { return {}; }
  bool isCancellation() const { return !error && text.isEmpty(); }
};

struct VideoEditorWhiteBalanceFrame {
  // Opaque 8-bit sRGB (Format_RGBA8888), within 960 × 540.
  QImage image;
  // The clip as it was when loading began, whose grade the image shows.
  VideoEditorClip clip;
  QUuid projectID;
};

inline constexpr int whiteBalanceFrameWidth = 960;
inline constexpr int whiteBalanceFrameHeight = 540;

// `path` is the clip's playback file, or its picture for a still. `stop` is
// checked before the decode and after it, and the video decoder reads it
// between packets (a still's picture is read to its end).
std::expected<VideoEditorWhiteBalanceFrame, VideoEditorWhiteBalanceFailure> makeWhiteBalanceFrame(
    const VideoEditorClip& clip, const QString& path, bool isStill, double sourceTime, const QUuid& projectID,
    std::stop_token stop = {});

// The mean red, green and blue of the 7 × 7 patch around the normalised
// point (0...1 each way, from the top left), cut at the image's edges: taken
// in linear light, given gamma-encoded (sRGB, 0...1); none outside the image
// or for a patch not opaque.
std::optional<std::array<double, 3>> averagePatchColor(const QImage& image, QPointF point);

}  // namespace Orvanta
