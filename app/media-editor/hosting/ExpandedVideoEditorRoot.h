#pragma once
// The expanded media editor panel's content: the workbench while the editor
// is expanded and no module fills Rado Redozuz (made when first needed,
// kept after), nothing otherwise; files dropped anywhere on it are imported.
// Rado Redozuz's own view is FullDesktopVideoEditorView.
//
// Owner: the panel. Thread: main thread.
#include <QPointer>

#include "app/interfaces/media-editor/VideoEditorFileDropHostingView.h"
#include "app/media-editor/workbench/VideoEditorWorkbench.h"

namespace Orvanta {

class AppModel;
class VideoEditorModel;

class ExpandedVideoEditorRoot : public VideoEditorFileDropHostingView {
  Q_OBJECT

 public:
  ExpandedVideoEditorRoot(AppModel& model, VideoEditorWorkbench::Dialogs dialogs, QWidget* parent = nullptr);
  VideoEditorWorkbench* workbench() const { return workbench_; }
  void refresh();

 private:
  AppModel& model_;
  VideoEditorWorkbench::Dialogs dialogs_;
  QPointer<VideoEditorWorkbench> workbench_;
};

// Rado Redozuz's media editor: always the workbench, with its measures.
class FullDesktopVideoEditorView : public VideoEditorFileDropHostingView {
  Q_OBJECT

 public:
  FullDesktopVideoEditorView(AppModel& model, VideoEditorModel& editor, VideoEditorWorkbench::Dialogs dialogs,
                             QWidget* parent = nullptr);
  VideoEditorWorkbench* workbench() const { return workbench_; }

 private:
  VideoEditorWorkbench* workbench_;
};

// The application's editor, or none.
VideoEditorModel* videoEditorModel(const AppModel& model);
// The same only if it was made: null before the editor's first use.
VideoEditorModel* madeVideoEditorModel(const AppModel& model);

}  // namespace Orvanta
