/*
 * Turns a block's width into sample times, then makes or recalls the frames at those times. Width
 * passes through the slot count, the batch span and the batch times; those times, with the file's
 * size and modification time, form the key a finished strip is stored under. frames() works on the
 * calling thread, and load() runs the same call on the worker. A list holds the strips by recency
 * and a hash points into it, so both change together under the mutex, which is not held while
 * frames are made.
 */
#include "app/media-editor/timeline/VideoEditorThumbnailCache.h"

#include <atomic>

#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "app/platform/media/MediaReaders.h"
#include "core/NumberFormat.h"

namespace Orvanta {

namespace {

std::expected<QImage, MediaError> generatedFrame(const QString& path, double seconds) {
  MediaImageGenerator::Options options;
  options.maximumSize = QSize(160, 90);
  // A nearby frame decodes faster than the exact one and looks the same here.
  options.toleranceBefore = MediaTime::fromSeconds(0.1, 600);
  options.toleranceAfter = MediaTime::fromSeconds(0.1, 600);
  options.appliesPreferredTransform = true;
  auto frame = MediaImageGenerator(path, options).image(MediaTime::fromSeconds(seconds, 600));
  if (!frame) return std::unexpected(frame.error());
  return std::move(frame->image);
}

MediaError stopped() { return MediaError{MediaErrorKind::cancelled, {}, 0}; }

QString doubleText(double value) { return QString::fromStdString(KestrelwoodCore::doubleDescription(value)); }

}  // namespace

// A width of 100 needs ceil(1.39) = 2 slots, the second partly filled. The cap at 1e6 comes before
// the cast because converting a double too large for int is undefined.
int thumbnailCount(double width) {
  if (!std::isfinite(width) || width <= 0) return 0;
  return static_cast<int>(std::min(std::ceil(width / videoEditorThumbnailSlot), 1e6));
}

// The 5 is the batch size less one, which rounds up: 7 frames give 12 / 6 = 2 batches and 0 give
// none. It has to change together with the batch size.
int thumbnailBatchCount(int count) { return (std::max(count, 0) + 5) / videoEditorThumbnailBatchSize; }

// A width of 500 has 7 slots, so batch 1 starts at slot 6 with one frame and a width of min(72,
// 500 − 432) = 68. A batch outside the strip gets zero count and width.
VideoEditorThumbnailBatchSpan thumbnailBatchSpan(double width, int batch) {
  const int total = thumbnailCount(width);
  const int first = batch * videoEditorThumbnailBatchSize;
  if (batch < 0 || first >= total) return {first, 0, 0};
  const int count = std::min(first + videoEditorThumbnailBatchSize, total) - first;
  return {first, count,
          std::min(count * videoEditorThumbnailSlot, width - videoEditorThumbnailSlot * first)};
}

std::vector<double> thumbnailBatchTimes(double width, const VideoEditorTimeMap& timeMap, int batch) {
  const auto span = thumbnailBatchSpan(width, batch);
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(span.count));
  const double length = timelineLength(timeMap);
  for (int i = span.first; i < span.first + span.count; ++i) {
    const double x0 = videoEditorThumbnailSlot * i;
    const double x1 = std::min(x0 + videoEditorThumbnailSlot, width);
    // With a width of 100 over 10 s, slot 1 shows 72 to 100, so its middle, 86, samples 8.6 s. A
    // width of 0 has no slots and does not reach this division.
    const double t = (x0 + x1) / 2 / width * length;
    const double source = timeMap.segments.empty() ? 0 : sourceTimeAt(timeMap.segments, t);
    times.push_back(std::isfinite(source) ? source : 0);
  }
  return times;
}

QString thumbnailCacheKey(const QUrl& url, std::int64_t size, double modified, std::span<const double> times) {
  QStringList list;
  for (double time : times) list << doubleText(time);
  return url.toString(QUrl::FullyEncoded) + QLatin1Char('|') + QString::number(size) + QLatin1Char('|') +
         doubleText(modified) + QLatin1Char('|') + QLatin1Char('[') + list.join(QStringLiteral(", ")) +
         QLatin1Char(']');
}

VideoEditorThumbnailCache::VideoEditorThumbnailCache(FrameMaker maker)
    : maker_(maker ? std::move(maker) : FrameMaker(generatedFrame)) {
  worker_.setMaxThreadCount(1);
  worker_.setObjectName(QStringLiteral("Orvanta.editor.thumbnails"));
}

namespace {
// Set once shared() has built the cache, so the wait at exit can tell whether there is one without
// creating it.
std::atomic<VideoEditorThumbnailCache*> sharedCache{nullptr};
}  // namespace

VideoEditorThumbnailCache& VideoEditorThumbnailCache::shared() {
  // Kept to the end of the process: a load may still be queued at exit.
  static auto* cache = [] {
    auto* made = new VideoEditorThumbnailCache;
    sharedCache = made;
    return made;
  }();
  return *cache;
}

bool VideoEditorThumbnailCache::waitForSharedWorker(int milliseconds) {
  auto* cache = sharedCache.load();
  return cache == nullptr || cache->worker_.waitForDone(milliseconds);
}

VideoEditorThumbnailCache::StripResult VideoEditorThumbnailCache::frames(const QUrl& url, std::span<const double> times,
                                                                         std::stop_token stop) {
  if (stop.stop_requested()) return std::unexpected(stopped());
  const QFileInfo info(url.toLocalFile());
  const bool known = url.isLocalFile() && info.exists();
  const std::int64_t size = known ? info.size() : 0;
  const double modified = known ? static_cast<double>(info.lastModified().toMSecsSinceEpoch()) / 1000 : 0.0;
  const QString key = thumbnailCacheKey(url, size, modified, times);
  if (auto found = find(key)) return std::move(*found);
  Strip strip;
  // A longer list still yields one batch; a shorter one yields a frame per time.
  const auto wanted = std::min<std::size_t>(times.size(), videoEditorThumbnailBatchSize);
  for (std::size_t i = 0; i < wanted; ++i) {
    if (stop.stop_requested()) return std::unexpected(stopped());
    auto frame = maker_(url.toLocalFile(), times[i]);
    if (!frame) return std::unexpected(frame.error());
    strip.push_back(std::move(*frame));
  }
  // A stop that arrives during the last frame is caught here, before the strip is stored.
  if (stop.stop_requested()) return std::unexpected(stopped());
  insert(key, strip);
  return strip;
}

QCoro::Task<VideoEditorThumbnailCache::StripResult> VideoEditorThumbnailCache::load(QUrl url, std::vector<double> times,
                                                                                   std::stop_token stop) {
  // The work holds its own copies of the arguments, since it runs on another thread, but only a
  // pointer to the cache, which must outlive it.
  ThreadPoolWork<StripResult> work{[this, url, times, stop] { return frames(url, times, stop); }};
  work.pool = &worker_;
  co_return co_await work;
}

std::optional<VideoEditorThumbnailCache::Strip> VideoEditorThumbnailCache::find(const QString& key) {
  const std::lock_guard lock(mutex_);
  const auto found = index_.constFind(key);
  if (found == index_.constEnd()) return std::nullopt;
  // Moving the node to the front marks it as most recently used. Splicing keeps list iterators
  // valid, so the hash needs no update.
  entries_.splice(entries_.begin(), entries_, *found);
  return (*found)->strip;
}

void VideoEditorThumbnailCache::insert(const QString& key, Strip strip) {
  std::int64_t cost = 0;
  // Counts the bytes held, row padding included. Six 160 × 90 frames at 4 bytes a pixel cost
  // 345,600, so the cost limit is reached after 24 such strips, before the count limit.
  for (const QImage& image : strip) cost += static_cast<std::int64_t>(image.bytesPerLine()) * image.height();
  const std::lock_guard lock(mutex_);
  // A strip already under this key is taken out with its cost first; otherwise its bytes would be
  // counted twice and its node left in the list without an index entry.
  if (const auto found = index_.constFind(key); found != index_.constEnd()) {
    cost_ -= (*found)->cost;
    entries_.erase(*found);
    index_.remove(key);
  }
  entries_.push_front(Entry{key, std::move(strip), cost});
  index_.insert(key, entries_.begin());
  cost_ += cost;
  // The newest strip stays even when it alone is over the cost limit.
  while (entries_.size() > 1 && (entries_.size() > countLimit || cost_ > costLimit)) {
    cost_ -= entries_.back().cost;
    // The key is read from the last entry, so this has to come before the pop.
    index_.remove(entries_.back().key);
    entries_.pop_back();
  }
}

int VideoEditorThumbnailCache::count() const {
  const std::lock_guard lock(mutex_);
  return static_cast<int>(entries_.size());
}

// Can exceed costLimit while a single oversized strip is held.
std::int64_t VideoEditorThumbnailCache::cost() const {
  const std::lock_guard lock(mutex_);
  return cost_;
}

}  // namespace Orvanta
