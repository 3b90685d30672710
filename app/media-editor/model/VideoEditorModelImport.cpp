// Media import: the queue of requested files and the one run that works it
// (pictures become still movies, other files are probed), the target track,
// the imported clip record, its place on the frame grid, and the order of
// the clip list after a placed insertion.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "app/media-editor/projects/VideoEditorTimelineLayout.h"
#include "app/media-editor/projects/VideoEditorWorkingFiles.h"
#include "app/platform/media/MediaProbe.h"
#include "app/platform/media/MediaStillMovie.h"

namespace Orvanta {

namespace {

QString importText(const char* text) { return QCoreApplication::translate("VideoEditor", text); }

// Length in seconds given to the clip of an imported picture, which has no duration of its own to
// probe.
constexpr double pictureSeconds = 5;

}  // namespace

void VideoEditorModel::setPreparationStatus(std::optional<QString> text) {
  assign(preparationStatus_, std::move(text), &VideoEditorModel::preparationStatusChanged);
}

void VideoEditorModel::setPreparationProgress(std::optional<double> value) {
  assign(preparationProgress_, value, &VideoEditorModel::preparationProgressChanged);
}

// Adds to the queue and starts a run only when none is working; a run in progress picks up the new
// entries itself. Duplicates are dropped within one call, but a later call may queue the same file
// again.
void VideoEditorModel::importMedia(const QList<QUrl>& urls, std::optional<QUuid> trackID, std::optional<double> start) {
  if (hasShutDown_) return;
  QList<QUrl> kept;
  for (const QUrl& url : urls) {
    if (url.isLocalFile() && !kept.contains(url)) kept.push_back(url);
  }
  if (kept.isEmpty()) return;
  // Marks the files of one call, so that placeImportedClip() can line them up one behind the
  // other.
  const QUuid batch = QUuid::createUuid();
  std::optional<double> wantedStart;
  // A start that is not finite counts as none given, and a negative one becomes 0.
  if (start && std::isfinite(*start)) wantedStart = std::max(*start, 0.0);
  // The selected track is noted now, so a change of selection during a long import does not
  // redirect files that are already waiting.
  for (const QUrl& url : kept) pendingImports_.push_back({url, trackID ? trackID : selectedTrackID_, wantedStart, batch});
  if (importTaskRunning_) return;
  importTaskRunning_ = true;
  assign(isImporting_, true, &VideoEditorModel::isImportingChanged);
  // The run holds the model weakly and ends at its next check once stale.
  [[maybe_unused]] auto run = runImports(QPointer<VideoEditorModel>(this), importGeneration_);
}

// Prefers the selected track and otherwise takes the first in order that has the right kind and is
// unlocked. The result is empty when no track fits, and the run then skips the file with a
// message.
std::optional<QUuid> VideoEditorModel::insertionTrackID(VideoEditorMediaKind kind) const {
  const auto usable = [&](const VideoEditorTrack& track) { return track.kind == kind && !track.locked.value_or(false); };
  if (selectedTrackID_) {
    const auto selected = std::ranges::find(tracks_, *selectedTrackID_, &VideoEditorTrack::id);
    if (selected != tracks_.end() && usable(*selected)) return selected->id;
  }
  const auto first = std::ranges::find_if(tracks_, usable);
  return first != tracks_.end() ? std::optional<QUuid>(first->id) : std::nullopt;
}

VideoEditorClip VideoEditorModel::makeImportedClip(const ImportRequest& request, VideoEditorMediaKind kind,
                                                   bool hasAudio, double duration, const std::optional<QUrl>& still,
                                                   const QUuid& trackID) const {
  VideoEditorClip clip;
  clip.id = QUuid::createUuid();
  clip.url = request.url;
  clip.renderedURL = still;
  // Drops only the last suffix: "take.1.mov" becomes "take.1".
  clip.title = QFileInfo(request.url.toLocalFile()).completeBaseName();
  clip.kind = kind;
  // Keeps a clip from having no length when the probe reports 0 or less.
  clip.sourceDuration = std::max(duration, 0.05);
  clip.hasAudio = hasAudio;
  clip.includesAudio = hasAudio;
  clip.equalizer = normalizedEqualizer({});
  clip.sound = defaultSound();
  clip.color = neutralColor();
  clip.animation.pan = sanitizedKeyframes({}, VideoEditorKeyframeProperty::cropPan);
  clip.animation.speed = sanitizedKeyframes({}, VideoEditorKeyframeProperty::speed);
  // Must follow the speed keyframes, since the map is built from the animation.
  clip.timeMap = buildTimeMap(0, clip.sourceDuration, clip.animation);
  clip.trackID = trackID;
  return clip;
}

// Finds the free place nearest to the requested start. Call it before the clip joins clips_, or
// the clip would count among the occupied ranges and block its own place.
void VideoEditorModel::placeImportedClip(VideoEditorClip& clip, const ImportRequest& request) {
  if (!request.start) return;
  const auto layout = layOutTimeline(*clips_);
  std::vector<std::pair<double, double>> occupied;
  for (const auto& other : *clips_) {
    if (other.trackID != clip.trackID) continue;
    occupied.emplace_back(layout.positions.value(other.id, 0), timelineLength(other.timeMap));
  }
  std::ranges::sort(occupied);
  const auto frame = frameDuration(frameRate_);
  const double frameSeconds = double(frame.value) / double(frame.timescale);
  const double wanted = *request.start;
  // Rounds to whole frames: at 25 frames a second a frame lasts 0.04 s, so a wanted 1.03 s is
  // 25.75 frames, rounds to 26 and gives 1.04 s.
  const double onGrid = std::isfinite(wanted) ? std::round(wanted / frameSeconds) * frameSeconds : 0;
  const double length = timelineLength(clip.timeMap);
  const double start = nearestAllowedStart(allowedStartRanges(occupied, length), std::max(onGrid, 0.0));
  clip.timelineStart = start;
  // The rest of the batch follows on: a clip of 5 s placed at 1.04 s moves the wanted start of the
  // files still waiting to 6.04 s.
  for (auto& waiting : pendingImports_) {
    if (waiting.batch == request.batch) waiting.start = start + length;
  }
}

// Expects the positions from before the insertion. The new clip is not among them and is sorted by
// its timelineStart: placed at 5 s on a track with clips at 0 and 10 s, it lands between the two.
void VideoEditorModel::orderClipsAfterImport(const QHash<QUuid, double>& positions) {
  QHash<QUuid, int> trackOrder;
  for (int index = 0; index < int(tracks_.size()); ++index) trackOrder.insert(tracks_[std::size_t(index)].id, index);
  std::vector<VideoEditorClip> sorted = *clips_;
  const auto startOf = [&](const VideoEditorClip& clip) {
    if (const auto found = positions.find(clip.id); found != positions.end()) return *found;
    return clip.timelineStart.value_or(0);
  };
  // One total order, as the track sort has it: the track's place (none or
  // an unknown one as the first), then the start; ties keep their order.
  std::ranges::stable_sort(sorted, [&](const VideoEditorClip& a, const VideoEditorClip& b) {
    const int trackA = a.trackID ? trackOrder.value(*a.trackID, 0) : 0;
    const int trackB = b.trackID ? trackOrder.value(*b.trackID, 0) : 0;
    if (trackA != trackB) return trackA < trackB;
    return startOf(a) < startOf(b);
  });
  setClips(std::move(sorted));
}

QString VideoEditorModel::stillsFolder() const {
  // A store folder replaced by a link is never written through (the store
  // neither reads nor saves there): its stills go where a model without a
  // folder keeps them.
  std::error_code error;
  if (store_ && !std::filesystem::is_symlink(store_->rootFolder(), error)) {
    return QString::fromStdString(store_->stillsFolder().string());
  }
  // A model without a folder keeps its stills only while its clips use
  // them, in the private working folder rather than the shared /tmp.
  return QString::fromStdString((defaultWorkingFolder() / "Stills").string());
}

// Waiting requests are simply removed. The file being worked on cannot be, so it is marked, and
// runImports() drops it once its rendering or probing returns.
void VideoEditorModel::withdrawImport(const QUrl& url) {
  std::erase_if(pendingImports_, [&](const ImportRequest& request) { return request.url == url; });
  if (importInFlight_ == url) importWithdrawn_ = true;
}

void VideoEditorModel::stopImports() {
  // The raised generation makes a suspended run stale, so it leaves the flags reset here alone
  // when it resumes.
  ++importGeneration_;
  backgroundStop_.request_stop();
  // A stop source cannot be used again after a stop request, so later work needs a new one.
  backgroundStop_ = std::stop_source();
  pendingImports_.clear();
  importTaskRunning_ = false;
  stopRebuildWork();
  assign(isImporting_, false, &VideoEditorModel::isImportingChanged);
}

void VideoEditorModel::cancelBackgroundWork() {
  abandonExport();
  stopImports();
  for (auto& task : waveformTasks_) task.request_stop();
  waveformTasks_.clear();
  // The files prepared for the old project go with their last holder.
}

// Takes requests from the front until the queue is empty or the run is stale. For each file it
// renders or probes, then picks the track, and only then changes the timeline, with no wait in
// between, so the undo state and the insertion belong together.
QCoro::Task<void> VideoEditorModel::runImports(QPointer<VideoEditorModel> model, int generation) {
  if (!model || model->importGeneration_ != generation) co_return;
  const std::stop_token stop = model->backgroundStop_.get_token();
  const auto stale = [&] { return !model || model->importGeneration_ != generation || stop.stop_requested(); };
  model->setPreparationStatus(importText("Importing media\u2026"));
  model->setFeedback(std::nullopt);
  bool insertedAny = false;

  while (!stale() && !model->pendingImports_.empty()) {
    ImportRequest request = model->pendingImports_.front();
    // Taken out before the wait, because the queue may grow, shrink or be cleared while the run is
    // suspended.
    model->pendingImports_.erase(model->pendingImports_.begin());
    model->importInFlight_ = request.url;
    model->importWithdrawn_ = false;
    const QString path = request.url.toLocalFile();
    const QString name = QFileInfo(path).fileName();
    model->setPreparationStatus(importText("Importing %1\u2026").arg(name));
    const bool isImage = isImageFile(path);
    // An online clip of the same file, whose still and prepared audio can be reused. It is a copy,
    // since clips_ may be replaced during the wait.
    std::optional<VideoEditorClip> twin;
    for (const auto& clip : *model->clips_) {
      if (clip.url == request.url && !clip.isOffline) {
        twin = clip;
        break;
      }
    }
    std::optional<QUrl> reusableStill;
    if (twin && twin->renderedURL && QFileInfo(twin->renderedURL->toLocalFile()).isFile()) reusableStill = twin->renderedURL;

    VideoEditorMediaKind kind = VideoEditorMediaKind::video;
    bool hasAudio = false;
    double duration = pictureSeconds;
    std::optional<QUrl> still;
    bool renderedHere = false;
    VideoEditorPreparedAudioHandle derived;
    // A still rendered for a file that is not added goes again.
    const auto discardStill = [&] {
      if (!renderedHere) return;
      // A handle held by nobody else is simply let go; otherwise the file is removed by its path.
      // A still reused from the twin never gets this far, as another clip needs it.
      const bool owned = derived && derived.use_count() == 1;
      derived.reset();
      if (!owned && still) QFile::remove(still->toLocalFile());
    };

    if (isImage) {
      if (reusableStill) {
        still = reusableStill;
      } else {
        const QString folder = model->stillsFolder();
        auto rendering = renderStillMovie(path, folder, stop);
        auto rendered = co_await std::move(rendering);
        if (!rendered) {
          if (rendered.error().isCancellation() || !model) break;
          // Said even when the run was overtaken meanwhile: the file was not added.
          model->setFeedback(importText("Could not add %1: %2").arg(name, rendered.error().description()));
          if (stale()) break;
          continue;
        }
        still = QUrl::fromLocalFile(*rendered);
        renderedHere = true;
      }
      const QUrl canonical = QUrl::fromLocalFile(QFileInfo(still->toLocalFile()).canonicalFilePath());
      if (stale()) {
        discardStill();
        break;
      }
      const auto twinDerived = twin ? mediaHandle(twin->derivedMedia) : nullptr;
      if (twinDerived && twinDerived->url() == canonical) {
        // Sharing the twin's handle ties the still to both clips, so removing one of them does not
        // take the file from the other.
        derived = twinDerived;
      } else if (!model->store_) {
        // Without a store the handle carries the still's lifetime; with one no new handle is made,
        // and derived stays empty unless the twin's fits.
        derived = std::make_shared<const VideoEditorPreparedAudio>(canonical);
      }
    } else {
      auto probing = probeMedia(path);
      auto probed = co_await std::move(probing);
      if (!model) break;
      if (!probed) {
        model->setFeedback(importText("Could not add %1: %2").arg(name, probed.error().description()));
        if (stale()) break;
        continue;
      }
      if (stale()) break;
      kind = probed->audioOnly ? VideoEditorMediaKind::audio : VideoEditorMediaKind::video;
      hasAudio = probed->hasAudio;
      duration = probed->durationSeconds;
    }

    // Checked after the wait, since withdrawImport() can only set the mark while the run is
    // suspended.
    if (model->importWithdrawn_) {
      discardStill();
      continue;
    }

    // The track can be settled only here, because whether the file is sound or video is known
    // after the probe. A requested track that has gone, is locked or is of the other kind falls
    // back to insertionTrackID().
    std::optional<QUuid> target;
    if (request.trackID) {
      const auto& tracks = model->tracks_;
      const auto named = std::ranges::find_if(tracks, [&](const VideoEditorTrack& track) {
        return track.id == *request.trackID && track.kind == kind && !track.locked.value_or(false);
      });
      if (named != tracks.end()) target = named->id;
    }
    if (!target) target = model->insertionTrackID(kind);
    if (!target) {
      discardStill();
      model->setFeedback(importText("Add or unlock a matching track, then import the file again."));
      continue;
    }

    VideoEditorClip clip = model->makeImportedClip(request, kind, hasAudio, duration, still, *target);
    if (request.start) model->placeImportedClip(clip, request);
    clip.derivedMedia = clipStill(derived);
    if (twin) clip.preparedAudio = twin->preparedAudio;
    // The undo state and the positions are both taken before the clip is added, as they must
    // describe the old timeline.
    auto before = model->makeUndoState();
    const QHash<QUuid, double> positions = request.start ? layOutTimeline(*model->clips_).positions : QHash<QUuid, double>{};
    std::vector<VideoEditorClip> clips = *model->clips_;
    clips.push_back(clip);
    model->setClips(std::move(clips));
    if (request.start) model->orderClipsAfterImport(positions);
    model->selectClip(clip.id);
    model->constrainSelectionToAudioMode();
    if (!isImage && hasAudio && QFileInfo(path).suffix().toLower() != QLatin1String("mp3")) {
      model->scheduleWaveform(clip.id, model->playbackURL(clip), std::nullopt);
    }
    model->assign(model->timelineExtent_, model->contentDuration(), &VideoEditorModel::timelineExtentChanged);
    model->pushUndo(std::move(before), QStringLiteral("import"));
    insertedAny = true;
  }

  // A newer owner of the queue keeps its flags and lines as they are.
  if (!model || model->importGeneration_ != generation) co_return;
  model->importInFlight_.reset();
  model->importWithdrawn_ = false;
  model->importTaskRunning_ = false;
  model->assign(model->isImporting_, false, &VideoEditorModel::isImportingChanged);
  model->setPreparationStatus(std::nullopt);
  model->setPreparationProgress(std::nullopt);
  if (!insertedAny) {
    // Nothing added, nothing rebuilt: the idle preview is let go as after a rebuild.
    model->schedulePreviewRelease();
    co_return;
  }
  // During a batch edit only the rebuild is requested, and editTail() is left out.
  if (model->batchIsActive_) {
    model->requestTimelineRebuild();
    co_return;
  }
  model->editTail();
  model->requestTimelineRebuild();
}

}  // namespace Orvanta
