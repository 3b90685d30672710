/*
 * Ties one application model to the three desktop panel controllers: column stacks, expanded
 * module and full-desktop view. Connecting a model publishes it as the shared one, starts the
 * controllers with it and fills its handler fields, through which later setting changes come back
 * here. Both the visibility and the configuration handler end in updateModulePanels, which passes
 * the dashboard's state to the expanded and full-desktop panels. Screen changes and termination
 * arrive from outside and reach the model through the shared pointer, which may be null.
 */
#include "app/shell/AppDelegate.h"

#include "app/shell/AppModel.h"
#include "app/shell/DesktopExpandedModuleRoot.h"
#include "app/shell/DesktopModuleSearch.h"
#include "app/shell/DesktopModuleSearchField.h"

namespace Orvanta {

namespace {
// The QPointer turns null when the model is destroyed, so sharedModel() then answers null instead
// of a dangling pointer.
QPointer<AppModel>& sharedModelReference() {
  static QPointer<AppModel> model;
  return model;
}
}  // namespace

AppDelegate::AppDelegate(UserDefaults& positionDefaults, const ScreenProvider& screens, QObject* parent)
    : QObject(parent),
      desktopTemperaturePanel_(std::make_unique<DesktopTemperaturePanelController>(positionDefaults, screens)),
      desktopExpandedModulePanel_(std::make_unique<DesktopExpandedModulePanelController>(
          positionDefaults, screens,
          [](AppModel& model, QWidget* parent) { return new DesktopExpandedModuleRoot(model, parent); })),
      desktopFullDesktopPanel_(std::make_unique<DesktopFullDesktopPanelController>(screens)) {}

AppDelegate::~AppDelegate() = default;

AppModel* AppDelegate::sharedModel() { return sharedModelReference().data(); }

void AppDelegate::connect(AppModel& model) {
  sharedModelReference() = &model;
  // Connecting the same model again stops here, so its panels are not started twice and its
  // workspace is not restored twice.
  if (connectedModel_ == &model) return;
  connectedModel_ = &model;
  desktopTemperaturePanel_->start(model);
  desktopExpandedModulePanel_->start(model);
  desktopFullDesktopPanel_->start(model);
  installDesktopHandlers(model);
  // The handlers only report later changes, so the value the model already holds is applied once
  // here.
  applyDashboardVisibility(model.showsDesktopTemperaturePanel());
  // Once per model: the work an update relaunch carried over.
  [[maybe_unused]] auto restoring = model.restoreUpdateWorkspace();
}

void AppDelegate::installDesktopHandlers(AppModel& model) {
  // The handlers are stored in the model and may outlive this delegate, so they hold guarded
  // pointers and check them at each call.
  QPointer<AppDelegate> delegate(this);
  QPointer<AppModel> weakModel(&model);
  model.desktopMonitorVisibilityHandler = [delegate, weakModel](bool visible) {
    if (delegate && weakModel) delegate->applyDashboardVisibility(visible);
  };
  model.desktopMonitorPositionHandler = [delegate](DesktopCorner corner) {
    if (delegate) delegate->desktopTemperaturePanel_->resetPositions(corner);
  };
  model.desktopMonitorGridSnappingHandler = [delegate](bool snaps) {
    if (delegate) delegate->desktopTemperaturePanel_->applyGridSnapping(snaps);
  };
  // A delegate that is gone no longer constrains the layout.
  model.desktopLayoutFitValidator = [delegate](const DesktopLayoutPreset& preset, DesktopDisplayContext context) {
    return !delegate || delegate->desktopTemperaturePanel_->canFit(preset, context);
  };
  model.desktopColumnDragBeganHandler = [delegate](DesktopSide side, const QString& screenID) {
    if (delegate) delegate->desktopTemperaturePanel_->beginColumnDrag(side, screenID);
  };
  model.desktopColumnDragEndedHandler = [delegate](DesktopSide side, const QString& screenID) {
    if (delegate) delegate->desktopTemperaturePanel_->endColumnDrag(side, screenID);
  };
  // The launcher's search finds built-in kinds through the desktop's search.
  model.moduleMenuSources.builtInModuleSearch = desktopModuleSearchResults;
  // Until the status item's launcher exists, Ctrl+K puts the keyboard in
  // the desktop's own search field; without a shown column nothing presents.
  model.moduleSearchPresentationHandler = [delegate] {
    if (delegate) focusDesktopModuleSearch(*delegate->desktopTemperaturePanel_);
  };
  model.desktopMonitorConfigurationHandler = [delegate, weakModel] {
    if (!delegate || !weakModel) return;
    // A full-desktop module hides the stacks even while the dashboard is on: with the setting true
    // and a module set, the stacks get false, but updateModulePanels below still gets true.
    delegate->desktopTemperaturePanel_->setVisible(weakModel->showsDesktopTemperaturePanel() &&
                                                   !weakModel->fullDesktopModule());
    delegate->desktopTemperaturePanel_->refreshPanels();
    delegate->updateModulePanels(weakModel->showsDesktopTemperaturePanel());
  };
}

void AppDelegate::applyDashboardVisibility(bool visible) {
  const bool stacksVisible = visible && connectedModel_ && !connectedModel_->fullDesktopModule();
  desktopTemperaturePanel_->setVisible(stacksVisible);
  updateModulePanels(visible);
}

void AppDelegate::updateModulePanels(bool dashboardIsVisible) {
  desktopExpandedModulePanel_->dashboardIsVisible = dashboardIsVisible;
  desktopExpandedModulePanel_->updatePresentation();
  const std::pair state(dashboardIsVisible, connectedModel_ ? connectedModel_->fullDesktopModule() : std::nullopt);
  // The full-desktop panel is updated only when the pair changes: a second call with true and no
  // module ends here, while the expanded panel above was updated both times.
  if (fullDesktopPanelState_ == state) return;
  // Recorded before the update, so a nested call with the same state returns at the check above.
  fullDesktopPanelState_ = state;
  desktopFullDesktopPanel_->dashboardIsVisible = dashboardIsVisible;
  desktopFullDesktopPanel_->updatePanel();
}

void AppDelegate::applicationDidChangeScreenParameters() {
  // Without a model the stacks have nothing to lay out again.
  if (desktopTemperaturePanel_->model()) desktopTemperaturePanel_->refreshPanels();
  // A display that comes or goes can change the closed-lid state.
  if (auto* model = sharedModel()) model->handlePowerEnvironmentChange();
}

void AppDelegate::applicationWillTerminate() {
  desktopTemperaturePanel_->stop();
  desktopFullDesktopPanel_->releaseKeyboardNotes();
  desktopFullDesktopPanel_->restoreMenu();
  desktopFullDesktopPanel_->orderOut();
  desktopExpandedModulePanel_->orderOut();
  // Comes last, after the panels are put away, and is skipped when the model is already gone.
  if (auto* model = sharedModel()) model->prepareForTermination();
}

}  // namespace Orvanta
