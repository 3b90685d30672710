// The export: its checks and start, the run over the output files (the
// silence that carries audio to the range's end, the varispeed pass and its
// cut, the engine's exporter or the MP3 encoder, the commit of each file),
// its progress, cancellation and the one result text.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/platform/threads/SeparateArenaWorker.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "app/platform/media/MediaFileWriter.h"

namespace Orvanta {

namespace {

QString exportText(const char* english) { return QCoreApplication::translate("VideoEditor", english); }

MediaError exportCancellation() { return MediaError{MediaErrorKind::cancelled, {}}; }

// A URL that is not a local file gives an empty path here, because toLocalFile() returns an empty
// string for it.
std::filesystem::path exportLocalPath(const QUrl& url) { return std::filesystem::path(url.toLocalFile().toStdString()); }

// What a run leaves behind that is not the user's: removed whatever happens.
void removeExportScratch(const std::vector<VideoEditorExportFile>& files,
                         const std::optional<std::filesystem::path>& tracksStagingFolder,
                         const std::optional<std::filesystem::path>& workFolder,
                         const std::optional<std::filesystem::path>& pcmFile) {
  // The error_code overloads keep the clean-up from throwing, and the result is dropped because
  // many of these paths no longer exist by now: the tracks folder has been renamed after a full
  // run, and a path removed twice does no harm.
  std::error_code ignored;
  if (pcmFile) std::filesystem::remove(*pcmFile, ignored);
  for (const auto& file : files) std::filesystem::remove(file.staging(), ignored);
  if (tracksStagingFolder) std::filesystem::remove_all(*tracksStagingFolder, ignored);
  if (workFolder) std::filesystem::remove_all(*workFolder, ignored);
}

}  // namespace

// One run's snapshot, filled by exportTimeline() and then held by runExport() through a shared
// pointer. Timeline edits made while the run works do not change what is exported, since the run
// reads tracks, clips, mix and range from here and not from the model.
struct VideoEditorModel::ExportJob {
  std::vector<VideoEditorExportFile> files;
  std::optional<std::filesystem::path> tracksStagingFolder;
  std::optional<std::filesystem::path> tracksFolder;
  QUrl destination;
  // Compared with exportGeneration_ after each wait; once they differ, the run no longer owns the
  // model's export state.
  int generation = 0;
  bool separateTracks = false;
  bool audioOnly = false;
  std::optional<MP3ExportSettings> mp3Settings;
  VideoEditorExportResolution resolution = VideoEditorExportResolution::fullHD;
  MediaComposition composition;
  MediaAudioMix audioMix;
  // These are composition track IDs, not the QUuid of a timeline track, so they can be matched
  // against the mix inputs and composition tracks directly.
  std::set<int> varispeedTrackIDs;
  std::vector<VideoEditorAudioLane> lanes;
  // Filled only for separate tracks, and parallel to files: the file at index 2 holds the lane of
  // the track at index 2.
  std::vector<VideoEditorTrack> laneTracks;
  MediaTimeRange timeRange;
  // The media the timeline reads, handed to each output file both when it is made and when it is
  // committed.
  std::vector<std::filesystem::path> sources;
  // The working copies the composition reads stay on disk until the run ends.
  std::vector<VideoEditorPreparedAudioHandle> keptFiles;
  // The pictures as they were at the start.
  VideoEditorVisualRequest visual;
  MediaContainer container = MediaContainer::mp4;
  std::filesystem::path workingFolder;
  // Shared with the model as exportWorkerStop_, so cancelExport() and abandonExport() can stop
  // work running on another thread, and the flag outlives the model if need be.
  std::shared_ptr<std::atomic<bool>> stop;
  // The run's own scratch, for the clean-up.
  std::optional<std::filesystem::path> workFolder;
  std::optional<std::filesystem::path> pcmFile;
};

// exportTimeline() uses this to choose between telling the user to wait for a rebuild and telling
// them to locate missing media.
std::vector<VideoEditorClip> VideoEditorModel::offlineClips() const {
  std::vector<VideoEditorClip> offline;
  std::copy_if(clips_->begin(), clips_->end(), std::back_inserter(offline),
               [](const VideoEditorClip& clip) { return clip.isOffline; });
  return offline;
}

// Muting wins over solo, and a muted solo still silences the others: with track A muted and soloed
// and track B plain, soloing is true, A is skipped as muted and B as not soloed, so the result is
// empty. A track without an audio lane is left out as well.
std::vector<VideoEditorTrack> VideoEditorModel::audibleLaneTracks() const {
  const bool soloing = std::any_of(tracks_.begin(), tracks_.end(), [](const auto& track) { return track.solo.value_or(false); });
  std::vector<VideoEditorTrack> audible;
  for (const auto& track : tracks_) {
    if (track.muted.value_or(false) || (soloing && !track.solo.value_or(false))) continue;
    const bool heard = std::any_of(audioLanes_.begin(), audioLanes_.end(),
                                   [&](const VideoEditorAudioLane& lane) { return lane.key.trackID == track.id; });
    if (heard) audible.push_back(track);
  }
  return audible;
}

// Lists each clip's original, playback and working file, plus its stereo copy when it has one. The
// same path may appear more than once, and URLs that are not local files are dropped.
std::vector<std::filesystem::path> VideoEditorModel::exportSourcePaths() const {
  std::vector<std::filesystem::path> paths;
  for (const auto& clip : *clips_) {
    std::vector<QUrl> urls{clip.url, playbackURL(clip), workingMediaURL(clip)};
    if (clip.stereoAudio) urls.push_back(clip.stereoAudio.url());
    for (const QUrl& url : urls) {
      if (url.isLocalFile()) paths.push_back(exportLocalPath(url));
    }
  }
  return paths;
}

void VideoEditorModel::exportMovie(const QUrl& destination, VideoEditorExportResolution resolution) {
  exportTimeline(destination, resolution, false, std::nullopt, std::nullopt, false);
}

// Does nothing when no panel has been set.
void VideoEditorModel::runAudioExportPanel(std::optional<std::pair<double, double>> range) {
  if (audioExportPanel_) audioExportPanel_(*this, range);
}

void VideoEditorModel::setExportProgress(double value) {
  assign(exportProgress_, value, &VideoEditorModel::exportProgressChanged);
}

void VideoEditorModel::setExportResult(const QString& text) {
  setFeedback(text);
  // The outcome alone: the feedback line may lead with a failed load's paragraph.
  assign(exportResultMessage_, std::optional<QString>(text), &VideoEditorModel::exportResultMessageChanged);
}

// Runs in three stages: the checks, the filling of the job and its output files, and only then the
// change of the model's export state. A return in the first two stages therefore leaves
// isExporting_ and the generation as they were, and runExport() takes over at the end.
void VideoEditorModel::exportTimeline(const QUrl& destination, VideoEditorExportResolution resolution, bool audioOnly,
                                      std::optional<MP3ExportSettings> mp3Settings, std::optional<ExportRange> range,
                                      bool separateTracks) {
  refreshMediaAvailability();
  // Availability is refreshed just before, so a file that has gone missing since the last look is
  // reported here instead of failing in the middle of the run.
  if (!canExport()) {
    setFeedback(offlineClips().empty() ? exportText("Wait for a successful timeline rebuild before exporting.")
                                       : exportText("Locate missing media before exporting."));
    return;
  }
  if (!composition_ || isExporting_ || isRebuilding_) return;
  pause();

  auto job = std::make_shared<ExportJob>();
  job->composition = *composition_;
  // Holding these handles keeps the prepared files alive even if the model replaces its
  // composition during the run.
  job->keptFiles = compositionSources_;
  job->audioMix = makeAudioMix(*composition_, audioLanes_, tracks_, *clips_, false,
                               laneTapMaker_ ? laneTapMaker_ : equalizerTapMaker());
  job->lanes = audioLanes_;
  job->resolution = resolution;
  job->mp3Settings = mp3Settings;
  job->separateTracks = separateTracks;
  job->destination = destination;
  job->workingFolder = exportWorkingFolder_;
  job->stop = std::make_shared<std::atomic<bool>>(false);
  // Collects the lanes whose pitch follows the speed and that really change speed. A heard clip
  // with rate 1.5, or with rate 1.0 and speed keyframes, puts its lane in the set; a clip at rate
  // 1.0 without keyframes does not. The set later decides whether a file needs tails and a second
  // pass.
  for (const auto& lane : audioLanes_) {
    if (lane.key.preservesPitch) continue;
    const bool varispeed = std::any_of(clips_->begin(), clips_->end(), [&](const VideoEditorClip& clip) {
      return clip.trackID == lane.key.trackID && isHeard(clip) && !clip.animation.preservesPitch &&
             (clip.animation.rate != 1.0 || !clip.animation.speed.empty());
    });
    if (varispeed) job->varispeedTrackIDs.insert(lane.compositionTrackID);
  }

  if (separateTracks) {
    job->laneTracks = audibleLaneTracks();
    if (job->laneTracks.empty()) {
      setFeedback(exportText("No audible audio tracks to export."));
      return;
    }
  }
  // A timeline without video clips is exported as sound even when a movie was asked for, and
  // separate tracks or MP3 settings imply sound whatever the audioOnly argument says.
  job->audioOnly = separateTracks || mp3Settings.has_value() || audioOnly || !hasVideoClips();
  if (job->audioOnly) {
    MediaComposition sound;
    for (const MediaCompositionTrack* track : composition_->tracksOf(MediaTrackKind::audio)) {
      // The track keeps its ID in the new composition, because the audio mix and varispeedTrackIDs
      // refer to tracks by it.
      sound.addTrack(MediaTrackKind::audio, track->trackID) = *track;
    }
    job->composition = std::move(sound);
  }
  // Sound alone ends where the last sound does; only a range asked for may
  // run on, in silence, to the timeline's end past the sound.
  const double copyEnd = job->composition.duration().seconds();
  // Say the timeline lasts 10 s and its sound 8 s. A sound export asked for 2 to 12 s is cut to 2
  // to 10 s and its last 2 s are filled with silence in runExport(); without a range it ends at 8
  // s.
  const double endLimit = job->audioOnly && range ? std::max(duration(), copyEnd) : copyEnd;
  const double start = range ? std::max(range->first, 0.0) : 0.0;
  const double end = range ? std::min(range->second, endLimit) : endLimit;
  // The comparison is written as a negation so that equal ends, such as 5 to 5, and reversed ones
  // are both refused; a range that starts past endLimit falls out here too, since its end has been
  // clamped below its start.
  if (!std::isfinite(start) || !std::isfinite(end) || !(start < end)) {
    setFeedback(exportText("Select a nonempty export range."));
    return;
  }
  // The second value is a length, not an end: 2 to 10 s is stored as start 2 and duration 8.
  job->timeRange = MediaTimeRange{MediaTime::fromSeconds(start), MediaTime::fromSeconds(end - start)};
  job->sources = exportSourcePaths();

  // For failures before the run has begun: it removes what was staged so far and shows the error.
  // The model's export flags need no reset, as they have not been touched yet.
  const auto refuse = [this, &job](const MediaError& error) {
    std::error_code ignored;
    if (job->tracksStagingFolder) std::filesystem::remove_all(*job->tracksStagingFolder, ignored);
    for (const auto& file : job->files) std::filesystem::remove(file.staging(), ignored);
    setExportResult(error.description());
  };
  if (separateTracks) {
    const auto folder = exportLocalPath(destination);
    const auto uuid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(); };
    // The tracks are gathered in a dot folder and renamed to the visible one once all are done, so
    // a half-finished set never appears under the final name. Both lie in the same parent folder,
    // which lets a plain rename do the move.
    job->tracksStagingFolder = folder / (".Orvanta-Tracks-" + uuid());
    job->tracksFolder = folder / ("Orvanta-Tracks-" + uuid());
    std::error_code error;
    // create_directory() returns false without an error when the folder already exists, which is
    // why the text for EEXIST is supplied in that case.
    if (!std::filesystem::create_directory(*job->tracksStagingFolder, error)) {
      // Forgotten before refuse() runs, because refuse() deletes the staging folder with
      // everything in it and this run did not create the one found there.
      job->tracksStagingFolder.reset();
      refuse(MediaError{MediaErrorKind::fileSystem,
                        QString::fromLocal8Bit(error ? error.message().c_str() : std::strerror(EEXIST))});
      return;
    }
    const QString extension = mp3Settings ? QStringLiteral("mp3") : QStringLiteral("m4a");
    for (std::size_t index = 0; index < job->laneTracks.size(); ++index) {
      // The index goes into the naming along with the track's name, which the user may have given
      // to several tracks.
      const QString name = separateTrackFileName(job->laneTracks[index].name, static_cast<qint64>(index), extension);
      auto file = VideoEditorExportFile::make(*job->tracksStagingFolder / name.toStdString(), job->sources);
      if (!file) return refuse(file.error());
      job->files.push_back(std::move(*file));
    }
  } else {
    auto file = VideoEditorExportFile::make(exportLocalPath(destination), job->sources);
    if (!file) return refuse(file.error());
    job->files.push_back(std::move(*file));
  }
  job->container = job->audioOnly ? MediaContainer::ipod : MediaContainer::mp4;

  job->visual.tracks = tracks_;
  job->visual.clips = *clips_;
  job->visual.textClips = *textClips_;
  job->visual.cropAspect = cropAspect_;
  job->visual.frameRate = frameRate_;
  job->visual.captions = captions_;
  job->visual.burnsCaptions = burnsCaptions_;
  job->visual.applyingCrop = true;
  job->visual.outputSize = exportRenderSize(cropAspect_, resolution);
  // The clips' playback files as they are now, not as a later edit has them.
  QHash<QUuid, QUrl> playback;
  for (const auto& clip : *clips_) playback.insert(clip.id, playbackURL(clip));
  job->visual.playbackURL = [playback](const VideoEditorClip& clip) { return playback.value(clip.id, clip.url); };

  // Raised only now that nothing can be refused any more; from here a run holding an older number
  // fails its checkpoint.
  ++exportGeneration_;
  job->generation = exportGeneration_;
  exportCancellationRequested_ = false;
  exportHasStarted_ = false;
  // Must be set before the run starts, or a cancel could not reach the job's workers.
  exportWorkerStop_ = job->stop;
  assign(isExporting_, true, &VideoEditorModel::isExportingChanged);
  setExportProgress(0);
  // The last URL and result text are cleared so that the outcome of an earlier export is not shown
  // beside the new progress.
  assign(lastExportURL_, std::optional<QUrl>(), &VideoEditorModel::lastExportURLChanged);
  assign(exportResultMessage_, std::optional<QString>(), &VideoEditorModel::exportResultMessageChanged);
  setFeedback(std::nullopt);
  // The export reads the same sources with decoders of its own: a paused
  // preview lets go of its own until it plays or seeks again.
  releasePreviewDecoders();
  // A QCoro task starts at once and goes on after its Task object is destroyed, so the result may
  // be dropped. The run gets a QPointer and checks it after waiting, since the model may be
  // deleted meanwhile.
  [[maybe_unused]] auto run = runExport(QPointer<VideoEditorModel>(this), std::move(job));
}

// Only asks for the end. isExporting_ stays true until the run reaches its next checkpoint,
// reports the cancellation and calls finishExport(), so no second export can start while the first
// still unwinds.
void VideoEditorModel::cancelExport() {
  if (!isExporting_) return;
  exportCancellationRequested_ = true;
  if (exportWorkerStop_) exportWorkerStop_->store(true);
  stopExportProgress();
  setFeedback(exportText("Cancelling export\u2026"));
  // The session is cancelled only between its start and the next file's preparation; before that,
  // exportSession_ may still be the finished one of the previous file, and the stop flag and the
  // checkpoint do the work.
  if (exportHasStarted_ && exportSession_) exportSession_->cancel();
}

// Unlike cancelExport(), this resets the state at once and does not wait. The raised generation
// cuts the old run off from the model: it still unwinds and removes its scratch, but reports
// neither progress nor a result.
void VideoEditorModel::abandonExport() {
  ++exportGeneration_;
  if (exportWorkerStop_) exportWorkerStop_->store(true);
  exportWorkerStop_.reset();
  if (exportSession_) exportSession_->cancel();
  // Drops the model's reference only; the run keeps its own to the exporter it is waiting for.
  exportSession_.reset();
  stopExportProgress();
  exportCancellationRequested_ = false;
  exportHasStarted_ = false;
  assign(isExporting_, false, &VideoEditorModel::isExportingChanged);
  setExportProgress(0);
  assign(lastExportURL_, std::optional<QUrl>(), &VideoEditorModel::lastExportURLChanged);
  assign(exportResultMessage_, std::optional<QString>(), &VideoEditorModel::exportResultMessageChanged);
}

void VideoEditorModel::startExportProgress(int generation, std::shared_ptr<MediaExportSession> exporter, bool twoPass,
                                           int fileIndex, int fileCount) {
  // Replaces the data of the previous file, so a single timer serves all files of a run and is
  // created just once.
  exportPoll_ = ExportPoll{generation, std::move(exporter), twoPass, fileIndex, fileCount};
  if (!exportProgressTimer_) {
    exportProgressTimer_ = new QTimer(this);
    exportProgressTimer_->setTimerType(Qt::PreciseTimer);
    exportProgressTimer_->setInterval(100);
    connect(exportProgressTimer_, &QTimer::timeout, this, &VideoEditorModel::pollExportProgress);
  }
  exportProgressTimer_->start();
}

void VideoEditorModel::stopExportProgress() {
  exportPoll_.reset();
  if (exportProgressTimer_) exportProgressTimer_->stop();
}

// Stops itself when its run has been overtaken or has ended, so a timeout that comes late cannot
// write an old run's progress.
void VideoEditorModel::pollExportProgress() {
  if (!exportPoll_ || exportPoll_->generation != exportGeneration_ || !isExporting_) {
    stopExportProgress();
    return;
  }
  const double progress = exportSession_ ? exportSession_->progress() : 0.0;
  // In a two-pass export the run clears exportSession_ before the cut, so this turns false and
  // exportProgressValue() is told that the first pass is over.
  const bool onFirstPass = exportSession_ && exportSession_ == exportPoll_->exporter;
  setExportProgress(
      exportProgressValue(progress, onFirstPass, exportPoll_->twoPass, exportPoll_->fileIndex, exportPoll_->fileCount));
}

// Progress of the MP3 encoder, which arrives through the event loop and may therefore come after a
// cancel or a newer start; such calls are ignored.
void VideoEditorModel::reportExportProgress(int generation, int index, double fraction, int files) {
  if (generation != exportGeneration_ || !isExporting_ || exportCancellationRequested_) return;
  // Each file gets an equal share: half of the second of four files gives (1 + 0.5) / 4 = 0.375.
  // The maximum taken below keeps the bar from moving backwards.
  const double value = (static_cast<double>(index) + fraction) / static_cast<double>(std::max(1, files));
  setExportProgress(std::max(exportProgress_, value));
}

// Works the files one after another. Each step that fails sets failure and breaks, so every way
// out of the loop leads to the same ending, where the result is told once and the scratch removed.
// After each co_await the model may be gone or the run overtaken, so it must be checked before it
// is used again.
QCoro::Task<void> VideoEditorModel::runExport(QPointer<VideoEditorModel> model, std::shared_ptr<ExportJob> job) {
  if (!model) co_return;
  const int generation = job->generation;
  // False once the model is deleted, a newer run or abandonExport() has raised the generation, or
  // a cancel was requested.
  const auto checkpoint = [model, generation]() -> bool {
    return model && model->exportGeneration_ == generation && !model->exportCancellationRequested_;
  };
  const std::function<bool()> stopped = [checkpoint] { return !checkpoint(); };
  const int fileCount = static_cast<int>(job->files.size());
  std::optional<MediaError> failure;

  for (int index = 0; index < fileCount && !failure; ++index) {
    if (!checkpoint()) {
      failure = exportCancellation();
      break;
    }
    const VideoEditorExportFile& file = job->files[static_cast<std::size_t>(index)];
    // Copied for each file, because the silence and the tails added below belong to this file
    // alone and must not pile up in the next one.
    MediaComposition composition = job->composition;
    MediaAudioMix mix = job->audioMix;
    std::set<int> varispeed = job->varispeedTrackIDs;
    if (job->separateTracks) {
      // Every lane exports the whole timeline with the others silent, so the
      // files line up.
      const QUuid laneID = job->laneTracks[static_cast<std::size_t>(index)].id;
      // One timeline track can have several composition tracks, one for each audio lane with its
      // ID, so a set is gathered.
      std::set<int> laneTrackIDs;
      for (const auto& lane : job->lanes) {
        if (lane.key.trackID == laneID) laneTrackIDs.insert(lane.compositionTrackID);
      }
      MediaAudioMix laneMix;
      for (const auto& input : job->audioMix.inputs) {
        if (laneTrackIDs.contains(input.trackID)) laneMix.inputs.push_back(input);
      }
      for (const MediaCompositionTrack* track : composition.tracksOf(MediaTrackKind::audio)) {
        if (laneTrackIDs.contains(track->trackID)) continue;
        // The other tracks stay in the composition with volume 0 from time zero. Removing them
        // instead could shorten the composition, and the files would no longer be equally long.
        MediaAudioMixInput silent;
        silent.trackID = track->trackID;
        silent.volumePoints.push_back(MediaVolumePoint{MediaTime{}, 0.0f});
        laneMix.inputs.push_back(std::move(silent));
      }
      mix = std::move(laneMix);
      // Only this lane's speed changes count: if just one of three lanes is varispeed, the files
      // of the other two skip the tails and the second pass.
      std::erase_if(varispeed, [&](int id) { return !laneTrackIDs.contains(id); });
    }

    if (job->audioOnly) {
      if (const auto gap = trailingSilentRange(composition, job->timeRange)) {
        // Written once for the run and reused by later files. It is as long as the whole export
        // range, so it covers the silent end of each of them, however early their sound stops.
        if (!job->pcmFile) {
          const double seconds = job->timeRange.duration.seconds();
          // Named, not temporaries in the co_await (GCC 12 destroys those twice).
          ThreadPoolWork<std::expected<std::filesystem::path, MediaError>> writing{
              [folder = job->workingFolder, seconds, stop = job->stop] { return writeSilence(folder, seconds, stop.get()); }};
          auto written = co_await writing;
          if (written) job->pcmFile = *written;
          if (!written) {
            failure = written.error();
            break;
          }
          if (!checkpoint()) {
            failure = exportCancellation();
            break;
          }
        }
        const std::filesystem::path silence = *job->pcmFile;
        const MediaTimeRange silent = *gap;
        auto filled = co_await fillWithSilence(composition, silence, silent, stopped);
        if (!filled) {
          failure = filled.error();
          break;
        }
      }
    }
    if (!model) {
      failure = exportCancellation();
      break;
    }
    // Cleared until this file's session exists, so that a cancel during the preparation does not
    // go to the session of the file before.
    model->exportHasStarted_ = false;

    // Varispeed files are encoded whole into scratch and cut to the range afterwards. The MP3 path
    // takes the range in its own request, so it needs the tails but no second pass.
    const bool twoPass = !varispeed.empty() && !job->mp3Settings;
    if (!varispeed.empty()) {
      if (twoPass) {
        auto folder = preparedWorkingFolder(job->workingFolder);
        if (!folder) {
          failure = MediaError{MediaErrorKind::fileSystem, folder.error().description};
          break;
        }
        const auto work = *folder / ("Tessarine-Export-" +
                                     QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString());
        std::error_code error;
        if (!std::filesystem::create_directory(work, error)) {
          failure = MediaError{MediaErrorKind::fileSystem, QString::fromStdString(error.message())};
          break;
        }
        // Recorded in the job as soon as the folder exists, so the common clean-up finds it if a
        // later step fails.
        job->workFolder = work;
      }
      const std::set<int> tailed = varispeed;
      auto tails = co_await appendExportAudioTails(composition, tailed);
      if (!tails) {
        failure = tails.error();
        break;
      }
    }
    if (!checkpoint()) {
      failure = exportCancellation();
      break;
    }

    if (job->mp3Settings) {
      MP3ExportRequest request{composition, mix, job->timeRange.start, job->timeRange.duration, file.staging(),
                               *job->mp3Settings};
      // The fraction is posted to the application object's thread, since the model must not be
      // touched from the encoder's. The application serves as the receiver because the model may
      // be deleted before the call is delivered; the QPointer is tested there.
      const auto report = [model, generation, index, fileCount](double fraction) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [model, generation, index, fileCount, fraction] {
              if (model) model->reportExportProgress(generation, index, fraction, fileCount);
            },
            Qt::QueuedConnection);
      };
      ThreadPoolWork<std::expected<void, MediaError>> encoding{
          [request = std::move(request), report, stop = job->stop] { return encodeMP3(request, report, stop.get()); }};
      auto encoded = co_await encoding;
      // A cancel that lands as the encoder finishes keeps the destination.
      if (!checkpoint()) {
        failure = exportCancellation();
        break;
      }
      if (!encoded) {
        failure = encoded.error();
        break;
      }
    } else {
      const MediaExportPreset preset =
          job->audioOnly ? MediaExportPreset::appleM4A : exportPreset(job->resolution, job->visual.frameRate);
      std::optional<MediaVideoComposition> pictures;
      if (!job->audioOnly) {
        VideoEditorVisualRequest visual = job->visual;
        // Taken from this file's composition, after any tails were added, so the pictures cover
        // its full length.
        visual.duration = composition.duration();
        visual.isStale = stopped;
        auto made = co_await makeVideoComposition(std::move(visual));
        if (!made) {
          failure = made.error();
          break;
        }
        pictures = std::move(*made);
      }
      if (!checkpoint()) {
        failure = exportCancellation();
        break;
      }
      const std::string encodedName = job->audioOnly ? "encoded.m4a" : "encoded.mp4";
      // The first of two passes goes to scratch; a single pass writes straight to the staging file
      // that is committed below.
      const std::filesystem::path output = twoPass ? *job->workFolder / encodedName : file.staging();
      MediaExportSession::Options options;
      options.outputPath = QString::fromStdString(output.string());
      options.container = job->container;
      options.preset = preset;
      // With two passes the range is left out here and applied by the cut: for 3 to 7 s the first
      // pass encodes the whole composition and the remuxer keeps those 4 s.
      if (!twoPass) options.timeRange = job->timeRange;
      // Only the cut is kept: the first pass's file is read once, from the start.
      options.fastStart = !twoPass;
      auto exporter = std::make_shared<MediaExportSession>(composition, std::move(pictures), mix, options);
      // Published before the wait, so that the progress timer and cancelExport() can reach the
      // session while the run is suspended.
      model->exportSession_ = exporter;
      model->startExportProgress(generation, exporter, twoPass, index, fileCount);
      model->exportHasStarted_ = true;
      auto exported = co_await exporter->exportAsynchronously();
      // Looked at before the session's own result, so that a stop by the user is reported as a
      // cancellation and not as whatever error it caused.
      if (!checkpoint()) {
        failure = exportCancellation();
        break;
      }
      if (!exported) {
        failure = exported.error();
        break;
      }
      if (twoPass) {
        // The cut copies the encoded streams with an edit list: an exact
        // start without a second encode.
        model->exportSession_.reset();
        MediaRemuxer::Options remuxing;
        remuxing.container = job->container;
        remuxing.cut = job->timeRange;
        ThreadPoolWork<std::expected<void, MediaError>> cutting{
            [source = options.outputPath, target = QString::fromStdString(file.staging().string()), remuxing,
             stop = job->stop] { return MediaRemuxer::remux(source, target, remuxing, stop.get()); }};
        auto cut = co_await cutting;
        if (!checkpoint()) {
          failure = exportCancellation();
          break;
        }
        if (!cut) {
          failure = cut.error();
          break;
        }
      }
    }

    // The commit syncs the movie and its folder, as long as the disk takes.
    ThreadPoolWork<std::expected<void, MediaError>> committing{
        [file, sources = job->sources] { return file.commit(sources); }};
    auto committed = co_await committing;
    if (!committed) {
      failure = committed.error();
      break;
    }
    if (!model) {
      failure = exportCancellation();
      break;
    }
    model->stopExportProgress();
    // Removed after each file, not at the end of the run, so that scratch movies do not add up on
    // disk; the reset keeps the next file from reusing the path.
    if (job->workFolder) {
      std::error_code ignored;
      std::filesystem::remove_all(*job->workFolder, ignored);
      job->workFolder.reset();
    }
    model->setExportProgress(static_cast<double>(index + 1) / fileCount);
  }
  if (!failure && !checkpoint()) failure = exportCancellation();
  // Reached only when each track has been written, so the visible folder appears complete or not
  // at all.
  if (!failure && job->tracksStagingFolder && job->tracksFolder) {
    std::error_code error;
    std::filesystem::rename(*job->tracksStagingFolder, *job->tracksFolder, error);
    if (error) failure = MediaError{MediaErrorKind::fileSystem, QString::fromStdString(error.message())};
  }

  if (!model) {
    removeExportScratch(job->files, job->tracksStagingFolder, job->workFolder, job->pcmFile);
    co_return;
  }
  // A run that has been abandoned or overtaken says nothing, as the progress and result lines may
  // belong to another by now.
  if (model->exportGeneration_ == generation) {
    if (!failure) {
      model->setExportProgress(1);
      const QUrl finished = job->tracksFolder
                                ? QUrl::fromLocalFile(QString::fromStdString(job->tracksFolder->string()))
                                : job->destination;
      model->assign(model->lastExportURL_, std::optional<QUrl>(finished), &VideoEditorModel::lastExportURLChanged);
      model->setExportResult(job->separateTracks ? exportText("Exported %1 separate audio tracks.").arg(fileCount)
                             : job->audioOnly   ? exportText("Audio exported.")
                                                : exportText("Video exported."));
    } else {
      model->setExportProgress(0);
      model->setExportResult(model->exportCancellationRequested_ || failure->isCancellation()
                                 ? exportText("Export cancelled.")
                                 : exportText("Export failed: %1").arg(failure->description()));
    }
  }
  // Called for overtaken runs too, since their scratch still has to go; finishExport() decides by
  // itself whether the model's state may be touched.
  model->finishExport(*job, job->workFolder, job->pcmFile);
}

void VideoEditorModel::finishExport(const ExportJob& job, const std::optional<std::filesystem::path>& workFolder,
                                    const std::optional<std::filesystem::path>& pcmFile) {
  removeExportScratch(job.files, job.tracksStagingFolder, workFolder, pcmFile);
  // The encoder's frames and buffers were freed in bulk; without a trim the
  // allocator keeps tens of MB of them after every run, abandoned or not.
  returnFreedMemorySoon();
  // The clean-up above is for every run, the reset below only for the current one: clearing the
  // flags for an old run would end a newer export on screen while it still works.
  if (exportGeneration_ != job.generation) return;
  stopExportProgress();
  exportSession_.reset();
  exportWorkerStop_.reset();
  exportCancellationRequested_ = false;
  exportHasStarted_ = false;
  assign(isExporting_, false, &VideoEditorModel::isExportingChanged);
  schedulePreviewRelease();
}

}  // namespace Orvanta
