#pragma once
// The status item: Orvanta's symbol in the desktop's tray (a dot while a
// keep-awake session runs or the recorder records), the popover it toggles,
// and the context menu that menu-only hosts show. The icon is made only
// once a tray host exists (see StatusItemHostWatcher); without one there is
// no icon and the module-search command still opens the popover at the top
// right of the primary screen.
//
// Owner: the application delegate, for the life of the process. Thread:
// main thread only. Nothing here fails; without a model nothing is shown.
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/platform/desktop/SystemAppearance.h"
#include "app/shell/status-item/StatusItemHost.h"

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace Orvanta {

class AppModel;
class MenuPopover;

class TessarineStatusItemController : public QObject {
  Q_OBJECT
 public:
  // `appearance` decides the icon's ink (light on a dark or unknown panel);
  // `watcher` is the host check (the session bus and X11 when absent).
  explicit TessarineStatusItemController(std::unique_ptr<SystemAppearance> appearance = {},
                                         std::unique_ptr<StatusItemHostWatcher> watcher = {},
                                         QObject* parent = nullptr);
  ~TessarineStatusItemController() override;

  // Connects to `model`; again with the same model changes nothing.
  void configure(AppModel& model);
  // Shows the popover (at the icon when its place is known).
  void showPopover();
  // The icon's Activate: closes a shown popover, else opens it at the icon
  // or the pointer. An Activate right after a close by losing activation is
  // the same click and leaves it closed.
  void togglePopover();
  // Redraws the icon and tooltip when a flag changed, or always with `force`.
  void updateStatusIcon(bool force);
  // Termination: drops the model, closes the popover, removes the icon.
  void tearDown();

  // Where "Quit" goes, from the popover and the context menu.
  std::function<void()> quitHandler;

  QSystemTrayIcon* trayIcon() const { return trayIcon_; }
  // Its content is made on the first opening.
  MenuPopover* popover() const { return popover_.get(); }
  QMenu* contextMenu() const { return contextMenu_.get(); }
  QString statusText() const;
  bool iconIsBadged() const { return lastSession_.value_or(false) || lastRecording_.value_or(false); }

 private:
  void makePopoverContent();
  QCoro::Task<> createStatusItemWhenHosted();
  void createStatusItem();
  void rebuildContextMenu();
  void startSessionFromMenu(std::optional<std::int64_t> minutes);

  std::unique_ptr<SystemAppearance> appearance_;
  std::unique_ptr<StatusItemHostWatcher> watcher_;
  QPointer<AppModel> model_;
  std::unique_ptr<MenuPopover> popover_;
  std::unique_ptr<QMenu> contextMenu_;
  QSystemTrayIcon* trayIcon_ = nullptr;
  std::optional<bool> lastSession_;
  std::optional<bool> lastRecording_;
  QList<QMetaObject::Connection> modelConnections_;
  QAction* monitorAction_ = nullptr;
  QList<QAction*> startActions_;
  QAction* endAction_ = nullptr;
};

}  // namespace Orvanta
