#pragma once
// The frames a video block's strip shows: one slot of 72 points per frame,
// in batches of six, sampled at the middle of each slot's visible part and
// mapped to media time through the clip's time map; and the one cache that
// makes and keeps those frames, bounded to 32 strips and 8 MiB of pixels.
//
// Owner: shared() lives as long as the process. Thread: the pure functions
// anywhere; the cache's store is locked, its frames are made on its one
// worker, so every timeline's loads run one at a time in the order given.
// Failures: a frame the decoder cannot make fails the whole strip with its
// error and nothing is stored; a stop request ends the work at the next
// frame with `cancelled`.
#include <QHash>
#include <QImage>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "app/interfaces/media-editor/VideoEditorRecords.h"
#include "app/platform/media/MediaError.h"

namespace Orvanta {

constexpr double videoEditorThumbnailSlot = 72;
constexpr double videoEditorThumbnailFrameWidth = 71;
constexpr int videoEditorThumbnailBatchSize = 6;

// ceil(width / 72); 0 for a width that is not finite and above 0.
int thumbnailCount(double width);
// (count + 5) / 6.
int thumbnailBatchCount(int count);

struct VideoEditorThumbnailBatchSpan {
  int first = 0;
  int count = 0;
  // min(count × 72, width − 72 × first).
  double width = 0;
};
VideoEditorThumbnailBatchSpan thumbnailBatchSpan(double width, int batch);

// Media times of a batch's frames in strip order: the middle of each slot's
// visible part as a share of the map's timeline length, through the map.
// A map without segments samples 0.
std::vector<double> thumbnailBatchTimes(double width, const VideoEditorTimeMap& timeMap, int batch);

// url | size | modification seconds | [times]: a file replaced at its path
// gets new entries. Missing attributes count as 0 and 0.0.
QString thumbnailCacheKey(const QUrl& url, std::int64_t size, double modified, std::span<const double> times);

class VideoEditorThumbnailCache {
 public:
  static constexpr int countLimit = 32;
  static constexpr std::int64_t costLimit = 8388608;
  using Strip = std::vector<QImage>;
  using StripResult = std::expected<Strip, MediaError>;
  // One frame at a media time, at most 160 × 90 and upright.
  using FrameMaker = std::function<std::expected<QImage, MediaError>(const QString& path, double seconds)>;

  explicit VideoEditorThumbnailCache(FrameMaker maker = {});
  static VideoEditorThumbnailCache& shared();
  // Waits up to `milliseconds` for the shared cache's worker, if the cache
  // was made; false while a load still runs. The exit drain uses it so that
  // no load's coroutine is left suspended.
  static bool waitForSharedWorker(int milliseconds);

  // Blocking: the strip for the first six times, from the store or made.
  StripResult frames(const QUrl& url, std::span<const double> times, std::stop_token stop = {});
  // frames() on the cache's worker; resumes on the application's thread.
  QCoro::Task<StripResult> load(QUrl url, std::vector<double> times, std::stop_token stop = {});

  // The store: least recently used strips go first once over either limit.
  std::optional<Strip> find(const QString& key);
  void insert(const QString& key, Strip strip);
  int count() const;
  std::int64_t cost() const;

 private:
  struct Entry {
    QString key;
    Strip strip;
    std::int64_t cost = 0;
  };

  FrameMaker maker_;
  mutable std::mutex mutex_;
  std::list<Entry> entries_;
  QHash<QString, std::list<Entry>::iterator> index_;
  std::int64_t cost_ = 0;
  QThreadPool worker_;
};

}  // namespace Orvanta
