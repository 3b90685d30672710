/*
 * Builds the menu bar for the module that fills the desktop, lends it to a host and turns its
 * items into calls on the model. install() saves what the host had and puts a new bar in;
 * restore() gives the old one back. addItem() stamps each item with an action number and, where
 * several items share an action, a string. A press goes to perform(), which validates the item
 * again, asks which widget has the focus and then calls the text view or the module. Escape and
 * Ctrl+K come another way: the application-wide eventFilter() catches them and hands the matching
 * item to perform().
 */
#include "app/kit/panels/FullDesktopMenuCoordinator.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QWindow>

#include "app/model/AppModel.h"
#include "app/kit/text/EditableTextResponder.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"

namespace Orvanta {

namespace {

// Name of the dynamic property that addItem() writes and actionOf() reads. Actions without it,
// such as separators and the entries of submenus, have no action.
const char* const actionProperty = "fullDesktopMenuAction";

// The number is cast back unchecked, so nothing but addItem() should write the property.
std::optional<FullDesktopMenuAction> actionOf(const QAction* item) {
  const QVariant value = item ? item->property(actionProperty) : QVariant();
  if (!value.isValid()) return std::nullopt;
  return static_cast<FullDesktopMenuAction>(value.toInt());
}

// The represented object: a string, or none.
std::optional<QString> representedMenuString(const QAction* item) {
  const QVariant data = item->data();
  if (data.typeId() != QMetaType::QString) return std::nullopt;
  return data.toString();
}

// Asks the active window for its focus widget, which is the child that last took the focus there.
// Null without an active window.
QWidget* activeWindowFocus() {
  QWidget* window = QApplication::activeWindow();
  return window ? window->focusWidget() : nullptr;
}

}  // namespace

// Shows `menu` in the panel in place of the bar there; null leaves the panel without one. The old
// bar is hidden but not deleted, and stays a child of the panel until its owner deletes it.
void FullDesktopPanelMenuHost::setMainMenu(QMenuBar* menu) {
  if (menu_ == menu) return;
  if (menu_) {
    layout_.setMenuBar(nullptr);
    menu_->hide();
  }
  menu_ = menu;
  if (menu) {
    // setParent() hides a widget, hence the show() below. From here on the panel deletes the bar
    // if it is destroyed first.
    menu->setParent(&panel_);
    layout_.setMenuBar(menu);
    menu->show();
  }
}

void FullDesktopPanelMenuHost::activateIgnoringOtherApps() {
  // A hidden panel is left alone.
  if (panel_.isVisible()) panel_.activateWindow();
}

FullDesktopMenuCoordinator::FullDesktopMenuCoordinator(AppModel& model, ApplicationMenuHost& host,
                                                       std::function<QWidget*()> focusedResponder, QObject* parent)
    : QObject(parent),
      model_(&model),
      host_(host),
      focusedResponder_(focusedResponder ? std::move(focusedResponder) : std::function<QWidget*()>(activeWindowFocus)) {
  // Without a loop of its own: the full desktop, and this with it, can close under it.
  showAboutPanel = [] {
    // The box has no parent and show() returns at once, so it has to delete itself when closed.
    auto* box = new QMessageBox(QMessageBox::Information, tr("About Orvanta"), QStringLiteral("Orvanta"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
  };
  quitApplication = [] { QCoreApplication::quit(); };
  // The panel's two keys are taken before Qt's shortcut map sees them: a
  // main window's application-wide Ctrl+K would make the key ambiguous, and
  // a menu bar left holding the keyboard would swallow the next Escape.
  qApp->installEventFilter(this);
}

// The filter goes first, so no key reaches a half-destroyed object; at the end of the program qApp
// may already be null.
FullDesktopMenuCoordinator::~FullDesktopMenuCoordinator() {
  if (qApp) qApp->removeEventFilter(this);
  // The old bar returns only if the host still shows ours; a bar set by someone else since then
  // stays.
  if (installedMenu_ && host_.mainMenu() == installedMenu_) host_.setMainMenu(previousMainMenu_);
  // The bar may have been destroyed along with the panel that became its parent. The guarded
  // pointer is null then, and deleting null does nothing.
  delete installedMenu_.data();
}

// The host's policy and bar are saved at the first install only. After install(synthesizer),
// install(videoEditor) and restore(), the host has the bar from before the synthesizer, not the
// synthesizer's. Installing the active module again builds nothing.
void FullDesktopMenuCoordinator::install(DesktopModule module) {
  const bool noneWasActive = !activeModule_;
  if (noneWasActive) {
    previousActivationPolicy_ = host_.activationPolicy();
    previousMainMenu_ = host_.mainMenu();
    host_.setActivationPolicy(ApplicationActivationPolicy::regular);
  }
  if (activeModule_ != module) {
    QMenuBar* replaced = installedMenu_;
    // The new bar is in the host before the old one is deleted, so the host does not hold a dead
    // bar at any moment.
    installedMenu_ = buildMainMenu(module);
    host_.setMainMenu(installedMenu_);
    delete replaced;
    activeModule_ = module;
  }
  // Only on entering. Going from one module to another does not activate the window again.
  if (noneWasActive) host_.activateIgnoringOtherApps();
}

// Does nothing when no module is active, so it may be called twice.
void FullDesktopMenuCoordinator::restore() {
  if (!activeModule_) return;
  host_.setMainMenu(previousMainMenu_);
  if (previousActivationPolicy_) host_.setActivationPolicy(*previousActivationPolicy_);
  // Later: a key that left Rado Redozuz may still be on its way to the bar.
  if (installedMenu_) {
    installedMenu_->hide();
    installedMenu_->deleteLater();
    installedMenu_ = nullptr;
  }
  // With these cleared, eventFilter() lets all keys pass and the next install() saves the host's
  // state anew.
  activeModule_.reset();
  previousActivationPolicy_.reset();
  previousMainMenu_ = nullptr;
}

// Finds an item by its present title, submenus included. The action test skips entries that merely
// share the title, such as that of a menu. "Exit Rado Redozuz" is there twice, and either will do,
// as both have the same action. An item whose title changes, like "Play", is found only under the
// title it has now.
QAction* FullDesktopMenuCoordinator::item(const QString& title) const {
  if (!installedMenu_) return nullptr;
  for (QAction* action : installedMenu_->findChildren<QAction*>()) {
    if (action->text() == title && actionOf(action)) return action;
  }
  return nullptr;
}

QMenu* FullDesktopMenuCoordinator::addMenu(QMenuBar& bar, const QString& title) {
  QMenu* menu = bar.addMenu(title);
  connect(menu, &QMenu::aboutToShow, this, [this, menu] { validateMenu(menu); });
  // Closed menus leave every item enabled so that its key reaches perform(),
  // which validates again.
  connect(menu, &QMenu::aboutToHide, this, [menu] {
    for (QAction* action : menu->actions()) action->setEnabled(true);
  });
  return menu;
}

// A null `represented` leaves the item without data, which reads back as none. The raw `item` in
// the handler cannot dangle, because the connection ends with the item that sends the signal.
QAction* FullDesktopMenuCoordinator::addItem(QMenu& menu, const QString& title, FullDesktopMenuAction action,
                                             const QKeySequence& key, const QString& represented) {
  QAction* item = menu.addAction(title);
  item->setProperty(actionProperty, static_cast<int>(action));
  if (!represented.isNull()) item->setData(represented);
  if (!key.isEmpty()) item->setShortcut(key);
  connect(item, &QAction::triggered, this, [this, item] { perform(item); });
  return item;
}

// The bar is returned without a parent; install() keeps it and passes it to the host.
QMenuBar* FullDesktopMenuCoordinator::buildMainMenu(DesktopModule module) {
  auto* bar = new QMenuBar;
  bar->setObjectName(QStringLiteral("fullDesktopMenuBar"));
  // Keeps the bar inside the panel on platforms that would move it to a global menu bar. inPanel()
  // relies on this: it takes the bar's window to be the panel.
  bar->setNativeMenuBar(false);
  QMenu* app = addMenu(*bar, QStringLiteral("Orvanta"));
  addItem(*app, tr("About Orvanta"), FullDesktopMenuAction::showAbout);
  app->addSeparator();
  // Escape is this item's alone in every Rado Redozuz view (`eventFilter`
  // performs it); the key is shown here and never enters the shortcut map.
  addItem(*app, tr("Exit Rado Redozuz"), FullDesktopMenuAction::exitFullDesktop, QKeySequence(Qt::Key_Escape))
      ->setShortcutContext(Qt::WidgetShortcut);
  app->addSeparator();
  addItem(*app, tr("Quit Orvanta"), FullDesktopMenuAction::quitTessarine, QKeySequence(Qt::CTRL | Qt::Key_Q));

  switch (module) {
    case DesktopModule::synthesizer: addSynthesizerMenus(*bar); break;
    case DesktopModule::videoEditor: addVideoEditorMenus(*bar); break;
    case DesktopModule::imageEditor: addImageEditorMenus(*bar); break;
    case DesktopModule::modelViewer: addModelViewerMenus(*bar); break;
    // Other modules get the application menu and View alone.
    default: break;
  }

  QMenu* view = addMenu(*bar, tr("View"));
  // Ctrl+K is also only shown here. panelKeyItem() finds the item by its title, so changing the
  // title in one place and not the other would leave the key without effect.
  addItem(*view, tr("Search modules"), FullDesktopMenuAction::searchModules, QKeySequence(Qt::CTRL | Qt::Key_K))
      ->setShortcutContext(Qt::WidgetShortcut);
  view->addSeparator();
  // One key, two items: the application menu's takes it, this one only shows it.
  addItem(*view, tr("Exit Rado Redozuz"), FullDesktopMenuAction::exitFullDesktop, QKeySequence(Qt::Key_Escape))
      ->setShortcutContext(Qt::WidgetShortcut);
  return bar;
}

void FullDesktopMenuCoordinator::addSynthesizerMenus(QMenuBar& bar) {
  QMenu* instruments = addMenu(bar, tr("Instrument"));
  // The title is for display; the raw value tells the items apart and names the instrument to
  // perform().
  for (auto instrument : declaredCases<SynthInstrument>()) {
    addItem(*instruments, displayName(instrument), FullDesktopMenuAction::selectSynthInstrument, {},
            rawValueString(instrument))
        ->setCheckable(true);
  }
  QMenu* octave = addMenu(bar, tr("Octave"));
  // The arrows play the keyboard's octave through the panel's key handler;
  // the items only show them.
  addItem(*octave, tr("Octave Up"), FullDesktopMenuAction::synthOctaveUp, QKeySequence(Qt::Key_Up))
      ->setShortcutContext(Qt::WidgetShortcut);
  addItem(*octave, tr("Octave Down"), FullDesktopMenuAction::synthOctaveDown, QKeySequence(Qt::Key_Down))
      ->setShortcutContext(Qt::WidgetShortcut);
  QMenu* performance = addMenu(bar, tr("Performance"));
  // Unlike the arrows above, this key does enter the shortcut map and triggers the item.
  addItem(*performance, tr("All Notes Off"), FullDesktopMenuAction::allSynthNotesOff,
          QKeySequence(Qt::CTRL | Qt::Key_Period));
}

void FullDesktopMenuCoordinator::addImageEditorMenus(QMenuBar& bar) {
  QMenu* file = addMenu(bar, tr("File"));
  addItem(*file, tr("Open…"), FullDesktopMenuAction::openImage, QKeySequence(Qt::CTRL | Qt::Key_O));
  addItem(*file, tr("Export…"), FullDesktopMenuAction::exportImage, QKeySequence(Qt::CTRL | Qt::Key_E));
  QMenu* edit = addMenu(bar, tr("Edit"));
  addItem(*edit, tr("Undo"), FullDesktopMenuAction::undoImage, QKeySequence(Qt::CTRL | Qt::Key_Z));
  addItem(*edit, tr("Redo"), FullDesktopMenuAction::redoImage, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
  edit->addSeparator();
  // Cut, Copy and Select All serve a focused text view and are disabled otherwise. Paste has an
  // action of its own, since it can go to the text or to the image.
  addItem(*edit, tr("Cut"), FullDesktopMenuAction::cut, QKeySequence(Qt::CTRL | Qt::Key_X));
  addItem(*edit, tr("Copy"), FullDesktopMenuAction::copy, QKeySequence(Qt::CTRL | Qt::Key_C));
  addItem(*edit, tr("Select All"), FullDesktopMenuAction::selectAll, QKeySequence(Qt::CTRL | Qt::Key_A));
  addItem(*edit, tr("Paste"), FullDesktopMenuAction::pasteImage, QKeySequence(Qt::CTRL | Qt::Key_V));
}

void FullDesktopMenuCoordinator::addModelViewerMenus(QMenuBar& bar) {
  QMenu* file = addMenu(bar, tr("File"));
  addItem(*file, tr("Open…"), FullDesktopMenuAction::openModel, QKeySequence(Qt::CTRL | Qt::Key_O));
  addItem(*file, tr("Reset View"), FullDesktopMenuAction::resetModelView);
  addItem(*file, tr("Clear model"), FullDesktopMenuAction::clearModel);
}

void FullDesktopMenuCoordinator::validateMenu(QMenu* menu) {
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator()) validateMenuItem(action);
  }
}

// Sets the item's enabled state and returns it, so perform() can use the same rules. Some cases
// also set a check mark or, for video items, the title.
bool FullDesktopMenuCoordinator::validateMenuItem(QAction* item) {
  const auto apply = [item](bool enabled) {
    item->setEnabled(enabled);
    return enabled;
  };
  if (!model_) return apply(false);
  const auto action = actionOf(item);
  // The entry of a submenu has no action and stays enabled, or the submenu could not be opened.
  if (!action) return apply(true);
  QWidget* responder = focusedResponder_();
  const auto* synth = model_->synthesizer();
  const auto* image = model_->imageEditor();
  const auto* viewer = model_->modelViewer();
  switch (*action) {
    case FullDesktopMenuAction::openModel: return apply(viewer && !viewer->isLoading());
    case FullDesktopMenuAction::resetModelView:
    case FullDesktopMenuAction::clearModel: return apply(viewer && viewer->hasContent());
    case FullDesktopMenuAction::openImage: return apply(image && !image->isBusy());
    case FullDesktopMenuAction::pasteImage:
      // An editable text field with the focus is enough, even while the image is busy or when
      // there is none.
      return apply(isEditableTextView(responder) || (image && !image->isBusy()));
    case FullDesktopMenuAction::exportImage: return apply(image && image->hasOriginal() && !image->isBusy());
    case FullDesktopMenuAction::undoImage:
      if (isTextView(responder)) return apply(textCanUndo(responder).value_or(false));
      // A gesture still in progress can be undone even before there is a step to undo.
      return apply(image && (image->canUndo() || image->isGestureInProgress()) && !image->isBusy());
    case FullDesktopMenuAction::redoImage:
      if (isTextView(responder)) return apply(textCanRedo(responder).value_or(false));
      return apply(image && image->canRedo() && !image->isBusy());
    case FullDesktopMenuAction::cut:
    case FullDesktopMenuAction::copy:
    case FullDesktopMenuAction::selectAll:
      // The responder's own commands: there when it is a text view.
      return apply(isTextView(responder));
    case FullDesktopMenuAction::selectSynthInstrument: {
      const auto represented = representedMenuString(item);
      // Without a synthesizer no instrument is marked. The item stays enabled, and perform() then
      // changes nothing.
      item->setChecked(synth && represented && *represented == rawValueString(synth->instrument()));
      return apply(true);
    }
    case FullDesktopMenuAction::synthOctaveUp:
    case FullDesktopMenuAction::synthOctaveDown:
    case FullDesktopMenuAction::allSynthNotesOff:
    case FullDesktopMenuAction::showAbout:
    case FullDesktopMenuAction::exitFullDesktop:
    case FullDesktopMenuAction::quitTessarine:
    case FullDesktopMenuAction::searchModules: return apply(true);
    // What is not listed above belongs to the video editor; validateVideoItem() answers false for
    // actions it does not know.
    default: return apply(validateVideoItem(item, *action, responder));
  }
}

// Called for a triggered item and for the keys caught by eventFilter(). As items of closed menus
// are enabled whatever the state, the test has to be made here: Ctrl+Z with nothing to undo gets
// this far, validates to false, has its item enabled again for the next press and returns.
void FullDesktopMenuCoordinator::perform(QAction* item) {
  if (!model_) return;
  const auto action = actionOf(item);
  if (!action) return;
  const bool enabled = validateMenuItem(item);
  // A closed menu keeps its items enabled, so that their keys reach here.
  item->setEnabled(true);
  if (!enabled) return;
  // Must be tested with the same text checks as in validateMenuItem(), so that a command goes
  // where its item was enabled for.
  QWidget* responder = focusedResponder_();
  auto* synth = model_->synthesizer();
  auto* image = model_->imageEditor();
  auto* viewer = model_->modelViewer();
  switch (*action) {
    case FullDesktopMenuAction::showAbout:
      if (showAboutPanel) showAboutPanel();
      return;
    case FullDesktopMenuAction::exitFullDesktop: return exitFullDesktop();
    case FullDesktopMenuAction::quitTessarine:
      if (quitApplication) quitApplication();
      return;
    case FullDesktopMenuAction::searchModules: model_->requestModuleSearch(); return;
    case FullDesktopMenuAction::selectSynthInstrument: {
      const auto represented = representedMenuString(item);
      const auto instrument = represented ? fromRawValue<SynthInstrument>(*represented) : std::nullopt;
      if (synth && instrument) synth->setInstrument(*instrument);
      // Qt has already flipped the mark. Choosing the current instrument once more would clear it,
      // so it is set again from the synthesizer.
      validateMenuItem(item);
      return;
    }
    case FullDesktopMenuAction::synthOctaveUp:
      if (synth) synth->shiftKeyboardOctave(1);
      return;
    case FullDesktopMenuAction::synthOctaveDown:
      if (synth) synth->shiftKeyboardOctave(-1);
      return;
    case FullDesktopMenuAction::allSynthNotesOff:
      if (synth) {
        synth->clearPressedPreviewNotes();
        synth->stopPerformance();
      }
      return;
    case FullDesktopMenuAction::openImage:
      if (image) image->presentOpenPanel();
      return;
    case FullDesktopMenuAction::exportImage:
      if (image) image->presentExportPanel();
      return;
    case FullDesktopMenuAction::undoImage:
      if (isTextView(responder)) return textUndo(responder);
      if (image) image->undo();
      return;
    case FullDesktopMenuAction::redoImage:
      if (isTextView(responder)) return textRedo(responder);
      if (image) image->redo();
      return;
    case FullDesktopMenuAction::pasteImage:
      if (isEditableTextView(responder)) return textPastePlain(responder);
      if (image) image->pasteImage();
      return;
    // Passes the responder on untested, because validation has just required it to be a text view.
    case FullDesktopMenuAction::cut: return textCut(responder);
    case FullDesktopMenuAction::copy: return textCopy(responder);
    case FullDesktopMenuAction::selectAll: return textSelectAll(responder);
    case FullDesktopMenuAction::openModel:
      if (viewer) viewer->presentOpenPanel();
      return;
    case FullDesktopMenuAction::resetModelView:
      if (viewer) viewer->resetView();
      return;
    case FullDesktopMenuAction::clearModel:
      if (viewer) viewer->clear();
      return;
    default: return performVideoAction(item, *action, responder);
  }
}

// The keypad flag is dropped, while other modifiers must match exactly: Ctrl+K counts,
// Ctrl+Shift+K and Shift+Escape do not. Gives null also when no bar is installed.
QAction* FullDesktopMenuCoordinator::panelKeyItem(const QKeyEvent& key) const {
  const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
  if (key.key() == Qt::Key_Escape && modifiers == Qt::NoModifier) return item(tr("Exit Rado Redozuz"));
  if (key.key() == Qt::Key_K && modifiers == Qt::ControlModifier) return item(tr("Search modules"));
  return nullptr;
}

// Tells whether a key's receiver belongs to the panel's window or to one of its bar's menus;
// `inMenu` is true for the second case only.
bool FullDesktopMenuCoordinator::inPanel(const QObject* receiver, bool& inMenu) const {
  inMenu = false;
  QWidget* panel = installedMenu_ ? installedMenu_->window() : nullptr;
  if (!panel || !receiver) return false;
  if (const auto* widget = qobject_cast<const QWidget*>(receiver)) {
    if (widget->window() == panel) return true;
    if (!qobject_cast<const QMenu*>(widget)) return false;
    // An open menu is a window of its own, so its parents are followed up to the bar: Crop Aspect,
    // Tools, bar. A context menu of some other widget does not lead there and keeps its keys.
    for (const QObject* owner = widget->parent(); owner; owner = owner->parent()) {
      if (owner == installedMenu_) return inMenu = true;
    }
    return false;
  }
  // A view drawn in a window of its own inside the panel (a GL surface).
  if (const auto* window = qobject_cast<const QWindow*>(receiver)) {
    // Climbs to the outermost window and compares it with the panel's native one. If the panel has
    // none yet, the comparison with null fails.
    const QWindow* top = window;
    while (top->parent()) top = top->parent();
    return top == panel->windowHandle();
  }
  return false;
}

// Sees every event of the application, so the type is tested first; that test is also what makes
// the cast to a key event valid. One key arrives twice, first as ShortcutOverride, which is only
// claimed, then as KeyPress, which performs the item.
bool FullDesktopMenuCoordinator::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !activeModule_ || !installedMenu_)
    return false;
  auto* key = static_cast<QKeyEvent*>(event);
  QAction* target = panelKeyItem(*key);
  bool inMenu = false;
  if (!target || !inPanel(watched, inMenu)) return false;
  if (type == QEvent::ShortcutOverride) {
    // Taken here: the shortcut map is not asked, the press comes as a key.
    key->accept();
    return true;
  }
  // Escape in an open menu closes that menu.
  if (inMenu && key->key() == Qt::Key_Escape) return false;
  // Ctrl+K from an open menu closes the popup first, so that it does not keep the keyboard.
  if (inMenu) {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }
  perform(target);
  // Nothing of this object is used after perform(), which may have left the full desktop.
  return true;
}

// The first Escape cancels an edit in progress in the module, and only a press with nothing to
// cancel leaves the full desktop. The menu item goes the same way.
void FullDesktopMenuCoordinator::exitFullDesktop() {
  if (!escapeCancelsEditIn(*model_, model_->fullDesktopModule())) model_->exitFullDesktop();
}

}  // namespace Orvanta
