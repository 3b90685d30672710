/*
 * Keeps a tray icon, a popover and a context menu in step with one AppModel. Binding a model hooks
 * its signals to the redraw and the menu rebuild, then asks the watcher for a tray host; the icon
 * is made at once if there is one, otherwise when the watcher reports it. The popover's content is
 * built at an opening and dropped when the model is replaced or goes. The last seen session and
 * recording flags feed the icon, the tooltip and the status text, and let unchanged states skip
 * the redraw.
 */
#include "app/shell/status-item/TessarineStatusItemController.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

#include "app/platform/desktop/SystemAppearance.h"
#include "app/model/AppModel.h"
#include "app/shell/status-item/MenuBarContentView.h"
#include "app/shell/status-item/MenuBarRules.h"
#include "app/shell/status-item/MenuPopover.h"
#include "app/shell/status-item/StatusItemHost.h"
#include "app/shell/status-item/StatusItemIcon.h"

namespace Orvanta {

TessarineStatusItemController::TessarineStatusItemController(std::unique_ptr<SystemAppearance> appearance,
                                                             std::unique_ptr<StatusItemHostWatcher> watcher,
                                                             QObject* parent)
    : QObject(parent),
      appearance_(std::move(appearance)),
      watcher_(watcher ? std::move(watcher) : std::make_unique<StatusItemHostWatcher>()),
      popover_(std::make_unique<MenuPopover>()),
      contextMenu_(std::make_unique<QMenu>()) {
  // A host that appears before configure() has no effect, since createStatusItem() returns without
  // a model; configure() asks for the host again.
  connect(watcher_.get(), &StatusItemHostWatcher::hostAppeared, this, &TessarineStatusItemController::createStatusItem);
  if (appearance_) {
    // The redraw is forced because the colour scheme is not among the flags updateStatusIcon()
    // compares: unforced, a change from light to dark would be skipped.
    appearance_->setChangedHandler([self = QPointer<TessarineStatusItemController>(this)] {
      if (self) self->updateStatusIcon(true);
    });
  }
}

// The handler goes first, so that no appearance change redraws an icon during teardown. A
// tearDown() made earlier is harmless: the connections are then empty and the icon pointer is
// null.
TessarineStatusItemController::~TessarineStatusItemController() {
  if (appearance_) appearance_->setChangedHandler({});
  tearDown();
}

void TessarineStatusItemController::configure(AppModel& model) {
  if (model_ == &model) return;
  // Signals of the former model must stop here, or they would go on rebuilding the menu for a
  // model no longer shown.
  for (const auto& connection : modelConnections_) disconnect(connection);
  modelConnections_.clear();
  model_ = &model;
  // The content of another model goes; this model's is made on the first opening.
  popover_->dismiss();
  popover_->setContent(nullptr);
  rebuildContextMenu();
  modelConnections_.append(connect(&model, &AppModel::sessionChanged, this, [this] {
    updateStatusIcon(false);
    rebuildContextMenu();
  }));
  modelConnections_.append(
      connect(&model, &AppModel::audioRecorderStateChanged, this, [this] { updateStatusIcon(false); }));
  modelConnections_.append(
      connect(&model, &AppModel::showsDesktopTemperaturePanelChanged, this, [this] { rebuildContextMenu(); }));
  // The content refers to the model: it goes with it.
  modelConnections_.append(connect(&model, &QObject::destroyed, this, [this] {
    popover_->dismiss();
    popover_->setContent(nullptr);
  }));
  createStatusItemWhenHosted();
  // While there is no icon this only records the flags, which is enough for statusText() and
  // iconIsBadged(); createStatusItem() draws later.
  updateStatusIcon(true);
}

// Does nothing while content exists, so reopening keeps the same view. After setContent(nullptr)
// the next opening builds a new one from the current model.
void TessarineStatusItemController::makePopoverContent() {
  if (!model_ || popover_->content()) return;
  QPointer<MenuPopover> popover(popover_.get());
  auto* content = new MenuBarContentView(*model_, [popover] {
    if (popover) popover->dismiss();
  });
  // The handler is looked up when Quit is pressed, so a quitHandler assigned after the content was
  // made still counts. Without one the event loop ends with code 0.
  content->quitHandler = [this] {
    if (quitHandler) {
      quitHandler();
    } else {
      QCoreApplication::exit(0);
    }
  };
  popover_->setContent(content);
}

QCoro::Task<> TessarineStatusItemController::createStatusItemWhenHosted() {
  if (trayIcon_) co_return;
  const QPointer<TessarineStatusItemController> self(this);
  auto asking = watcher_->hostAvailable();
  const bool available = co_await asking;
  // During the wait the controller may have been destroyed, or hostAppeared may have made the
  // icon. The member access is valid only because `self` is tested first.
  if (!self || trayIcon_) co_return;
  if (available) {
    createStatusItem();
  } else {
    watcher_->watch();
  }
}

// Reached from the awaited host check and from the hostAppeared signal; whichever comes second
// finds the icon and returns.
void TessarineStatusItemController::createStatusItem() {
  if (trayIcon_ || !model_) return;
  trayIcon_ = new QSystemTrayIcon(this);
  trayIcon_->setContextMenu(contextMenu_.get());
  connect(trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) togglePopover();
  });
  // Forced, because configure() has usually stored the same flags already and an unforced call
  // would leave the new icon without a picture. It precedes show() so the icon never appears
  // blank.
  updateStatusIcon(true);
  trayIcon_->show();
}

QString TessarineStatusItemController::statusText() const {
  return statusItemText(lastSession_.value_or(false), lastRecording_.value_or(false));
}

void TessarineStatusItemController::updateStatusIcon(bool force) {
  if (!model_) return;
  const bool session = model_->hasActiveSession();
  const bool recording = model_->isAudioRecording();
  // An empty optional equals neither true nor false, so the first call passes even without
  // `force`.
  if (!force && lastSession_ == session && lastRecording_ == recording) return;
  lastSession_ = session;
  lastRecording_ = recording;
  if (!trayIcon_) return;
  // Only a reported light scheme gives a light panel; no appearance object, or any other scheme,
  // counts as dark.
  const bool darkPanel = !appearance_ || appearance_->colorScheme() != SystemColorScheme::light;
  trayIcon_->setIcon(statusItemIcon(statusIconBadge(session, recording), darkPanel));
  trayIcon_->setToolTip(statusText());
}

void TessarineStatusItemController::togglePopover() {
  if (!model_) return;
  if (popover_->isVisible()) {
    popover_->dismiss();
    return;
  }
  // The click that took activation away (and closed it) is this same click.
  if (popover_->justClosedByDeactivation()) return;
  makePopoverContent();
  const QPoint pointer = QCursor::pos();
  QScreen* screen = QGuiApplication::screenAt(pointer);
  std::optional<QRect> geometry;
  // Some hosts do not tell where the icon is. The geometry then stays none and the popover is
  // placed by the pointer and its screen.
  if (trayIcon_ && trayIcon_->geometry().isValid()) {
    geometry = trayIcon_->geometry();
    screen = QGuiApplication::screenAt(geometry->center());
  }
  popover_->present(screen, geometry, pointer);
}

// Unlike togglePopover() this never closes a shown popover, and it passes the icon's centre in
// place of the pointer, which may be far away when a command opens it.
void TessarineStatusItemController::showPopover() {
  if (!model_) return;
  makePopoverContent();
  if (trayIcon_ && trayIcon_->geometry().isValid()) {
    const auto geometry = trayIcon_->geometry();
    popover_->present(QGuiApplication::screenAt(geometry.center()), geometry, geometry.center());
    return;
  }
  // No place of an icon: the top right of the primary screen.
  auto* screen = QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect();
  // QRect::right() is left + width - 1: an available area at (0, 0) of 1920 x 1080 gives the point
  // (1919, 0).
  popover_->present(screen, std::nullopt, QPoint(available.right(), available.top()));
}

void TessarineStatusItemController::startSessionFromMenu(std::optional<std::int64_t> minutes) {
  if (!model_) return;
  [[maybe_unused]] auto starting = model_->startKeepAwakeSession(minutes);
}

void TessarineStatusItemController::rebuildContextMenu() {
  if (!model_) return;
  // clear() deletes the actions the menu owns, and their connections with them. The stored action
  // pointers are stale from here until they are reset or reassigned below, so no step between may
  // use them.
  contextMenu_->clear();
  startActions_.clear();
  connect(contextMenu_->addAction(MenuBarContentView::tr("Open Orvanta\u2026")), &QAction::triggered, this,
          &TessarineStatusItemController::showPopover);
  contextMenu_->addSeparator();
  if (model_->hasActiveSession()) {
    endAction_ = contextMenu_->addAction(MenuBarContentView::tr("End Current Session"));
    connect(endAction_, &QAction::triggered, this, [this] {
      if (model_) (void)model_->endKeepAwakeSession(std::nullopt);
    });
  } else {
    endAction_ = nullptr;
    const std::pair<const char*, std::optional<std::int64_t>> lengths[] = {
        {"1 hour", 60}, {"2 hours", 120}, {"4 hours", 240}, {"No limit", std::nullopt}};
    for (const auto& [text, minutes] : lengths) {
      auto* action = contextMenu_->addAction(MenuBarContentView::tr(text));
      connect(action, &QAction::triggered, this, [this, minutes] { startSessionFromMenu(minutes); });
      startActions_.append(action);
    }
  }
  contextMenu_->addSeparator();
  connect(contextMenu_->addAction(MenuBarContentView::tr("Settings")), &QAction::triggered, this,
          [] { openSettingsWindowFromMenu(); });
  monitorAction_ = contextMenu_->addAction(model_->showsDesktopTemperaturePanel()
                                               ? MenuBarContentView::tr("Hide Monitor")
                                               : MenuBarContentView::tr("Show Monitor"));
  connect(monitorAction_, &QAction::triggered, this, [this] {
    // The model is tested at the click, since the menu can outlast it, and the current value is
    // read then rather than when the label was made.
    if (model_) model_->setShowsDesktopTemperaturePanel(!model_->showsDesktopTemperaturePanel());
  });
  connect(contextMenu_->addAction(MenuBarContentView::tr("Quit")), &QAction::triggered, this, [this] {
    if (quitHandler) {
      quitHandler();
    } else {
      QCoreApplication::exit(0);
    }
  });
}

void TessarineStatusItemController::tearDown() {
  for (const auto& connection : modelConnections_) disconnect(connection);
  modelConnections_.clear();
  model_ = nullptr;
  if (popover_) {
    popover_->dismiss();
    popover_->setContent(nullptr);
  }
  if (trayIcon_) {
    trayIcon_->hide();
    // The icon is deleted by hand although it has a parent: children go only in the QObject
    // destructor, after contextMenu_, which the icon still points to.
    delete trayIcon_;
    trayIcon_ = nullptr;
  }
}

}  // namespace Orvanta
