#pragma once
// Every saved project, newest first: the open one marked; a click opens a
// project, New Project and Duplicate Project make one, the trash asks
// "Delete this project?" first, and a row's menu shows the archive in the
// file manager. Projects save by themselves; names are plain text. Rows are
// made a batch at a time as the list scrolls to its end: an archive of many
// thousands of projects makes a screenful, not a widget per project.
//
// Owner: the workbench's All Projects popover. Thread: main thread.
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/interfaces/media-editor/VideoEditorRecords.h"

class QScrollArea;
class QVBoxLayout;

namespace Orvanta {

class VideoEditorModel;

// A project's last change as its row writes it: the abbreviated date and the
// short time of the user's locale.
QString projectUpdatedText(const QDateTime& updatedAt);

class VideoEditorProjectsView : public QWidget {
  Q_OBJECT

 public:
  // `confirmDelete` asks before a project goes; tests answer it.
  VideoEditorProjectsView(VideoEditorModel& editor, std::function<void()> dismiss,
                          std::function<QCoro::Task<bool>(QWidget*, const QString& name)> confirmDelete, QWidget* parent = nullptr);

  void reload();
  void createProject();
  void duplicateProject();
  void openProject(const QUuid& id);
  void deleteProject(const QUuid& id, const QString& name);
  // The rows' names as made so far, in order.
  QStringList rowNames() const;
  // Rows made at once, and again each time the list nears its end.
  static constexpr std::size_t rowBatch = 20;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // The rows' buttons take the ink of the surface they lie on.
  bool lightInk() const;
  // The subtitle, the rows' details and marks in the palette's ink and
  // accent, the trash in red.
  void applyInk();
  VideoEditorModel& editor_;
  std::function<void()> dismiss_;
  std::function<QCoro::Task<bool>(QWidget*, const QString&)> confirmDelete_;
  bool deleteAsked_ = false;
  // Makes the next batch of rows while the made ones do not reach past the view.
  void makeRowsAsNeeded();
  void makeRow(const VideoEditorProjectSummary& summary);

  QVBoxLayout* rows_;
  QScrollArea* scroll_;
  std::vector<VideoEditorProjectSummary> summaries_;
  std::size_t made_ = 0;
};

}  // namespace Orvanta
