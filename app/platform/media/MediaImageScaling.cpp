/*
 * Resamples a picture with one libswscale call between two packed 32-bit images of the same
 * layout, so that only the size changes. The library is checked first, then the arguments, then
 * each allocation, and every failure leaves through the returned error. The scaler context lives
 * for a single call, so calls share only the loaded function table.
 */
#include "app/platform/media/MediaImageScaling.h"

#include "app/platform/media/MediaHandles.h"
#include "app/platform/media/MediaLibraries.h"

namespace Orvanta {

std::expected<QImage, MediaError> lanczosScaled(const QImage& image, QSize size) {
  using media::ffmpegError, media::requireSwscale, media::swscale;
  if (auto loaded = requireSwscale(); !loaded) return std::unexpected(loaded.error());
  if (image.isNull() || size.isEmpty()) return std::unexpected(ffmpegError(AVERROR(EINVAL)));
  QImage source = image;
  switch (source.format()) {
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_ARGB32:
    case QImage::Format_RGB32:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBX8888: break;
    // Other formats, a greyscale one for example, become premultiplied ARGB here, and the result
    // then has that format too.
    default: source = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  // The four channels are filtered alike, so the byte order only has to
  // match on both sides.
  const bool wordOrder = source.format() == QImage::Format_ARGB32_Premultiplied ||
                         source.format() == QImage::Format_ARGB32 || source.format() == QImage::Format_RGB32;
  // Qt's ARGB32 formats are 32-bit words, 0xAARRGGBB, so a little-endian machine holds the bytes
  // as B, G, R, A. The RGBA8888 formats are defined by byte order and need no such choice.
  const AVPixelFormat format =
      wordOrder ? (Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? AV_PIX_FMT_BGRA : AV_PIX_FMT_ARGB) : AV_PIX_FMT_RGBA;
  media::Scaler scaler(
      swscale().sws_getCachedContext(nullptr, source.width(), source.height(), format, size.width(), size.height(),
                                     format, SWS_LANCZOS | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                                     nullptr));
  if (!scaler) return std::unexpected(ffmpegError(AVERROR(EINVAL)));
  QImage target(size, source.format());
  if (target.isNull()) return std::unexpected(ffmpegError(AVERROR(ENOMEM)));
  const std::uint8_t* sourcePlanes[4] = {source.constBits(), nullptr, nullptr, nullptr};
  const int sourceStrides[4] = {int(source.bytesPerLine()), 0, 0, 0};
  std::uint8_t* targetPlanes[4] = {target.bits(), nullptr, nullptr, nullptr};
  const int targetStrides[4] = {int(target.bytesPerLine()), 0, 0, 0};
  const int rows =
      swscale().sws_scale(scaler.get(), sourcePlanes, sourceStrides, 0, source.height(), targetPlanes, targetStrides);
  // sws_scale returns the rows it wrote; fewer than asked for would leave part of the target
  // uninitialised.
  if (rows != size.height()) return std::unexpected(ffmpegError(AVERROR(EINVAL)));
  return target;
}

}  // namespace Orvanta
