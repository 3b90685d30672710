#include "app/platform/media/BoundedPicture.h"

namespace Orvanta {

namespace {

bool withinBound(QSize size, PictureBound bound) {
  if (bound.maximumSide > 0 && (size.width() > bound.maximumSide || size.height() > bound.maximumSide)) return false;
  return qint64(size.width()) * qint64(size.height()) <= bound.maximumPixels;
}

}  // namespace

std::expected<QSize, BoundedPictureFailure> boundedPictureSize(QImageReader& reader, PictureBound bound) {
  const QSize stored = reader.size();
  if (!stored.isValid() || stored.isEmpty()) return std::unexpected(BoundedPictureFailure::unreadable);
  if (!withinBound(stored, bound)) return std::unexpected(BoundedPictureFailure::tooLarge);
  return stored;
}

std::expected<QImage, BoundedPictureFailure> readBoundedPicture(QImageReader& reader, PictureBound bound) {
  const auto stored = boundedPictureSize(reader, bound);
  if (!stored) return std::unexpected(stored.error());
  QImage image = reader.read();
  if (image.isNull()) return std::unexpected(BoundedPictureFailure::unreadable);
  // A header may understate what the decoder then makes.
  if (reader.scaledSize().isEmpty() && !withinBound(image.size(), bound))
    return std::unexpected(BoundedPictureFailure::tooLarge);
  return image;
}

void setProcessPictureAllocationLimit() { QImageReader::setAllocationLimit(processPictureAllocationLimitMegabytes); }

}  // namespace Orvanta
