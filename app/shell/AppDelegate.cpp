#include "app/shell/AppDelegate.h"

#include "app/shell/AppModel.h"

namespace Orvanta {

namespace {
QPointer<AppModel>& sharedModelReference() {
  static QPointer<AppModel> model;
  return model;
}
}  // namespace

AppDelegate::AppDelegate(UserDefaults& positionDefaults, const ScreenProvider& screens, QObject* parent)
    : QObject(parent),
      desktopTemperaturePanel_(std::make_unique<DesktopTemperaturePanelController>(positionDefaults, screens)) {}

AppDelegate::~AppDelegate() = default;

AppModel* AppDelegate::sharedModel() { return sharedModelReference().data(); }

void AppDelegate::connect(AppModel& model) {
  sharedModelReference() = &model;
  if (connectedModel_ == &model) return;
  connectedModel_ = &model;
  desktopTemperaturePanel_->start(model);
  installDesktopHandlers(model);
  applyDashboardVisibility(model.showsDesktopTemperaturePanel());
}

void AppDelegate::installDesktopHandlers(AppModel& model) {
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
  model.desktopMonitorConfigurationHandler = [delegate, weakModel] {
    if (!delegate || !weakModel) return;
    delegate->desktopTemperaturePanel_->setVisible(weakModel->showsDesktopTemperaturePanel() &&
                                                   !weakModel->fullDesktopModule());
    delegate->desktopTemperaturePanel_->refreshPanels();
  };
}

void AppDelegate::applyDashboardVisibility(bool visible) {
  const bool stacksVisible = visible && connectedModel_ && !connectedModel_->fullDesktopModule();
  desktopTemperaturePanel_->setVisible(stacksVisible);
}

void AppDelegate::applicationDidChangeScreenParameters() {
  if (desktopTemperaturePanel_->model()) desktopTemperaturePanel_->refreshPanels();
}

void AppDelegate::applicationWillTerminate() {
  desktopTemperaturePanel_->stop();
  if (auto* model = sharedModel()) model->prepareForTermination();
}

}  // namespace Orvanta
