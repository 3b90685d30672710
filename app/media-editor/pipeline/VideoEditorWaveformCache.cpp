/*
 * Serves waveform peaks from a table, computing them on a miss. A request builds its key, looks it
 * up under the lock, reads the audio with the lock released, then locks again to store a
 * successful result. The coroutine runs that same blocking path on the thread pool against the
 * shared instance.
 */
#include "app/media-editor/pipeline/VideoEditorWaveformCache.h"

#include <QDateTime>
#include <QFileInfo>

#include "core/NumberFormat.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "app/platform/media/MediaWaveformPeaks.h"

namespace Orvanta {

VideoEditorWaveformCache& VideoEditorWaveformCache::shared() {
  static VideoEditorWaveformCache cache;
  return cache;
}

QString VideoEditorWaveformCache::key(const QUrl& url, std::optional<double> duration) {
  const QFileInfo info(url.toLocalFile());
  const bool known = info.exists();
  const double modified = known ? double(info.lastModified().toMSecsSinceEpoch()) / 1000.0 : 0.0;
  const qint64 size = known ? info.size() : 0;
  const auto number = [](double value) {
    return QString::fromStdString(KestrelwoodCore::doubleDescription(value));
  };
  // A missing duration is written as -1, and a file that does not exist has time 0 and size 0, so
  // the key can be built without failing.
  return url.toString(QUrl::FullyEncoded) + u'|' + number(duration.value_or(-1.0)) + u'|' + number(modified) + u'|' +
         QString::number(size);
}

bool VideoEditorWaveformCache::contains(const QString& key) const {
  std::lock_guard guard(lock_);
  return cache_.contains(key);
}

std::expected<std::vector<float>, MediaError> VideoEditorWaveformCache::peaks(const QUrl& url,
                                                                              std::optional<double> duration,
                                                                              std::stop_token stop) {
  if (stop.stop_requested()) return std::unexpected(MediaError{MediaErrorKind::cancelled, {}});
  const QString entry = key(url, duration);
  {
    std::lock_guard guard(lock_);
    if (auto found = cache_.find(entry); found != cache_.end()) return *found;
  }
  std::optional<std::vector<double>> times;
  if (duration) {
    times.emplace();
    // Each time is the middle of its slice: 90 s in 180 slices gives 0.25, 0.75 and so on to
    // 89.75.
    for (int index = 0; index < peakCount; ++index) times->push_back((index + 0.5) / peakCount * *duration);
  }
  auto peaks = audioWaveformPeaks(url.toLocalFile(), peakCount, times, stop);
  if (!peaks) return peaks;
  if (stop.stop_requested()) return std::unexpected(MediaError{MediaErrorKind::cancelled, {}});
  std::lock_guard guard(lock_);
  // Another thread may have stored the same key while this one was reading; a second push would
  // put the key in the order twice and make the eviction count wrong.
  if (!cache_.contains(entry)) {
    cache_.insert(entry, *peaks);
    order_.push_back(entry);
    if (order_.size() > capacity) {
      cache_.remove(order_.front());
      order_.pop_front();
    }
  }
  return peaks;
}

QCoro::Task<std::expected<std::vector<float>, MediaError>> VideoEditorWaveformCache::loadPeaks(
    QUrl url, std::optional<double> duration, std::stop_token stop) {
  ThreadPoolWork<std::expected<std::vector<float>, MediaError>> work{
      [url, duration, stop] { return shared().peaks(url, duration, stop); }};
  auto peaks = co_await work;
  // Cancellation may come after the work finished but before this resumes, so a ready result is
  // still dropped.
  if (stop.stop_requested()) co_return std::unexpected(MediaError{MediaErrorKind::cancelled, {}});
  co_return peaks;
}

}  // namespace Orvanta
