// Missing media: pointing offline clips at another file, cancelling the
// media preparation in flight, and bringing back clips whose files became
// readable again.
#include <QCoreApplication>
#include <QFileInfo>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/platform/media/MediaProbe.h"
#include "app/platform/media/MediaStillMovie.h"

namespace Orvanta {

namespace {

// Points offline clips at a chosen file, marks clips online again and stops preparation in flight.
// A chooser supplies the file for a relink, which handles every offline clip sharing the old URL:
// it probes the file, or renders a picture to a movie, and checks the result against those clips
// before swapping them in one undo step. Because the work suspends, the project and import
// generation are captured first and compared afterwards. Relinking, cancelling and retrying share
// the importing, status and rebuild state, and a relink or retry ends by requesting a timeline
// rebuild.
QString relinkText(const char* text) { return QCoreApplication::translate("VideoEditor", text); }

// Pictures become five-second clips without sound; a little slack for
// containers that round their durations.
constexpr double stillClipLimit = 5.05;
constexpr double durationSlack = 0.05;

}  // namespace

// Does nothing while an import runs or when clipID isn't an offline clip. The clip and its URL are
// copied before the first co_await, since clips_ can be replaced while this is suspended and the
// iterator would dangle.
QCoro::Task<void> VideoEditorModel::relinkMedia(QUuid clipID, QUrl url) {
  if (isImporting_) co_return;
  const auto chosen = std::ranges::find_if(*clips_, [&](const VideoEditorClip& clip) {
    return clip.id == clipID && clip.isOffline;
  });
  if (chosen == clips_->end()) co_return;
  const QUrl oldSource = chosen->url;
  const VideoEditorClip chosenClip = *chosen;
  QPointer<VideoEditorModel> model(this);
  const QUuid projectID = currentProjectID_;
  const int generation = importGeneration_;
  const std::stop_token stop = backgroundStop_.get_token();
  // The model pointer is tested first, so the members are read only while the model still exists.
  const auto current = [&] {
    return model && model->currentProjectID_ == projectID && model->importGeneration_ == generation;
  };
  assign(isImporting_, true, &VideoEditorModel::isImportingChanged);
  setPreparationStatus(relinkText("Locating media\u2026"));

  std::vector<VideoEditorClip> sharing;
  for (const auto& clip : *clips_) {
    // All these clips are switched together, so the new file has to suit each of them, not just
    // the chosen one.
    if (clip.url == oldSource && clip.isOffline) sharing.push_back(clip);
  }
  const QString path = url.toLocalFile();
  std::optional<MediaError> failure;
  std::optional<QUrl> rendered;
  if (isImageFile(path)) {
    const bool fits = std::ranges::all_of(sharing, [](const VideoEditorClip& clip) {
      return clip.kind == VideoEditorMediaKind::video && !clip.hasAudio && clip.sourceDuration <= stillClipLimit;
    });
    if (!fits) {
      failure = MediaError{MediaErrorKind::fileReadCorruptFile, {}};
    } else {
      const QString folder = stillsFolder();
      auto rendering = renderStillMovie(path, folder, stop);
      auto movie = co_await std::move(rendering);
      if (movie) {
        rendered = QUrl::fromLocalFile(*movie);
      } else {
        failure = movie.error();
      }
    }
  } else {
    auto probing = probeMedia(path);
    auto probed = co_await std::move(probing);
    if (!probed) {
      failure = probed.error();
    } else {
      const bool fileIsVideo = !probed->audioOnly;
      const bool fits = std::ranges::all_of(sharing, [&](const VideoEditorClip& clip) {
        if (clip.kind == VideoEditorMediaKind::audio && !probed->hasAudio) return false;
        if (clip.kind == VideoEditorMediaKind::video && !fileIsVideo) return false;
        if (clip.hasAudio && !probed->hasAudio) return false;
        // Compared with the full source length, not the trimmed part. For a 10 s source, a 9.96 s
        // file passes (10.01 >= 10) and a 9.90 s file is refused (9.95). Longer files pass.
        return probed->durationSeconds + durationSlack >= clip.sourceDuration;
      });
      if (!fits) failure = MediaError{MediaErrorKind::fileReadCorruptFile, {}};
    }
  }

  // Until a clip refers to the rendered movie nothing else uses it, so an abandoned relink deletes
  // it.
  const auto dropRendered = [&] {
    if (rendered) QFile::remove(rendered->toLocalFile());
  };
  if (!current() || model->hasShutDown_ || stop.stop_requested()) {
    dropRendered();
    // After a project or generation change the importing flag and status are left alone, as they
    // may describe newer work.
    if (current()) {
      model->assign(model->isImporting_, false, &VideoEditorModel::isImportingChanged);
      model->setPreparationStatus(std::nullopt);
    }
    co_return;
  }
  // A failure never comes with a rendered movie, so there is no file to remove on this path.
  if (failure) {
    model->setFeedback(relinkText("Could not relink media: %1").arg(failure->description()));
    model->assign(model->isImporting_, false, &VideoEditorModel::isImportingChanged);
    model->setPreparationStatus(std::nullopt);
    co_return;
  }

  VideoEditorPreparedAudioHandle derived;
  if (rendered && !model->store_) {
    derived = std::make_shared<const VideoEditorPreparedAudio>(
        QUrl::fromLocalFile(QFileInfo(rendered->toLocalFile()).canonicalFilePath()));
  }
  auto before = model->makeUndoState();
  std::vector<VideoEditorClip> clips = *model->clips_;
  for (auto& clip : clips) {
    // Tests the clips as they are now, so edits made during the wait are kept.
    if (clip.url != oldSource || !clip.isOffline) continue;
    // For a picture, url keeps the chosen file and renderedURL holds its movie; for other media
    // renderedURL is emptied.
    clip.url = url;
    clip.renderedURL = rendered;
    clip.isOffline = false;
    clip.waveformPeaks.clear();
    // Every copy made from the old file goes, or it would be kept under the new one.
    clip.preparedAudio = {};
    clip.stereoAudio = {};
    clip.reversedMedia = {};
    clip.derivedMedia = clipStill(derived);
  }
  model->setClips(std::move(clips));
  model->pushUndo(std::move(before), std::nullopt);
  model->editTail();
  model->requestTimelineRebuild();
  if (chosenClip.hasAudio && QFileInfo(path).suffix().toLower() != QLatin1String("mp3")) {
    model->scheduleWaveform(clipID, rendered.value_or(url), std::nullopt);
  }
  model->setFeedback(std::nullopt);
  model->assign(model->isImporting_, false, &VideoEditorModel::isImportingChanged);
  model->setPreparationStatus(std::nullopt);
}

QCoro::Task<void> VideoEditorModel::locateMissingMedia(QUuid clipID) {
  if (!relinkChooser_) co_return;
  QPointer<VideoEditorModel> model(this);
  auto choosing = relinkChooser_(relinkText("Locate Missing Media"));
  const std::optional<QUrl> chosen = co_await std::move(choosing);
  // The dialog ran its own loop: the clip may have gone or come back since.
  if (!model || !chosen || !chosen->isLocalFile()) co_return;
  auto relinking = model->relinkMedia(clipID, *chosen);
  co_await std::move(relinking);
}

void VideoEditorModel::cancelMediaPreparation() {
  stopImports();
  ++rebuildGeneration_;
  rebuildTimer_.reset();
  assign(isRebuilding_, false, &VideoEditorModel::isRebuildingChanged);
  // An empty timeline has nothing to retry, so it isn't marked as failed.
  rebuildFailed_ = !clips_->empty();
  setPreparationStatus(std::nullopt);
  setPreparationProgress(std::nullopt);
  setFeedback(relinkText("Media preparation cancelled. Retry Timeline to continue."));
  editTail();
}

// Offline clips whose files are readable again come back without an undo entry. The rebuild is
// requested even when no clip changed, which is what lets this resume after a cancel.
void VideoEditorModel::retryTimelineRebuild() {
  std::vector<VideoEditorClip> clips = *clips_;
  bool changed = false;
  for (auto& clip : clips) {
    if (!clip.isOffline || !QFileInfo(clip.url.toLocalFile()).isReadable()) continue;
    clip.isOffline = false;
    changed = true;
  }
  if (changed) setClips(std::move(clips));
  requestTimelineRebuild();
}

}  // namespace Orvanta
