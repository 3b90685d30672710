// The editor's share of an update relaunch: the playhead, selection and
// playback captured before it and put back once the reopened project has
// rebuilt, and the retired audio workspace turned into the project
// "Recovered Audio Project".
#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <coroutine>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorRecoveredAudio.h"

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

std::expected<std::optional<VideoEditorRestartState>, QString> VideoEditorModel::importRecoveredAudioProject(
    const RetiredAudioWorkspace& workspace, bool presents) {
  if (workspace.clips.empty()) return std::nullopt;
  const QUuid projectID = workspace.clips.front().id;
  const auto known = [&] {
    return std::find_if(savedProjects_.begin(), savedProjects_.end(), [&](const auto& p) { return p.id == projectID; });
  };
  if (known() == savedProjects_.end()) {
    if (auto saved = saveProjectNow(); !saved) return std::unexpected(saved.error());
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
      if (!converted) return std::unexpected(converted.error().description);
      project.clips.push_back(std::move(*converted));
    }
    project.tracks = std::move(tracks);
    if (store_) {
      auto projects = savedProjects_;
      projects.push_back(project);
      const VideoEditorProjectArchive archive{VideoEditorProjectArchive::currentVersion,
                                              presents ? projectID : currentProjectID_, std::move(projects)};
      if (auto written = store_->writer().saveNow(store_->writer().nextRevision(),
                                                  store_->writeAction(archive, heldStillPaths()));
          !written) {
        return std::unexpected(written.error().description);
      }
    }
    savedProjects_.push_back(std::move(project));
    emit savedProjectsChanged();
  }
  if (!presents) return std::nullopt;
  const auto entry = known();
  if (entry == savedProjects_.end()) return std::nullopt;
  setAudioMode(true);
  openSavedProject(VideoEditorSavedProject(*entry));
  if (workspace.selectedTrack && *workspace.selectedTrack >= 0 &&
      *workspace.selectedTrack < static_cast<int>(tracks_.size())) {
    const auto before = selectionMark();
    setSelectedTrackID(tracks_[static_cast<std::size_t>(*workspace.selectedTrack)].id);
    noteSelection(before);
  }
  return VideoEditorRestartState{workspace.playhead, workspace.selectedClipID, std::nullopt, workspace.wasPlaying};
}

}  // namespace Orvanta
