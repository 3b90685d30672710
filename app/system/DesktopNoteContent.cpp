/*
 * Shows the note in a reader label and puts a text editor in the same place while isEditing_ is
 * set. Beginning or ending an edit, and the model's change signals, lead to refresh, which sets
 * fonts, colours, geometry and visibility from the model and that flag. Typed text goes from the
 * editor into the model, whose change signal returns through syncEditorText and finds the texts
 * already equal. eventFilter watches the editor, the note area and, during an edit, the whole
 * application for events that end the edit or change the width.
 */
#include "app/system/DesktopNoteContent.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

#include "app/model/AppModel.h"
#include "app/model/DesktopContentMetrics.h"
#include "app/kit/desktop-panels/DesktopClickArea.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

namespace {
constexpr int buttonSize = 18;

// The reader shows a few lines of the note: a label given a long note's
// whole text lays all of it out on every paint. This start is far more than
// the lines that fit.
constexpr qsizetype shownCharacters = 8000;
}  // namespace

DesktopNoteContent::DesktopNoteContent(AppModel& model, int lineLimit, QWidget* parent)
    : QWidget(parent), model_(model), lineLimit_(lineLimit) {
  setObjectName(QStringLiteral("moduleView.notepad"));
  auto* layout = new QVBoxLayout(this);
  // The card's title row names the note; the note area starts below it.
  layout->setContentsMargins(12, moduleCardTitleRowHeight, 12, 10);
  layout->setSpacing(5);

  // The reader, click area and editor overlap inside area_ with no layout between them, so refresh
  // places them by hand. The filter on area_ reports the resize that gives them their new width.
  area_ = new QWidget(this);
  area_->installEventFilter(this);
  reader_ = plainLabel(area_);
  reader_->setWordWrap(true);
  reader_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  clickArea_ = new DesktopClickArea(tr("Click to edit note"), [this] { beginEditing(); }, area_);
  clickArea_->setObjectName(QStringLiteral("noteClickArea"));
  // The text under it is what a click edits.
  clickArea_->setCursor(Qt::IBeamCursor);
  editor_ = new QPlainTextEdit(area_);
  editor_->setFrameShape(QFrame::NoFrame);
  editor_->setAccessibleName(tr("Desktop note"));
  editor_->setPlaceholderText(tr("Type a note\u2026"));
  editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  editor_->viewport()->setAutoFillBackground(false);
  editor_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
  // With no document margin the editor's text starts at the area's corner, where the reader is
  // placed too.
  editor_->document()->setDocumentMargin(0);
  editor_->installEventFilter(this);
  editor_->hide();
  layout->addWidget(area_);

  // In the card's header row, after the "NOTE" title.
  button_ = new DesktopIconButton(QStringLiteral("pencil"), tr("Edit note"), Qt::white, true,
                                  [this] { toggleEditing(); }, this);
  button_->setFixedSize(buttonSize, buttonSize);
  setModuleTitleAccessory(this, button_);

  connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
    if (!isEditing_) return;
    const QString text = editor_->toPlainText();
    if (text != model_.desktopNote()) model_.setDesktopNote(text);
  });
  // Runs for the editor's own writes as well as for changes made elsewhere; the height has to
  // follow the text in both cases.
  connect(&model, &AppModel::desktopNoteChanged, this, [this] {
    syncEditorText();
    refresh();
  });
  connect(&model, &AppModel::appFontSizeChanged, this, &DesktopNoteContent::refresh);
  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, &DesktopNoteContent::refresh);
  refresh();
}

// The application filter is installed only during an edit; removing it when it is not installed
// does nothing.
DesktopNoteContent::~DesktopNoteContent() { qApp->removeEventFilter(this); }

// The note's own height up to a cap of lineLimit_ lines: a short note takes only what it needs, a
// longer one gets the cap and noteNeedsScrolling turns true.
double DesktopNoteContent::noteTextAreaHeight() const {
  const double fontScale = scale(model_.appFontSize());
  return std::min(desktopNoteTextHeight(model_.desktopNote(), fontScale), desktopNoteLinesHeight(lineLimit_, fontScale));
}

bool DesktopNoteContent::noteNeedsScrolling() const {
  const double fontScale = scale(model_.appFontSize());
  return desktopNoteLinesHeight(lineLimit_, fontScale) < desktopNoteTextHeight(model_.desktopNote(), fontScale);
}

bool DesktopNoteContent::editorIsFocused() const { return editor_->hasFocus(); }

void DesktopNoteContent::toggleEditing() {
  if (isEditing_) {
    endEditing();
  } else {
    beginEditing();
  }
}

// The flag is set first because refresh and the queued focus call both read it. Focus is taken
// only after the current event has been handled, when the editor is already visible.
void DesktopNoteContent::beginEditing() {
  isEditing_ = true;
  syncEditorText();
  // Mouse-downs anywhere in the application end editing when they fall
  // outside the note.
  qApp->installEventFilter(this);
  refresh();
  QMetaObject::invokeMethod(
      this, [self = QPointer<DesktopNoteContent>(this)] { if (self) self->focusEditorIfEditing(); },
      Qt::QueuedConnection);
}

// The edit may have ended between the queueing and this call, hence the check. Activating the
// window and moving the focus can send the editor a FocusOut of its own; settingFocus_ makes
// eventFilter ignore it.
void DesktopNoteContent::focusEditorIfEditing() {
  if (!isEditing_) return;
  settingFocus_ = true;
  window()->activateWindow();
  editor_->setFocus(Qt::OtherFocusReason);
  editor_->moveCursor(QTextCursor::End);
  settingFocus_ = false;
}

// Clearing the focus queues a focus check through eventFilter, but by the time it runs isEditing_
// is false and editorFocusDidChange does nothing. There is no text to save here, since the model
// already has it.
void DesktopNoteContent::endEditing() {
  if (editor_->hasFocus()) editor_->clearFocus();
  if (!isEditing_) return;
  isEditing_ = false;
  qApp->removeEventFilter(this);
  refresh();
}

void DesktopNoteContent::editorFocusDidChange(bool focused) {
  if (!focused && isEditing_) endEditing();
}

QString DesktopNoteContent::shownText() const { return reader_->text(); }

double DesktopNoteContent::shownTextOpacity() const { return model_.desktopNote().isEmpty() ? 0.4 : 0.72; }

QString DesktopNoteContent::headerButtonHelpText() const { return button_->toolTip(); }

// Replacing the text resets the caret, so equal texts return early; otherwise each typed character
// would send the caret to the end. The blocker keeps setPlainText from emitting textChanged and
// writing the text back to the model.
void DesktopNoteContent::syncEditorText() {
  if (editor_->toPlainText() == model_.desktopNote()) return;
  const QSignalBlocker quiet(editor_);
  editor_->setPlainText(model_.desktopNote());
  editor_->moveCursor(QTextCursor::End);
}

void DesktopNoteContent::refresh() {
  const auto& palette = modulePalette(model_);
  const AppFontSize size = model_.appFontSize();
  // The font the note's height is measured with (DesktopContentMetrics).
  const QFont font = scaledFont(12, size, QFont::Normal);
  const QString& note = model_.desktopNote();
  reader_->setFont(font);
  reader_->setText(note.isEmpty() ? tr("Click to edit note") : unitPrefix(note, shownCharacters));
  setLabelColor(reader_, withOpacity(palette.ink, shownTextOpacity()));
  editor_->setFont(font);
  QPalette colours = editor_->palette();
  colours.setColor(QPalette::Text, withOpacity(palette.ink, 0.78));
  colours.setColor(QPalette::PlaceholderText, withOpacity(palette.ink, 0.35));
  editor_->setPalette(colours);
  editor_->setVerticalScrollBarPolicy(noteNeedsScrolling() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);

  const int height = static_cast<int>(std::ceil(noteTextAreaHeight()));
  // A changed height resizes area_, and that event calls refresh again; the second pass computes
  // the same height and so causes no further resize.
  area_->setFixedHeight(height);
  const int width = std::max(area_->width(), 1);
  // Whole lines only: a note longer than the area shows no line cut in
  // half at its foot (the area's height includes its bottom padding).
  const int lineSpacing = QFontMetrics(font).lineSpacing();
  // Integer division drops the partial line: with a spacing of 15 and a height of 50 the reader
  // gets 45. At least one line is kept, and the min below stops that line from exceeding a smaller
  // area.
  const int readerHeight = lineSpacing > 0 ? std::max(lineSpacing, height / lineSpacing * lineSpacing) : height;
  reader_->setGeometry(0, 0, width, std::min(height, readerHeight));
  // The editor keeps the reader's width: the text wraps as it did before editing.
  editor_->setGeometry(0, 0, width, height);
  clickArea_->setGeometry(0, 0, width, height);
  reader_->setVisible(!isEditing_);
  clickArea_->setVisible(!isEditing_);
  // The editor was created after the click area and would lie above it, so the click area is
  // raised. During an edit it is hidden and presses reach the editor.
  clickArea_->raise();
  editor_->setVisible(isEditing_);
  button_->update(isEditing_ ? QStringLiteral("checkmark") : QStringLiteral("pencil"),
                  isEditing_ ? tr("Done") : tr("Edit note"), withOpacity(palette.ink, 0.48),
                  palette.isForDarkWallpaper);
}

// During an edit the editor's events can pass here twice, once through the application filter and
// once through its own. Escape is consumed the first time; a doubled FocusOut only queues a second
// check, which finds the edit over.
bool DesktopNoteContent::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      endEditing();
      return true;
    }
    if (event->type() == QEvent::FocusOut && !settingFocus_) {
      // The check waits until the focus change is complete, so an editor that has regained the
      // focus by then stays open.
      QMetaObject::invokeMethod(
          this,
          [self = QPointer<DesktopNoteContent>(this)] {
            if (self && !self->editor_->hasFocus()) self->editorFocusDidChange(false);
          },
          Qt::QueuedConnection);
    }
  }
  if (watched == area_ && event->type() == QEvent::Resize) refresh();
  if (isEditing_ && event->type() == QEvent::MouseButtonPress) {
    auto* target = qobject_cast<QWidget*>(watched);
    const auto* press = static_cast<QMouseEvent*>(event);
    // Presses are also delivered to objects that are not widgets, such as the native window; those
    // are skipped. The press is not consumed, so a click outside ends the edit and still acts on
    // what it hit.
    if (target) {
      const QPoint inside = mapFromGlobal(press->globalPosition().toPoint());
      if (!rect().contains(inside)) endEditing();
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace Orvanta
