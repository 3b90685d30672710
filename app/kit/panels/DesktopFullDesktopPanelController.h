#pragma once
// Owns the one Rado Redozuz panel: one module over the whole visible area of
// the screen under the pointer, on the desktop level beneath the user's
// windows. It is on screen exactly while the columns are shown and the
// model names a full-desktop module; the module's menu bar is installed
// while it is. While the synthesizer fills the screen the computer keyboard
// plays it. Files dropped on the panel go to the media editor, the image
// editor, the 3D model viewer or the documents module.
//
// Owner: the application delegate, for the life of the process; the model
// is held weakly. Thread: main thread only. Nothing fails: a gone model or
// a module area that does not exist yet makes keys and drops go unhandled.
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/kit/geometry/ScreenProvider.h"
#include "app/kit/panels/SynthComputerKeyboardPlayer.h"

class QKeyEvent;

namespace Orvanta {

class AppModel;
class DesktopFullDesktopRoot;
class FullDesktopMenuCoordinator;
class FullDesktopPanelMenuHost;
class SynthDesktopPanel;

// The first screen whose frame holds `pointer` (desktop points), else the
// main screen.
std::optional<DesktopScreen> screenUnderPointer(const ScreenProvider& screens, QPointF pointer);

// The pointer in desktop points.
QPointF desktopPointerLocation(const ScreenProvider& screens);

class DesktopFullDesktopPanelController : public QObject {
  Q_OBJECT
 public:
  static constexpr int maximumDroppedDocuments = 8;

  explicit DesktopFullDesktopPanelController(const ScreenProvider& screens, QObject* parent = nullptr);
  ~DesktopFullDesktopPanelController() override;

  // Once: a second call does nothing.
  void start(AppModel& model);
  // Set by the delegate before each updatePanel().
  bool dashboardIsVisible = false;
  void updatePanel();
  // A screen came, went or moved: a shown panel fills the screen under the
  // pointer again; the module's view stays as it is.
  void keepPanelOnScreen();
  // Ends every note the computer keyboard holds.
  void releaseKeyboardNotes();
  // Puts the menu bar and policy from before Rado Redozuz back (termination).
  void restoreMenu();
  // Takes the panel off screen (termination).
  void orderOut();

  // The panel's key handler: true when the event is consumed.
  bool handleKeyEvent(QKeyEvent* event, bool isKeyDown);
  // Whether a file drop is possible now, and taking one.
  bool acceptsFileDrop() const;
  bool onFileDrop(const QList<QUrl>& urls);

  // Tests place the pointer; the default reads the cursor.
  std::function<QPointF()> pointerLocation;

  SynthDesktopPanel* panel() const { return panel_.get(); }
  DesktopFullDesktopRoot* root() const { return root_; }
  FullDesktopMenuCoordinator* menuCoordinator() const { return menuCoordinator_.get(); }
  const std::map<int, int>& pressedKeyboardNotes() const { return keyboard_.pressedNotes(); }

 private:
  const ScreenProvider& screens_;
  QPointer<AppModel> model_;
  std::unique_ptr<SynthDesktopPanel> panel_;
  DesktopFullDesktopRoot* root_ = nullptr;
  std::unique_ptr<FullDesktopPanelMenuHost> menuHost_;
  std::unique_ptr<FullDesktopMenuCoordinator> menuCoordinator_;
  SynthComputerKeyboardPlayer keyboard_;
};

}  // namespace Orvanta
