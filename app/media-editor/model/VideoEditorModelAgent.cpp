// Outside agents' read of the open project and their export of it on a
// private copy: the revision, the checks before the copy, and the copy's
// wait for its timeline, its export and its cancellation.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QTimer>

#include <chrono>
#include <coroutine>

#include "app/media-editor/model/VideoEditorModel.h"

namespace Orvanta {

namespace {

// The code goes out exactly as written, so a caller can match on it in any language; just the
// message is looked up in the translations, under the "VideoEditor" context.
VideoEditorAgentFailure agentFailure(const char* code, const char* message) {
  return VideoEditorAgentFailure{QString::fromLatin1(code), QCoreApplication::translate("VideoEditor", message)};
}

// Resumes on the application's thread after `milliseconds`.
struct AgentPause {
  int milliseconds = 0;
  // Suspends even for 0 milliseconds, so a loop around this wait gives the event loop a turn on
  // each round.
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) const {
    // The application object is the timer's context: the coroutine resumes on that object's
    // thread, and not at all once that object is gone.
    QTimer::singleShot(milliseconds, QCoreApplication::instance(), [handle] { handle.resume(); });
  }
  void await_resume() const noexcept {}
};

// Names the project's content by a SHA-256 over an archive that holds this one project, written as
// 64 hex digits. Projects that encode to the same bytes have the same revision, and a change in an
// encoded field gives another. If the encoding fails, the failure has an empty code and the
// encoder's own description.
std::expected<QString, VideoEditorAgentFailure> agentRevision(const VideoEditorSavedProject& project) {
  auto bytes = encodeArchive(VideoEditorProjectArchive{VideoEditorProjectArchive::currentVersion, project.id, {project}});
  if (!bytes) return std::unexpected(VideoEditorAgentFailure{QString(), bytes.error().description});
  return QString::fromLatin1(
      QCryptographicHash::hash(QByteArray::fromStdString(*bytes), QCryptographicHash::Sha256).toHex());
}

// Owns the private model that makeAgentExportCopy has restored and checked, so waiting, exporting
// and cancelling here leave the open project's model alone.
class AgentExportCopy final : public VideoEditorAgentExportCopy {
 public:
  AgentExportCopy(std::unique_ptr<VideoEditorModel> model, std::shared_ptr<Clock> clock)
      : model_(std::move(model)), clock_(std::move(clock)) {}

  QCoro::Task<std::expected<void, VideoEditorAgentFailure>> exportForAgent(QString path, QString resolution,
                                                                            std::stop_token stop) override {
    // The model can be destroyed while the coroutine is suspended. The loops therefore test this
    // guarded pointer again after every pause before they touch the model.
    const QPointer<VideoEditorModel> model(model_.get());
    const auto cancelled = [] { return std::unexpected(agentFailure("cancelled", "The export was cancelled.")); };
    // A failed build leaves no composition; it is told after the whole
    // wait, as a build that never ends is.
    const double deadline = clock_->uptime() + 120;
    // Waits until no rebuild runs and a composition exists, looking every 50 milliseconds for up
    // to 120 seconds of the clock's uptime. A stop request is tested before the deadline, so it is
    // told as cancelled even when both apply.
    while (model && (model->isRebuilding() || !model->hasComposition())) {
      if (stop.stop_requested()) co_return cancelled();
      if (clock_->uptime() >= deadline) {
        co_return std::unexpected(
            agentFailure("composition_timeout", "The project could not be prepared for export."));
      }
      co_await AgentPause{50};
    }
    if (!model) co_return cancelled();
    // Any text other than "720p" and "4k", an empty one included, exports in full HD.
    const VideoEditorExportResolution chosen = resolution == QStringLiteral("720p") ? VideoEditorExportResolution::hd
                                               : resolution == QStringLiteral("4k") ? VideoEditorExportResolution::uhd4K
                                                                                    : VideoEditorExportResolution::fullHD;
    const QUrl destination = QUrl::fromLocalFile(path);
    // The call gives no result to test. Whether the export began is read from isExporting straight
    // afterwards, and how it ended from lastExportURL after the loop.
    model->exportTimeline(destination, chosen, false, std::nullopt, std::nullopt, false);
    if (!model->isExporting()) co_return std::unexpected(agentFailure("export_failed", "Export did not start."));
    // Makes sure cancelExport is called once. The loop then keeps waiting until the model reports
    // that the export has ended, so the coroutine does not return while it still runs.
    bool stopped = false;
    while (model && model->isExporting()) {
      // The export stops before the step ends, whatever asked for the stop.
      if (stop.stop_requested() && !stopped) {
        stopped = true;
        model->cancelExport();
      }
      co_await AgentPause{100};
    }
    // A stop request outweighs the result: an export that finished just as the stop came is still
    // told as cancelled.
    if (stopped || stop.stop_requested() || !model) co_return cancelled();
    // Success means that the model's last export went to this very destination; any other value
    // there is told as a failure.
    if (model->lastExportURL() != destination) {
      co_return std::unexpected(
          agentFailure("export_failed", "Native export failed; inspect source availability and format."));
    }
    co_return std::expected<void, VideoEditorAgentFailure>{};
  }

  bool hasVideoClips() const override { return model_->hasVideoClips(); }

  void shutdown() override {
    if (model_) model_->shutdown();
  }

 private:
  std::unique_ptr<VideoEditorModel> model_;
  std::shared_ptr<Clock> clock_;
};

}  // namespace

// Captures the live edits into the saved projects first, then returns a copy of the current one,
// so the revision covers edits made since the last capture. Refused during an import and after
// shutdown.
std::expected<VideoEditorSavedProject, VideoEditorAgentFailure> VideoEditorModel::currentAgentProject() {
  if (isImporting_ || hasShutDown_) return std::unexpected(agentFailure("video_busy", "Wait for import to finish."));
  captureCurrentProject();
  const auto found = findProject(savedProjects_, currentProjectID_);
  if (found == savedProjects_.end()) {
    return std::unexpected(agentFailure("unknown_project", "Read the current project first."));
  }
  VideoEditorSavedProject project = **found;
  // The copy gets a fixed date, so that saving again without a change of content leaves the
  // revision as it was. The stored project keeps its real date.
  project.updatedAt = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
  return project;
}

std::expected<VideoEditorAgentProjectState, VideoEditorAgentFailure> VideoEditorModel::agentProjectState() {
  auto project = currentAgentProject();
  if (!project) return std::unexpected(project.error());
  auto revision = agentRevision(*project);
  if (!revision) return std::unexpected(revision.error());
  VideoEditorAgentProjectState state;
  state.revision = *revision;
  state.projectID = currentProjectID_;
  state.name = projectName_;
  state.duration = timelineExtent_;
  // A rebuild or an export is reported here but does not stop the read, whereas an import has
  // already been refused by currentAgentProject.
  state.busy = isImporting_ || isRebuilding_ || isExporting_;
  for (const auto& clip : *clips_) {
    // The duration is the clip's length on the timeline, taken from its time map, not the length
    // of its source.
    state.clips.push_back(VideoEditorAgentClip{clip.id, clip.title,
                                               clip.kind == VideoEditorMediaKind::audio ? QStringLiteral("audio")
                                                                                       : QStringLiteral("video"),
                                               timelineLength(clip.timeMap)});
  }
  return state;
}

std::expected<std::unique_ptr<VideoEditorAgentExportCopy>, VideoEditorAgentFailure> VideoEditorModel::makeAgentExportCopy(
    QUuid projectID, QString expectedRevision) {
  // Tested before the project is captured and encoded, so a request for another project ends
  // without that work.
  if (projectID != currentProjectID_) {
    return std::unexpected(
        agentFailure("revision_conflict", "Select and read the intended project before exporting."));
  }
  auto project = currentAgentProject();
  if (!project) return std::unexpected(project.error());
  auto revision = agentRevision(*project);
  if (!revision) return std::unexpected(revision.error());
  // The agent must name the revision it last read. An edit made since then changes the hash, and
  // the export is refused rather than run on content the agent has not seen.
  if (*revision != expectedRevision) {
    return std::unexpected(agentFailure("revision_conflict", "The video project changed; read it again."));
  }
  auto copy = std::make_unique<VideoEditorModel>(std::nullopt, clock_);
  copy->setExportWorkingFolder(exportWorkingFolder_);
  // Restores the same value that was hashed above, so the copy holds what the agent's revision
  // names and later edits of the open project do not reach it.
  copy->restoreProject(*project);
  // An empty timeline and a single offline clip are both refused. The copy is shut down before it
  // is dropped.
  if (copy->clips().empty() || !copy->offlineClips().empty()) {
    copy->shutdown();
    return std::unexpected(agentFailure("missing_media", "All source files must be available for export."));
  }
  return std::make_unique<AgentExportCopy>(std::move(copy), clock_);
}

}  // namespace Orvanta
