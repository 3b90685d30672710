#include "app/audio/dj-deck/views/DesktopDJDeckPanelController.h"

#include <QKeyEvent>
#include <QVBoxLayout>

#include "app/audio/dj-deck/views/ExpandedDJDeckRoot.h"
#include "app/platform/UserDefaults.h"
#include "app/shell/desktop/DesktopWindowType.h"
#include "app/shell/model/AppModel.h"
#include "app/shell/panels/ExpandedModulePanel.h"

namespace Orvanta {

namespace {

// Key presses go to the controller before the focused control sees them.
class DJDeckDesktopPanel final : public ExpandedModulePanel {
 public:
  using ExpandedModulePanel::ExpandedModulePanel;
  std::function<bool(const QKeyEvent&)> handleKeyDown;

 protected:
  bool offerKeyEvent(QKeyEvent* event, bool isKeyDown) override {
    return isKeyDown && handleKeyDown && handleKeyDown(*event);
  }
};

}  // namespace

DesktopDJDeckPanelController::DesktopDJDeckPanelController(UserDefaults& frameDefaults, const ScreenProvider& screens,
                                                           QObject* parent)
    : QObject(parent), frameDefaults_(frameDefaults), screens_(screens) {}

DesktopDJDeckPanelController::~DesktopDJDeckPanelController() = default;

void DesktopDJDeckPanelController::install(AppModel& model) {
  if (panel_) return;
  model_ = &model;
  auto panel = std::make_unique<DJDeckDesktopPanel>(screens_, DesktopWindowLevel::normal);
  panel->setWindowTitle(tr("Orvanta virtual record"));
  panel->setObjectName(QStringLiteral("djDeckPanel"));
  panel->setResizable(true);
  panel->setSizeLimits(minimumSize, std::nullopt);
  auto* layout = new QVBoxLayout(panel.get());
  layout->setContentsMargins(0, 0, 0, 0);
  root_ = new ExpandedDJDeckRoot(model, panel.get());
  layout->addWidget(root_);
  QPointer<AppModel> weakModel(&model);
  panel->escapeKeyAction = [weakModel] {
    if (weakModel) weakModel->collapseModule(DesktopModule::djDeck);
  };
  QPointer<DesktopDJDeckPanelController> self(this);
  panel->handleKeyDown = [self](const QKeyEvent& event) { return self && self->handleKeyDown(event); };
  connect(panel.get(), &ExpandedModulePanel::willClose, this, [this] {
    if (model_) model_->collapseModule(DesktopModule::djDeck);
  });
  connect(panel.get(), &TopEdgeMovableDesktopPanel::didMove, this, &DesktopDJDeckPanelController::savePanelFrame);
  connect(panel.get(), &ExpandedModulePanel::didResize, this, &DesktopDJDeckPanelController::savePanelFrame);
  panel_ = std::move(panel);
  // Building and restoring are no moves of the user's.
  isRestoringFrame_ = true;
  panel_->setFrame(QRectF(QPointF(0, 0), minimumSize));
  restorePanelFrame();
  isRestoringFrame_ = false;
  updatePanelVisibility();
}

bool DesktopDJDeckPanelController::isMenuLaunch() const {
  return model_ && model_->menuLaunchedModule() == DesktopModule::djDeck;
}

void DesktopDJDeckPanelController::restorePanelFrame() {
  if (auto saved = frameDefaults_.string(djDeckPanelFrameKey)) {
    // Text that is no rectangle reads as nothing at the origin: the window
    // system's, the upper-left corner.
    if (rectFromString(*saved) == QRectF()) {
      *saved = rectString(screens_.desktopFrame(QRect(QPoint(0, 0), minimumSize.toSize())));
    }
    if (const auto frame = restoredExpandedModulePanelFrame(*saved, minimumSize, screens_.screens())) {
      panel_->setFrame(*frame);
      return;
    }
  }
  centerOnMainScreen(*panel_, screens_);
}

void DesktopDJDeckPanelController::savePanelFrame() {
  if (!panel_ || isRestoringFrame_) return;
  frameDefaults_.set(djDeckPanelFrameKey, rectString(panel_->frame()));
}

void DesktopDJDeckPanelController::keepPanelOnScreen() {
  if (!panel_) return;
  const QRectF frame = panel_->frame();
  for (const auto& screen : screens_.screens()) {
    if (screen.visibleFrame.intersects(frame)) return;
  }
  centerOnMainScreen(*panel_, screens_);
}

void DesktopDJDeckPanelController::updatePanelVisibility() {
  if (!model_ || !panel_) return;
  const bool menuLaunch = isMenuLaunch();
  panel_->applyAppearance(menuLaunch, model_->usesDarkDesktopAppearance());
  const bool wanted = (menuLaunch || dashboardIsVisible) && (menuLaunch || model_->showsDJDeckModule()) &&
                      model_->djDeckIsExpanded();
  if (!wanted) {
    if (root_) root_->releaseTrackpadCapture();
    panel_->hide();
    return;
  }
  if (panel_->isVisible()) return;
  panel_->makeKeyAndOrderFront();
  showOnAllDesktops(*panel_);
}

void DesktopDJDeckPanelController::orderOut() {
  if (!panel_) return;
  if (root_) root_->releaseTrackpadCapture();
  panel_->hide();
}

bool DesktopDJDeckPanelController::handleKeyDown(const QKeyEvent& event) {
  if (!model_ || !panel_ || !panel_->isVisible() || !panel_->isActiveWindow()) return false;
  const bool menuLaunch = isMenuLaunch();
  if (!(dashboardIsVisible || menuLaunch) || !(model_->showsDJDeckModule() || menuLaunch) ||
      !model_->djDeckIsExpanded()) {
    return false;
  }
  if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  // The presets set the fader directly: a running AI mix goes on.
  switch (event.key()) {
    case Qt::Key_Z: model_->setDJCrossfader(0); return true;
    case Qt::Key_X: model_->setDJCrossfader(0.5); return true;
    case Qt::Key_C: model_->setDJCrossfader(1); return true;
    case Qt::Key_Up: return model_->nudgeDJTempo(1);
    case Qt::Key_Down: return model_->nudgeDJTempo(-1);
    default: return false;
  }
}

}  // namespace Orvanta
