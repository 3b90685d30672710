#include "app/kit/panels/DesktopExpandedModulePanelController.h"

#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

#include "app/platform/settings/UserDefaults.h"
#include "app/model/AppModel.h"
#include "app/kit/desktop-panels/DesktopWindowType.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"
#include "app/kit/panels/ExpandedModulePanel.h"

namespace Orvanta {

QSizeF expandedModulePanelMaximumSize(QSizeF mainVisibleSize) {
  return {std::max(mainVisibleSize.width() - 48, 720.0), std::max(mainVisibleSize.height() - 48, 520.0)};
}

DesktopExpandedModulePanelController::DesktopExpandedModulePanelController(UserDefaults& frameDefaults,
                                                                           const ScreenProvider& screens,
                                                                           ExpandedModuleContentMaker makeContent,
                                                                           QObject* parent)
    : QObject(parent), frameDefaults_(frameDefaults), screens_(screens), makeContent_(std::move(makeContent)) {}

DesktopExpandedModulePanelController::~DesktopExpandedModulePanelController() = default;

void DesktopExpandedModulePanelController::start(AppModel& model) {
  if (panel_) return;
  model_ = &model;
  auto panel = std::make_unique<ExpandedModulePanel>(screens_);
  panel->setWindowTitle(tr("Expanded Orvanta module"));
  panel->setObjectName(QStringLiteral("expandedModulePanel"));
  panel->setResizable(true);
  std::optional<QSizeF> maximum;
  if (const auto main = screens_.mainScreen()) maximum = expandedModulePanelMaximumSize(main->visibleFrame.size());
  panel->setSizeLimits(minimumSize, maximum);

  auto* layout = new QVBoxLayout(panel.get());
  layout->setContentsMargins(0, 0, 0, 0);
  if (makeContent_) {
    if (QWidget* content = makeContent_(model, panel.get())) layout->addWidget(content);
  }
  // Never smaller than the shown module's content needs (a workspace's
  // least height below the title bar), nor than the panel's own least size.
  panel->setFollowsContentMinimum(true);

  QPointer<AppModel> weakModel(&model);
  panel->escapeKeyAction = [weakModel] {
    if (weakModel) leaveExpandedModule(*weakModel);
  };
  connect(panel.get(), &ExpandedModulePanel::willClose, this, &DesktopExpandedModulePanelController::windowWillClose);
  connect(panel.get(), &TopEdgeMovableDesktopPanel::didMove, this, &DesktopExpandedModulePanelController::saveFrame);
  connect(panel.get(), &ExpandedModulePanel::didResize, this, &DesktopExpandedModulePanelController::saveFrame);

  panel->setFrame(QRectF(QPointF(0, 0), initialSize));
  // Restoring is not a move of the user's: the stored frame stays as it was.
  isRestoringFrame_ = true;
  restoreExpandedModulePanelFrame(*panel, frameDefaults_, screens_);
  isRestoringFrame_ = false;
  // Setting a frame fixes the size; the limits come back.
  panel->setSizeLimits(minimumSize, maximum);
  panel_ = std::move(panel);
  // A shown sheet follows the appearance where it stands.
  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this,
          &DesktopExpandedModulePanelController::applyPanelAppearance);
  updatePresentation();
}

std::optional<DesktopModule> DesktopExpandedModulePanelController::shownModule() const {
  // The media editor has a window of its own.
  auto expanded = model_->expandedDesktopModule();
  if (expanded == DesktopModule::videoEditor) expanded.reset();
  return expanded;
}

bool DesktopExpandedModulePanelController::isLaunchedFromMenu(const std::optional<DesktopModule>& shown) const {
  return model_->menuLaunchedModule() && model_->menuLaunchedModule() == shown;
}

void DesktopExpandedModulePanelController::applyPanelAppearance() {
  if (!model_ || !panel_) return;
  panel_->applyAppearance(isLaunchedFromMenu(shownModule()), model_->usesDarkDesktopAppearance());
}

void DesktopExpandedModulePanelController::updatePresentation() {
  if (!model_ || !panel_) return;
  const auto expanded = shownModule();
  const bool launchedFromMenu = isLaunchedFromMenu(expanded);
  applyPanelAppearance();
  if ((dashboardIsVisible || launchedFromMenu) && !model_->fullDesktopModule() && expanded) {
    if (presentedModule_ == expanded && panel_->isVisible()) return;
    presentedModule_ = expanded;
    // A window shown where it stood stores its frame as the move of its
    // first showing arrives.
    panel_->makeKeyAndOrderFront();
    // Showing resets the workspace: the panel stays with the desktop on every one.
    showOnAllDesktops(*panel_);
    return;
  }
  presentedModule_.reset();
  panel_->hide();
}

void DesktopExpandedModulePanelController::orderOut() {
  presentedModule_.reset();
  if (panel_) panel_->hide();
}

void DesktopExpandedModulePanelController::saveFrame() {
  if (!panel_ || isRestoringFrame_) return;
  frameDefaults_.set(expandedModulePanelFrameKey, rectString(panel_->frame()));
}

void DesktopExpandedModulePanelController::windowWillClose() {
  // As with Escape: every module collapses.
  if (model_) model_->collapseModule(std::nullopt);
}

}  // namespace Orvanta
