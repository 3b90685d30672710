/*
 * Builds the row of timeline buttons in the constructor and keeps them in step with the editor
 * model. A click runs a model operation or opens the actions menu; a shortcut is an action on the
 * key owner that clicks the same button, so mouse and keys share one path and one enabled state.
 * Model signals lead to refresh(), which rereads the state it shows. Buttons, meters and readout
 * have to exist before applyAppearance() runs, because it and refresh() use them without null
 * tests. The caller's function fills the actions menu as it opens and again, once per batch of
 * changes, while it stays open.
 */
#include "app/media-editor/workbench/VideoEditorTimelineToolbar.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/media-editor/adjust/VideoEditorOutputMeters.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/timeline/MediaTimelineRuler.h"
#include "app/media-editor/workbench/VideoEditorFrameKeyboardHandler.h"
#include "app/media-editor/workbench/VideoEditorWorkbenchLayout.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// A tool's button: its symbol at 13 in a 17 × 20 frame and, 2 apart and
// raised 2, its key letter small and bold, both in the title colour (the
// accent for the active tool).
class ToolKeyButton final : public HoverButton {
 public:
  static constexpr QSizeF symbolFrame{17, 20};
  static constexpr double symbolSize = 13;
  static constexpr double keySpacing = 2;
  static constexpr double keyRaise = 2;

  // The key letter is handed on as the button's text, which paintEvent() draws and keyWidth()
  // measures. The minimum of 28 × 24 repeats the floors used in sizeHint().
  ToolKeyButton(const QString& key, QWidget* parent) : HoverButton(key, parent) { setMinimumSize(28, 24); }

  QSize sizeHint() const override {
    // Rounded up so that a fractional width is not cut off. A letter 5.4 wide gives 17 + 2 + 5.4 =
    // 24.4, hence 25, which the floor then lifts to 28; the height is the larger of 24 and 20.
    return QSize(std::max(28, int(std::ceil(contentWidth()))), std::max(24, int(symbolFrame.height())));
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = titleColor();
    // Symbol frame and letter are centred as one unit. With 24.4 of content in a 28 × 24 button,
    // the frame starts at x 1.8 and y 2.
    const QPointF origin((width() - contentWidth()) / 2, (height() - symbolFrame.height()) / 2);
    const QRectF frame(origin, symbolFrame);
    // The 13-point square sits in the middle of the 17 × 20 frame, which leaves 2 at each side and
    // 3.5 above and below.
    const QRectF symbol(frame.center() - QPointF(symbolSize / 2, symbolSize / 2), QSizeF(symbolSize, symbolSize));
    drawSymbol(painter, leadingSymbol(), symbol, ink, QFont::Medium);
    painter.setFont(keyFont());
    painter.setPen(ink);
    // The extra 1 of width keeps rounding in the text layout from clipping the letter. It lies
    // outside contentWidth(), so it does not shift the centring.
    const QRectF key(frame.right() + keySpacing, origin.y() - keyRaise, keyWidth() + 1, symbolFrame.height());
    painter.drawText(key, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text());
  }

 private:
  // Painting and measuring both take the font from here; with two different fonts the width would
  // no longer match the drawn letter and the content would sit off centre.
  static QFont keyFont() { return fixedFont(7, QFont::Bold, FontDesign::rounded); }
  double keyWidth() const { return QFontMetricsF(keyFont()).horizontalAdvance(text()); }
  double contentWidth() const { return symbolFrame.width() + keySpacing + keyWidth(); }
};

}  // namespace

bool VideoEditorTimelineToolbar::textInputHasFocus() {
  // Uses the frame keyboard handler's own test, so there is one rule for what counts as text
  // input. focusWidget() is null while no widget of the application has the focus, and is passed
  // on as it is.
  return VideoEditorFrameKeyboardHandler::keepsArrowsForText(QApplication::focusWidget());
}

VideoEditorTimelineToolbar::VideoEditorTimelineToolbar(AppModel& model, VideoEditorModel& editor, bool isFullDesktop,
                                                       QWidget* keyOwner, std::function<void(QMenu&)> menu,
                                                       QWidget* parent)
    : QWidget(parent), model_(model), editor_(editor), keyOwner_(keyOwner), fillMenu_(std::move(menu)) {
  setObjectName(QStringLiteral("videoEditorTimelineToolbar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  // `on` turns work on the model into a click handler. The handler holds the model through a
  // QPointer, which becomes null when the model is destroyed, so a later click does nothing
  // instead of using a dangling reference.
  QPointer<VideoEditorModel> target(&editor_);
  auto on = [target](auto work) {
    return [target, work] {
      if (target) work(*target);
    };
  };
  addButton(QStringLiteral("previousFrame"), QStringLiteral("backward.end"), tr("Previous frame (←)"),
            on([](VideoEditorModel& e) { e.stepFrame(-1); }))
      ->setAccessibleName(tr("Previous frame"));
  // No tooltip or accessible name is given here: refresh() chooses the name, and replaces this
  // first symbol, according to whether the editor is playing.
  auto* play = addButton(QStringLiteral("playPause"), QStringLiteral("play.fill"), QString(),
                         on([](VideoEditorModel& e) { e.isPlaying() ? e.pause() : e.play(); }));
  play->setFixedSize(30, 30);
  play->setCentersContent(true);
  addButton(QStringLiteral("nextFrame"), QStringLiteral("forward.end"), tr("Next frame (→)"),
            on([](VideoEditorModel& e) { e.stepFrame(1); }))
      ->setAccessibleName(tr("Next frame"));
  // The action is left empty because the click needs both the button and menu_, and is connected
  // below once they exist.
  auto* actions = addButton(QStringLiteral("timelineActions"), QStringLiteral("ellipsis.circle"),
                            tr("Timeline actions"), {});
  actions->setAccessibleName(tr("Timeline actions"));
  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("videoEditorTimelineCommands"));
  // aboutToShow comes before the menu is on screen, so each opening shows entries made from the
  // state at that moment.
  connect(menu_, &QMenu::aboutToShow, this, &VideoEditorTimelineToolbar::refillMenu);
  connect(actions, &QAbstractButton::clicked, this, [this, actions] {
    menu_->popup(actions->mapToGlobal(QPoint(0, actions->height())));
  });
  auto* redo = addButton(QStringLiteral("redo"), QStringLiteral("arrow.uturn.forward"), tr("Redo"),
                         on([](VideoEditorModel& e) { e.redo(); }));
  redo->setAccessibleName(tr("Redo"));
  auto* snapping = addButton(QStringLiteral("snapping"),
                             QStringLiteral("point.topleft.down.curvedto.point.bottomright.up"),
                             tr("Snap to edges and playhead · hold Alt to bypass"),
                             on([](VideoEditorModel& e) { e.setSnappingEnabled(!e.snappingEnabled()); }));
  snapping->setAccessibleName(tr("Timeline snapping"));
  // Announces that this button carries a value for assistive tools; refresh() sets it to On or
  // Off.
  markGivesAccessibleValue(*snapping);
  auto* undo = addButton(QStringLiteral("undo"), QStringLiteral("arrow.uturn.backward"), tr("Undo (Ctrl+Z)"),
                         on([](VideoEditorModel& e) { e.undo(); }));
  undo->setAccessibleName(tr("Undo"));
  auto* select = addButton(QStringLiteral("selectTool"), QStringLiteral("cursorarrow"), tr("Select tool (A)"),
                           on([](VideoEditorModel& e) {
                             if (e.tool() != VideoEditorTool::select) e.setTool(VideoEditorTool::select);
                           }),
                           new ToolKeyButton(QStringLiteral("A"), this));
  auto* split = addButton(QStringLiteral("splitTool"), QStringLiteral("rectangle.split.2x1"), tr("Split tool (S)"),
                          on([](VideoEditorModel& e) {
                            if (e.tool() != VideoEditorTool::split) e.setTool(VideoEditorTool::split);
                          }),
                          new ToolKeyButton(QStringLiteral("S"), this));
  // The playhead time is read when the click runs, not when the button is made. refresh() tests
  // the same time to decide whether the button is enabled.
  auto* cut = addButton(QStringLiteral("splitAtCursor"), QStringLiteral("scissors"), tr("Split at cursor (Ctrl+S)"),
                        on([](VideoEditorModel& e) { e.splitClips(e.currentTime()); }));
  cut->setAccessibleName(tr("Split at Cursor"));
  auto* duplicate = addButton(QStringLiteral("duplicate"), QStringLiteral("plus.square.on.square"),
                              tr("Duplicate selected clip (Ctrl+D)"),
                              on([](VideoEditorModel& e) { e.duplicateSelection(); }));
  duplicate->setAccessibleName(tr("Duplicate selected clip"));
  auto* text = addButton(QStringLiteral("addText"), QStringLiteral("textformat"), tr("Add text clip"),
                         on([](VideoEditorModel& e) { e.addTextClip(); }));
  text->setAccessibleName(tr("Add text clip"));
  text->setMinimumSize(24, 24);
  addButton(QStringLiteral("interlink"), QStringLiteral("link"), tr("Interlink selected clips"),
            on([](VideoEditorModel& e) { e.interlinkSelectedClips(); }))
      ->setAccessibleName(tr("Interlink selected clips"));
  auto* remove = addButton(QStringLiteral("delete"), QStringLiteral("trash"), tr("Delete selected clip or gap (Delete)"),
                           on([](VideoEditorModel& e) { e.deleteSelection(); }));
  remove->setAccessibleName(tr("Delete selected clip or gap"));
  remove->setMinimumSize(24, 24);
  // addButton() appends to the row, so the order of the calls above is the order on screen. The
  // stretch takes the spare width and pushes what is added after it to the trailing end.
  row->addStretch(1);
  meters_ = new VideoEditorOutputMeters(editor_, this);
  row->addWidget(meters_);
  readout_ = new QLabel(this);
  readout_->setObjectName(QStringLiteral("videoEditorTransportReadout"));
  readout_->setTextFormat(Qt::PlainText);
  const auto fitReadout = [this] {
    readout_->setFont(scaledFont(9, model_.appFontSize(), QFont::Bold, FontDesign::standard, true));
  };
  fitReadout();
  // The label is the connection's context object, so the connection ends with it.
  connect(&model_, &AppModel::appFontSizeChanged, readout_, fitReadout);
  readout_->setToolTip(tr("Project timecode · non-drop-frame"));
  readout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  readout_->setMinimumWidth(110);
  row->addWidget(readout_);

  // Two active shortcuts with the same key in reach of the focus are ambiguous to Qt, which then
  // triggers neither. These three are therefore left out where the menu bar holds them.
  if (!isFullDesktop) {
    addShortcut(QStringLiteral("redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), redo);
    addShortcut(QStringLiteral("undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), undo);
    addShortcut(QStringLiteral("splitAtCursor"), QKeySequence(Qt::CTRL | Qt::Key_S), cut);
  }
  // These two keys have no modifier and would clash with typing; the focus test in addShortcut()
  // makes them do nothing while a text input is in use.
  addShortcut(QStringLiteral("selectTool"), QKeySequence(Qt::Key_A), select);
  addShortcut(QStringLiteral("splitTool"), QKeySequence(Qt::Key_S), split);
  addShortcut(QStringLiteral("duplicate"), QKeySequence(Qt::CTRL | Qt::Key_D), duplicate);
  // Both keys click the same button. They carry different object names so that shortcutAction()
  // can find each one.
  addShortcut(QStringLiteral("delete"), QKeySequence(Qt::Key_Backspace), remove);
  addShortcut(QStringLiteral("forwardDelete"), QKeySequence(Qt::Key_Delete), remove);

  // The list compiles because its signals share one member pointer type; a signal with other
  // parameters needs its own connect call. currentTimeChanged is among them, so refresh() runs
  // with each reported playhead move and has to stay cheap.
  for (auto signal : {&VideoEditorModel::isAudioModeChanged, &VideoEditorModel::clipsChanged,
                      &VideoEditorModel::textClipsChanged, &VideoEditorModel::isRebuildingChanged,
                      &VideoEditorModel::isPlayingChanged, &VideoEditorModel::canUndoChanged,
                      &VideoEditorModel::canRedoChanged, &VideoEditorModel::snappingEnabledChanged,
                      &VideoEditorModel::toolChanged, &VideoEditorModel::currentTimeChanged,
                      &VideoEditorModel::selectionChanged, &VideoEditorModel::frameRateChanged,
                      &VideoEditorModel::tracksChanged, &VideoEditorModel::durationChanged}) {
    connect(&editor_, signal, this, &VideoEditorTimelineToolbar::refresh);
  }
  // What the actions menu's entries read: their labels and enabling follow it while the menu is open.
  for (auto signal : {&VideoEditorModel::clipsChanged, &VideoEditorModel::textClipsChanged,
                      &VideoEditorModel::markersChanged, &VideoEditorModel::loopRangeChanged,
                      &VideoEditorModel::selectionChanged, &VideoEditorModel::isAudioModeChanged,
                      &VideoEditorModel::isImportingChanged, &VideoEditorModel::isRebuildingChanged,
                      &VideoEditorModel::isExportingChanged}) {
    connect(&editor_, signal, this, &VideoEditorTimelineToolbar::followOpenMenu);
  }
  connect(&model_, &AppModel::usesDarkDesktopAppearanceChanged, this, &VideoEditorTimelineToolbar::applyAppearance);
  connect(&model_, &AppModel::tessarineThemeColorChanged, this, &VideoEditorTimelineToolbar::applyAppearance);
  // Ends in refresh(), which gives the buttons their first state; the signals above report later
  // changes only.
  applyAppearance();
}

void VideoEditorTimelineToolbar::refillMenu() {
  // The submenus are the menu's children, which clearing leaves behind.
  const auto submenus = menu_->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
  // The submenus are collected before this and before the refill, so the list holds none of the
  // new ones. Only direct children are taken: a nested submenu goes with its parent and must not
  // be deleted twice.
  menu_->clear();
  // Deletion waits for the event loop because a refill can happen while the menu is open, when a
  // submenu may be on screen or handling an event.
  for (QMenu* submenu : submenus) submenu->deleteLater();
  if (fillMenu_) fillMenu_(*menu_);
}

// If one edit emits three of the connected signals, the first sets the flag and queues a fill, the
// next two return early, and the menu is filled once after the edit is done.
void VideoEditorTimelineToolbar::followOpenMenu() {
  // One fill once the change is whole: a change emits several signals, and
  // an entry chosen in the menu runs after the menu has closed.
  if (menuFillPending_ || !menu_->isVisible()) return;
  menuFillPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the fill, so a change that arrives during it can queue another.
        // Visibility is tested again because the menu may have closed since the call was queued.
        menuFillPending_ = false;
        if (menu_->isVisible()) refillMenu();
      },
      Qt::QueuedConnection);
}

HoverButton* VideoEditorTimelineToolbar::addButton(const QString& objectName, const QString& symbol,
                                                   const QString& help, std::function<void()> action,
                                                   HoverButton* button) {
  // A button passed in has to be a direct child of the toolbar, like the ones made here, or
  // button() will not find it.
  if (!button) button = new HoverButton(QString(), this);
  button->setObjectName(objectName);
  if (!symbol.isEmpty()) button->setLeadingSymbol(symbol);
  if (!help.isEmpty()) button->setToolTip(help);
  // A click leaves the keyboard focus where it is. The shortcuts' context and the text input test
  // both go by the focused widget.
  button->setFocusPolicy(Qt::NoFocus);
  // Calling an empty std::function throws, so a button without an action gets no connection.
  if (action) connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
  layout()->addWidget(button);
  return button;
}

// Registers a key that acts through a button. The name gets a suffix, so "undo" becomes
// "undoShortcut", which is what shortcutAction() looks up.
void VideoEditorTimelineToolbar::addShortcut(const QString& objectName, const QKeySequence& key, HoverButton* button) {
  auto* action = new QAction(keyOwner_);
  action->setObjectName(objectName + QStringLiteral("Shortcut"));
  action->setShortcut(key);
  // The key works while the focus is on the key owner or a widget inside it, not just on the
  // toolbar. This needs the action to be added to that widget, as the next line does.
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  keyOwner_->addAction(action);
  // The action belongs to the key owner and can outlive the button, so the button is held weakly.
  QPointer<HoverButton> target(button);
  connect(action, &QAction::triggered, this, [target] {
    // A focused field keeps its keys; a disabled button answers no key.
    if (textInputHasFocus() || !target || !target->isEnabled()) return;
    // Clicking instead of calling the model keeps a single definition of what the operation does.
    target->click();
  });
}

HoverButton* VideoEditorTimelineToolbar::button(const QString& objectName) const {
  // Null for an unknown name. refresh() uses the result without a test, so the names there must
  // match those given in the constructor.
  return findChild<HoverButton*>(objectName, Qt::FindDirectChildrenOnly);
}

QAction* VideoEditorTimelineToolbar::shortcutAction(const QString& objectName) const {
  return keyOwner_->findChild<QAction*>(objectName + QStringLiteral("Shortcut"), Qt::FindDirectChildrenOnly);
}

void VideoEditorTimelineToolbar::applyAppearance() {
  const bool dark = model_.usesDarkDesktopAppearance();
  // The search goes through nested children too, so it also reaches hover buttons inside the row's
  // other widgets.
  for (auto* b : findChildren<HoverButton*>()) b->setLightInk(dark);
  // The palette is copied, changed in one role and set again, which leaves the label's other
  // colours as they were.
  QPalette palette = readout_->palette();
  palette.setColor(QPalette::WindowText, videoEditorInk(model_, 0.48));
  readout_->setPalette(palette);
  meters_->setColors(videoEditorInk(model_, 1), videoEditorAccent(model_));
  // The tool, snapping and play colours are computed from the theme in refresh(), so a new theme
  // colour shows on them only after this call.
  refresh();
}

// Brings each control in line with the model's present state. It changes nothing in the model, so
// it can run for any signal and any number of times.
void VideoEditorTimelineToolbar::refresh() {
  const bool audio = editor_.isAudioMode();
  const bool noClips = !editor_.hasClips();
  const bool rebuilding = editor_.isRebuilding();
  for (const auto* name : {"previousFrame", "nextFrame", "addText"}) button(QString::fromLatin1(name))->setVisible(!audio);
  button(QStringLiteral("previousFrame"))->setEnabled(!noClips && !rebuilding);
  button(QStringLiteral("nextFrame"))->setEnabled(!noClips && !rebuilding);
  auto* play = button(QStringLiteral("playPause"));
  play->setEnabled(!noClips && !rebuilding);
  play->setLeadingSymbol(editor_.isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
  play->setAccessibleName(editor_.isPlaying() ? tr("Pause") : tr("Play"));
  play->setGround(videoEditorInk(model_, 0.09));
  button(QStringLiteral("redo"))->setEnabled(editor_.canRedo());
  button(QStringLiteral("undo"))->setEnabled(editor_.canUndo());
  const QColor accent = videoEditorAccent(model_);
  auto* snapping = button(QStringLiteral("snapping"));
  snapping->setTitleColor(editor_.snappingEnabled() ? accent : videoEditorInk(model_, 0.4));
  setAccessibleValue(*snapping, editor_.snappingEnabled() ? tr("On") : tr("Off"));
  const bool selectTool = editor_.tool() == VideoEditorTool::select;
  button(QStringLiteral("selectTool"))->setTitleColor(selectTool ? accent : videoEditorInk(model_, 0.48));
  // Whatever tool is not the select tool lights this button, so exactly one of the two is in the
  // accent.
  button(QStringLiteral("splitTool"))->setTitleColor(selectTool ? videoEditorInk(model_, 0.48) : accent);
  button(QStringLiteral("splitAtCursor"))->setEnabled(!editor_.splittableClips(editor_.currentTime()).empty());
  // A selected clip or text clip allows both duplicate and delete. A selected gap alone allows
  // delete but not duplicate, since there is nothing to copy.
  const bool hasItem = editor_.selectedClipID() || editor_.selectedTextClipID();
  button(QStringLiteral("duplicate"))->setEnabled(hasItem);
  button(QStringLiteral("addText"))->setEnabled(editor_.hasVideoClips());
  button(QStringLiteral("interlink"))->setEnabled(editor_.canInterlinkSelection());
  button(QStringLiteral("delete"))->setEnabled(hasItem || editor_.selectedGapBeforeClipID().has_value());
  // The total may be non-finite or negative. Both are shown as zero: NaN fails the finite test,
  // and -0.5 is raised to 0.
  const double length = editor_.duration();
  // The position is a timecode counted at the project's frame rate, while the total is a time
  // label rounded towards zero, so it does not claim more time than the timeline has.
  readout_->setText(timecode(editor_.frameRate(), editor_.currentTime()) + QStringLiteral(" / ") +
                    MediaTimelineRuler::timeLabel(std::isfinite(length) ? std::max(length, 0.0) : 0.0,
                                                  RoundingRule::towardZero));
}

}  // namespace Orvanta
