// The editor's share of an update relaunch: the playhead, selection and
// playback captured before it and put back once the reopened project has
// rebuilt, and the retired audio workspace turned into the project
// "Recovered Audio Project".
#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <coroutine>
#include <QPointer>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorRecoveredAudio.h"
#include "app/platform/threads/ThreadPoolWork.h"

namespace Orvanta {

namespace {

// Resumes on the main thread's event loop once the clock's delay has passed,
// never inside the timer's own callback. Plain pointers only: the coroutine
// machinery may copy an awaiter, so the timer lives in the caller's frame.
struct ClockDelay {
  Clock* clock = nullptr;
  double seconds = 0;
  std::unique_ptr<ClockTimer>* timer = nullptr;

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) const {
    *timer = clock->startTimer(seconds, [handle] {
      QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    });
  }
  void await_resume() const noexcept {}
};

}  // namespace

VideoEditorRestartState VideoEditorModel::restartState() const {
  return {currentTime_, selectedClipID_, selectedTextClipID_, isPlaying_};
}

QCoro::Task<void> VideoEditorModel::restore(VideoEditorRestartState state) {
  QPointer<VideoEditorModel> self(this);
  const auto clock = clock_;
  // A rebuild that never ends must not hold the relaunch's restore forever.
  int waits = 0;
  std::unique_ptr<ClockTimer> timer;
  while (isRebuilding_) {
    if (waits++ >= restartWaitSteps) co_return;
    co_await ClockDelay{clock.get(), restartWaitStepSeconds, &timer};
    if (!self) co_return;
  }
  const auto before = selectionMark();
  setSelectedClipID(state.selectedClipID);
  setSelectedTextClipID(state.selectedTextClipID);
  noteSelection(before);
  seek(state.currentTime);
  if (state.wasPlaying) play();
}

QCoro::Task<std::expected<std::optional<VideoEditorRestartState>, QString>> VideoEditorModel::importRecoveredAudioProject(
    RetiredAudioWorkspace workspace, bool presents) {
  if (workspace.clips.empty()) co_return std::nullopt;
  QPointer<VideoEditorModel> self(this);
  const QUuid projectID = workspace.clips.front().id;
  const auto known = [&] { return findProject(savedProjects_, projectID); };
  if (known() == savedProjects_.end()) {
    const int count = recoveredTrackCount(workspace);
    std::vector<VideoEditorTrack> tracks;
    for (int number = 1; number <= count; ++number) {
      tracks.push_back({QUuid::createUuid(), VideoEditorMediaKind::audio,
                        QCoreApplication::translate("VideoEditor", "%1 %2")
                            .arg(QCoreApplication::translate("VideoEditor", "AUDIO"))
                            .arg(number),
                        {}, {}, {}});
    }
    VideoEditorSavedProject project;
    project.id = projectID;
    project.name = QCoreApplication::translate("VideoEditor", "Recovered Audio Project");
    project.createdAt = wholeSecondNow();
    project.updatedAt = project.createdAt;
    for (const auto& clip : workspace.clips) {
      auto converted = recoveredClip(clip, tracks);
      if (!converted) co_return std::unexpected(converted.error().description);
      project.clips.push_back(std::move(*converted));
    }
    project.tracks = std::move(tracks);
    // The open project's edits first; both writes on a worker.
    auto saving = saveProjectOffThread();
    if (auto saved = co_await saving; !saved) co_return std::unexpected(saved.error());
    if (!self) co_return std::nullopt;
    if (store_ && known() == savedProjects_.end()) {
      auto projects = savedProjects_;
      projects.push_back(sharedProject(project));
      const VideoEditorSharedArchive archive{VideoEditorProjectArchive::currentVersion,
                                              presents ? projectID : currentProjectID_, std::move(projects)};
      ThreadPoolWork<VideoEditorSaveQueue::Result> writing{
          [writer = store_->sharedWriter(), revision = store_->writer().nextRevision(),
           write = store_->writeAction(archive, heldStillPaths())] { return writer->saveNow(revision, write); }};
      auto written = co_await writing;
      if (!self) co_return std::nullopt;
      if (!written) co_return std::unexpected(written.error().description);
    }
    if (known() == savedProjects_.end()) {
      savedProjects_.push_back(sharedProject(std::move(project)));
      emit savedProjectsChanged();
    }
  }
  if (!presents) co_return std::nullopt;
  const auto entry = known();
  if (entry == savedProjects_.end()) co_return std::nullopt;
  setAudioMode(true);
  openSavedProject(VideoEditorSavedProject(**entry));
  if (workspace.selectedTrack && *workspace.selectedTrack >= 0 &&
      *workspace.selectedTrack < static_cast<int>(tracks_.size())) {
    const auto before = selectionMark();
    setSelectedTrackID(tracks_[static_cast<std::size_t>(*workspace.selectedTrack)].id);
    noteSelection(before);
  }
  co_return VideoEditorRestartState{workspace.playhead, workspace.selectedClipID, std::nullopt, workspace.wasPlaying};
}

}  // namespace Orvanta
