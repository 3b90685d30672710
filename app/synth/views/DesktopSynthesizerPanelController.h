#pragma once
// The synthesizer's own window once it is expanded: a frameless, resizable
// window (760 × 500, at least 620 × 420) holding the expanded synthesizer.
// It shows while the synthesizer is expanded, not in Rado Redozuz, and
// either was opened from the menu or the dashboard shows with the
// synthesizer on the desktop. While it is the active window the computer
// keyboard plays the synthesizer; held notes end when it loses the
// keyboard, hides or the application quits. Escape collapses it. Its frame
// is saved under "desktopSynthesizerPanelFrame" after every move and resize.
//
// Owner: the application delegate, for the life of the process; the model
// is held weakly. Thread: main thread only. Nothing fails: without a model,
// a synthesizer service or a panel every operation does nothing.
#include <QObject>
#include <QPointer>
#include <QSizeF>

#include <map>
#include <memory>

#include "app/kit/geometry/ScreenProvider.h"
#include "app/kit/panels/DetachedModulePanelFrame.h"
#include "app/kit/panels/SynthComputerKeyboardPlayer.h"
#include "app/synth/views/ExpandedSynthesizerRoot.h"

class QKeyEvent;

namespace Orvanta {

class AppModel;
class SynthDesktopPanel;
class UserDefaults;

inline const QString synthesizerPanelFrameKey = QStringLiteral("desktopSynthesizerPanelFrame");

class DesktopSynthesizerPanelController : public QObject {
  Q_OBJECT
 public:
  static constexpr QSizeF initialSize{760, 500};
  static constexpr QSizeF minimumSize{620, 420};

  DesktopSynthesizerPanelController(UserDefaults& frameDefaults, const ScreenProvider& screens,
                                    QObject* parent = nullptr);
  ~DesktopSynthesizerPanelController() override;

  // Once, and only with the synthesizer service: later calls change nothing.
  void install(AppModel& model);
  // Set by the delegate before each updatePanelVisibility().
  bool dashboardIsVisible = false;
  void updatePanelVisibility();
  void keepPanelOnScreen();
  void releaseKeyboardNotes();
  // Termination: the notes end, then the window goes.
  void orderOut();
  // The window's key handler: true when the event is consumed.
  bool handleKeyEvent(QKeyEvent* event, bool isKeyDown);

  SynthDesktopPanel* panel() const { return panel_.get(); }
  // The window's view, made when the window first shows or when asked for.
  ExpandedSynthesizerRoot* root();
  const std::map<int, int>& pressedKeyboardNotes() const { return keyboard_.pressedNotes(); }

 private:
  void makeRoot();
  bool isMenuLaunch() const;
  bool isWanted() const;

  const ScreenProvider& screens_;
  QPointer<AppModel> model_;
  DetachedModulePanelFrame frame_;
  std::unique_ptr<SynthDesktopPanel> panel_;
  QPointer<ExpandedSynthesizerRoot> root_;
  SynthComputerKeyboardPlayer keyboard_;
};

}  // namespace Orvanta
