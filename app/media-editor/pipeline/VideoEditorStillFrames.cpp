#include "app/media-editor/pipeline/VideoEditorStillFrames.h"

#include <QImageReader>

#include <algorithm>

namespace Orvanta {

namespace {

constexpr qsizetype stillFramesCostLimit = 67'108'864;
constexpr std::size_t stillFramesCountLimit = 4;

}  // namespace

QImage videoEditorImageThumbnail(const QUrl& url, int maxPixelSize) {
  QImageReader reader(url.toLocalFile());
  reader.setAutoTransform(true);
  QImage picture = reader.read();
  if (picture.isNull()) return {};
  if (std::max(picture.width(), picture.height()) > maxPixelSize) {
    picture = picture.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return picture;
}

VideoEditorStillFrames::VideoEditorStillFrames(bool limitsPixelSize)
    : maximumPixelSize_(limitsPixelSize ? std::optional<int>(thumbnailPixels) : std::nullopt) {
  cache_.setMaxCost(stillFramesCostLimit);
}

QImage VideoEditorStillFrames::image(const QUrl& url) {
  std::lock_guard guard(lock_);
  if (const QImage* cached = cache_.object(url)) return *cached;
  QImage picture;
  qsizetype cost = 1;
  if (maximumPixelSize_) {
    picture = videoEditorImageThumbnail(url, *maximumPixelSize_);
    cost = picture.sizeInBytes();
  } else {
    QImageReader reader(url.toLocalFile());
    reader.setAutoTransform(true);
    picture = reader.read();
  }
  if (picture.isNull()) return {};
  // The oldest entry goes once a fifth arrives.
  std::erase_if(order_, [&](const QUrl& kept) { return !cache_.contains(kept); });
  if (order_.size() >= stillFramesCountLimit) {
    cache_.remove(order_.front());
    order_.erase(order_.begin());
  }
  if (cache_.insert(url, new QImage(picture), cost)) order_.push_back(url);
  return picture;
}

}  // namespace Orvanta
