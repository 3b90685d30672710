#pragma once
// Still pictures for the compositor, by URL: thumbnails of at most 1,920
// pixels on the longer side (turned upright by their EXIF orientation), or
// the pictures at full size. At most four are kept, and 64 MiB of
// thumbnails; a full-size picture counts once, whatever its bytes.
//
// Owner: one per composition. Thread: any; lookups and loads run under one
// lock, so the compositor's threads may ask at once.
// Failures: a file that is no picture answers a null image and is not kept.
#include <QCache>
#include <QImage>
#include <QUrl>

#include <mutex>
#include <optional>
#include <vector>

namespace Orvanta {

// The picture at `url`, upright, scaled down to fit `maxPixelSize` on its
// longer side; null when it cannot be read.
QImage videoEditorImageThumbnail(const QUrl& url, int maxPixelSize);

class VideoEditorStillFrames {
 public:
  static constexpr int thumbnailPixels = 1920;

  explicit VideoEditorStillFrames(bool limitsPixelSize);
  QImage image(const QUrl& url);

 private:
  std::optional<int> maximumPixelSize_;
  std::mutex lock_;
  QCache<QUrl, QImage> cache_;
  // Cost is counted in bytes for thumbnails; four entries at most either way.
  std::vector<QUrl> order_;
};

}  // namespace Orvanta
