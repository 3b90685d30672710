/*
 * Keeps the last loaded frames for each clip and batch and the last loaded peaks for each clip,
 * and schedules a new load when what is asked for differs from before. One pass runs beginPass,
 * then any thumbnails, detailedPeaks and keep calls, then endPass; the touched flags set in
 * between decide which entries survive. A changed request stops the old token and arms a
 * single-shot timer, whose callback starts a coroutine that writes its result into the map and
 * emits changed. Results are matched to their entries by key and stop token, so a replaced load
 * cannot overwrite a newer one.
 */
#include "app/media-editor/timeline/VideoEditorTimelineStrips.h"

#include <QPointer>

#include "app/platform/media/MediaWaveformPeaks.h"

namespace Orvanta {

namespace {

// Taken by value, the arguments live in the coroutine's frame and outlast the caller across the
// await.
QCoro::Task<VideoEditorThumbnailCache::StripResult> sharedThumbnails(QUrl url, std::vector<double> times,
                                                                    std::stop_token stop) {
  co_return co_await VideoEditorThumbnailCache::shared().load(std::move(url), std::move(times), stop);
}

template <typename States>
void dropUntouched(States& states) {
  // The stop must be requested before the entry goes: destroying a stop_source does not stop its
  // tokens. Erasing also destroys the entry's timer, so a load still waiting never starts.
  std::erase_if(states, [](auto& entry) {
    if (!entry.second.touched) entry.second.stop.request_stop();
    return !entry.second.touched;
  });
}

QCoro::Task<VideoEditorTimelineStrips::PeaksResult> filePeaks(QString path, std::vector<double> times,
                                                              std::stop_token stop) {
  // With times the reader samples each of them; the count goes unused.
  co_return co_await loadAudioWaveformPeaks(std::move(path), 180, std::move(times), stop);
}

}  // namespace

VideoEditorTimelineStrips::VideoEditorTimelineStrips(QObject* parent)
    : QObject(parent), thumbnailLoader_(sharedThumbnails), peakLoader_(filePeaks) {}

VideoEditorTimelineStrips::~VideoEditorTimelineStrips() { clear(); }

void VideoEditorTimelineStrips::beginPass() {
  for (auto& [key, batch] : batches_) batch.touched = false;
  for (auto& [id, waveform] : waveforms_) waveform.touched = false;
}

const std::vector<QImage>& VideoEditorTimelineStrips::thumbnails(const QUuid& clipID, int batch,
                                                                 const VideoEditorThumbnailRequest& request,
                                                                 bool paused) {
  const BatchKey key{clipID, batch};
  // Creates an empty entry on the first ask, so there are always frames to return. Map references
  // survive other insertions, so the result stays valid until endPass or clear drops this entry.
  Batch& state = batches_[key];
  state.touched = true;
  std::optional<VideoEditorThumbnailRequest> identity;
  if (!paused && request.url.isLocalFile() && !request.times.empty()) identity = request;
  if (identity != state.identity) {
    // A pause cancels the running load and keeps what it showed.
    state.stop.request_stop();
    // A stopped source stays stopped, so the next load needs a fresh one. After a pause the
    // identity is empty, and asking for the same request again therefore loads again.
    state.stop = std::stop_source();
    state.identity = identity;
    state.delay.reset();
    if (identity) {
      ++thumbnailLoads_;
      state.delay = delayed(thumbnailDelayMilliseconds, [this, key, request = *identity, stop = state.stop.get_token()] {
        loadThumbnails(key, request, stop);
      });
    }
  }
  return state.frames;
}

std::unique_ptr<QTimer> VideoEditorTimelineStrips::delayed(int milliseconds, std::function<void()> fire) {
  auto timer = std::make_unique<QTimer>();
  timer->setSingleShot(true);
  timer->setInterval(milliseconds);
  connect(timer.get(), &QTimer::timeout, this, std::move(fire));
  timer->start();
  return timer;
}

void VideoEditorTimelineStrips::loadThumbnails(BatchKey key, VideoEditorThumbnailRequest request,
                                               std::stop_token stop) {
  // The lambda captures nothing, because it dies at the end of this statement while the coroutine
  // runs on; parameters are copied into the coroutine's frame. The weak pointer shows after the
  // await whether the object still exists.
  [](QPointer<VideoEditorTimelineStrips> self, BatchKey key, VideoEditorThumbnailRequest request,
     std::stop_token stop) -> QCoro::Task<void> {
    auto frames = co_await self->thumbnailLoader_(request.url, request.times, stop);
    if (!self || stop.stop_requested()) co_return;
    const auto found = self->batches_.find(key);
    if (found == self->batches_.end()) co_return;
    // One bad frame empties its batch; the next identity tries again.
    found->second.frames = frames ? std::move(*frames) : std::vector<QImage>{};
    emit self->changed();
  }(this, key, std::move(request), stop);
}

const std::vector<float>* VideoEditorTimelineStrips::detailedPeaks(const QUuid& clipID,
                                                                   const VideoEditorWaveformRequest& request) {
  Waveform& state = waveforms_[clipID];
  state.touched = true;
  if (state.taskRequest != request) {
    state.stop.request_stop();
    state.stop = std::stop_source();
    state.taskRequest = request;
    state.delay.reset();
    if (request.isActive && request.url.isLocalFile()) {
      ++peakLoads_;
      state.delay = delayed(waveformDelayMilliseconds, [this, clipID, request, stop = state.stop.get_token()] {
        loadPeaks(clipID, request, stop);
      });
    }
  }
  // Peaks are returned only for the request that produced them. If the request goes from A to B
  // and back before B finishes, A's peaks are returned at once, although A is also loaded again.
  return state.completedRequest == request ? &state.peaks : nullptr;
}

void VideoEditorTimelineStrips::loadPeaks(QUuid clipID, VideoEditorWaveformRequest request, std::stop_token stop) {
  [](QPointer<VideoEditorTimelineStrips> self, QUuid clipID, VideoEditorWaveformRequest request,
     std::stop_token stop) -> QCoro::Task<void> {
    auto peaks = co_await self->peakLoader_(request.url.toLocalFile(),
                                            waveformBarSourceTimes(request.timeMap, request.count), stop);
    if (!self || stop.stop_requested()) co_return;
    // A file that cannot be read keeps the stored peaks on screen.
    if (!peaks || peaks->empty()) co_return;
    const auto found = self->waveforms_.find(clipID);
    if (found == self->waveforms_.end()) co_return;
    // Peaks and the request they answer change together, or detailedPeaks would return one
    // request's peaks for another.
    found->second.peaks = std::move(*peaks);
    found->second.completedRequest = request;
    emit self->changed();
  }(this, clipID, std::move(request), stop);
}

// Call it between beginPass and endPass, since beginPass resets the flags. It only marks entries
// that exist and starts no load.
void VideoEditorTimelineStrips::keep(const QUuid& clipID) {
  for (auto& [key, batch] : batches_) {
    if (key.first == clipID) batch.touched = true;
  }
  if (const auto found = waveforms_.find(clipID); found != waveforms_.end()) found->second.touched = true;
}

void VideoEditorTimelineStrips::endPass() {
  dropUntouched(batches_);
  dropUntouched(waveforms_);
}

void VideoEditorTimelineStrips::clear() {
  for (auto& [key, batch] : batches_) batch.stop.request_stop();
  for (auto& [id, waveform] : waveforms_) waveform.stop.request_stop();
  batches_.clear();
  waveforms_.clear();
}

}  // namespace Orvanta
