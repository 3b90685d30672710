/*
 * Runs the panel that shows one module across the whole desktop, and turns computer keys into
 * synthesizer notes while that module is the synthesizer. start() builds the panel, its content
 * and its menu once; updatePanel() then shows or hides it according to dashboardIsVisible and the
 * model's current module. Key events arrive from the panel, and the notes they sound are
 * remembered by key so that each can be ended later, also when the panel loses focus or is hidden.
 * Dropped files come from the content widget and go to the current module's own model.
 */
#include "app/shell/panels/DesktopFullDesktopPanelController.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QKeyEvent>
#include <QWindow>
#include <QVBoxLayout>

#include <algorithm>

#include "app/shell/model/AppModel.h"
#include "app/shell/panels/DesktopFullDesktopRoot.h"
#include "app/shell/desktop/EditableTextResponder.h"
#include "app/shell/panels/ExpandedModulePanel.h"
#include "app/shell/panels/FullDesktopMenuCoordinator.h"

namespace Orvanta {

namespace {

constexpr QSizeF frameWithoutScreen{1280, 800};
constexpr int previewVelocity = 104;
// Shift is left out, so a letter typed with Shift still plays its note; the lookup lowers the
// character first.
constexpr Qt::KeyboardModifiers countedModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The key's identity across its press and release, whatever the layout
// makes of the characters.
int keyCode(const QKeyEvent& event) {
  // Qt reports a scan code of 0 where it has none, and the Qt key then serves as the identity.
  return event.nativeScanCode() != 0 ? static_cast<int>(event.nativeScanCode()) : event.key();
}

int clampedNote(int note) { return std::clamp(note, 0, 255); }

}  // namespace

// The first screen that holds the point wins, so a point on an edge shared by two screens goes to
// the earlier one. A point on no screen falls back to the main screen, and the result is empty if
// there is none.
std::optional<DesktopScreen> screenUnderPointer(const ScreenProvider& screens, QPointF pointer) {
  for (const auto& screen : screens.screens()) {
    if (screen.frame.contains(pointer)) return screen;
  }
  return screens.mainScreen();
}

QPointF desktopPointerLocation(const ScreenProvider& screens) {
  const QPoint cursor = QCursor::pos();
  // The screen provider converts rectangles, so the cursor goes in as one of a single pixel, and
  // the centre of the result stands for the point.
  return screens.desktopFrame(QRect(cursor, QSize(1, 1))).center();
}

DesktopFullDesktopPanelController::DesktopFullDesktopPanelController(const ScreenProvider& screens, QObject* parent)
    : QObject(parent), screens_(screens) {
  // A default that can be replaced: updatePanel() asks this function, not the cursor directly.
  pointerLocation = [this] { return desktopPointerLocation(screens_); };
}

DesktopFullDesktopPanelController::~DesktopFullDesktopPanelController() {
  // The coordinator's menu bar sits in the panel: it goes first.
  menuCoordinator_.reset();
  // The host was built on the panel and its layout, so it too is released while the panel still
  // exists.
  menuHost_.reset();
}

void DesktopFullDesktopPanelController::start(AppModel& model) {
  // A second call changes nothing, even if it passes another model.
  if (panel_) return;
  model_ = &model;
  const auto main = screens_.mainScreen();
  const QRectF frame = main ? main->visibleFrame : QRectF(QPointF(0, 0), frameWithoutScreen);

  auto panel = std::make_unique<SynthDesktopPanel>(screens_, DesktopWindowLevel::desktop);
  panel->setObjectName(QStringLiteral("fullDesktopPanel"));
  panel->setWindowTitle(tr("Orvanta full desktop module"));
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

  // The guarded pointer turns null when the controller is destroyed, and the handler then reports
  // the key as not taken.
  QPointer<DesktopFullDesktopPanelController> controller(this);
  panel->handleSynthKeyEvent = [controller](QKeyEvent* event, bool isKeyDown) {
    return controller && controller->handleKeyEvent(event, isKeyDown);
  };
  QPointer<AppModel> weakModel(&model);
  panel->escapeKeyAction = [weakModel] {
    if (weakModel) weakModel->exitFullDesktop();
  };
  // Resigning key: held notes end.
  connect(qApp, &QApplication::focusWindowChanged, this, [this] {
    if (panel_ && !panel_->isActiveWindow()) releaseKeyboardNotes();
  });
  // updatePanel() returns at once while panel_ is null, so the panel must be handed over before
  // the call.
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
    // The panel goes to the screen where the pointer is at each update that shows it; without any
    // screen it keeps its frame.
    if (const auto screen = screenUnderPointer(screens_, pointerLocation())) {
      panel_->setFrame(screen->visibleFrame);
      panel_->update();
    }
    panel_->makeKeyAndOrderFront();
    return;
  }
  // Notes have to end here: once the dashboard is hidden, handleKeyEvent() refuses key releases
  // too, and a held note would sound on.
  releaseKeyboardNotes();
  menuCoordinator_->restore();
  panel_->hide();
}

void DesktopFullDesktopPanelController::restoreMenu() {
  if (menuCoordinator_) menuCoordinator_->restore();
}

void DesktopFullDesktopPanelController::orderOut() {
  if (panel_) panel_->hide();
}

// Returns true when the key is used up. Presses and releases both come through here, and only a
// visible, active panel showing the synthesizer takes them.
bool DesktopFullDesktopPanelController::handleKeyEvent(QKeyEvent* event, bool isKeyDown) {
  if (!model_ || !panel_ || !panel_->isVisible() || !panel_->isActiveWindow() || !dashboardIsVisible ||
      model_->fullDesktopModule() != DesktopModule::synthesizer) {
    return false;
  }
  auto* synth = model_->synthesizer();
  if (!synth) return false;
  // Typing in a text field is never taken.
  if (isKeyDown && isEditableTextView(panel_->focusWidget())) return false;
  const bool modified = (event->modifiers() & countedModifiers) != 0;
  const int code = keyCode(*event);
  if (!modified && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
    // Auto-repeats and releases of the arrows are taken as well, but don't shift: holding Up
    // raises the octave once.
    if (isKeyDown && !event->isAutoRepeat()) synth->shiftKeyboardOctave(event->key() == Qt::Key_Up ? 1 : -1);
    return true;
  }
  const QString characters = event->text();
  if (isKeyDown) {
    if (!modified) {
      if (const auto offset = synthComputerKeyboardOffset(characters.toLower())) {
        // A key that already holds a note is taken without striking it again.
        if (pressedKeyboardNotes_.contains(code)) return true;
        // The octave is limited to 1 to 7, so the base runs from 24 to 96. Octave 4 gives 12 + 48
        // = 60, and a key with offset 4 then plays 64.
        const int base = 12 + 12 * std::clamp(synth->keyboardOctave(), 1, 7);
        int note = base + *offset;
        // Taking the base away again leaves the key's offset, so the octave has no influence on
        // which drum pad a key plays.
        if (synth->isDrumKitSelected()) note = synthDrumPadNotes[static_cast<std::size_t>((note - base) % 24)];
        // The sounded note is stored, not the offset. If a key plays 60 and the octave is raised
        // before it is let go, the release still ends 60 and not 72.
        pressedKeyboardNotes_[code] = note;
        synth->pressPreviewNote(note, previewVelocity);
        return true;
      }
    }
  } else if (const auto held = pressedKeyboardNotes_.find(code); held != pressedKeyboardNotes_.end()) {
    // Modifiers aren't tested on this path, so a note also ends when Ctrl was pressed after it
    // began.
    const int note = held->second;
    pressedKeyboardNotes_.erase(held);
    releaseNote(note);
    return true;
  }
  if (modified || characters.isEmpty()) return false;
  // Printable keys that play nothing are swallowed, so that they do not
  // reach the module's controls as shortcuts.
  const auto scalars = characters.toUcs4();
  // The range is printable ASCII without the space: code 47 is swallowed, while the space (32) and
  // é (233) are passed on.
  return scalars.size() == 1 && scalars.front() >= 33 && scalars.front() <= 126;
}

void DesktopFullDesktopPanelController::releaseNote(int note) {
  auto* synth = model_ ? model_->synthesizer() : nullptr;
  if (!synth) return;
  synth->removePressedPreviewNote(note);
  synth->sendNoteOff(0, clampedNote(note), 0);
}

void DesktopFullDesktopPanelController::releaseKeyboardNotes() {
  if (!model_) {
    pressedKeyboardNotes_.clear();
    return;
  }
  // The map is emptied before the synthesizer is called, and the explicit clear is needed because
  // a moved-from container has no guaranteed content.
  const auto held = std::move(pressedKeyboardNotes_);
  pressedKeyboardNotes_.clear();
  for (const auto& [code, note] : held) releaseNote(note);
}

// Answers whether the current module could take files now. The files themselves aren't known here,
// so onFileDrop() tests the module's state again and adds the checks on the list.
bool DesktopFullDesktopPanelController::acceptsFileDrop() const {
  if (!model_ || !model_->fullDesktopModule()) return false;
  switch (*model_->fullDesktopModule()) {
    case DesktopModule::videoEditor: return model_->videoEditor() != nullptr;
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
      model_->videoEditor()->importMedia(urls);
      return true;
    case DesktopModule::imageEditor: {
      auto* editor = model_->imageEditor();
      if (!editor || editor->isBusy() || urls.isEmpty()) return false;
      // Only the first file is opened, and the rest of the drop is ignored. A path /a/cat.png
      // passes cat.png as the name.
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
      // The message spells the limit out in words, so it must be kept in step with the constant.
      if (urls.size() > maximumDroppedDocuments) {
        // Nothing is filed, and the drop says so.
        documents->setError(tr("Drop up to eight documents at once."));
        return false;
      }
      documents->fileOriginals(urls, tr("Filing originals and extracting text locally — nothing sent"));
      return true;
    }
    default: return false;
  }
}

}  // namespace Orvanta
