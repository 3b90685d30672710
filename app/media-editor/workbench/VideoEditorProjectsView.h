#pragma once
// Every saved project, newest first: the open one marked; a click opens a
// project, New Project and Duplicate Project make one, the trash asks
// "Delete this project?" first, and a row's menu shows the archive in the
// file manager. Projects save by themselves; names are plain text.
//
// Owner: the workbench's All Projects popover. Thread: main thread.
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace Orvanta {

class VideoEditorModel;

class VideoEditorProjectsView : public QWidget {
  Q_OBJECT

 public:
  // `confirmDelete` asks before a project goes; tests answer it.
  VideoEditorProjectsView(VideoEditorModel& editor, std::function<void()> dismiss,
                          std::function<bool(QWidget*, const QString& name)> confirmDelete, QWidget* parent = nullptr);

  void reload();
  void createProject();
  void duplicateProject();
  void openProject(const QUuid& id);
  void deleteProject(const QUuid& id, const QString& name);
  // The rows' names as shown, in order.
  QStringList rowNames() const;

 private:
  VideoEditorModel& editor_;
  std::function<void()> dismiss_;
  std::function<bool(QWidget*, const QString&)> confirmDelete_;
  QVBoxLayout* rows_;
};

}  // namespace Orvanta
