/*
 * Produces the picture a grey patch is picked from and measures the patch. A clip's frame is
 * decoded or its still read, reduced to fit the box, given the clip's picture settings and
 * returned with the clip and project it came from. The patch average is then read from that
 * already graded image, in linear light. No state is shared between calls apart from a constant
 * lookup table, and failures come back as values.
 */
#include "app/media-editor/model/VideoEditorWhiteBalance.h"

#include <QCoreApplication>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "app/media-editor/pipeline/VideoEditorStillFrames.h"
#include "app/media-editor/rendering/VideoEditorColorPass.h"
#include "app/platform/media/MediaReaders.h"

namespace Orvanta {

QString message(VideoEditorWhiteBalanceError error) {
  switch (error) {
    case VideoEditorWhiteBalanceError::selectFrame:
      return QCoreApplication::translate("VideoEditor", "Move the playhead inside the selected video clip.");
    case VideoEditorWhiteBalanceError::changed:
      return QCoreApplication::translate("VideoEditor", "The clip changed. Open the frame picker again.");
    case VideoEditorWhiteBalanceError::unavailable:
      return QCoreApplication::translate("VideoEditor", "Could not load this video frame.");
    case VideoEditorWhiteBalanceError::unsuitable:
      return QCoreApplication::translate("VideoEditor",
                                         "Choose a midtone gray patch, away from black or clipped highlights.");
  }
  return {};
}

std::expected<VideoEditorWhiteBalanceFrame, VideoEditorWhiteBalanceFailure> makeWhiteBalanceFrame(
    const VideoEditorClip& clip, const QString& path, bool isStill, double sourceTime, const QUuid& projectID,
    std::stop_token stop) {
  if (stop.stop_requested()) return std::unexpected(VideoEditorWhiteBalanceFailure::cancelled());
  QImage picture;
  // The still reader is given only a width, so a tall picture can still exceed the box height; the
  // scaling further down handles that.
  if (isStill) {
    picture = videoEditorImageThumbnail(QUrl::fromLocalFile(path), whiteBalanceFrameWidth);
  } else {
    MediaImageGenerator::Options options;
    options.maximumSize = QSize(whiteBalanceFrameWidth, whiteBalanceFrameHeight);
    // Zero tolerance on both sides asks for the frame at the requested time rather than a nearby
    // one that is cheaper to decode.
    options.toleranceBefore = MediaTime::fromSeconds(0);
    options.toleranceAfter = MediaTime::fromSeconds(0);
    options.appliesPreferredTransform = true;
    // The stop reaches the decoder, so a closed picker does not leave an
    // exact-frame decode from a far keyframe running to its end.
    auto frame =
        MediaImageGenerator(path, options).image(MediaTime::fromSeconds(std::max(sourceTime, 0.0), 600000), stop);
    // Cancellation is separated first, because otherwise the decoder's description would be
    // returned as an ordinary failure text.
    if (!frame && frame.error().isCancellation()) return std::unexpected(VideoEditorWhiteBalanceFailure::cancelled());
    if (!frame) return std::unexpected(VideoEditorWhiteBalanceFailure{std::nullopt, frame.error().description()});
    picture = std::move(frame->image);
  }
  if (stop.stop_requested()) return std::unexpected(VideoEditorWhiteBalanceFailure::cancelled());
  // This must come before the scale is computed, since a null image has zero width and height and
  // both are divisors.
  if (picture.isNull()) return std::unexpected(VideoEditorWhiteBalanceFailure::of(VideoEditorWhiteBalanceError::unavailable));
  // Only ever reduced, to fit the box.
  const double scale = std::min(double(whiteBalanceFrameWidth) / picture.width(),
                                double(whiteBalanceFrameHeight) / picture.height());
  // One factor serves both sides, so the proportions hold. A 1080 × 1920 picture gets min(0.889,
  // 0.281), giving 304 × 540. The floor of 1 matters for extreme shapes: 10000 × 5 scales to a
  // height of 0.48, which would round to 0.
  if (scale < 1) {
    picture = picture.scaled(std::max(1, int(std::lround(picture.width() * scale))),
                             std::max(1, int(std::lround(picture.height() * scale))), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
  }
  picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // The settings are applied after the reduction, so fewer pixels are processed.
  applyPictureSettings(picture, {clip.brightness, clip.exposure, clip.saturation, clip.color});
  QImage image = picture.convertToFormat(QImage::Format_RGBA8888);
  if (image.isNull()) return std::unexpected(VideoEditorWhiteBalanceFailure::of(VideoEditorWhiteBalanceError::unavailable));
  return VideoEditorWhiteBalanceFrame{std::move(image), clip, projectID};
}

std::optional<std::array<double, 3>> averagePatchColor(const QImage& image, QPointF point) {
  const double x = point.x(), y = point.y();
  // The finite test is needed because NaN passes all four range comparisons, and converting it to
  // int below would be undefined.
  if (!std::isfinite(x) || !std::isfinite(y) || x < 0 || x > 1 || y < 0 || y > 1 || image.isNull()) return std::nullopt;
  const QImage pixels = image.convertToFormat(QImage::Format_RGBA8888);
  const int width = pixels.width(), height = pixels.height();
  // A coordinate of exactly 1 would land one past the edge: 1 × 960 gives column 960, which is
  // brought back to 959.
  const int column = std::min(int(std::floor(x * width)), width - 1);
  const int row = std::min(int(std::floor(y * height)), height - 1);
  // Near an edge the patch shrinks instead of repeating pixels. At the top left pixel it covers 0
  // to 3 each way, 16 pixels, and the mean divides by that reduced count.
  const QRect patch = QRect(column - 3, row - 3, 7, 7) & pixels.rect();
  // The mean is taken in linear light and encoded back: an edge between
  // two greys averages to the grey the eye sees there, not a darker one.
  static const std::array<double, 256> linear = [] {
    std::array<double, 256> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
      const double c = double(i) / 255;
      table[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return table;
  }();
  std::array<double, 4> sum{};
  for (int r = patch.top(); r <= patch.bottom(); ++r) {
    const uchar* line = pixels.constScanLine(r);
    for (int c = patch.left(); c <= patch.right(); ++c) {
      for (std::size_t k = 0; k < 3; ++k) sum[k] += linear[line[c * 4 + int(k)]];
      sum[3] += line[c * 4 + 3] / 255.0;
    }
  }
  const double count = double(patch.width()) * patch.height();
  // The mean opacity must exceed 0.99, so a single fully transparent pixel in a whole patch
  // (48/49, about 0.98) already rejects it.
  if (!(sum[3] / count > 0.99)) return std::nullopt;
  // The inverse of the table above, applied to the mean. Equal parts black and white average to
  // 0.5 in linear light and come back as about 0.735.
  const auto encoded = [count](double total) {
    const double l = total / count;
    return l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
  };
  return std::array<double, 3>{encoded(sum[0]), encoded(sum[1]), encoded(sum[2])};
}

}  // namespace Orvanta
