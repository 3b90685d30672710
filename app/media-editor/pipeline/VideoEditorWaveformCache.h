#pragma once
// The peaks the timeline draws for a clip: 180 values per source, kept for
// the 32 sources computed last (first in, first out). A source is keyed by
// its URL, the asked duration, and the file's modification time and size, so
// a replaced file is computed afresh.
//
// Owner: one process-wide instance (shared()); tests make their own.
// Thread: peaks() blocks and belongs on a worker; loadPeaks() runs it on the
// thread pool and resumes on the application's thread. The table is behind
// a lock; the reading runs outside it.
// Failures: the peak reader's error; cancelled once `stop` is requested.
// Nothing is stored for a failed or cancelled request.
#include <QHash>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <deque>
#include <expected>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "app/platform/media/MediaError.h"

namespace Orvanta {

class VideoEditorWaveformCache {
 public:
  static constexpr int peakCount = 180;
  // A clip holding this many peaks has its whole waveform: none is read for it.
  static bool isWhole(const std::vector<float>& peaks) { return peaks.size() >= std::size_t(peakCount); }
  static constexpr std::size_t capacity = 32;

  static VideoEditorWaveformCache& shared();
  static QCoro::Task<std::expected<std::vector<float>, MediaError>> loadPeaks(QUrl url, std::optional<double> duration,
                                                                              std::stop_token stop = {});

  std::expected<std::vector<float>, MediaError> peaks(const QUrl& url, std::optional<double> duration,
                                                      std::stop_token stop = {});
  static QString key(const QUrl& url, std::optional<double> duration);
  bool contains(const QString& key) const;

 private:
  mutable std::mutex lock_;
  QHash<QString, std::vector<float>> cache_;
  std::deque<QString> order_;
};

}  // namespace Orvanta
