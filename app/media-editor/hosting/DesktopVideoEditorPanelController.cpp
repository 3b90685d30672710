#include "app/media-editor/hosting/DesktopVideoEditorPanelController.h"

#include <QVBoxLayout>

#include <algorithm>

#include "app/media-editor/hosting/ExpandedVideoEditorRoot.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/kit/desktop-panels/DesktopWindowType.h"
#include "app/model/AppModel.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"
#include "app/kit/panels/ExpandedModulePanel.h"
#include "app/common/usage/UsageAnalytics.h"

namespace Orvanta {

DesktopVideoEditorPanelController::DesktopVideoEditorPanelController(UserDefaults& frameDefaults,
                                                                     const ScreenProvider& screens,
                                                                     VideoEditorWorkbench::Dialogs dialogs,
                                                                     QObject* parent)
    : QObject(parent), frameDefaults_(frameDefaults), screens_(screens), dialogs_(std::move(dialogs)) {}

DesktopVideoEditorPanelController::~DesktopVideoEditorPanelController() = default;

void DesktopVideoEditorPanelController::configure(AppModel& model) {
  if (panel_) return;
  model_ = &model;
  auto panel = std::make_unique<ExpandedModulePanel>(screens_, DesktopWindowLevel::normal);
  panel->setWindowTitle(tr("Orvanta media editor"));
  panel->setObjectName(QStringLiteral("videoEditorPanel"));
  panel->setResizable(true);
  panel->setSizeLimits(minimumSize, std::nullopt);
  // Without a compositor the window takes the workbench's rounded shape.
  panel->setCardCornerRadius(desktopCardCornerRadius);
  auto* layout = new QVBoxLayout(panel.get());
  layout->setContentsMargins(0, 0, 0, 0);
  root_ = new ExpandedVideoEditorRoot(model, dialogs_, panel.get());
  attachUsageProbe(model.usageRecorder(), DesktopModule::videoEditor, root_);
  layout->addWidget(root_);
  QPointer<AppModel> weakModel(&model);
  panel->escapeKeyAction = [weakModel] {
    if (weakModel) weakModel->collapseModule(DesktopModule::videoEditor);
  };
  connect(panel.get(), &ExpandedModulePanel::willClose, this, [this] {
    if (model_) model_->collapseModule(DesktopModule::videoEditor);
  });
  connect(panel.get(), &TopEdgeMovableDesktopPanel::didMove, this, &DesktopVideoEditorPanelController::saveFrame);
  connect(panel.get(), &ExpandedModulePanel::didResize, this, &DesktopVideoEditorPanelController::saveFrame);
  panel_ = std::move(panel);
  // Building and restoring are no moves of the user's.
  isRestoringFrame_ = true;
  panel_->setFrame(QRectF(QPointF(0, 0), initialSize));
  restoreFrame();
  isRestoringFrame_ = false;
  updatePanel();
}

bool DesktopVideoEditorPanelController::isMenuLaunch() const {
  return model_ && model_->menuLaunchedModule() == DesktopModule::videoEditor;
}

void DesktopVideoEditorPanelController::restoreFrame() {
  if (const auto saved = frameDefaults_.string(videoEditorPanelFrameKey)) {
    QRectF window = rectFromString(*saved);
    window.setSize(window.size().expandedTo(minimumSize));
    const QRectF frame = screens_.desktopFrame(window.toRect());
    for (const auto& screen : screens_.screens()) {
      if (screen.visibleFrame.intersects(frame)) {
        panel_->setFrame(frame);
        return;
      }
    }
  }
  // The first place: the content's own size, centred on the main screen.
  panel_->setFrame(QRectF(panel_->frame().topLeft(), initialSize));
  centerOnMainScreen(*panel_, screens_);
}

void DesktopVideoEditorPanelController::saveFrame() {
  if (!panel_ || isRestoringFrame_) return;
  frameDefaults_.set(videoEditorPanelFrameKey, rectString(QRectF(screens_.windowRect(panel_->frame()))));
}

void DesktopVideoEditorPanelController::keepPanelOnScreen() {
  if (!panel_) return;
  const QRectF frame = panel_->frame();
  for (const auto& screen : screens_.screens()) {
    if (screen.visibleFrame.intersects(frame)) return;
  }
  centerOnMainScreen(*panel_, screens_);
}

void DesktopVideoEditorPanelController::updatePanel() {
  if (!model_ || !panel_) return;
  const bool menuLaunch = isMenuLaunch();
  const auto full = model_->fullDesktopModule();
  const bool fullShowsEditor = full == DesktopModule::videoEditor;
  panel_->applyAppearance(menuLaunch, model_->usesDarkDesktopAppearance());
  const bool placed = (menuLaunch || dashboardIsVisible) && (menuLaunch || model_->showsVideoEditorModule());
  const bool shows = placed && model_->videoEditorIsExpanded() && !full;
  // Shown here or in Rado Redozuz the editor is made; else only a made one
  // is told (one not made yet shows and plays nothing).
  auto* editor = shows || fullShowsEditor ? videoEditorModel(*model_) : madeVideoEditorModel(*model_);
  if (editor) editor->setPreviewPresented(fullShowsEditor || (placed && model_->videoEditorIsExpanded()));
  if (shows) {
    if (panel_->isVisible()) return;
    // The workbench goes in while the window is hidden: a GL view put into a
    // shown window makes Qt create the window anew, and a click or key meant
    // for it meanwhile is lost.
    root_->refresh();
    panel_->makeKeyAndOrderFront();
    showOnAllDesktops(*panel_);
    return;
  }
  // In Rado Redozuz the editor plays on there.
  if (editor && !fullShowsEditor) editor->pause();
  panel_->hide();
}

void DesktopVideoEditorPanelController::shutdown() {
  auto* editor = model_ ? madeVideoEditorModel(*model_) : nullptr;
  if (editor) editor->pause();
  if (model_ && model_->fullDesktopModule() == DesktopModule::videoEditor) {
    if (panel_) panel_->hide();
    return;
  }
  if (editor) editor->setPreviewPresented(false);
  if (panel_) panel_->hide();
}

}  // namespace Orvanta
