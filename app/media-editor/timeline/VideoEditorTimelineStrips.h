#pragma once
// The loads behind a lane's strips: thumbnail batches (0.18 s after their
// request settles, none while the timeline pauses them) and detailed
// waveform peaks (0.12 s after their request settles). The lane asks for
// what it draws on every paint; a request that changed cancels the older
// load, and whatever the lane stopped asking for is dropped at the pass's
// end. Old frames and peaks stay on screen until new ones arrive.
//
// Owner: the lane. Thread: main thread; frames and peaks are read on
// workers. Failures: a failed thumbnail load empties its batch; a failed
// waveform read keeps the stored peaks.
#include <QHash>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <utility>
#include <vector>

#include "app/media-editor/timeline/VideoEditorThumbnailCache.h"
#include "app/media-editor/timeline/VideoEditorTimelineWaveform.h"

namespace Orvanta {

struct VideoEditorThumbnailRequest {
  QUrl url;
  std::vector<double> times;
  friend bool operator==(const VideoEditorThumbnailRequest&, const VideoEditorThumbnailRequest&) = default;
};

class VideoEditorTimelineStrips : public QObject {
  Q_OBJECT

 public:
  static constexpr int thumbnailDelayMilliseconds = 180;
  static constexpr int waveformDelayMilliseconds = 120;
  using ThumbnailLoader = std::function<QCoro::Task<VideoEditorThumbnailCache::StripResult>(
      QUrl, std::vector<double>, std::stop_token)>;
  using PeaksResult = std::expected<std::vector<float>, MediaError>;
  using PeakLoader = std::function<QCoro::Task<PeaksResult>(QString, std::vector<double>, std::stop_token)>;

  explicit VideoEditorTimelineStrips(QObject* parent = nullptr);
  ~VideoEditorTimelineStrips() override;

  // Tests read from fakes; the defaults use the shared cache and the file.
  void setThumbnailLoader(ThumbnailLoader loader) { thumbnailLoader_ = std::move(loader); }
  void setPeakLoader(PeakLoader loader) { peakLoader_ = std::move(loader); }

  void beginPass();
  // The frames a batch shows now; starts its load when its identity (the
  // request, none while paused) changed.
  const std::vector<QImage>& thumbnails(const QUuid& clipID, int batch, const VideoEditorThumbnailRequest& request,
                                        bool paused);
  // The detailed peaks for exactly this request, or null while the stored
  // ones stand in.
  const std::vector<float>* detailedPeaks(const QUuid& clipID, const VideoEditorWaveformRequest& request);
  // Keeps a clip's strips through this pass: its block is drawn elsewhere.
  void keep(const QUuid& clipID);
  // Drops what this pass did not ask for.
  void endPass();
  // Drops everything, as when the lane is hidden.
  void clear();

  int thumbnailLoadsStarted() const { return thumbnailLoads_; }
  int peakLoadsStarted() const { return peakLoads_; }

 signals:
  void changed();

 private:
  struct Batch {
    std::optional<VideoEditorThumbnailRequest> identity;
    std::vector<QImage> frames;
    std::stop_source stop;
    std::unique_ptr<QTimer> delay;
    bool touched = false;
  };
  struct Waveform {
    std::optional<VideoEditorWaveformRequest> taskRequest;
    std::optional<VideoEditorWaveformRequest> completedRequest;
    std::vector<float> peaks;
    std::stop_source stop;
    std::unique_ptr<QTimer> delay;
    bool touched = false;
  };
  using BatchKey = std::pair<QUuid, int>;

  void loadThumbnails(BatchKey key, VideoEditorThumbnailRequest request, std::stop_token stop);
  void loadPeaks(QUuid clipID, VideoEditorWaveformRequest request, std::stop_token stop);
  // A single shot after the quiet time; dropping it cancels the wait.
  std::unique_ptr<QTimer> delayed(int milliseconds, std::function<void()> fire);

  ThumbnailLoader thumbnailLoader_;
  PeakLoader peakLoader_;
  std::map<BatchKey, Batch> batches_;
  std::map<QUuid, Waveform> waveforms_;
  int thumbnailLoads_ = 0;
  int peakLoads_ = 0;
};

}  // namespace Orvanta
