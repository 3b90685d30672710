/*
 * Puts one module's view over the visible area of a screen and keeps the panel's frame, menu bar
 * and keyboard notes in step with the model. start builds the panel, the root widget, the menu
 * host and the coordinator once; after that updatePanel decides from dashboardIsVisible and the
 * model's full-desktop module whether to fill and show the panel or to silence, restore and hide
 * it. Key events come in through the panel's handler and drops through the root's callbacks. Both
 * look the module up in the model at that moment, so they follow a switch without being told of
 * it.
 */
#include "app/kit/panels/DesktopFullDesktopPanelController.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QKeyEvent>
#include <QWindow>
#include <QVBoxLayout>

#include <algorithm>

#include "app/model/AppModel.h"
#include "app/kit/panels/DesktopFullDesktopRoot.h"
#include "app/kit/text/EditableTextResponder.h"
#include "app/kit/panels/ExpandedModulePanel.h"
#include "app/kit/panels/FullDesktopMenuCoordinator.h"
#include "app/kit/panels/SynthComputerKeyboardPlayer.h"

namespace Orvanta {

namespace {

constexpr QSizeF frameWithoutScreen{1280, 800};

}  // namespace

// A point on the edge shared by two screens counts as inside both, so the earlier one in the
// provider's list wins: with frames from x 0 to 1280 and 1280 to 2560, a pointer at 1280 gets the
// first. The result is empty only when there is no main screen either.
std::optional<DesktopScreen> screenUnderPointer(const ScreenProvider& screens, QPointF pointer) {
  for (const auto& screen : screens.screens()) {
    if (screen.frame.contains(pointer)) return screen;
  }
  return screens.mainScreen();
}

// The provider converts rectangles, not points, so the cursor is wrapped in a one by one rectangle
// and the centre of the converted one is taken.
QPointF desktopPointerLocation(const ScreenProvider& screens) {
  const QPoint cursor = QCursor::pos();
  return screens.desktopFrame(QRect(cursor, QSize(1, 1))).center();
}

DesktopFullDesktopPanelController::DesktopFullDesktopPanelController(const ScreenProvider& screens, QObject* parent)
    : QObject(parent), screens_(screens) {
  pointerLocation = [this] { return desktopPointerLocation(screens_); };
}

DesktopFullDesktopPanelController::~DesktopFullDesktopPanelController() {
  // The coordinator's menu bar sits in the panel: it goes first.
  menuCoordinator_.reset();
  // The host was built on the panel and its layout, so it goes while both exist; panel_ itself is
  // destroyed with the other members after this body.
  menuHost_.reset();
}

void DesktopFullDesktopPanelController::start(AppModel& model) {
  // panel_ doubles as the mark that start has run; it is set only near the end, when everything
  // that updatePanel uses is in place.
  if (panel_) return;
  model_ = &model;
  const auto main = screens_.mainScreen();
  const QRectF frame = main ? main->visibleFrame : QRectF(QPointF(0, 0), frameWithoutScreen);

  auto panel = std::make_unique<SynthDesktopPanel>(screens_, DesktopWindowLevel::desktop);
  panel->setObjectName(QStringLiteral("fullDesktopPanel"));
  panel->setWindowTitle(tr("Orvanta full desktop module"));
  // Without a compositor the desktop does not show through the panel: the
  // generic view's light wash would be drawn on black, its ink unseen.
  panel->setPaintsUnderlay(true);
  auto* layout = new QVBoxLayout(panel.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* root = new DesktopFullDesktopRoot(model, panel.get());
  root->acceptsFileDrop = [this] { return acceptsFileDrop(); };
  root->onFileDrop = [this](const QList<QUrl>& urls) { return onFileDrop(urls); };
  layout->addWidget(root);
  root_ = root;
  panel->setFrame(frame);

  menuHost_ = std::make_unique<FullDesktopPanelMenuHost>(*panel, *layout);
  menuCoordinator_ = std::make_unique<FullDesktopMenuCoordinator>(model, *menuHost_);

  // The handlers stored in the panel hold guarded pointers, so a key that arrives after the
  // controller or the model is gone goes unhandled.
  QPointer<DesktopFullDesktopPanelController> controller(this);
  panel->handleSynthKeyEvent = [controller](QKeyEvent* event, bool isKeyDown) {
    return controller && controller->handleKeyEvent(event, isKeyDown);
  };
  QPointer<AppModel> weakModel(&model);
  // Escape only asks the model to leave. The panel is hidden by a later updatePanel that finds no
  // full-desktop module.
  panel->escapeKeyAction = [weakModel] {
    if (weakModel) weakModel->exitFullDesktop();
  };
  // Resigning key: held notes end.
  connect(qApp, &QApplication::focusWindowChanged, this, [this] {
    // The signal comes for focus changes between any of the application's windows, hence the
    // check. The release of a held key would go to the newly focused window, and its note would
    // sound on.
    if (panel_ && !panel_->isActiveWindow()) releaseKeyboardNotes();
  });
  panel_ = std::move(panel);
  updatePanel();
}

void DesktopFullDesktopPanelController::updatePanel() {
  if (!model_ || !panel_) return;
  if (dashboardIsVisible && model_->fullDesktopModule()) {
    // The module's view goes in while the window is hidden: a GL view put
    // into a shown window makes Qt create the window anew, and keys typed
    // meanwhile are lost.
    root_->reload();
    menuCoordinator_->install(*model_->fullDesktopModule());
    // With no screen at all the panel keeps the frame it has and is still shown, unlike in
    // keepPanelOnScreen, which falls back to the fixed size.
    if (const auto screen = screenUnderPointer(screens_, pointerLocation())) {
      panel_->setFrame(screen->visibleFrame);
      panel_->update();
    }
    panel_->makeKeyAndOrderFront();
    return;
  }
  // Held notes end before the panel hides, because handleKeyEvent ignores key releases once the
  // panel is off screen.
  releaseKeyboardNotes();
  menuCoordinator_->restore();
  panel_->hide();
}

void DesktopFullDesktopPanelController::keepPanelOnScreen() {
  if (!model_ || !panel_ || !panel_->isVisible() || !dashboardIsVisible || !model_->fullDesktopModule()) return;
  const auto screen = screenUnderPointer(screens_, pointerLocation());
  panel_->setFrame(screen ? screen->visibleFrame : QRectF(QPointF(0, 0), frameWithoutScreen));
  panel_->update();
}

void DesktopFullDesktopPanelController::restoreMenu() {
  if (menuCoordinator_) menuCoordinator_->restore();
}

void DesktopFullDesktopPanelController::orderOut() {
  if (panel_) panel_->hide();
}

bool DesktopFullDesktopPanelController::handleKeyEvent(QKeyEvent* event, bool isKeyDown) {
  // An empty full-desktop module also compares unequal to the synthesizer, so this one test covers
  // both no module and another module.
  if (!model_ || !panel_ || !panel_->isVisible() || !panel_->isActiveWindow() || !dashboardIsVisible ||
      model_->fullDesktopModule() != DesktopModule::synthesizer) {
    return false;
  }
  auto* synth = model_->synthesizer();
  if (!synth) return false;
  // Typing in a text field is never taken.
  if (isKeyDown && isEditableTextView(panel_->focusWidget())) return false;
  if (!isSynthShortcutKey(*event) && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
    // One octave for each physical press: holding Up sends a press, repeats and a release, and
    // only the first shifts. The others are still consumed, so they don't reach the rest of the
    // panel.
    if (isKeyDown && !event->isAutoRepeat()) synth->shiftKeyboardOctave(event->key() == Qt::Key_Up ? 1 : -1);
    return true;
  }
  return keyboard_.handle(*synth, *event, isKeyDown);
}

void DesktopFullDesktopPanelController::releaseKeyboardNotes() {
  keyboard_.releaseAll(model_ ? model_->synthesizer() : nullptr);
}

// Answers whether a drop could be taken now, without taking it. onFileDrop checks again for
// itself, since an editor can become busy between the two calls.
bool DesktopFullDesktopPanelController::acceptsFileDrop() const {
  if (!model_ || !model_->fullDesktopModule()) return false;
  switch (*model_->fullDesktopModule()) {
    case DesktopModule::videoEditor: return model_->hasVideoEditor();
    case DesktopModule::imageEditor: return model_->imageEditor() && !model_->imageEditor()->isBusy();
    case DesktopModule::modelViewer: return model_->modelViewer() && !model_->modelViewer()->isLoading();
    case DesktopModule::documents: return model_->documents() && !model_->documents()->isBusy();
    default: return false;
  }
}

bool DesktopFullDesktopPanelController::onFileDrop(const QList<QUrl>& urls) {
  if (!model_ || !model_->fullDesktopModule()) return false;
  switch (*model_->fullDesktopModule()) {
    case DesktopModule::videoEditor:
      if (!model_->videoEditor()) return false;
      // The media editor gets the whole list, while the image editor and the model viewer take
      // just the first file and ignore the rest.
      model_->videoEditor()->importMedia(urls);
      return true;
    case DesktopModule::imageEditor: {
      auto* editor = model_->imageEditor();
      if (!editor || editor->isBusy() || urls.isEmpty()) return false;
      // The name passed along is the last part of the path: /pictures/cat.png gives cat.png.
      editor->openDroppedFile(urls.front(), QFileInfo(urls.front().path()).fileName());
      return true;
    }
    case DesktopModule::modelViewer: {
      auto* viewer = model_->modelViewer();
      if (!viewer || viewer->isLoading() || urls.isEmpty()) return false;
      viewer->load(urls.front());
      return true;
    }
    case DesktopModule::documents: {
      auto* documents = model_->documents();
      if (!documents || documents->isBusy()) return false;
      // Eight files are filed and nine are refused as a whole; no first eight are picked out.
      if (urls.size() > maximumDroppedDocuments) {
        // Nothing is filed; the drop is taken and the module says why.
        documents->setError(tr("Drop up to eight documents at once."));
        return true;
      }
      documents->fileOriginals(urls, tr("Filing originals and extracting text locally — nothing sent"));
      return true;
    }
    default: return false;
  }
}

}  // namespace Orvanta
