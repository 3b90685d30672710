/*
 * Decodes pictures from local files within a pixel bound and keeps recent ones for repeated asks.
 * A lookup holds the lock through the decode, so two threads asking for one URL decode it once.
 * The cache owns the pictures and evicts by cost, while a separate list remembers arrival order
 * for the count limit; the two are brought into step before each eviction.
 */
#include "app/media-editor/pipeline/VideoEditorStillFrames.h"

#include <QImageReader>

#include <algorithm>

#include "app/platform/media/BoundedPicture.h"

namespace Orvanta {

namespace {

constexpr qsizetype stillFramesCostLimit = 67'108'864;
constexpr std::size_t stillFramesCountLimit = 4;
// Any camera's photo or panorama; never a header that asks for gigabytes.
constexpr PictureBound stillPictureBound{.maximumPixels = 128'000'000};

}  // namespace

QImage videoEditorImageThumbnail(const QUrl& url, int maxPixelSize) {
  QImageReader reader(url.toLocalFile());
  reader.setAutoTransform(true);
  const auto stored = boundedPictureSize(reader, stillPictureBound);
  if (!stored) return {};
  // Decoded at the thumbnail's size: a large photo never exists whole.
  QSize scaled;
  // Only shrinks: a 4000 by 3000 picture asked at 1920 becomes 1920 by 1440, while an 800 by 600
  // one keeps its size and leaves `scaled` invalid.
  if (std::max(stored->width(), stored->height()) > maxPixelSize) {
    scaled = stored->scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio);
    setScaledRead(reader, scaled);
  }
  auto picture = readBoundedPicture(reader, stillPictureBound);
  return picture ? scaledReadResult(std::move(*picture), scaled) : QImage();
}

VideoEditorStillFrames::VideoEditorStillFrames(bool limitsPixelSize)
    : maximumPixelSize_(limitsPixelSize ? std::optional<int>(thumbnailPixels) : std::nullopt) {
  cache_.setMaxCost(stillFramesCostLimit);
}

QImage VideoEditorStillFrames::image(const QUrl& url) {
  std::lock_guard guard(lock_);
  if (const QImage* cached = cache_.object(url)) return *cached;
  QImage picture;
  // Cost 1 keeps full-size pictures clear of the byte limit, leaving the count to evict them.
  qsizetype cost = 1;
  if (maximumPixelSize_) {
    picture = videoEditorImageThumbnail(url, *maximumPixelSize_);
    cost = picture.sizeInBytes();
  } else {
    QImageReader reader(url.toLocalFile());
    reader.setAutoTransform(true);
    if (auto full = readBoundedPicture(reader, stillPictureBound)) picture = std::move(*full);
  }
  if (picture.isNull()) return {};
  // The oldest entry goes once a fifth arrives.
  std::erase_if(order_, [&](const QUrl& kept) { return !cache_.contains(kept); });
  if (order_.size() >= stillFramesCountLimit) {
    cache_.remove(order_.front());
    order_.erase(order_.begin());
  }
  // QCache deletes a picture costing more than the whole limit and returns false, so its URL must
  // not enter the order.
  if (cache_.insert(url, new QImage(picture), cost)) order_.push_back(url);
  return picture;
}

}  // namespace Orvanta
