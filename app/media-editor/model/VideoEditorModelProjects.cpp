// The open project and the archive: capture into the saved projects, the
// restore of a saved project, new projects, the debounced, the immediate and
// the background save, and shutdown.
#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <cmath>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/pipeline/VideoEditorWaveformCache.h"
#include "app/media-editor/projects/VideoEditorClipCopies.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "app/platform/threads/ThreadPoolWork.h"

namespace Orvanta {

namespace {

QString projectText(const char* text) { return QCoreApplication::translate("VideoEditor", text); }

VideoEditorArchiveError stillLoadingError() {
  return {VideoEditorArchiveError::Code::fileSystem, projectText("The saved projects are still being read")};
}

double clampedBetween(double value, double low, double high) { return std::min(std::max(value, low), high); }

}  // namespace

VideoEditorSavedProject VideoEditorModel::makeEmptyProject(const QString& name) const {
  const QDateTime now = wholeSecondNow();
  VideoEditorSavedProject project;
  project.id = QUuid::createUuid();
  project.name = name;
  project.createdAt = now;
  project.updatedAt = now;
  project.cropAspect = VideoEditorCropAspect::widescreen;
  project.timelineExtent = 0;
  project.tracks = defaultTracks();
  project.textClips = std::vector<VideoEditorTextClip>{};
  return project;
}

QString VideoEditorModel::uniqueProjectName() const {
  const QString base = untitledProjectName();
  QSet<QString> taken;
  for (const auto& project : savedProjects_) taken.insert(project->name.toLower());
  if (!taken.contains(base.toLower())) return base;
  for (int counter = 2;; ++counter) {
    const QString candidate = base + u' ' + QString::number(counter);
    if (!taken.contains(candidate.toLower())) return candidate;
  }
}

VideoEditorSavedClip VideoEditorModel::makeSavedClip(const VideoEditorClip& clip) const {
  VideoEditorSavedClip saved;
  saved.id = clip.id;
  if (const auto bookmark = bookmarkDataByURL_.find(clip.url); bookmark != bookmarkDataByURL_.end()) {
    saved.bookmarkData = *bookmark;
  }
  saved.sourcePath = clip.url.toLocalFile();
  if (clip.renderedURL) saved.renderedPath = clip.renderedURL->toLocalFile();
  saved.title = clip.title;
  saved.kind = clip.kind;
  saved.sourceDuration = clip.sourceDuration;
  saved.hasAudio = clip.hasAudio;
  saved.volume = clip.volume;
  saved.trimStart = clip.trimStart;
  saved.trimEnd = clip.trimEnd;
  saved.fadeIn = clip.fadeIn;
  saved.fadeOut = clip.fadeOut;
  saved.opacity = clip.opacity;
  saved.brightness = clip.brightness;
  saved.exposure = clip.exposure;
  saved.saturation = clip.saturation;
  saved.cropScale = clip.cropScale;
  saved.cropOffset = clip.cropOffset;
  saved.orientation = clip.orientation;
  saved.animation = clip.animation;
  saved.timelineDuration = timelineLength(clip.timeMap);
  if (!clip.waveformPeaks.empty()) saved.waveformPeaks = clip.waveformPeaks;
  if (isShaped(clip.equalizer)) saved.equalizer = clip.equalizer;
  if (clip.compression != VideoEditorCompression::off) saved.compression = clip.compression;
  if (isAudible(clip.sound)) saved.sound = clip.sound;
  if (!(clip.color == neutralColor())) saved.color = clip.color;
  saved.includesAudio = clip.includesAudio;
  saved.trackID = clip.trackID;
  saved.timelineStart = clip.timelineStart;
  saved.linkedGroupID = clip.linkedGroupID;
  if (clip.isReversed) saved.isReversed = true;
  return saved;
}

void VideoEditorModel::captureCurrentProject() {
  if (isRestoringProject_) return;
  const QDateTime now = wholeSecondNow();
  const auto existing = findProject(savedProjects_, currentProjectID_);
  VideoEditorSavedProject project;
  project.id = currentProjectID_;
  project.name = displayProjectName(projectName_);
  project.createdAt = existing != savedProjects_.end() ? (*existing)->createdAt : now;
  project.updatedAt = now;
  project.previewScale = previewScale_;
  project.previewOffset = previewOffset_;
  project.cropAspect = cropAspect_;
  project.timelineExtent = timelineExtent_;
  project.tracks = tracks_;
  for (const auto& clip : *clips_) project.clips.push_back(makeSavedClip(clip));
  project.textClips = *textClips_;
  project.frameRate = frameRate_;
  project.captions = captions_;
  project.burnsCaptions = burnsCaptions_;
  project.markers = markers_;
  project.loopRange = loopRange_;
  if (existing != savedProjects_.end()) {
    // Replaced, never changed: a save under way still holds the old one.
    *existing = sharedProject(std::move(project));
  } else {
    savedProjects_.push_back(sharedProject(std::move(project)));
  }
  emit savedProjectsChanged();
}

std::optional<QUuid> VideoEditorModel::restoredTrackID(const VideoEditorSavedClip& saved) const {
  if (saved.trackID) {
    const auto named = std::find_if(tracks_.begin(), tracks_.end(), [&](const auto& track) {
      return track.id == *saved.trackID && track.kind == saved.kind;
    });
    if (named != tracks_.end()) return named->id;
  }
  const auto byKind = std::find_if(tracks_.begin(), tracks_.end(), [&](const auto& track) { return track.kind == saved.kind; });
  if (byKind != tracks_.end()) return byKind->id;
  return std::nullopt;
}

VideoEditorClip VideoEditorModel::restoredClip(const VideoEditorSavedClip& saved, const VideoEditorSavedProject& project,
                                               QHash<QUrl, bool>& missing, int& missingCount) {
  VideoEditorClip clip;
  clip.id = saved.id;
  clip.url = QUrl::fromLocalFile(saved.sourcePath);
  auto known = missing.find(clip.url);
  if (known == missing.end()) known = missing.insert(clip.url, !QFileInfo::exists(saved.sourcePath));
  if (*known) ++missingCount;
  clip.isOffline = *known;
  if (saved.bookmarkData) bookmarkDataByURL_.insert(clip.url, *saved.bookmarkData);
  if (saved.renderedPath && QFileInfo::exists(*saved.renderedPath)) clip.renderedURL = QUrl::fromLocalFile(*saved.renderedPath);
  clip.isReversed = saved.isReversed.value_or(false);
  clip.title = saved.title;
  clip.kind = saved.kind;
  clip.hasAudio = saved.hasAudio;
  clip.includesAudio = saved.includesAudio;
  clip.sourceDuration = saved.sourceDuration;
  clip.volume = saved.volume;
  clip.opacity = saved.opacity;
  clip.brightness = saved.brightness;
  clip.exposure = saved.exposure;
  clip.saturation = saved.saturation;
  clip.cropScale = saved.cropScale.value_or(project.previewScale);
  clip.cropOffset = saved.cropOffset.value_or(project.previewOffset);
  if (saved.orientation) clip.orientation = *saved.orientation;
  clip.animation = saved.animation.value_or(VideoEditorClipAnimation{});
  clip.trimStart = saved.trimStart;
  clip.trimEnd = saved.trimEnd;
  clip.fadeIn = saved.fadeIn;
  clip.fadeOut = saved.fadeOut;
  if (saved.waveformPeaks) clip.waveformPeaks = *saved.waveformPeaks;
  clip.equalizer = saved.equalizer.value_or(normalizedEqualizer({}));
  clip.compression = saved.compression.value_or(VideoEditorCompression::off);
  clip.sound = saved.sound.value_or(defaultSound());
  clip.color = saved.color.value_or(neutralColor());
  clip.timelineStart = saved.timelineStart;
  sanitizeClip(clip);
  clip.trackID = restoredTrackID(saved);
  clip.linkedGroupID = saved.linkedGroupID;
  return clip;
}

void VideoEditorModel::restoreProject(const VideoEditorSavedProject& project) {
  isRestoringProject_ = true;
  resetForProjectSwitch();
  clearUndoHistory();
  projectSaveTimer_.reset();

  assign(currentProjectID_, project.id, &VideoEditorModel::currentProjectIDChanged);
  assign(projectName_, project.name, &VideoEditorModel::projectNameChanged);
  assign(previewScale_, std::isnan(project.previewScale) ? 1.0 : clampedBetween(project.previewScale, 1, 4),
         &VideoEditorModel::previewScaleChanged);
  const double previewLimit = (std::min(previewScale_, 4.0) - 1) / 2;
  assign(previewOffset_,
         VideoEditorPoint{clampedBetween(project.previewOffset.x, -previewLimit, previewLimit),
                          clampedBetween(project.previewOffset.y, -previewLimit, previewLimit)},
         &VideoEditorModel::previewOffsetChanged);
  assign(cropAspect_, project.cropAspect.value_or(VideoEditorCropAspect::widescreen), &VideoEditorModel::cropAspectChanged);
  std::vector<VideoEditorTextClip> texts = project.textClips.value_or(std::vector<VideoEditorTextClip>{});
  assign(frameRate_, project.frameRate.value_or(VideoEditorFrameRate::fps30), &VideoEditorModel::frameRateChanged);
  assign(captions_, project.captions.value_or(std::vector<VideoEditorCaption>{}), &VideoEditorModel::captionsChanged);
  assign(burnsCaptions_, project.burnsCaptions.value_or(true), &VideoEditorModel::burnsCaptionsChanged);
  markers_.clear();
  for (const auto& marker : project.markers.value_or(std::vector<VideoEditorMarker>{})) {
    if (std::isfinite(marker.time) && marker.time >= 0 && markers_.size() < 500) markers_.push_back(marker);
  }
  loopRange_.reset();
  if (const auto& loop = project.loopRange;
      loop && std::isfinite(loop->start) && std::isfinite(loop->end) && loop->start >= 0 && loop->start < loop->end) {
    loopRange_ = loop;
  }
  publishMarkersAndLoop();
  assign(tracks_, restoredTracks(project.tracks), &VideoEditorModel::tracksChanged);
  selectedTrackID_ = tracks_.empty() ? std::nullopt : std::optional<QUuid>(tracks_.front().id);

  QHash<QUrl, bool> missing;
  int missingCount = 0;
  std::vector<VideoEditorClip> clips;
  clips.reserve(project.clips.size());
  for (const auto& saved : project.clips) clips.push_back(restoredClip(saved, project, missing, missingCount));
  QSet<QUuid> clipIDs;
  for (const auto& clip : clips) clipIDs.insert(clip.id);
  for (auto& text : texts) {
    if (text.linkedClipID && !clipIDs.contains(*text.linkedClipID)) text.linkedClipID.reset();
  }
  setClips(std::move(clips));
  setTextClips(std::move(texts));
  // Peaks are asked for here rather than by the rebuild, which a failed
  // still repair or a cancelled preparation may never let publish. MP3
  // sources get theirs from their PCM copy, and a reversed clip from its
  // reversed copy once the rebuild made it: the source's would run forwards.
  for (const auto& clip : *clips_) {
    if (clip.isOffline || !clip.hasAudio || clip.isReversed || VideoEditorWaveformCache::isWhole(clip.waveformPeaks) ||
        QFileInfo(clip.url.path()).suffix().toLower() == QLatin1String("mp3")) {
      continue;
    }
    scheduleWaveform(clip.id, playbackURL(clip), std::nullopt);
  }

  const auto& restored = *clips_;
  selectedClipIDs_.clear();
  selectedTextClipIDs_.clear();
  selectedTrackIDs_.clear();
  selectedClipID_.reset();
  selectedTextClipID_.reset();
  selectedCaptionID_.reset();
  selectedGapBeforeClipID_.reset();
  selectionKind_ = VideoEditorSelectionKind::media;
  const VideoEditorClip* selected = nullptr;
  if (isAudioMode_) {
    auto audio = std::find_if(restored.begin(), restored.end(), [](const auto& c) { return c.kind == VideoEditorMediaKind::audio; });
    if (audio == restored.end()) {
      audio = std::find_if(restored.begin(), restored.end(), [](const auto& c) { return c.hasAudio && c.includesAudio; });
    }
    if (audio != restored.end()) selected = &*audio;
  } else if (!restored.empty()) {
    selected = &restored.front();
  }
  if (selected != nullptr) {
    selectedClipID_ = selected->id;
    selectedClipIDs_ = {selected->id};
    if (selected->trackID) selectedTrackID_ = selected->trackID;
  } else if (!isAudioMode_ && !textClips_->empty()) {
    selectedTextClipID_ = textClips_->front().id;
    selectedTextClipIDs_ = {textClips_->front().id};
  }
  // The split at the playhead and the track headers read the set.
  if (selectedTrackID_) selectedTrackIDs_ = {*selectedTrackID_};
  emit selectionChanged();
  // The saved crop shows only through the selected clip: with none (an
  // empty project, audio mode without a sound clip) the preview is whole.
  syncPreviewCrop();

  const double content = contentDuration();
  assign(timelineExtent_, std::max(content, project.timelineExtent.value_or(content)), &VideoEditorModel::timelineExtentChanged);
  constrainSelectionToAudioMode();
  isRestoringProject_ = false;
  if (missingCount > 0) setFeedback(projectText("%L1 project files could not be found.").arg(missingCount));
  if (!clips_->empty()) requestTimelineRebuild();
}

std::vector<QString> VideoEditorModel::heldStillPaths() const {
  std::vector<QString> paths;
  const auto add = [&](const VideoEditorClip& clip) {
    if (clip.renderedURL) paths.push_back(clip.renderedURL->toLocalFile());
  };
  for (const auto* stack : {&undoStack_, &redoStack_}) {
    for (const auto& state : *stack) {
      if (state.clips) std::ranges::for_each(*state.clips, add);
    }
  }
  if (copiedClip_) add(*copiedClip_);
  std::ranges::for_each(copiedMedia_, add);
  return paths;
}

VideoEditorSharedArchive VideoEditorModel::currentArchive() const {
  return {VideoEditorProjectArchive::currentVersion, currentProjectID_, savedProjects_};
}

void VideoEditorModel::scheduleProjectSave() {
  if (!store_) return;
  ++projectEdits_;
  if (projectLoadError_) {
    // Nothing is saved, but an opened backup keeps this work beside its projects.
    editedWhileLoading_ = true;
    return;
  }
  projectSaveTimer_.reset();
  if (isLoadingProjects_) {
    // Saved with the archive once it is in.
    editedWhileLoading_ = true;
    return;
  }
  setSaveStatus(projectText("Saving\u2026"));
  unsavedEdits_ = true;
  // Each edit restarts the wait, but never past the bound from the first.
  const double now = clock_->uptime();
  if (!firstUnsavedEditAt_) firstUnsavedEditAt_ = now;
  const double delay = std::clamp(maximumSaveDelaySeconds - (now - *firstUnsavedEditAt_), 0.0, saveDelaySeconds);
  projectSaveTimer_ = clock_->startTimer(delay, [this] { queueProjectSave(); });
}

int VideoEditorModel::beginBackgroundSave() {
  const int revision = store_->writer().nextRevision();
  saveRevision_ = revision;
  saveFailed_ = false;
  firstUnsavedEditAt_.reset();
  unsavedEdits_ = false;
  setSaveStatus(projectText("Saving\u2026"));
  captureCurrentProject();
  return revision;
}

void VideoEditorModel::queueProjectSave() {
  if (!store_ || hasShutDown_ || projectLoadError_ || isLoadingProjects_) return;
  const int revision = beginBackgroundSave();
  savingArchive_ = currentArchive();
  saveQueued_ = true;
  QPointer<VideoEditorModel> self(this);
  store_->writer().save(revision, store_->writeAction(*savingArchive_, heldStillPaths()),
                        [self, revision](VideoEditorSaveQueue::Result result) {
                          // The worker's answer, back on the main thread.
                          QMetaObject::invokeMethod(
                              QCoreApplication::instance(),
                              [self, revision, result = std::move(result)] {
                                if (self) self->finishScheduledSave(revision, result);
                              },
                              Qt::QueuedConnection);
                        });
}

void VideoEditorModel::finishScheduledSave(int revision, VideoEditorSaveQueue::Result result) {
  if (revision != saveRevision_) return;
  saveQueued_ = false;
  if (result) storedArchive_ = std::move(savingArchive_);
  // A newer edit waiting for its own write owns the status.
  if (unsavedEdits_) return;
  saveFailed_ = !result;
  if (result) {
    setSaveStatus(projectText("Saved"));
  } else {
    setSaveStatus(projectText("Save failed"));
    setFeedback(projectText("Could not save project: %1").arg(result.error().description));
  }
}

std::expected<void, VideoEditorArchiveError> VideoEditorModel::saveProjectsNow() {
  projectSaveTimer_.reset();
  // After shutdown the timeline is emptied: saving it would lose the open project.
  if (!store_ || hasShutDown_) return {};
  if (projectLoadError_) return std::unexpected(*projectLoadError_);
  if (isLoadingProjects_) return std::unexpected(stillLoadingError());
  const int revision = store_->writer().nextRevision();
  saveRevision_ = revision;
  saveQueued_ = false;
  firstUnsavedEditAt_.reset();
  unsavedEdits_ = false;
  captureCurrentProject();
  auto archive = currentArchive();
  auto result = store_->writer().saveNow(revision, store_->writeAction(archive, heldStillPaths()));
  saveFailed_ = !result;
  if (result) storedArchive_ = std::move(archive);
  setSaveStatus(projectText(result ? "Saved" : "Save failed"));
  return result;
}

QCoro::Task<std::expected<void, VideoEditorArchiveError>> VideoEditorModel::saveProjectsInBackground() {
  projectSaveTimer_.reset();
  if (!store_ || hasShutDown_) co_return std::expected<void, VideoEditorArchiveError>{};
  if (projectLoadError_) co_return std::unexpected(*projectLoadError_);
  if (isLoadingProjects_) co_return std::unexpected(stillLoadingError());
  const int revision = beginBackgroundSave();
  savingArchive_ = currentArchive();
  QPointer<VideoEditorModel> self(this);
  ThreadPoolWork<VideoEditorSaveQueue::Result> writing{
      [writer = store_->sharedWriter(), revision, write = store_->writeAction(*savingArchive_, heldStillPaths())] {
        return writer->saveNow(revision, write);
      }};
  auto result = co_await writing;
  if (self && revision == saveRevision_) {
    self->saveQueued_ = false;
    if (result) storedArchive_ = std::move(savingArchive_);
    if (!unsavedEdits_) {
      saveFailed_ = !result;
      setSaveStatus(projectText(result ? "Saved" : "Save failed"));
    }
  }
  co_return result;
}

QCoro::Task<std::expected<void, QString>> VideoEditorModel::saveProjectOffThread() {
  QPointer<VideoEditorModel> self(this);
  auto saving = saveProjectsInBackground();
  const auto saved = co_await saving;
  if (saved) co_return std::expected<void, QString>{};
  if (self && !projectLoadError_) setFeedback(projectText("Could not save project: %1").arg(saved.error().description));
  co_return std::unexpected(saved.error().description);
}

void VideoEditorModel::retryProjectSave() {
  projectSaveTimer_.reset();
  queueProjectSave();
}

std::expected<void, QString> VideoEditorModel::saveProjectNow() {
  auto saved = saveProjectsNow();
  if (saved) return {};
  if (!projectLoadError_) setFeedback(projectText("Could not save project: %1").arg(saved.error().description));
  return std::unexpected(saved.error().description);
}

void VideoEditorModel::newProject() { [[maybe_unused]] auto starting = startNewProject(); }

QCoro::Task<bool> VideoEditorModel::startNewProject() {
  if (hasShutDown_ || isStartingNewProject_) co_return false;
  // The open project is saved into the archive first: one still being read
  // (an editor just made) is waited for.
  if (isLoadingProjects_) {
    const QPointer<VideoEditorModel> self(this);
    auto loading = untilProjectsLoad();
    co_await loading;
    if (!self || hasShutDown_ || isStartingNewProject_) co_return false;
  }
  // After a failed load nothing is saved, so no project is made.
  if (store_ && projectLoadError_) {
    setFeedback(projectText("Could not save project: %1").arg(projectLoadError_->description));
    co_return false;
  }
  endDrags();
  auto starting = startNewProjectIn(QPointer<VideoEditorModel>(this));
  co_return co_await starting;
}

QCoro::Task<bool> VideoEditorModel::startNewProjectIn(QPointer<VideoEditorModel> model) {
  model->isStartingNewProject_ = true;
  auto saving = model->saveProjectsInBackground();
  const auto saved = co_await saving;
  if (!model) co_return false;
  model->isStartingNewProject_ = false;
  if (model->hasShutDown_) co_return false;
  if (!saved) {
    model->setFeedback(projectText("Could not save project: %1").arg(saved.error().description));
    co_return false;
  }
  // Edits made while the save ran go with the next one.
  model->captureCurrentProject();
  auto project = model->makeEmptyProject(model->uniqueProjectName());
  model->savedProjects_.push_back(sharedProject(project));
  emit model->savedProjectsChanged();
  model->restoreProject(project);
  model->queueProjectSave();
  co_return true;
}

void VideoEditorModel::showKeptSession(const std::expected<std::filesystem::path, VideoEditorArchiveError>& kept) {
  if (kept) {
    setFeedback(projectText("This session's projects were kept in %1; projects.json was left as it was.")
                    .arg(QString::fromStdString(kept->string())));
  } else {
    setFeedback(projectText("This session's projects could not be kept beside projects.json: %1")
                    .arg(kept.error().description));
  }
}

void VideoEditorModel::shutdown() {
  if (hasShutDown_) return;
  // A drag under way at the end is kept as if it had been let go.
  endDrags();
  commitKeyframeEdit();
  commitCropGesture();
  projectSaveTimer_.reset();
  // Unedited, the placeholder shown while the archive is read holds nothing to keep.
  const bool keeps = store_ && !(isLoadingProjects_ && !editedWhileLoading_);
  if (keeps) captureCurrentProject();
  const auto archive = currentArchive();
  // Already in projects.json: a large archive is not encoded again to find that out.
  const bool stored = storedArchive_ && !projectLoadError_ && !isLoadingProjects_ && *storedArchive_ == archive;
  if (keeps && !stored) {
    if (unsavedFileName_.empty()) unsavedFileName_ = unsavedArchiveFileName();
    // Never over an archive that failed to load or is not read yet.
    const bool besideOnly = projectLoadError_ || isLoadingProjects_;
    const int revision = store_->writer().nextRevision();
    saveRevision_ = revision;
    QPointer<VideoEditorModel> self(this);
    // The queue finishes this before the store goes, so the exit waits for it.
    store_->writer().save(
        revision,
        [write = besideOnly ? VideoEditorSaveQueue::Write() : store_->writeAction(archive, heldStillPaths()),
         root = store_->rootFolder(), archive, name = unsavedFileName_, self]() -> VideoEditorSaveQueue::Result {
          VideoEditorSaveQueue::Result written = std::unexpected(stillLoadingError());
          if (write) {
            written = write();
            if (written) return written;
          }
          // Whatever stopped the save, this session's edits outlive it.
          auto kept = VideoEditorProjectStore::keepBesideIn(root, archive, name);
          if (auto* application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                application, [self, kept = std::move(kept)] { if (self) self->showKeptSession(kept); },
                Qt::QueuedConnection);
          }
          return written;
        },
        [](VideoEditorSaveQueue::Result) {});
  }
  hasShutDown_ = true;
  isRestoringProject_ = true;
  // Saved: the editor is left as an empty timeline with no history.
  resetForProjectSwitch();
  clearUndoHistory();
  // A seek still under way ends now, while the application can still run its
  // coroutine's resume; the player itself goes after the event loop.
  if (mediaPlayer_) mediaPlayer_->replaceItem(nullptr);
  copiedClip_.reset();
  copiedMedia_.clear();
  copiedTexts_.clear();
  // Nothing saves after this: the shut-down flag alone holds every save back.
  isRestoringProject_ = false;
}

void VideoEditorModel::prepareForTermination() { shutdown(); }

}  // namespace Orvanta
