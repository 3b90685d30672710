// Media prepared from the clips' sources: the waveform task of a clip, the
// URL a clip plays from, and the MP3 clips' PCM working copies, shared per
// source through the process-wide media table.
#include <QCoreApplication>
#include <QFileInfo>
#include <QDir>
#include <QSet>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/pipeline/VideoEditorReversal.h"
#include "app/media-editor/pipeline/VideoEditorWaveformCache.h"
#include "app/platform/media/MediaProbe.h"
#include "app/platform/media/MediaStillMovie.h"

namespace Orvanta {

namespace {

QString preparationText(const char* text) { return QCoreApplication::translate("VideoEditor", text); }

// Goes by the file name's ending in either case, not by the file's content. Offline clips are left
// out, so no working copy is attempted for them alone.
bool isMP3Candidate(const VideoEditorClip& clip) {
  return !clip.isOffline && clip.kind == VideoEditorMediaKind::audio &&
         QFileInfo(clip.url.path()).suffix().toLower() == QLatin1String("mp3");
}

// The prefix keeps these entries apart from the reversed copies, which sit in the same table under
// keys starting with "reverse|".
QString pcmTableKey(const QUrl& source) { return QStringLiteral("pcm|") + source.toString(QUrl::FullyEncoded); }

}  // namespace

VideoEditorProgress VideoEditorModel::rebuildProgress(int generation) {
  // The worker reports from the pool; the model hears it on its thread, and
  // only while that rebuild is the current one and still running.
  return [model = QPointer<VideoEditorModel>(this), generation](double value) {
    // The call is queued on the application object instead of the model, so the worker never
    // touches a model that may be going away. The guarded pointer is tested inside the queued
    // call.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [model, generation, value] {
          // Progress queued before the rebuild ended would show a stale bar.
          if (model && model->isRebuilding_ && model->rebuildGeneration_ == generation) {
            model->setPreparationProgress(value);
          }
        },
        Qt::QueuedConnection);
  };
}

// A reversed clip plays its reversed copy once it has one, and until then the same media as a
// forward clip. A reversed copy still held by a clip that is no longer reversed is ignored.
QUrl VideoEditorModel::playbackURL(const VideoEditorClip& clip) const {
  if (clip.isReversed) {
    if (clip.reversedMedia) return clip.reversedMedia.url();
  }
  return workingMediaURL(clip);
}

namespace {

// The member pointer picks which media to read, so both accessors share one lookup. An unknown
// clip ID gives null.
VideoEditorPreparedAudioHandle heldMedia(const std::vector<VideoEditorClip>& clips, const QUuid& clipID,
                                         VideoEditorSharedMedia VideoEditorClip::* field) {
  const auto clip = std::ranges::find(clips, clipID, &VideoEditorClip::id);
  return clip != clips.end() ? mediaHandle((*clip).*field) : nullptr;
}

}  // namespace

VideoEditorPreparedAudioHandle VideoEditorModel::preparedAudio(const QUuid& clipID) const {
  return heldMedia(*clips_, clipID, &VideoEditorClip::preparedAudio);
}

VideoEditorPreparedAudioHandle VideoEditorModel::reversedMedia(const QUuid& clipID) const {
  return heldMedia(*clips_, clipID, &VideoEditorClip::reversedMedia);
}

// The prepared audio comes before the rendered still, and that before the source. Reversal reads
// from this URL too, so a change in the order also changes its table keys.
QUrl VideoEditorModel::workingMediaURL(const VideoEditorClip& clip) const {
  if (clip.preparedAudio) return clip.preparedAudio.url();
  if (clip.renderedURL) return *clip.renderedURL;
  return clip.url;
}

// Keeps one current waveform task per clip: a running one is asked to stop, and its entry is
// replaced by the new stop source.
void VideoEditorModel::scheduleWaveform(const QUuid& clipID, const QUrl& url, std::optional<double> duration) {
  if (auto running = waveformTasks_.find(clipID); running != waveformTasks_.end()) running->request_stop();
  std::stop_source stop;
  waveformTasks_.insert(clipID, stop);
  QPointer<VideoEditorModel> self(this);
  // The lambda captures nothing and takes its values as parameters, because those are copied into
  // the coroutine frame. Captures would die with the temporary lambda while the task is still
  // waiting.
  [[maybe_unused]] auto task = [](QPointer<VideoEditorModel> model, QUuid id, QUrl source, std::optional<double> seconds,
                                  std::stop_source stopping) -> QCoro::Task<void> {
    auto loading = VideoEditorWaveformCache::loadPeaks(source, seconds, stopping.get_token());
    auto peaks = co_await std::move(loading);
    // The stop test has to come before the removal. A replaced task would otherwise remove the
    // entry of the task that took its place.
    if (!model || stopping.stop_requested()) co_return;
    model->waveformTasks_.remove(id);
    // With no peaks the entry is gone but the clip stays unchanged, so a later build may schedule
    // the waveform again.
    if (peaks && !peaks->empty()) model->finishWaveform(id, source, std::move(*peaks));
  }(self, clipID, url, duration, stop);
}

// Hands the peaks to each clip with audio that now plays this URL, not just to the one that asked,
// so clips sharing a source need one load between them. A clip that has since switched to other
// media doesn't match and gets nothing.
void VideoEditorModel::finishWaveform(const QUuid&, const QUrl& url, std::vector<float> peaks) {
  std::vector<VideoEditorClip> clips = *clips_;
  bool changed = false;
  for (auto& clip : clips) {
    if (!clip.hasAudio || playbackURL(clip) != url || VideoEditorWaveformCache::isWhole(clip.waveformPeaks)) continue;
    // Until its reversed copy exists a reversed clip plays its source, whose
    // peaks run the other way.
    if (clip.isReversed && !clip.reversedMedia) continue;
    clip.waveformPeaks = peaks;
    changed = true;
  }
  if (!changed) return;
  setClips(std::move(clips));
  editTail();
}

// Gives each distinct MP3 source a PCM copy and attaches it to the audio clips using that source.
// True means the build may go on; false means it failed, was stopped or was overtaken. The model
// may be destroyed during the wait, so it is tested right after it.
QCoro::Task<bool> VideoEditorModel::prepareAudioSources(int generation, std::stop_token stop) {
  QPointer<VideoEditorModel> model(this);
  std::vector<QUrl> sources;
  for (const auto& clip : *clips_) {
    if (isMP3Candidate(clip) && std::ranges::find(sources, clip.url) == sources.end()) sources.push_back(clip.url);
  }
  for (const QUrl& source : sources) {
    const QString preparing = preparationText("Preparing audio: %1\u2026").arg(QFileInfo(source.path()).fileName());
    model->setPreparationStatus(preparing);
    // A copy is looked for in the shared table first, then on the clips themselves, and is made
    // only if neither has one.
    VideoEditorPreparedAudioHandle prepared = VideoEditorMediaTable::shared().find(pcmTableKey(source));
    if (!prepared) {
      for (const auto& clip : *model->clips_) {
        if (clip.url != source) continue;
        if (clip.preparedAudio) {
          prepared = mediaHandle(clip.preparedAudio);
          break;
        }
      }
    }
    if (!prepared) {
      VideoEditorWorkingCopyRequest request{source, false};
      VideoEditorProgress progress = model->rebuildProgress(generation);
      auto copying = makeWorkingCopy(request, progress, stop);
      auto copy = co_await std::move(copying);
      if (!model) co_return false;
      if (!copy) {
        if (copy.error().isCancellation() || stop.stop_requested() || generation != model->rebuildGeneration_) {
          co_return false;
        }
        // The file is there; it is this build that failed, and it can be
        // tried again. Its clips stay online.
        model->reportRebuildFailure(preparationText("Timeline update failed: %1"), copy.error());
        // Set again after the failure is reported, so the status line names the file concerned.
        model->setPreparationStatus(preparing);
        co_return false;
      }
      prepared = std::make_shared<const VideoEditorPreparedAudio>(*copy);
      // A newer build makes its own copy: this one goes with its handle.
      if (stop.stop_requested() || generation != model->rebuildGeneration_) co_return false;
    }
    // This also puts a copy that was found on a clip back into the table.
    VideoEditorMediaTable::shared().store(pcmTableKey(source), prepared);
    std::optional<QUuid> needsWaveform;
    std::vector<VideoEditorClip> clips = *model->clips_;
    bool changed = false;
    for (auto& clip : clips) {
      if (clip.kind != VideoEditorMediaKind::audio || clip.url != source) continue;
      if (clip.preparedAudio.owner() != prepared) {
        // The running task reads the media the clip played before. Dropping its entry as well as
        // stopping it lets the check further down see that no task is left and start a new one.
        if (auto running = model->waveformTasks_.find(clip.id); running != model->waveformTasks_.end()) {
          running->request_stop();
          model->waveformTasks_.erase(running);
        }
        clip.preparedAudio = clipMedia(prepared);
        // The old peaks were measured on other media; clearing them makes the clip count as
        // lacking a waveform.
        clip.waveformPeaks.clear();
        changed = true;
      }
      // One clip ID is enough even if several need peaks, as finishWaveform spreads them by URL.
      // Reversed clips are passed over because their peaks must come from the reversed copy.
      if (!clip.isReversed && !VideoEditorWaveformCache::isWhole(clip.waveformPeaks)) needsWaveform = clip.id;
    }
    if (changed) model->setClips(std::move(clips));
    if (needsWaveform && !model->waveformTasks_.contains(*needsWaveform)) {
      std::optional<double> seconds;
      for (const auto& clip : *model->clips_) {
        if (clip.id == *needsWaveform) seconds = clip.sourceDuration;
      }
      model->scheduleWaveform(*needsWaveform, prepared->url(), seconds);
    }
  }
  co_return true;
}

// Looks for a still that some clip of this picture already refers to and that exists as a file.
// With the folder /a/stills, /a/stills/x counts, but /a/stills/old/x does not.
std::optional<QUrl> VideoEditorModel::reusableStill(const QUrl& picture) const {
  const QString folder = QDir::cleanPath(stillsFolder());
  for (const auto& clip : *clips_) {
    if (clip.url != picture || !clip.renderedURL) continue;
    const QFileInfo still(clip.renderedURL->toLocalFile());
    // Only a still right in the stills folder counts.
    if (QDir::cleanPath(still.absolutePath()) == folder && still.isFile()) return clip.renderedURL;
  }
  return std::nullopt;
}

// Clips showing the same picture share one still and one handle. The handle may be null, which
// replaces whatever handle the clip held.
void VideoEditorModel::attachStill(const QUrl& picture, const QUrl& still, const VideoEditorPreparedAudioHandle& derived) {
  std::vector<VideoEditorClip> clips = *clips_;
  for (auto& clip : clips) {
    if (clip.url != picture) continue;
    clip.renderedURL = still;
    clip.derivedMedia = clipStill(derived);
  }
  setClips(std::move(clips));
}

// Makes sure each distinct online picture has a still in the stills folder, reusing one where
// possible. Pictures are handled in turn, so stills attached before a later failure remain on
// their clips.
QCoro::Task<bool> VideoEditorModel::repairStillImages(int generation, std::stop_token stop) {
  QPointer<VideoEditorModel> model(this);
  std::vector<QUrl> pictures;
  for (const auto& clip : *clips_) {
    if (!clip.isOffline && isImageFile(clip.url.toLocalFile()) && std::ranges::find(pictures, clip.url) == pictures.end()) {
      pictures.push_back(clip.url);
    }
  }
  for (const QUrl& picture : pictures) {
    // With a store the still gets no handle. Without one, the handle is made on the canonical
    // path, the same form the reuse check below compares.
    const auto temporaryHandle = [&](const QUrl& still) -> VideoEditorPreparedAudioHandle {
      if (model->store_) return nullptr;
      return std::make_shared<const VideoEditorPreparedAudio>(
          QUrl::fromLocalFile(QFileInfo(still.toLocalFile()).canonicalFilePath()));
    };
    if (const auto still = model->reusableStill(picture)) {
      VideoEditorPreparedAudioHandle derived;
      const QUrl canonical = QUrl::fromLocalFile(QFileInfo(still->toLocalFile()).canonicalFilePath());
      for (const auto& clip : *model->clips_) {
        const auto held = mediaHandle(clip.derivedMedia);
        // A handle already held for this same file is passed on. A fresh one beside it would be a
        // second, independent owner of the same file.
        if (clip.url == picture && clip.renderedURL == still && held && held->url() == canonical) derived = held;
      }
      model->attachStill(picture, *still, derived ? derived : temporaryHandle(*still));
      continue;
    }
    const QString name = QFileInfo(picture.toLocalFile()).fileName();
    const QString repairing = preparationText("Repairing image: %1…").arg(name);
    model->setPreparationStatus(repairing);
    const QString path = picture.toLocalFile();
    const QString folder = model->stillsFolder();
    auto rendering = renderStillMovie(path, folder, stop);
    auto rendered = co_await std::move(rendering);
    if (!model) co_return false;
    if (!rendered) {
      // A newer rebuild owns the status and tries the picture again.
      if (rendered.error().isCancellation() || stop.stop_requested() || model->rebuildGeneration_ != generation) {
        co_return false;
      }
      // The rebuild fails and can be retried; the pictures after this one
      // wait for it, and the line still names the picture that failed.
      model->reportRebuildFailure(preparationText("Timeline update failed: %1"), rendered.error());
      model->setPreparationStatus(repairing);
      co_return false;
    }
    // Stopped or overtaken: no clip changes, and the finished still is left
    // in the stills folder.
    if (stop.stop_requested() || model->rebuildGeneration_ != generation) co_return false;
    const QUrl still = QUrl::fromLocalFile(*rendered);
    model->attachStill(picture, still, temporaryHandle(still));
    model->editTail();
  }
  co_return true;
}

// Gives reversed online clips a reversed copy, shared by clips of the same kind with the same
// working media. It has to run after the audio preparation, because both the key and the
// reversal's source come from workingMediaURL: an MP3 clip is then keyed and read by its PCM copy.
QCoro::Task<bool> VideoEditorModel::prepareReversedSources(int generation, std::stop_token stop) {
  QPointer<VideoEditorModel> model(this);
  const auto keyOf = [&](const VideoEditorClip& clip) {
    return QStringLiteral("reverse|%1|").arg(clip.kind == VideoEditorMediaKind::video ? 1 : 0) +
           model->workingMediaURL(clip).toString(QUrl::FullyEncoded);
  };
  // The model is tested first, since the generation can't be read once it is gone.
  const auto stale = [&] { return !model || stop.stop_requested() || generation != model->rebuildGeneration_; };
  // IDs are collected instead of iterators, because the clip list can be replaced while a reversal
  // is awaited. Each ID is looked up again, and a clip removed or turned forward in the meantime
  // is skipped.
  std::vector<QUuid> reversedIDs;
  for (const auto& clip : *clips_) {
    if (clip.isReversed && !clip.isOffline) reversedIDs.push_back(clip.id);
  }
  for (const QUuid& id : reversedIDs) {
    if (stale()) co_return false;
    const auto found = std::ranges::find(*model->clips_, id, &VideoEditorClip::id);
    if (found == model->clips_->end() || !found->isReversed) continue;
    // A copy of the clip, not a reference, for the same reason: its fields are used on both sides
    // of the wait.
    const VideoEditorClip clip = *found;
    const QString key = keyOf(clip);
    VideoEditorPreparedAudioHandle reversed = mediaHandle(clip.reversedMedia);
    if (!reversed) reversed = VideoEditorMediaTable::shared().find(key);
    if (!reversed) {
      const QString reversing = preparationText("Reversing clip: %1…").arg(clip.title);
      model->setPreparationStatus(reversing);
      model->setPreparationProgress(0.0);
      VideoEditorReversalRequest request;
      request.source = model->workingMediaURL(clip);
      request.video = clip.kind == VideoEditorMediaKind::video;
      VideoEditorProgress progress = model->rebuildProgress(generation);
      auto making = makeReversedMedia(request, progress, stop);
      auto made = co_await std::move(making);
      // Overtaken: the newer build makes its own copy, and this one goes
      // with its handle.
      if (stale()) co_return false;
      if (!made) {
        if (made.error().isCancellation()) co_return false;
        // The source is there; this build failed and can be tried again.
        // The clips stay online without a reversed copy.
        model->reportRebuildFailure(preparationText("Timeline update failed: %1"), made.error());
        model->setPreparationStatus(reversing);
        co_return false;
      }
      reversed = std::make_shared<const VideoEditorPreparedAudio>(*made);
    }
    VideoEditorMediaTable::shared().store(key, reversed);
    bool changed = false;
    std::vector<VideoEditorClip> clips = *model->clips_;
    for (auto& each : clips) {
      // Keys are worked out anew from the current clips, so one whose media changed during the
      // wait isn't given this copy. Two clips with the same key both receive it here, and the
      // second then finds it on itself when its turn comes.
      if (!each.isReversed || keyOf(each) != key || each.reversedMedia.owner() == reversed) continue;
      each.reversedMedia = clipMedia(reversed);
      changed = true;
    }
    if (changed) model->setClips(std::move(clips));
  }
  // Tested once more at the end, as the loop may have had nothing to do or been overtaken after
  // its last test.
  co_return !stale();
}

// Runs one rebuild in order: stills, PCM copies, reversed copies, then composing and publishing.
// Each step leaves its results on the clips for the next, so the order matters, and a step that
// returns false ends the rebuild. The guarded pointer is tested after each preparation step
// because the model may be gone by then.
QCoro::Task<void> VideoEditorModel::finishRebuild(QPointer<VideoEditorModel> model, int generation) {
  model->pause();
  model->outputMeter_->removeAll();
  // An empty timeline needs no media and is published at once.
  if (model->clips_->empty()) {
    model->publishEmptyTimeline(generation);
    co_return;
  }
  // This build's own stop: a newer request ends its workers.
  const std::stop_token stop = model->rebuildStop_.get_token();
  auto repairing = model->repairStillImages(generation, stop);
  const bool repaired = co_await std::move(repairing);
  if (!model || !repaired) co_return;
  auto preparing = model->prepareAudioSources(generation, stop);
  const bool prepared = co_await std::move(preparing);
  if (!model || !prepared) co_return;
  auto reversing = model->prepareReversedSources(generation, stop);
  const bool reversed = co_await std::move(reversing);
  // The generation is compared here again so that an overtaken build doesn't go on to publish over
  // a newer one.
  if (!model || !reversed || generation != model->rebuildGeneration_) co_return;
  auto publishing = composeAndPublish(model, generation);
  co_await std::move(publishing);
}

}  // namespace Orvanta
