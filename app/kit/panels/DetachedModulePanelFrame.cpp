/*
 * Carries the behaviour a detached module window needs, on a panel it points to but doesn't own.
 * attach() wires the signals and sets the first frame, after which save() runs on each move or
 * resize. present() is called with the current state and shows or hides the panel.
 */
#include "app/kit/panels/DetachedModulePanelFrame.h"

#include "app/platform/settings/UserDefaults.h"
#include "app/kit/desktop-panels/DesktopWindowType.h"
#include "app/model/AppModel.h"
#include "app/kit/panels/ExpandedModulePanel.h"

namespace Orvanta {

// A menu launch stands in for both dashboard conditions: detached with menuLaunch is true even
// when the dashboard is hidden, while a visible dashboard without the module gives false.
bool detachedModulePanelIsWanted(bool menuLaunch, bool dashboardIsVisible, bool moduleShown, bool detached) {
  return (menuLaunch || dashboardIsVisible) && (menuLaunch || moduleShown) && detached;
}

DetachedModulePanelFrame::DetachedModulePanelFrame(UserDefaults& defaults, const ScreenProvider& screens, QString key)
    : defaults_(defaults), screens_(screens), key_(std::move(key)) {}

void DetachedModulePanelFrame::attach(ExpandedModulePanel& panel, AppModel& model, DesktopModule module,
                                      QSizeF initialSize, const Restore& restore) {
  if (panel_) return;
  panel_ = &panel;
  QPointer<AppModel> weakModel(&model);
  const auto collapse = [weakModel, module] {
    if (weakModel) weakModel->collapseModule(module);
  };
  panel.escapeKeyAction = collapse;
  QObject::connect(&panel, &ExpandedModulePanel::willClose, &panel, collapse);
  // The panel is the connection's context but the lambda uses this object, which therefore has to
  // live as long as the panel can emit.
  QObject::connect(&panel, &TopEdgeMovableDesktopPanel::didMove, &panel, [this] { save(); });
  QObject::connect(&panel, &ExpandedModulePanel::didResize, &panel, [this] { save(); });
  // Building and restoring are no moves of the user's.
  isRestoring_ = true;
  panel.setFrame(QRectF(QPointF(0, 0), initialSize));
  if (const auto frame = restore(defaults_.string(key_))) {
    panel.setFrame(*frame);
  } else {
    centerOnMainScreen(panel, screens_);
  }
  isRestoring_ = false;
}

void DetachedModulePanelFrame::save() const {
  if (!panel_ || isRestoring_) return;
  defaults_.set(key_, rectString(panel_->frame()));
}

void DetachedModulePanelFrame::keepOnScreen() const {
  if (!panel_) return;
  const QRectF frame = panel_->frame();
  for (const auto& screen : screens_.screens()) {
    // Any overlap, however small, leaves the window where it is.
    if (screen.visibleFrame.intersects(frame)) return;
  }
  centerOnMainScreen(*panel_, screens_);
}

bool DetachedModulePanelFrame::present(bool menuLaunch, bool dashboardIsVisible, bool moduleShown, bool detached,
                                       bool darkAppearance) const {
  if (!panel_) return false;
  panel_->applyAppearance(menuLaunch, darkAppearance);
  if (!detachedModulePanelIsWanted(menuLaunch, dashboardIsVisible, moduleShown, detached)) {
    panel_->hide();
    return false;
  }
  // Only a hidden window is moved clear of the chat and activated, so repeated calls neither shift
  // a visible one nor take the keyboard.
  if (!panel_->isVisible()) {
    keepClearOfDetachedChat(*panel_, screens_);
    panel_->makeKeyAndOrderFront();
    showOnAllDesktops(*panel_);
  }
  return true;
}

}  // namespace Orvanta
