#include "app/shell/desktop/ModuleSearchCommand.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>

#include "app/model/AppModel.h"
#include "app/kit/windows/AppScenes.h"

namespace Orvanta {

namespace {

// Brings the given window, else the window last active, to the front.
void activateApplication(QWidget* window) {
  if (!window) window = QApplication::activeWindow();
  if (!window) return;
  window->raise();
  window->activateWindow();
}

QPointer<QAction>& sharedAction() {
  static QPointer<QAction> action;
  return action;
}

}  // namespace

QAction* moduleSearchAction() { return sharedAction().data(); }

ModuleSearchOutcome performModuleSearch(AppModel& model, AppScenes& scenes) {
  if (model.requestModuleSearch()) {
    activateApplication(nullptr);
    return ModuleSearchOutcome::presentedByHandler;
  }
  auto* window = scenes.openWindow(AppScene::tessarineMain);
  activateApplication(window);
  return window ? ModuleSearchOutcome::openedMainWindow : ModuleSearchOutcome::nothingToShow;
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
