// The model's construction and start-up load, its plain reads and the reads
// the assistant and the menus make.
#include "app/media-editor/model/VideoEditorModel.h"

#include <QCoreApplication>
#include <QStringList>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <iterator>
#include <cmath>

#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorTimelineLayout.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "app/platform/threads/SeparateArenaWorker.h"
#include "app/platform/threads/ThreadPoolWork.h"

namespace Orvanta {

namespace {

QString editorText(const char* text) { return QCoreApplication::translate("VideoEditor", text); }

}  // namespace

// The editor is usable at once: an empty project goes into the list and is opened before any file
// is touched, so the open project's id names a list entry from the start. Without a folder it ends
// there, with no store. With one, the read goes on in the background and adoptLoadedArchive merges
// its result later.
VideoEditorModel::VideoEditorModel(std::optional<std::filesystem::path> projectsFolder, std::shared_ptr<Clock> clock,
                                   QObject* parent)
    : QObject(parent),
      clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()),
      clips_(std::make_shared<const std::vector<VideoEditorClip>>()),
      textClips_(std::make_shared<const std::vector<VideoEditorTextClip>>()),
      projectName_(untitledProjectName()) {
  savedProjects_ = {sharedProject(makeEmptyProject(untitledProjectName()))};
  currentProjectID_ = savedProjects_.front()->id;
  restoreProject(*savedProjects_.front());
  if (!projectsFolder) return;
  store_.emplace(*projectsFolder);
  // An archive can take seconds to read and decode: never on this thread.
  isLoadingProjects_ = true;
  // The local exists only to take the returned task; the coroutine runs on after it is gone. It
  // holds a QPointer rather than `this`, because the model may be destroyed before the read ends.
  [[maybe_unused]] auto loading = loadArchive(QPointer<VideoEditorModel>(this), *projectsFolder);
}
VideoEditorModel::~VideoEditorModel() {
  // A closed editor reads no more of its clips' sound for peaks nobody shows.
  for (auto& task : waveformTasks_) task.request_stop();
}

// Passing no text after a failed load does not clear the line: it shows the failure message alone.
// adoptLoadedArchive relies on this, and openBackup drops the stored message before it reports its
// own result.
void VideoEditorModel::setFeedback(std::optional<QString> text) {
  // After a failed load its message stays first on the line: nothing is
  // saved until the archive is repaired, whatever else is said.
  if (loadFailureMessage_) text = text ? *loadFailureMessage_ + u'\n' + *text : *loadFailureMessage_;
  assign(feedback_, std::move(text), &VideoEditorModel::feedbackChanged);
}
void VideoEditorModel::setSaveStatus(std::optional<QString> text) { assign(saveStatus_, std::move(text), &VideoEditorModel::saveStatusChanged); }
void VideoEditorModel::setCanUndo(bool value) { assign(canUndo_, value, &VideoEditorModel::canUndoChanged); }
void VideoEditorModel::setCanRedo(bool value) { assign(canRedo_, value, &VideoEditorModel::canRedoChanged); }

QDateTime VideoEditorModel::wholeSecondNow() const {
  return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(KestrelwoodCore::unixSeconds(clock_->wallNow()))),
                                       Qt::UTC);
}

// The stamp is in UTC and without colons, which some file systems refuse in names. It changes
// every second, so the caller stores the name instead of asking for it again.
std::string VideoEditorModel::unsavedArchiveFileName() const {
  return "projects.unsaved-" + wholeSecondNow().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toStdString() +
         ".json";
}

// Static, with a guarded pointer, so that nothing touches the model between the suspension and the
// check after it. The worker sees only its own copy of the folder path.
QCoro::Task<void> VideoEditorModel::loadArchive(QPointer<VideoEditorModel> model, std::filesystem::path rootFolder) {
  // Kept in a variable: GCC 12 destroys a temporary awaiter across the suspension.
  // Made shared there too: this thread never holds a whole copy.
  // On the worker whose arena is not this thread's: a large archive's
  // decode allocates without pause.
  ThreadPoolWork<ArchiveRead> reading{.work = [rootFolder]() -> ArchiveRead {
                                        ArchiveRead read;
                                        auto loaded = VideoEditorProjectStore::loadSettingAsideFrom(rootFolder);
                                        // Three outcomes are kept apart: an error, for which a
                                        // readable backup is also looked up; no archive at all,
                                        // passed on as an empty optional; and an archive, passed
                                        // on with whatever the store set aside.
                                        if (!loaded) {
                                          read.loaded = std::unexpected(loaded.error());
                                          if (auto backup = VideoEditorProjectStore::readableBackupIn(rootFolder)) {
                                            read.backup = sharedArchive(std::move(backup->archive));
                                          }
                                          return read;
                                        }
                                        if (!*loaded) {
                                          read.loaded = std::nullopt;
                                          return read;
                                        }
                                        read.setAside = std::move((*loaded)->read.setAside);
                                        read.keptCopy = std::move((*loaded)->keptCopy);
                                        read.loaded = sharedArchive(std::move((*loaded)->read.archive));
                                        return read;
                                      },
                                      .pool = separateArenaPool()};
  auto loaded = co_await reading;
  if (model) model->adoptLoadedArchive(std::move(loaded));
}

// Brings a finished read into the model, whether it comes from the start-up load or from
// openBackup. Stored projects replace the list or are joined with this session's; then either the
// failure is explained and no save is queued, or the merged list is queued for saving.
// `projectsLoaded` is emitted on every path, since untilProjectsLoad waits for it.
void VideoEditorModel::adoptLoadedArchive(ArchiveRead read) {
  ArchiveLoad& loaded = read.loaded;
  isLoadingProjects_ = false;
  const bool edited = std::exchange(editedWhileLoading_, false);
  // Shut down meanwhile: the quit kept the session's edits beside the archive.
  if (hasShutDown_) {
    emit projectsLoaded();
    return;
  }
  std::optional<VideoEditorSharedArchive> archive;
  if (loaded) {
    archive = std::move(*loaded);
  } else {
    projectLoadError_ = loaded.error();
  }
  // With no archive, or one without projects, the project opened by the constructor simply stays.
  if (archive && !archive->projects.empty()) {
    if (edited) {
      // What was made before the archive came stays open, beside the stored projects.
      captureCurrentProject();
      // The capture has to come first, or the newest edits would be missing from the list moved
      // here. Stored projects go in front; a session project is appended only when its id is not
      // among them, so no id appears twice.
      auto session = std::move(savedProjects_);
      savedProjects_ = std::move(archive->projects);
      for (auto& project : session) {
        if (findProject(savedProjects_, project->id) == savedProjects_.end()) {
          savedProjects_.push_back(std::move(project));
        }
      }
    } else {
      savedProjects_ = std::move(archive->projects);
      const auto active = findProject(savedProjects_, archive->activeProjectID);
      // Taken as a copy, so the restore does not read from a list entry that could be replaced
      // meanwhile. An active id that names no project falls back to the first, which exists
      // because the list was found not empty.
      const VideoEditorSavedProject open = active != savedProjects_.end() ? **active : *savedProjects_.front();
      restoreProject(open);
    }
    emit savedProjectsChanged();
  }

  if (projectLoadError_) {
    // Fixed once here, so the message names the same file the member goes on holding.
    unsavedFileName_ = unsavedArchiveFileName();
    // The reason ends its own sentence; the message goes on after it.
    QString reason = projectLoadError_->description;
    if (reason.endsWith(u'.')) reason.chop(1);
    loadFailureMessage_ =
        editorText("Saved video projects could not be loaded: %1. The original projects.json was preserved. Repair "
                   "or move that archive and restart before saving new projects. This session's projects will be kept "
                   "beside it as %2 when Orvanta quits.")
            .arg(reason, QString::fromStdString(unsavedFileName_));
    if (read.backup && !read.backup->projects.empty()) {
      // Moved into the member before the message is built, because the project count below is read
      // from there. Holding it is also what makes canOpenBackup true.
      backupOffer_ = std::move(read.backup);
      *loadFailureMessage_ += u' ' + QCoreApplication::translate("VideoEditor",
                                                                 "projects.backup.json holds %n readable project(s): "
                                                                 "Open Backup opens them and keeps the damaged "
                                                                 "projects.json aside.",
                                                                 nullptr, static_cast<int>(backupOffer_->projects.size()));
    }
    setFeedback(std::nullopt);
  } else {
    // Queued even when nothing was edited; after a first start this is what asks for an archive to
    // be written.
    queueProjectSave();
    if (!read.setAside.empty()) {
      QStringList named;
      for (const auto& project : read.setAside) {
        // A stored name may hold line breaks; the message keeps to its line.
        QString name = project.name;
        for (const QChar lineBreak : {QChar(u'\r'), QChar(u'\n'), QChar(0x2028), QChar(0x2029)}) name.replace(lineBreak, u' ');
        named << editorText("\u201C%1\u201D (%2)").arg(name, project.reason);
      }
      setFeedback(editorText("Set aside as unreadable: %1. The other projects opened; projects.json as it was is "
                             "kept as %2.")
                      .arg(named.join(QStringLiteral("; ")), QString::fromStdString(read.keptCopy.string())));
    }
  }
  emit projectsLoaded();
}

// The damaged file is moved away on a worker before any state changes, so the save that follows
// adoption cannot overwrite it. If the move fails, the error and the offer both stay, and the call
// can be made again.
QCoro::Task<bool> VideoEditorModel::openBackup() {
  if (!store_ || !canOpenBackup() || hasShutDown_) co_return false;
  const QPointer<VideoEditorModel> self(this);
  ThreadPoolWork<std::expected<std::filesystem::path, VideoEditorArchiveError>> moving{
      [root = store_->rootFolder()] { return VideoEditorProjectStore::moveArchiveAsideIn(root); }};
  const auto moved = co_await moving;
  // Checked again because anything may have happened during the wait: the model may be gone or
  // shut down, or a second call may already have used up the offer.
  if (!self || hasShutDown_ || !canOpenBackup()) co_return false;
  if (!moved) {
    setFeedback(editorText("projects.json could not be moved aside: %1").arg(moved.error().description));
    co_return false;
  }
  ArchiveRead read;
  read.loaded = std::move(backupOffer_);
  // Moving from an optional leaves it engaged, so it must be reset for canOpenBackup to turn
  // false.
  backupOffer_.reset();
  // Cleared before adoption: with the error still set, adoptLoadedArchive would take its failure
  // branch again and queue no save.
  projectLoadError_.reset();
  loadFailureMessage_.reset();
  unsavedFileName_.clear();
  // Work of this session (editedWhileLoading_) stays beside the backup's projects.
  isLoadingProjects_ = true;
  adoptLoadedArchive(std::move(read));
  // Comes after adoption so that this text is the one left on the line.
  setFeedback(editorText("Opened the projects of projects.backup.json; the damaged projects.json was kept as %1.")
                  .arg(QString::fromStdString(moved->string())));
  co_return true;
}

QCoro::Task<void> VideoEditorModel::untilProjectsLoad() {
  // Without this check a caller arriving after the load would wait for a signal that has already
  // been sent.
  if (!isLoadingProjects_) co_return;
  co_await qCoro(this, &VideoEditorModel::projectsLoaded);
}

bool VideoEditorModel::isEmpty() const { return clips_->empty() && textClips_->empty(); }

bool VideoEditorModel::hasVideoClips() const {
  return std::any_of(clips_->begin(), clips_->end(),
                     [](const auto& clip) { return clip.kind == VideoEditorMediaKind::video; });
}

std::vector<VideoEditorClip> VideoEditorModel::clipsOfKind(VideoEditorMediaKind kind) const {
  std::vector<VideoEditorClip> found;
  std::copy_if(clips_->begin(), clips_->end(), std::back_inserter(found),
               [kind](const auto& clip) { return clip.kind == kind; });
  return found;
}

// Also true for a single selected item: it only asks whether either set holds something.
bool VideoEditorModel::hasMultiSelection() const {
  return !selectedClipIDs_.isEmpty() || !selectedTextClipIDs_.isEmpty();
}

bool VideoEditorModel::hasSplittableClips(double time) const { return !splittableClips(time).empty(); }

void VideoEditorModel::setTool(VideoEditorTool tool) { assign(tool_, tool, &VideoEditorModel::toolChanged); }


VideoEditorStatus VideoEditorModel::status() const {
  VideoEditorStatus status;
  status.projectName = projectName_;
  status.currentProjectID = currentProjectID_;
  status.frameRate = frameRate_;
  status.snappingEnabled = snappingEnabled_;
  status.timelineZoom = timelineZoom_;
  status.rebuildFailed = rebuildFailed_;
  status.preparationStatus = preparationStatus_;
  status.saveStatus = saveStatus_;
  status.feedback = feedback_;
  // Walking the clips instead of the set gives the ids in list order, which a QSet does not have,
  // and leaves out ids that no longer name a clip.
  for (const auto& clip : *clips_) {
    if (selectedClipIDs_.contains(clip.id)) status.selectedClipIDs.push_back(clip.id);
  }
  for (const auto& text : *textClips_) {
    if (selectedTextClipIDs_.contains(text.id)) status.selectedTextClipIDs.push_back(text.id);
  }
  status.selectedClipID = selectedClipID_;
  status.selectedTextClipID = selectedTextClipID_;
  status.selectedTrackID = selectedTrackID_;
  status.selectedCaptionID = selectedCaptionID_;
  status.loopRange = loopRange_;
  status.captions = captions_;
  status.burnsCaptions = burnsCaptions_;
  status.markers = markers_;
  status.timelineExtent = timelineExtent_;
  status.exportProgress = exportProgress_;
  status.tracks = tracks_;
  status.clips = *clips_;
  status.textClips = *textClips_;
  return status;
}

bool VideoEditorModel::canExport() const {
  // Titles alone cannot be exported; at least one media clip is needed.
  if (clips_->empty()) return false;
  if (std::any_of(clips_->begin(), clips_->end(), [](const auto& clip) { return clip.isOffline; })) return false;
  if (isImporting_ || isRebuilding_ || isExporting_ || rebuildFailed_) return false;
  // The numbers match only when the built composition belongs to the latest rebuild request. They
  // start at -1 and 0, so nothing can be exported before the first build.
  return composition_.has_value() && builtGeneration_ == rebuildGeneration_;
}

// The open project is described from the live model, since its list entry may be older than the
// latest edits; only the update date comes from the entry.
std::vector<VideoEditorProjectSummary> VideoEditorModel::savedProjectSummaries() const {
  std::vector<VideoEditorProjectSummary> lines;
  bool listedOpen = false;
  for (const auto& project : savedProjects_) {
    if (project->id != currentProjectID_) {
      lines.push_back(summary(*project));
      continue;
    }
    listedOpen = true;
    lines.push_back({project->id, displayProjectName(projectName_), project->updatedAt,
                     static_cast<int>(clips_->size() + textClips_->size()), contentDuration()});
  }
  if (!listedOpen) {
    // The open project may not be in the list yet. It then gets an invalid date, which Qt orders
    // before every valid one, so the newest-first sort puts it last.
    lines.push_back({currentProjectID_, displayProjectName(projectName_), QDateTime(),
                     static_cast<int>(clips_->size() + textClips_->size()), contentDuration()});
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const auto& a, const auto& b) { return a.updatedAt > b.updatedAt; });
  return lines;
}

// Follows the same rule as savedProjectSummaries: three stored projects count as 3 when the open
// one is among them, else as 4.
std::size_t VideoEditorModel::savedProjectCount() const {
  const bool listed = findProject(savedProjects_, currentProjectID_) != savedProjects_.end();
  return savedProjects_.size() + (listed ? 0 : 1);
}

VideoEditorTimelineIndex VideoEditorModel::timelineIndex() const { return {layout().positions}; }

double VideoEditorModel::sourceTime(const std::vector<VideoEditorTimeMapSegment>& segments, double time) const {
  // A time that is NaN or infinite gives 0 here and in timelineTime, and 1 in rate, so callers get
  // a usable number without checking first.
  return std::isfinite(time) ? sourceTimeAt(segments, time) : 0;
}

double VideoEditorModel::timelineTime(const std::vector<VideoEditorTimeMapSegment>& segments, double source,
                                      double origin) const {
  return std::isfinite(source) && std::isfinite(origin) ? timelineTimeAt(segments, source, origin) : 0;
}

double VideoEditorModel::rate(const std::vector<VideoEditorTimeMapSegment>& segments, double time) const {
  return std::isfinite(time) ? rateAt(segments, time) : 1;
}

std::optional<VideoEditorPoint> VideoEditorModel::interpolatedValue(const std::vector<VideoEditorKeyframe>& keyframes,
                                                                    double source,
                                                                    const VideoEditorTimeMap& timeMap) const {
  if (!std::isfinite(source)) return std::nullopt;
  // The qualified name is needed because this method hides the free function of the same name. A
  // map without full segments is passed as null.
  return Orvanta::interpolatedValue(keyframes, source, timeMap.fullSegments.empty() ? nullptr : &timeMap);
}

}  // namespace Orvanta
