/*
 * Runs the synthesizer's separate window: makes it once, decides when it shows and turns its key
 * events into notes. install() comes first, since the panel stays empty until a model with the
 * service has been given. From then on updatePanelVisibility() either ends held notes or makes the
 * view, then has the frame object present the result. The keyboard player holds the pressed notes,
 * and losing focus, hiding and quitting release them through one method.
 */
#include "app/synth/views/DesktopSynthesizerPanelController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWindow>

#include "app/kit/text/EditableTextResponder.h"
#include "app/model/AppModel.h"
#include "app/kit/panels/ExpandedModulePanel.h"
#include "app/common/usage/UsageAnalytics.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/synth/views/ExpandedSynthesizerRoot.h"

namespace Orvanta {

DesktopSynthesizerPanelController::DesktopSynthesizerPanelController(UserDefaults& frameDefaults,
                                                                     const ScreenProvider& screens, QObject* parent)
    : QObject(parent), screens_(screens), frame_(frameDefaults, screens, synthesizerPanelFrameKey) {}

// Defined here because the header only declares the panel's class, and the owning pointer needs
// the full type to delete it.
DesktopSynthesizerPanelController::~DesktopSynthesizerPanelController() = default;

void DesktopSynthesizerPanelController::install(AppModel& model) {
  if (panel_) return;
  auto* synthesizer = dynamic_cast<SynthesizerService*>(model.synthesizer());
  if (!synthesizer) return;
  model_ = &model;
  auto panel = std::make_unique<SynthDesktopPanel>(screens_, DesktopWindowLevel::normal);
  panel->setWindowTitle(tr("CINDRAL SYNTH ENGINE"));
  panel->setObjectName(QStringLiteral("synthesizerPanel"));
  panel->setResizable(true);
  panel->setSizeLimits(minimumSize, std::nullopt);
  auto* layout = new QVBoxLayout(panel.get());
  layout->setContentsMargins(0, 0, 0, 0);
  // The panel's handler goes through a guarded pointer, so a key event that comes after the
  // controller is gone counts as not consumed.
  QPointer<DesktopSynthesizerPanelController> self(this);
  panel->handleSynthKeyEvent = [self](QKeyEvent* event, bool isKeyDown) {
    return self && self->handleKeyEvent(event, isKeyDown);
  };
  // Resigning key: held notes end.
  connect(qApp, &QApplication::focusWindowChanged, this, [this] {
    if (panel_ && !panel_->isActiveWindow()) releaseKeyboardNotes();
  });
  panel_ = std::move(panel);
  const ScreenProvider& screens = screens_;
  frame_.attach(*panel_, model, DesktopModule::synthesizer, initialSize, [&screens](std::optional<QString> saved) {
    // Without a saved frame there is nothing to restore, and initialSize, passed beside this
    // callback, remains the size to open with.
    if (!saved) return std::optional<QRectF>();
    return restoredExpandedModulePanelFrame(*saved, minimumSize, screens.screens());
  });
  // The model may already want the window at this point, with no further change to announce it.
  updatePanelVisibility();
}

ExpandedSynthesizerRoot* DesktopSynthesizerPanelController::root() {
  makeRoot();
  return root_;
}

// The view (half a MiB of widgets) goes in before the window first shows,
// not at start: most sessions never open it.
void DesktopSynthesizerPanelController::makeRoot() {
  // Repeated calls are harmless. root_ is a guarded pointer, so it turns null if the view is
  // destroyed and a new one can be made.
  if (root_ || !panel_ || !model_) return;
  auto* synthesizer = dynamic_cast<SynthesizerService*>(model_->synthesizer());
  if (!synthesizer) return;
  root_ = new ExpandedSynthesizerRoot(*model_, *synthesizer, panel_.get());
  attachUsageProbe(model_->usageRecorder(), DesktopModule::synthesizer, root_);
  panel_->layout()->addWidget(root_);
}

bool DesktopSynthesizerPanelController::isMenuLaunch() const {
  return model_ && model_->menuLaunchedModule() == DesktopModule::synthesizer;
}

// Full-desktop mode counts as not expanded here, so that the synthesizer is not wanted in two
// places at once.
bool DesktopSynthesizerPanelController::isWanted() const {
  return model_ && detachedModulePanelIsWanted(isMenuLaunch(), dashboardIsVisible, model_->showsSynthesizerModule(),
                                               model_->synthesizerIsExpanded() && !model_->fullDesktopModule());
}

void DesktopSynthesizerPanelController::keepPanelOnScreen() { frame_.keepOnScreen(); }

void DesktopSynthesizerPanelController::updatePanelVisibility() {
  if (!model_ || !panel_) return;
  if (!isWanted()) {
    releaseKeyboardNotes();
  } else {
    // Before present(), so the window does not come up empty.
    makeRoot();
  }
  frame_.present(isMenuLaunch(), dashboardIsVisible, model_->showsSynthesizerModule(),
                 model_->synthesizerIsExpanded() && !model_->fullDesktopModule(), model_->usesDarkDesktopAppearance());
}

void DesktopSynthesizerPanelController::releaseKeyboardNotes() {
  // Runs without a model too: the player is then given null in place of a synthesizer.
  keyboard_.releaseAll(model_ ? model_->synthesizer() : nullptr);
}

void DesktopSynthesizerPanelController::orderOut() {
  releaseKeyboardNotes();
  if (panel_) panel_->hide();
}

bool DesktopSynthesizerPanelController::handleKeyEvent(QKeyEvent* event, bool isKeyDown) {
  // Key releases are refused as well once the window is inactive; the focus handler in install()
  // ends those notes instead.
  if (!model_ || !panel_ || !panel_->isVisible() || !panel_->isActiveWindow() || !isWanted()) return false;
  auto* synth = model_->synthesizer();
  if (!synth) return false;
  // Typing in a text field is never taken; a key held from before still ends.
  if (isKeyDown && isEditableTextView(panel_->focusWidget())) return false;
  return keyboard_.handle(*synth, *event, isKeyDown);
}

}  // namespace Orvanta
