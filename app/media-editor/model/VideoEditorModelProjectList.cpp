// Operations on the list of saved projects: duplicating, opening and
// deleting a project, clearing or renaming the open one, and showing the
// archive. Each switch queues a save of the archive at once, so its active
// project is the one shown; the write runs on the save queue's worker.
#include <QCoreApplication>

#include <algorithm>
#include <system_error>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/platform/text/GraphemeText.h"
#include "app/platform/desktop/ShowInFiles.h"

namespace Orvanta {

namespace {

QString listText(const char* text) { return QCoreApplication::translate("VideoEditor", text); }

}  // namespace

void VideoEditorModel::openSavedProject(const VideoEditorSavedProject& project) {
  projectSaveTimer_.reset();
  restoreProject(project);
  queueProjectSave();
}

bool VideoEditorModel::duplicateCurrentProject() {
  if (hasShutDown_) return false;
  endDrags();
  commitKeyframeEdit();
  commitCropGesture();
  // Nothing is saved over an archive that failed to load or is not read yet;
  // after a failed load the copy's first save would fail with the load's error.
  if (store_ && projectLoadError_) {
    setFeedback(listText("Could not save project: %1").arg(projectLoadError_->description));
    return false;
  }
  if (store_ && isLoadingProjects_) return false;
  captureCurrentProject();
  const auto source = findProject(savedProjects_, currentProjectID_);
  if (source == savedProjects_.end()) return false;

  const QString base = listText("%1 Copy").arg((*source)->name);
  QString name = base;
  const auto taken = [&](const QString& candidate) {
    return std::any_of(savedProjects_.begin(), savedProjects_.end(), [&](const auto& p) { return p->name == candidate; });
  };
  for (int counter = 2; taken(name); ++counter) name = base + u' ' + QString::number(counter);

  VideoEditorSavedProject copy = **source;
  copy.id = QUuid::createUuid();
  copy.name = name;
  copy.createdAt = wholeSecondNow();
  copy.updatedAt = copy.createdAt;
  if (store_) {
    // The copy is only kept once it is on disk.
    VideoEditorSharedArchive archive{VideoEditorProjectArchive::currentVersion, copy.id, savedProjects_};
    archive.projects.push_back(sharedProject(copy));
    auto written = store_->writer().saveNow(store_->writer().nextRevision(), store_->writeAction(archive, heldStillPaths()));
    if (!written) {
      setFeedback(listText("Could not save project: %1").arg(written.error().description));
      return false;
    }
  }
  savedProjects_.push_back(sharedProject(copy));
  emit savedProjectsChanged();
  openSavedProject(copy);
  return true;
}

void VideoEditorModel::openProject(QUuid projectID) {
  if (hasShutDown_ || projectID == currentProjectID_) return;
  const auto found = findProject(savedProjects_, projectID);
  if (found == savedProjects_.end()) return;
  endDrags();
  captureCurrentProject();
  // The capture may have grown the list; look the entry up again.
  const auto project = *findProject(savedProjects_, projectID);
  openSavedProject(*project);
}

void VideoEditorModel::deleteProject(QUuid projectID) {
  if (hasShutDown_) return;
  if (findProject(savedProjects_, projectID) == savedProjects_.end()) return;
  const bool wasOpen = projectID == currentProjectID_;
  if (!wasOpen) captureCurrentProject();
  std::erase_if(savedProjects_, [&](const auto& project) { return project->id == projectID; });
  if (savedProjects_.empty()) {
    savedProjects_.push_back(sharedProject(makeEmptyProject(untitledProjectName())));
  }
  emit savedProjectsChanged();
  if (!wasOpen) {
    queueProjectSave();
    return;
  }
  endDrags();
  // The newest; among equal dates the first in the list.
  const auto newest = std::max_element(savedProjects_.begin(), savedProjects_.end(),
                                       [](const auto& a, const auto& b) { return a->updatedAt < b->updatedAt; });
  openSavedProject(VideoEditorSavedProject(**newest));
}

void VideoEditorModel::clearTimeline() {
  if (hasShutDown_) return;
  endDrags();
  auto empty = makeEmptyProject(projectName_);
  empty.id = currentProjectID_;
  // The project's own settings outlive its contents.
  empty.frameRate = frameRate_;
  empty.burnsCaptions = burnsCaptions_;
  empty.loopRange = loopRange_;
  restoreProject(empty);
  setFeedback(std::nullopt);
  if (!batchIsActive_) editTail();
}

void VideoEditorModel::renameProject(const QString& name) {
  assign(projectName_, graphemePrefix(name, projectNameLimit), &VideoEditorModel::projectNameChanged);
  editTail();
}

void VideoEditorModel::revealProjectArchive(QUuid projectID) const {
  if (!store_ || findProject(savedProjects_, projectID) == savedProjects_.end()) {
    return;
  }
  // Every project lives in the one archive file; before the first save there is none to show.
  const auto archive = store_->archivePath();
  std::error_code error;
  if (!std::filesystem::is_regular_file(archive, error)) return;
  (fileRevealer_ ? fileRevealer_ : FileRevealer(&showInFiles))(archive);
}

}  // namespace Orvanta
