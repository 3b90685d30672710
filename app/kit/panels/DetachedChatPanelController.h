#pragma once
// Owns the window the AI Chat module lives in once it leaves its stack: made
// once by installPanel() and kept for the life of the process. It is shown
// while the chat is detached and either was opened from the menu or the
// dashboard is showing with the chat among its modules, and hidden
// otherwise. Its frame is saved on every move and resize and restored when
// the window is made; Escape (and closing it) puts the chat back into its
// stack through the model.
//
// The saved frame is the rectangle string "{{x, y}, {w, h}}" under
// "desktopAIChatPanelFrame", its origin "{x, y}" under
// "desktopAIChatPanelOrigin", both in desktop points.
//
// Owner: the application delegate; the model is held weakly. Thread: main
// thread only. Nothing fails: a gone model makes every operation do nothing.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

#include "app/kit/geometry/ScreenProvider.h"

namespace Orvanta {

class AppModel;
class ExpandedModulePanel;
class UserDefaults;

inline const QString detachedChatPanelFrameKey = QStringLiteral("desktopAIChatPanelFrame");
inline const QString detachedChatPanelOriginKey = QStringLiteral("desktopAIChatPanelOrigin");

// The largest the window may grow: the main screen's visible size less 48,
// never below the initial 430 x 520.
QSizeF detachedChatPanelMaximumSize(QSizeF mainVisibleSize);

// Where the window goes at launch: the saved frame (at least `minimumSize`)
// when it meets a screen, else the saved origin at `currentSize` when that
// meets one (an origin that is no point is
// skipped), each kept with its drag strip on that screen; none means
// centring on the main screen.
std::optional<QRectF> restoredDetachedChatPanelFrame(const std::optional<QString>& savedFrame,
                                                     const std::optional<QString>& savedOrigin, QSizeF currentSize,
                                                     QSizeF minimumSize, const QList<DesktopScreen>& screens);

class DesktopAIChatPanelController : public QObject {
  Q_OBJECT
 public:
  static constexpr QSizeF initialSize{430, 520};
  static constexpr QSizeF minimumSize{320, 340};

  // `frameDefaults` keeps the window's frame (the standard suite).
  DesktopAIChatPanelController(UserDefaults& frameDefaults, const ScreenProvider& screens, QObject* parent = nullptr);
  ~DesktopAIChatPanelController() override;

  // Once: later calls change nothing, not even the model.
  void installPanel(AppModel& model);
  // Whether the dashboard is showing with no module in Rado Redozuz; set by
  // the delegate before each updateVisibility().
  bool dashboardIsVisible = false;
  void updateVisibility();
  // Takes the window off screen (termination); the window stays.
  void orderOut();

  ExpandedModulePanel* panel() const { return panel_.get(); }
  AppModel* model() const;

 private:
  // The sheet for the current launch and appearance; orders nothing in or out.
  void applyPanelAppearance();
  void savePanelFrame();
  void restorePanelFrame(ExpandedModulePanel& panel);
  void windowWillClose();

  UserDefaults& frameDefaults_;
  const ScreenProvider& screens_;
  QPointer<AppModel> model_;
  std::unique_ptr<ExpandedModulePanel> panel_;
  bool isRestoringFrame_ = false;
};

}  // namespace Orvanta
