#include "app/shell/desktop/ModuleSearchCommand.h"

#include <QAction>
#include <QWidget>
#include <QMenu>
#include <QPointer>

#include "app/model/AppModel.h"
#include "app/kit/windows/AppScenes.h"

namespace Orvanta {

namespace {

QPointer<QAction>& sharedAction() {
  static QPointer<QAction> action;
  return action;
}

}  // namespace

QAction* moduleSearchAction() { return sharedAction().data(); }

ModuleSearchOutcome performModuleSearch(AppModel& model, AppScenes& scenes) {
  // The handler's popover comes forward and takes the keyboard itself.
  // Raising the window that was active as well would lift a main window
  // kept under the first-run panel above that panel.
  if (model.requestModuleSearch()) return ModuleSearchOutcome::presentedByHandler;
  auto* window = scenes.openWindow(AppScene::tessarineMain);
  if (!window) return ModuleSearchOutcome::nothingToShow;
  window->raise();
  window->activateWindow();
  return ModuleSearchOutcome::openedMainWindow;
}

ModuleSearchCommands::ModuleSearchCommands(AppModel& model, AppScenes& scenes, QObject* parent)
    : QObject(parent), action_(new QAction(tr("Search modules"), this)) {
  action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
  action_->setShortcutContext(Qt::ApplicationShortcut);
  connect(action_, &QAction::triggered, this, [&model, &scenes] { performModuleSearch(model, scenes); });
  scenes.addMainWindowCommand(action_);
  sharedAction() = action_;
}

QMenu* ModuleSearchCommands::makeFileMenu(QWidget* parent) const {
  auto* menu = new QMenu(tr("File"), parent);
  menu->addAction(action_);
  return menu;
}

}  // namespace Orvanta
