/*
 * Builds a single chat window and keeps its visibility in step with the model. installPanel() must
 * come first, since the other operations return early without a panel. From then on
 * updateVisibility() reads the model and dashboardIsVisible, while moves and resizes pass through
 * savePanelFrame() into the defaults that restorePanelFrame() reads at installation. Escape and
 * closing only ask the model to collapse the chat.
 */
#include "app/kit/panels/DetachedChatPanelController.h"

#include <QVBoxLayout>

#include <algorithm>

#include "app/platform/settings/UserDefaults.h"
#include "app/model/AppModel.h"
#include "app/kit/geometry/DesktopColumnGeometry.h"
#include "app/kit/desktop-panels/DesktopWindowType.h"
#include "app/kit/panels/DetachedChatPanelRoot.h"
#include "app/kit/panels/ExpandedModulePanel.h"

namespace Orvanta {

// A visible area of 1920 x 1080 gives 1872 x 1032. One of 460 x 500 gives 430 x 520, so the
// maximum can't fall below the size the window is built with.
QSizeF detachedChatPanelMaximumSize(QSizeF mainVisibleSize) {
  const QSizeF initial = DesktopAIChatPanelController::initialSize;
  return {std::max(mainVisibleSize.width() - 48, initial.width()),
          std::max(mainVisibleSize.height() - 48, initial.height())};
}

std::optional<QRectF> restoredDetachedChatPanelFrame(const std::optional<QString>& savedFrame,
                                                     const std::optional<QString>& savedOrigin, QSizeF currentSize,
                                                     QSizeF minimumSize, const QList<DesktopScreen>& screens) {
  // The expanded window's rule: a frame that only touches a screen is moved
  // until its top can be grabbed there.
  if (savedFrame) {
    // Text with no numbers in it reads as zeros, so it becomes a `minimumSize` rectangle at 0, 0
    // and still restores if a screen meets it. The origin gets its turn only when there is no
    // saved frame or it meets no screen.
    if (auto frame = restoredExpandedModulePanelFrame(*savedFrame, minimumSize, screens)) return frame;
  }
  if (const auto origin = savedOrigin ? pointFromString(*savedOrigin) : std::nullopt) {
    const QRectF candidate(*origin, currentSize);
    // An origin of 100, 200 with a current size of 430 x 520 is written out as a full rectangle,
    // so both paths share one rule. Passing the current size as the minimum keeps that size.
    if (auto frame = restoredExpandedModulePanelFrame(rectString(candidate), currentSize, screens)) return frame;
  }
  return std::nullopt;
}

DesktopAIChatPanelController::DesktopAIChatPanelController(UserDefaults& frameDefaults, const ScreenProvider& screens,
                                                           QObject* parent)
    : QObject(parent), frameDefaults_(frameDefaults), screens_(screens) {}

// Defined here because the header only forward-declares the panel, and the unique_ptr needs the
// complete type to delete it.
DesktopAIChatPanelController::~DesktopAIChatPanelController() = default;

void DesktopAIChatPanelController::installPanel(AppModel& model) {
  if (panel_) return;
  model_ = &model;
  auto panel = std::make_unique<ExpandedModulePanel>(screens_, DesktopWindowLevel::normal);
  panel->setWindowTitle(tr("Orvanta AI Chat desktop module"));
  // keepClearOfDetachedChat() finds the chat window by this exact name, so the two must change
  // together.
  panel->setObjectName(QStringLiteral("detachedChatPanel"));
  panel->setResizable(true);
  std::optional<QSizeF> maximum;
  // Without a main screen the maximum stays empty, which setSizeLimits() treats as unbounded.
  if (const auto main = screens_.mainScreen()) maximum = detachedChatPanelMaximumSize(main->visibleFrame.size());
  panel->setSizeLimits(minimumSize, maximum);

  // The chat's view goes in when the window first shows (half a MiB of
  // widgets most sessions never see).
  auto* layout = new QVBoxLayout(panel.get());
  layout->setContentsMargins(0, 0, 0, 0);

  // The panel can outlive the model, so the action holds it weakly and does nothing once it is
  // gone.
  QPointer<AppModel> weakModel(&model);
  panel->escapeKeyAction = [weakModel] {
    if (weakModel) weakModel->collapseModule(DesktopModule::aiChat);
  };
  connect(panel.get(), &ExpandedModulePanel::willClose, this, &DesktopAIChatPanelController::windowWillClose);
  connect(panel.get(), &TopEdgeMovableDesktopPanel::didMove, this, &DesktopAIChatPanelController::savePanelFrame);
  connect(panel.get(), &ExpandedModulePanel::didResize, this, &DesktopAIChatPanelController::savePanelFrame);

  // Building and restoring are not moves of the user's: the stored frame
  // stays as it was until the window really moves.
  isRestoringFrame_ = true;
  // The size has to be set before restoring: both the origin fallback and the centring take it
  // from the panel's current frame.
  panel->setFrame(QRectF(QPointF(0, 0), initialSize));
  restorePanelFrame(*panel);
  isRestoringFrame_ = false;
  // Setting a frame fixes the size; the limits come back.
  panel->setSizeLimits(minimumSize, maximum);
  // Up to this point panel_ is null and the slots return at once; updateVisibility() below needs
  // it set.
  panel_ = std::move(panel);
  // A shown sheet follows the appearance where it stands.
  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, &DesktopAIChatPanelController::applyPanelAppearance);
  updateVisibility();
}

void DesktopAIChatPanelController::applyPanelAppearance() {
  if (!model_ || !panel_) return;
  // The first argument turns the sheet on, so only a launch from the menu gets one.
  panel_->applyAppearance(model_->menuLaunchedModule() == DesktopModule::aiChat, model_->usesDarkDesktopAppearance());
}

void DesktopAIChatPanelController::restorePanelFrame(ExpandedModulePanel& panel) {
  const auto frame =
      restoredDetachedChatPanelFrame(frameDefaults_.string(detachedChatPanelFrameKey),
                                     frameDefaults_.string(detachedChatPanelOriginKey), panel.frame().size(),
                                     panel.minimumFrameSize(), screens_.screens());
  if (frame) {
    panel.setFrame(*frame);
    return;
  }
  centerOnMainScreen(panel, screens_);
}

void DesktopAIChatPanelController::updateVisibility() {
  if (!model_ || !panel_) return;
  const bool menuLaunched = model_->menuLaunchedModule() == DesktopModule::aiChat;
  // Applied even when the window ends up hidden, so a later showing starts with the right look.
  applyPanelAppearance();
  const bool wanted =
      model_->aiChatIsDetached() && (menuLaunched || (dashboardIsVisible && model_->showsAIChatModule()));
  if (!wanted) {
    panel_->hide();
    return;
  }
  // A window already on screen is left alone; ordering it front again would take the keyboard on
  // every update.
  if (panel_->isVisible()) return;
  // Looks among direct children so that the content is built on the first showing only. The panel
  // is its parent and deletes it.
  if (!panel_->findChild<DetachedAIChatModuleRoot*>(QString(), Qt::FindDirectChildrenOnly)) {
    panel_->layout()->addWidget(new DetachedAIChatModuleRoot(*model_, panel_.get()));
  }
  panel_->makeKeyAndOrderFront();
  showOnAllDesktops(*panel_);
}

void DesktopAIChatPanelController::orderOut() {
  if (panel_) panel_->hide();
}

void DesktopAIChatPanelController::savePanelFrame() {
  if (!panel_ || isRestoringFrame_) return;
  const QRectF frame = panel_->frame();
  // Both keys are written together, and on restore the frame is tried before the origin.
  frameDefaults_.set(detachedChatPanelFrameKey, rectString(frame));
  frameDefaults_.set(detachedChatPanelOriginKey, pointString(frame.topLeft()));
}

void DesktopAIChatPanelController::windowWillClose() {
  // A window closed by the window manager would leave the chat detached and
  // in no window at all.
  if (model_) model_->collapseModule(DesktopModule::aiChat);
}

AppModel* DesktopAIChatPanelController::model() const { return model_.data(); }

}  // namespace Orvanta
