#pragma once
// The DJ deck's own window once it is expanded: a frameless, resizable
// window (at least 540 × 590) holding the virtual record. It shows while the
// deck is expanded and either was opened from the menu or the dashboard
// shows with the deck on the desktop; hiding it lets go of a held pointer.
// While it is the active window, Z, X and C set the crossfader to Track 1,
// the centre and Track 2, and the up and down arrows nudge the tempo by one
// BPM; Escape collapses the deck. Its frame is saved as "{{x, y}, {w, h}}"
// (desktop points) under "desktopDJDeckPanelFrame" after every move and
// resize, and restored at creation when it meets a screen's visible frame.
//
// Owner: the application delegate, for the life of the process; the model
// is held weakly. Thread: main thread only. Nothing fails: without a model
// or a panel every operation does nothing.
#include <QObject>
#include <QPointer>
#include <QSizeF>

#include <memory>

#include "app/audio/dj-deck/views/ExpandedDJDeckRoot.h"
#include "app/kit/geometry/ScreenProvider.h"
#include "app/kit/panels/DetachedModulePanelFrame.h"

class QKeyEvent;

namespace Orvanta {

class AppModel;
class ExpandedModulePanel;
class UserDefaults;

inline const QString djDeckPanelFrameKey = QStringLiteral("desktopDJDeckPanelFrame");

class DesktopDJDeckPanelController : public QObject {
  Q_OBJECT
 public:
  static constexpr QSizeF minimumSize{540, 590};

  DesktopDJDeckPanelController(UserDefaults& frameDefaults, const ScreenProvider& screens, QObject* parent = nullptr);
  ~DesktopDJDeckPanelController() override;

  // Once: later calls change nothing.
  void install(AppModel& model);
  // Set by the delegate before each updatePanelVisibility().
  bool dashboardIsVisible = false;
  void updatePanelVisibility();
  // After a change of screens: a window on no screen comes back to the main one.
  void keepPanelOnScreen();
  void orderOut();
  // True consumes the key.
  bool handleKeyDown(const QKeyEvent& event);

  ExpandedModulePanel* panel() const { return panel_.get(); }
  ExpandedDJDeckRoot* root() const { return root_; }

 private:
  bool isMenuLaunch() const;
  bool isWanted() const;

  const ScreenProvider& screens_;
  QPointer<AppModel> model_;
  // Before the panel, which it outlives.
  DetachedModulePanelFrame frame_;
  std::unique_ptr<ExpandedModulePanel> panel_;
  QPointer<ExpandedDJDeckRoot> root_;
};

}  // namespace Orvanta
