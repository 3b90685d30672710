#include "app/common/usage/UsageAnalytics.h"
#include "app/audio/dj-deck/views/DesktopDJDeckPanelController.h"

#include <QKeyEvent>
#include <QVBoxLayout>

#include "app/audio/dj-deck/views/ExpandedDJDeckRoot.h"
#include "app/model/AppModel.h"
#include "app/kit/panels/ExpandedModulePanel.h"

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
    : QObject(parent), screens_(screens), frame_(frameDefaults, screens, djDeckPanelFrameKey) {}

DesktopDJDeckPanelController::~DesktopDJDeckPanelController() = default;

void DesktopDJDeckPanelController::install(AppModel& model) {
  if (panel_) return;
  model_ = &model;
  auto panel = std::make_unique<DJDeckDesktopPanel>(screens_, DesktopWindowLevel::normal);
  panel->setWindowTitle(tr("Orvanta virtual record"));
  panel->setObjectName(QStringLiteral("djDeckPanel"));
  panel->setResizable(true);
  // The record floats on the desktop: without a compositor the panel paints
  // the backdrop under it, or its ink would stand on black.
  panel->setPaintsUnderlay(true);
  auto* layout = new QVBoxLayout(panel.get());
  layout->setContentsMargins(0, 0, 0, 0);
  // The window's minimum is the root's, 540 by 590 or more where the
  // content's texts need it at the text size.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  root_ = new ExpandedDJDeckRoot(model, panel.get());
  // Interaction in the panel counts for the module.
  attachUsageProbe(model.usageRecorder(), DesktopModule::djDeck, root_);
  layout->addWidget(root_);
  QPointer<DesktopDJDeckPanelController> self(this);
  panel->handleKeyDown = [self](const QKeyEvent& event) { return self && self->handleKeyDown(event); };
  panel_ = std::move(panel);
  const ScreenProvider& screens = screens_;
  frame_.attach(*panel_, model, DesktopModule::djDeck, minimumSize, [&screens](std::optional<QString> saved) {
    if (!saved) return std::optional<QRectF>();
    // Text that is no rectangle reads as nothing at the origin: the window
    // system's, the upper-left corner.
    if (rectFromString(*saved) == QRectF()) {
      *saved = rectString(screens.desktopFrame(QRect(QPoint(0, 0), minimumSize.toSize())));
    }
    return restoredExpandedModulePanelFrame(*saved, minimumSize, screens.screens());
  });
  updatePanelVisibility();
}

bool DesktopDJDeckPanelController::isMenuLaunch() const {
  return model_ && model_->menuLaunchedModule() == DesktopModule::djDeck;
}

bool DesktopDJDeckPanelController::isWanted() const {
  const bool menuLaunch = isMenuLaunch();
  return model_ && detachedModulePanelIsWanted(menuLaunch, dashboardIsVisible, model_->showsDJDeckModule(),
                                               model_->djDeckIsExpanded());
}

void DesktopDJDeckPanelController::keepPanelOnScreen() { frame_.keepOnScreen(); }

void DesktopDJDeckPanelController::updatePanelVisibility() {
  if (!model_ || !panel_) return;
  if (!isWanted() && root_) root_->releaseTrackpadCapture();
  frame_.present(isMenuLaunch(), dashboardIsVisible, model_->showsDJDeckModule(), model_->djDeckIsExpanded(),
                 model_->usesDarkDesktopAppearance());
}

void DesktopDJDeckPanelController::orderOut() {
  if (!panel_) return;
  if (root_) root_->releaseTrackpadCapture();
  panel_->hide();
}

bool DesktopDJDeckPanelController::handleKeyDown(const QKeyEvent& event) {
  if (!model_ || !panel_ || !panel_->isVisible() || !panel_->isActiveWindow() || !isWanted()) return false;
  if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  // The presets set the fader directly: a running AI mix goes on.
  switch (event.key()) {
    case Qt::Key_Z: model_->setDJCrossfader(0); return true;
    case Qt::Key_X: model_->setDJCrossfader(0.5); return true;
    case Qt::Key_C: model_->setDJCrossfader(1); return true;
    case Qt::Key_Up: return model_->nudgeDJTempo(1);
    case Qt::Key_Down: return model_->nudgeDJTempo(-1);
    // Before the record, which keeps the focus once clicked and would take
    // the key for itself: Escape collapses the deck, captured or not.
    case Qt::Key_Escape:
      if (panel_->escapeKeyAction) panel_->escapeKeyAction();
      return true;
    default: return false;
  }
}

}  // namespace Orvanta
