#pragma once
// The media editor's own window once it is expanded: frameless, resizable,
// 920 × 650 at first and at least 720 × 520, holding the workbench. It shows
// while the editor is expanded and either was opened from the menu or the
// dashboard shows with the editor's card, and no module fills Rado Redozuz;
// hiding it pauses playback unless the editor moved into Rado Redozuz. It
// tells the editor whether a preview is on screen. Its frame is saved as
// "{{x, y}, {w, h}}" (the window system's top-left coordinates) under
// "desktopVideoEditorPanelFrame" after every move and resize, and restored
// at creation onto a screen it meets, else centred. Escape collapses it.
//
// Owner: the application delegate, for the life of the process; the model
// is held weakly. Thread: main thread only. Without a model or a panel
// every operation does nothing.
#include <QObject>
#include <QPointer>
#include <QSizeF>

#include <memory>

#include "app/media-editor/hosting/ExpandedVideoEditorRoot.h"
#include "app/media-editor/workbench/VideoEditorWorkbench.h"
#include "app/kit/geometry/ScreenProvider.h"
#include "app/kit/panels/ExpandedModulePanel.h"

namespace Orvanta {

class AppModel;
class ExpandedModulePanel;
class UserDefaults;

inline const QString videoEditorPanelFrameKey = QStringLiteral("desktopVideoEditorPanelFrame");

class DesktopVideoEditorPanelController : public QObject {
  Q_OBJECT
 public:
  static constexpr QSizeF initialSize{920, 650};
  static constexpr QSizeF minimumSize{720, 520};

  DesktopVideoEditorPanelController(UserDefaults& frameDefaults, const ScreenProvider& screens,
                                    VideoEditorWorkbench::Dialogs dialogs = VideoEditorWorkbench::Dialogs::standard(),
                                    QObject* parent = nullptr);
  ~DesktopVideoEditorPanelController() override;

  // Once: later calls change nothing (the model is not even replaced).
  void configure(AppModel& model);
  // Set by the delegate before each updatePanel().
  bool dashboardIsVisible = false;
  void updatePanel();
  // Termination: pauses; the preview stays presented while Rado Redozuz
  // shows the editor.
  void shutdown();
  // After a change of screens: a window on no screen comes back to the main one.
  void keepPanelOnScreen();

  ExpandedModulePanel* panel() const { return panel_.get(); }
  ExpandedVideoEditorRoot* root() const { return root_; }

 private:
  bool isMenuLaunch() const;
  void saveFrame();
  void restoreFrame();

  UserDefaults& frameDefaults_;
  const ScreenProvider& screens_;
  VideoEditorWorkbench::Dialogs dialogs_;
  QPointer<AppModel> model_;
  std::unique_ptr<ExpandedModulePanel> panel_;
  QPointer<ExpandedVideoEditorRoot> root_;
  bool isRestoringFrame_ = false;
};

}  // namespace Orvanta
