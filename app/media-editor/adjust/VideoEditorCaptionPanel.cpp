/*
 * Shows the model's captions in a column of controls and sends each edit back to the model. Data
 * runs in a circle: a control's handler calls the model, the model's signals call refresh, and
 * refresh writes the stored values into the widgets. To keep that circle from feeding itself,
 * refresh writes only what differs or blocks the widget's signals, and handlers skip values that
 * are already stored. The selected cue is handled as a copy, so nothing changes in the project
 * until updateCaption is called. The file actions are coroutines that may resume after the panel
 * is gone.
 */
#include "app/kit/symbols/SymbolIcons.h"
#include "app/media-editor/adjust/VideoEditorCaptionPanel.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFileDialog>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/media-editor/adjust/VideoEditorPanelInk.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/dialogs/FileDialogs.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

// Written in the user's locale, the same one typedSeconds reads, so a shown number can be read
// back.
QString secondsText(double seconds) { return QLocale().toString(seconds, 'f', 3); }

// The cue's text on a faint rounded ground, padded 7 points; it grows with
// its lines from two to five, then scrolls.
class CaptionTextGround final : public QWidget {
 public:
  static constexpr int padding = 7;
  static constexpr int fewestLines = 2, mostLines = 5;

  CaptionTextGround(QPlainTextEdit* text, QWidget* parent) : QWidget(parent), text_(text) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    text->setParent(this);
    text->setFrameShape(QFrame::NoFrame);
    // With no margin of the document's own, the height is exactly lines times spacing plus the
    // padding counted in fitLines.
    text->document()->setDocumentMargin(0);
    text->viewport()->setAutoFillBackground(false);
    text->setAutoFillBackground(false);
    QPalette clear = text->palette();
    // The editor's own background must be clear, or it would cover the rounded ground painted
    // behind it.
    clear.setColor(QPalette::Base, Qt::transparent);
    text->setPalette(clear);
    layout->addWidget(text);
    // The layout reports a new size when lines are added, removed or wrapped differently, and each
    // report fits the ground again.
    connect(text->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitLines(); });
    fitLines();
  }

  void setInk(const QColor& ink) {
    ink_ = ink;
    // The line spacing may have changed with the font, so the height is worked out again;
    // setAppearance sets the font before it calls this.
    fitLines();
    update();
  }

  int shownLines() const {
    // Wrapped lines count as lines here. One line still gives 2, three give 3, and nine give 5.
    return std::clamp(text_->document()->lineCount(), fewestLines, mostLines);
  }

  void fitLines() {
    // With a line spacing of 12, three lines make 3 × 12 + 14 = 50.
    const int height = shownLines() * text_->fontMetrics().lineSpacing() + 2 * padding;
    // The minimum is compared as well because a layout can happen to give the right height without
    // it being fixed.
    if (height != this->height() || minimumHeight() != height) setFixedHeight(height);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(panelInk(ink_, 0.04));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
  }

 private:
  QPlainTextEdit* text_;
  QColor ink_ = Qt::black;
};

// The whole trimmed text must be a number in the locale. Empty text, stray letters, infinity and
// NaN all give none, which callers treat as "keep the stored value".
std::optional<double> typedSeconds(const QString& text) {
  bool ok = false;
  const double value = QLocale().toDouble(text.trimmed(), &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

QLineEdit* secondsField(const QString& placeholder, const QString& accessibleName, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setPlaceholderText(placeholder);
  field->setAccessibleName(accessibleName);
  field->setFixedWidth(65);
  return field;
}

}  // namespace

VideoEditorCaptionInspector::FileChooser VideoEditorCaptionInspector::standardImportChooser() {
  // The lambda captures nothing, so the running coroutine does not depend on the function object
  // that started it staying alive.
  return [](QWidget* parent) -> QCoro::Task<std::optional<QString>> {
    auto choosing = openFileDialog(
        parent, {.message = tr("Import SRT subtitles. This replaces the current caption lane; Undo restores it."),
                 .nameFilter = tr("SubRip subtitles (*.srt)"),
                 .modality = Qt::WindowModal});
    co_return firstChosen(co_await choosing);
  };
}

VideoEditorCaptionInspector::FileChooser VideoEditorCaptionInspector::standardExportChooser() {
  return [](QWidget* parent) -> QCoro::Task<std::optional<QString>> {
    auto choosing = openFileDialog(parent, {.acceptMode = QFileDialog::AcceptSave,
                                            .fileMode = QFileDialog::AnyFile,
                                            .nameFilter = tr("SubRip subtitles (*.srt)"),
                                            .proposedName = QStringLiteral("Orvanta-Captions.srt"),
                                            .defaultSuffix = QStringLiteral("srt"),
                                            .modality = Qt::WindowModal});
    co_return firstChosen(co_await choosing);
  };
}

VideoEditorCaptionInspector::VideoEditorCaptionInspector(VideoEditorModel& editor, QWidget* parent)
    : QWidget(parent),
      editor_(editor),
      chooseImport_(standardImportChooser()),
      chooseExport_(standardExportChooser()) {
  setObjectName(QStringLiteral("videoEditorCaptionInspector"));
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(9);

  auto* header = new QHBoxLayout;
  title_ = new QLabel(tr("Captions"), this);
  header->addWidget(title_);
  header->addStretch(1);
  menuButton_ = new HoverButton(QString(), this);
  menuButton_->setLeadingSymbol(QStringLiteral("ellipsis"));
  menuButton_->setObjectName(QStringLiteral("captionMenu"));
  menuButton_->setAccessibleName(tr("Caption actions"));
  menuButton_->setContentPadding(4, 0);
  menu_ = new QMenu(menuButton_);
  connect(menu_->addAction(tr("Import SRT…")), &QAction::triggered, this, &VideoEditorCaptionInspector::importSRT);
  // Kept as a member because refresh disables it while there are no cues.
  exportAction_ = menu_->addAction(tr("Export SRT…"));
  connect(exportAction_, &QAction::triggered, this, &VideoEditorCaptionInspector::exportSRT);
  connect(menuButton_, &QAbstractButton::clicked, this,
          [this] { menu_->popup(menuButton_->mapToGlobal(QPoint(0, menuButton_->height()))); });
  header->addWidget(menuButton_);
  stack->addLayout(header);

  // Everything but the header sits in this widget, so refresh can hide it in one call while the
  // import menu stays within reach for a project without cues.
  body_ = new QWidget(this);
  auto* body = new QVBoxLayout(body_);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(9);
  stack->addWidget(body_);

  auto* navigator = new QHBoxLayout;
  previous_ = new HoverButton(QString(), body_);
  previous_->setLeadingSymbol(QStringLiteral("chevron.left"));
  previous_->setSymbolSize(11);
  previous_->setObjectName(QStringLiteral("captionPrevious"));
  previous_->setToolTip(tr("Previous caption"));
  previous_->setAccessibleName(tr("Previous caption"));
  connect(previous_, &QAbstractButton::clicked, this, [this] { editor_.selectAdjacentCaption(-1); });
  navigator_ = new QLabel(body_);
  navigator_->setObjectName(QStringLiteral("captionNavigator"));
  next_ = new HoverButton(QString(), body_);
  next_->setLeadingSymbol(QStringLiteral("chevron.right"));
  next_->setSymbolSize(11);
  next_->setObjectName(QStringLiteral("captionNext"));
  next_->setToolTip(tr("Next caption"));
  next_->setAccessibleName(tr("Next caption"));
  connect(next_, &QAbstractButton::clicked, this, [this] { editor_.selectAdjacentCaption(1); });
  navigator->addWidget(previous_);
  navigator->addWidget(navigator_);
  navigator->addWidget(next_);
  navigator->addStretch(1);
  body->addLayout(navigator);

  burn_ = new QCheckBox(tr("Burn into video"), body_);
  burn_->setObjectName(QStringLiteral("captionBurn"));
  connect(burn_, &QCheckBox::toggled, this, [this](bool on) { editor_.setBurnsCaptions(on); });
  body->addWidget(burn_);

  auto* offsetRow = new QHBoxLayout;
  offsetTitle_ = new QLabel(tr("Offset"), body_);
  offset_ = secondsField(tr("Seconds"), tr("Caption offset in seconds"), body_);
  offset_->setObjectName(QStringLiteral("captionOffset"));
  offset_->setText(secondsText(0));
  // Leaving the field stores a readable number and rewrites it with three decimals; an unreadable
  // one is replaced by the last good offset. After 1.5 has been stored, typing "abc" brings back
  // 1.5.
  connect(offset_, &QLineEdit::editingFinished, this, [this] {
    if (const auto typed = typedSeconds(offset_->text())) offsetSeconds_ = *typed;
    offset_->setText(secondsText(offsetSeconds_));
  });
  offsetUnit_ = new QLabel(tr("s"), body_);
  apply_ = new HoverButton(tr("Apply"), body_);
  apply_->setObjectName(QStringLiteral("captionApply"));
  connect(apply_, &QAbstractButton::clicked, this, [this] {
    // The field is read again here because pressing the button need not have ended the edit in the
    // field.
    if (const auto typed = typedSeconds(offset_->text())) offsetSeconds_ = *typed;
    editor_.shiftCaptions(offsetSeconds_);
    // Back to zero, so a second press does not shift the cues by the same amount again.
    offsetSeconds_ = 0;
    offset_->setText(secondsText(0));
  });
  offsetRow->addWidget(offsetTitle_);
  offsetRow->addWidget(offset_);
  offsetRow->addWidget(offsetUnit_);
  offsetRow->addStretch(1);
  offsetRow->addWidget(apply_);
  body->addLayout(offsetRow);

  cueEditor_ = new QWidget(body_);
  auto* cue = new QVBoxLayout(cueEditor_);
  cue->setContentsMargins(0, 0, 0, 0);
  cue->setSpacing(9);
  text_ = new QPlainTextEdit(cueEditor_);
  text_->setObjectName(QStringLiteral("captionText"));
  text_->setPlaceholderText(tr("Caption"));
  text_->setAccessibleName(tr("Caption"));
  // Tab moves on to the timing fields instead of typing a tab into the caption.
  text_->setTabChangesFocus(true);
  textGround_ = new CaptionTextGround(text_, cueEditor_);
  textGround_->setObjectName(QStringLiteral("captionTextGround"));
  // Every change of the text goes to the model at once. The comparison stops a call that would
  // change nothing, and by the time refresh runs the stored text equals the typed one, so the
  // cursor is left alone.
  connect(text_, &QPlainTextEdit::textChanged, this, [this] {
    auto cue = selectedCue();
    if (!cue || cue->text == text_->toPlainText()) return;
    cue->text = text_->toPlainText();
    editor_.updateCaption(*cue);
  });
  cue->addWidget(textGround_);
  auto* timing = new QHBoxLayout;
  start_ = secondsField(tr("Start"), tr("Caption start in seconds"), cueEditor_);
  start_->setObjectName(QStringLiteral("captionStart"));
  // Start and end share commitTiming; the member pointer tells it which of the cue's times the
  // field stands for.
  connect(start_, &QLineEdit::editingFinished, this, [this] { commitTiming(start_, &VideoEditorCaption::start); });
  arrow_ = new QLabel(QStringLiteral("→"), cueEditor_);
  arrow_->setObjectName(QStringLiteral("captionTimingArrow"));
  end_ = secondsField(tr("End"), tr("Caption end in seconds"), cueEditor_);
  end_->setObjectName(QStringLiteral("captionEnd"));
  connect(end_, &QLineEdit::editingFinished, this, [this] { commitTiming(end_, &VideoEditorCaption::end); });
  delete_ = new HoverButton(QString(), cueEditor_);
  delete_->setObjectName(QStringLiteral("captionDelete"));
  delete_->setLeadingSymbol(QStringLiteral("trash"));
  delete_->setToolTip(tr("Delete caption"));
  delete_->setAccessibleName(tr("Delete caption"));
  connect(delete_, &QAbstractButton::clicked, this, [this] {
    if (const auto cue = selectedCue()) editor_.removeCaption(cue->id);
  });
  timing->addWidget(start_);
  timing->addWidget(arrow_);
  timing->addWidget(end_);
  timing->addStretch(1);
  timing->addWidget(delete_);
  cue->addLayout(timing);
  body->addWidget(cueEditor_);
  placeholder_ = new QLabel(tr("Select a caption in the lane to edit it."), body_);
  placeholder_->setObjectName(QStringLiteral("captionPlaceholder"));
  placeholder_->setWordWrap(true);
  body->addWidget(placeholder_);

  for (auto signal : {&VideoEditorModel::captionsChanged, &VideoEditorModel::selectionChanged,
                      &VideoEditorModel::burnsCaptionsChanged}) {
    connect(&editor_, signal, this, &VideoEditorCaptionInspector::refresh);
  }
  // Must come last: it styles every widget made above and ends in refresh, which gives them their
  // first values. White serves until the owner passes its ink.
  setAppearance(Qt::white);
}

VideoEditorCaptionInspector::~VideoEditorCaptionInspector() {
  // A focused field reports its edit as it loses the focus while the panel
  // goes: nothing is left to take it.
  for (QLineEdit* field : {offset_, start_, end_}) disconnect(field, nullptr, this, nullptr);
}

// An empty function is allowed and turns the matching action into one that does nothing.
void VideoEditorCaptionInspector::setFileChoosers(FileChooser chooseImport, FileChooser chooseExport) {
  chooseImport_ = std::move(chooseImport);
  chooseExport_ = std::move(chooseExport);
}

void VideoEditorCaptionInspector::setAppearance(const QColor& ink) {
  // Fixed sizes: the application's text size leaves this panel as it is.
  const auto paint = [&](QWidget* widget, double points, QFont::Weight weight, double opacity) {
    stylePanelText(widget, points, weight, panelInk(ink, opacity));
  };
  paint(title_, 10, QFont::DemiBold, 0.7);
  paint(menuButton_, 10, QFont::DemiBold, 0.7);
  for (QWidget* widget : std::initializer_list<QWidget*>{navigator_, burn_, offsetTitle_, apply_, previous_, next_}) {
    paint(widget, 9, QFont::Medium, 0.7);
  }
  for (QWidget* widget : std::initializer_list<QWidget*>{offsetUnit_, placeholder_, arrow_}) {
    paint(widget, 9, QFont::Medium, 0.4);
  }
  // The editable fields get only the font here. It has to be set before setInk below, which
  // measures the line height from it.
  for (QWidget* field : std::initializer_list<QWidget*>{offset_, start_, end_, text_}) field->setFont(fixedFont(9, QFont::Medium));
  // The cast holds because the constructor puts nothing else in textGround_; the header knows it
  // only as a QWidget since the class is local to this source.
  static_cast<CaptionTextGround*>(textGround_)->setInk(ink);
  refresh();
}

bool VideoEditorCaptionInspector::textEditorIsFocused() const {
  return text_->hasFocus() || start_->hasFocus() || end_->hasFocus() || offset_->hasFocus();
}

QCoro::Task<> VideoEditorCaptionInspector::importSRT() {
  if (!chooseImport_) co_return;
  // The panel can be deleted while the dialog is open. The guard lives in the coroutine, so it can
  // be asked after the wait without touching a member.
  const QPointer<VideoEditorCaptionInspector> self(this);
  auto choosing = chooseImport_(window());
  const auto path = co_await choosing;
  // No path means the dialog was cancelled, and the captions stay as they are.
  if (!self || !path) co_return;
  editor_.importCaptionsFile(*path);
}

QCoro::Task<> VideoEditorCaptionInspector::exportSRT() {
  // Checked here as well as on the menu action, because this method is public and can be called
  // without the menu.
  if (!chooseExport_ || editor_.captions().empty()) co_return;
  const QPointer<VideoEditorCaptionInspector> self(this);
  auto choosing = chooseExport_(window());
  const auto path = co_await choosing;
  if (!self || !path) co_return;
  editor_.exportCaptionsFile(*path);
}

// Gives a copy of the selected cue, or none without a selection. Changing the copy has no effect
// until it is handed to updateCaption.
std::optional<VideoEditorCaption> VideoEditorCaptionInspector::selectedCue() const {
  const auto index = editor_.selectedCaptionIndex();
  if (!index) return std::nullopt;
  return editor_.captions()[*index];
}

void VideoEditorCaptionInspector::commitTiming(QLineEdit* field, double VideoEditorCaption::*time) {
  auto cue = selectedCue();
  if (!cue) return;
  const auto typed = typedSeconds(field->text());
  // A number equal to the stored one makes no model call, so merely passing through the field
  // leaves no edit behind.
  if (typed && *typed != (*cue).*time) {
    (*cue).*time = *typed;
    editor_.updateCaption(*cue);
  }
  // A refused or unreadable number shows the stored one again.
  const auto stored = selectedCue();
  // Written even while the field has the focus, which refresh would respect: after Return on "1.5"
  // this line is what shows it with three decimals.
  if (stored) field->setText(secondsText((*stored).*time));
}

// Copies the model's state into the widgets, never the other way. It runs on each of the three
// connected signals and at the end of setAppearance, so it must stand being called at any time,
// also in the middle of typing.
void VideoEditorCaptionInspector::refresh() {
  const auto& captions = editor_.captions();
  exportAction_->setEnabled(!captions.empty());
  body_->setVisible(!captions.empty());
  // The widgets below keep their old contents while hidden; the next refresh with cues fills them
  // again.
  if (captions.empty()) return;
  const auto index = editor_.selectedCaptionIndex();
  const auto cue = selectedCue();
  const auto count = captions.size();
  // The index counts from zero: index 2 among 7 cues reads "Cue 3 of 7".
  navigator_->setText(index ? tr("Cue %1 of %2").arg(*index + 1).arg(count) : tr("Select caption"));
  // The row's text stays its name beside the value.
  navigator_->setAccessibleName(navigator_->text());
  // All three values go into a single arg call, which replaces them in one pass. Chained calls
  // would also replace a "%2" that happens to stand in the caption's own text.
  setAccessibleValue(*navigator_, cue ? QStringLiteral("%1, %2 → %3")
                                            .arg(cue->text, QString::asprintf("%.3f", cue->start),
                                                 QString::asprintf("%.3f", cue->end))
                                      : QString());
  // Without a selection both arrows stay enabled. With 7 cues, index 0 disables the left one and
  // index 6 the right one, as 6 + 1 is not below 7.
  previous_->setEnabled(!index || *index > 0);
  next_->setEnabled(!index || *index + 1 < count);
  if (burn_->isChecked() != editor_.burnsCaptions()) {
    // Without the blocker, setting the box would fire toggled and send the model's own value back
    // to it.
    const QSignalBlocker quiet(burn_);
    burn_->setChecked(editor_.burnsCaptions());
  }
  cueEditor_->setVisible(cue.has_value());
  placeholder_->setVisible(!cue);
  if (!cue) return;
  // setPlainText moves the cursor to the start and clears the field's undo history, so it is
  // called only when the text really differs, as after selecting another cue or an undo.
  if (text_->toPlainText() != cue->text) {
    // Blocks the editor's signals alone; the document's layout still reports its size, so the
    // ground keeps fitting the new text.
    const QSignalBlocker quiet(text_);
    text_->setPlainText(cue->text);
  }
  for (auto [field, value] : {std::pair{start_, cue->start}, std::pair{end_, cue->end}}) {
    // A focused field holding a readable number is left alone, so a refresh cannot overwrite what
    // is being typed. Unfocused fields, and focused ones whose text is no number, take the stored
    // value.
    if (!field->hasFocus() || !typedSeconds(field->text())) field->setText(secondsText(value));
  }
}

}  // namespace Orvanta
