/*
 * Decodes the primary image of a HEIF file into an RGBA picture that owns its pixels. The libheif
 * steps depend on each other in order: context, file, primary handle, pixel count, decode, plane;
 * a failure in one of them ends in the same corrupt-file error, while a missing library keeps its
 * own. Each libheif object gets an owner once it is known to exist, so an early return releases
 * image, handle and context in that order.
 */
#include "app/platform/media/HeifPicture.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/platform/media/MediaInput.h"
#include "app/platform/media/MediaLibraries.h"

namespace Orvanta {

namespace {

MediaError corrupt() { return MediaError{MediaErrorKind::fileReadCorruptFile, {}}; }

}  // namespace

// Keeps the proportions and at least one pixel a side: 4000 × 3000 with a longest side of 1000
// becomes 1000 × 750, and 10000 × 3 becomes 1000 × 1, where rounding alone would give a height of
// 0.
QSize boundedPictureSize(QSize size, int longestSide) {
  const int longest = std::max(size.width(), size.height());
  if (longest <= longestSide) return size;
  const double scale = static_cast<double>(longestSide) / longest;
  return QSize(std::max(1, static_cast<int>(std::lround(size.width() * scale))),
               std::max(1, static_cast<int>(std::lround(size.height() * scale))));
}

std::expected<HeifPicture, MediaError> decodeHeifPicture(const QString& path, int longestSide) {
  if (auto loaded = media::requireHeif(); !loaded) return std::unexpected(loaded.error());
  const auto& lib = media::heif();
  heif_context* context = lib.heif_context_alloc();
  if (context == nullptr) return std::unexpected(corrupt());
  std::unique_ptr<heif_context, void (*)(heif_context*)> ownedContext(context, lib.heif_context_free);
  if (lib.heif_context_read_from_file(context, QFile::encodeName(path).constData(), nullptr).code != heif_error_Ok) {
    return std::unexpected(corrupt());
  }
  heif_image_handle* handle = nullptr;
  if (lib.heif_context_get_primary_image_handle(context, &handle).code != heif_error_Ok || handle == nullptr) {
    return std::unexpected(corrupt());
  }
  std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> ownedHandle(handle,
                                                                                    lib.heif_image_handle_release);
  // Counted in 64 bits and from the handle, so that an oversized picture is refused before libheif
  // allocates its pixels.
  const std::int64_t pixels = static_cast<std::int64_t>(lib.heif_image_handle_get_width(handle)) *
                              lib.heif_image_handle_get_height(handle);
  if (pixels <= 0 || pixels > media::maximumDecodedPixels) return std::unexpected(corrupt());
  heif_image* image = nullptr;
  if (lib.heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
          heif_error_Ok ||
      image == nullptr) {
    return std::unexpected(corrupt());
  }
  std::unique_ptr<heif_image, void (*)(const heif_image*)> ownedImage(image, lib.heif_image_release);
  int stride = 0;
  const std::uint8_t* plane = lib.heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
  // Taken from the decoded image, not the handle, because these sizes must match the plane and
  // stride that the view is built on.
  const int width = lib.heif_image_get_width(image, heif_channel_interleaved);
  const int height = lib.heif_image_get_height(image, heif_channel_interleaved);
  if (plane == nullptr || width <= 0 || height <= 0) return std::unexpected(corrupt());
  // A view of libheif's plane: copied or scaled before the image is released.
  const QImage view(plane, width, height, stride, QImage::Format_RGBA8888);
  const QSize bounded = boundedPictureSize(view.size(), longestSide);
  HeifPicture picture;
  // An unscaled picture needs the explicit copy; a plain assignment would still point at memory
  // that libheif frees on return.
  picture.image = bounded == view.size() ? view.copy()
                                         : view.scaled(bounded, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  picture.imageCount = std::max(1, lib.heif_context_get_number_of_top_level_images(context));
  return picture;
}

}  // namespace Orvanta
