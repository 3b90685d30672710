#include "app/info/todo/TodoReminderEditor.h"

#include <QCloseEvent>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextLayout>
#include <QTextOption>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/windows/PopoverPlacement.h"
#include "app/kit/windows/RelativeTextSize.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/model/AppModel.h"
#include "app/system/ReminderDatePicker.h"

namespace Orvanta {

namespace {

// The text as it fits two lines of `width`: broken at word boundaries, or
// anywhere inside a word longer than a line, the second line ending in an
// ellipsis when more follows.
QString firstTwoLines(const QString& given, const QFont& font, int width) {
  const QString text = given.simplified();
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine first = layout.createLine();
  if (!first.isValid()) {
    layout.endLayout();
    return text;
  }
  first.setLineWidth(width);
  const int rest = first.textStart() + first.textLength();
  layout.endLayout();
  const QString opening = text.left(rest).trimmed();
  if (rest >= text.size()) return opening;
  const QString closing = QFontMetrics(font).elidedText(text.mid(rest).trimmed(), Qt::ElideRight, width);
  return opening + u'\n' + closing;
}

}  // namespace

// The save outlives the popover: it holds the editor weakly and finishes in
// the model even when the popover has closed meanwhile.
struct TodoReminderSaving {
  static QCoro::Task<void> run(QPointer<TodoReminderEditor> editor, QPointer<AppModel> model, QUuid id,
                               std::optional<QDateTime> date) {
    if (!model) co_return;
    auto request = model->setTodoReminder(id, date);
    const bool stored = co_await request;
    if (!editor) co_return;
    editor->setSaving(false);
    if (stored) {
      editor->close();
    } else if (model) {
      editor->showFailure(model->errorMessage().value_or(QString()));
    }
  }
};

TodoReminderEditor::TodoReminderEditor(DesktopTodoItem item, AppModel& model, std::function<void()> dismissed,
                                       QWidget* parent)
    : QFrame(parent, Qt::Popup),
      item_(std::move(item)),
      model_(&model),
      reminderDate_(item_.reminderDate),
      dismissed_(std::move(dismissed)) {
  setObjectName(QStringLiteral("todoReminderEditor"));
  setAttribute(Qt::WA_DeleteOnClose);
  setFrameShape(QFrame::StyledPanel);
  setFixedWidth(todoReminderEditorWidth);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(14, 14, 14, 14);
  stack->setSpacing(12);

  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("todoReminderText"));
  text_->setTextFormat(Qt::PlainText);
  // The headline style against the popover's body text; at most two of its
  // lines, a long word broken anywhere (cut again at each text size).
  QFont headline = text_->font();
  headline.setWeight(QFont::DemiBold);
  text_->setFont(headline);
  setRelativeTextSize(*text_, 1.1);
  text_->setWordWrap(false);
  text_->setToolTip(item_.text);
  stack->addWidget(text_);

  picker_ = new ReminderDatePicker(
      OptionalDateBinding{[this] { return reminderDate_; }, [this](std::optional<QDateTime> date) { setReminderDate(date); }},
      nextWholeHour(qtDateTime(model.now())), this);
  stack->addWidget(picker_);
  // The proposal keeps up with the clock while the popover stays open.
  connect(&model, &AppModel::nowChanged, this,
          [this] { if (model_) picker_->setDefaultDate(nextWholeHour(qtDateTime(model_->now()))); });

  // Why the last save failed (a past time, no notification service): the
  // model's message, else the user would see only a popover that stays.
  failure_ = new QLabel(this);
  failure_->setObjectName(QStringLiteral("todoReminderFailure"));
  failure_->setTextFormat(Qt::PlainText);
  failure_->setWordWrap(true);
  failure_->setStyleSheet(QStringLiteral("QLabel { color: rgb(255, 59, 48); }"));
  failure_->hide();
  stack->addWidget(failure_);

  auto* buttons = new QHBoxLayout;
  cancelButton_ = new QPushButton(tr("Cancel"), this);
  saveButton_ = new QPushButton(tr("Save"), this);
  saveButton_->setDefault(true);
  buttons->addWidget(cancelButton_);
  buttons->addStretch(1);
  buttons->addWidget(saveButton_);
  stack->addLayout(buttons);
  connect(cancelButton_, &QPushButton::clicked, this, &TodoReminderEditor::cancel);
  connect(saveButton_, &QPushButton::clicked, this, &TodoReminderEditor::save);
  // A popup window takes no font from the list that opens it: it takes the
  // text size itself, and follows it while open.
  connect(&model, &AppModel::appFontSizeChanged, this, &TodoReminderEditor::applyTextSize);
  // Nor its palette: it takes the desktop's appearance, also while open.
  setAutoFillBackground(true);
  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, &TodoReminderEditor::applyAppearance);
  connect(&model, &AppModel::tessarineThemeColorChanged, this, &TodoReminderEditor::applyAppearance);
  applyAppearance();
  applyTextSize();
}

void TodoReminderEditor::applyAppearance() {
  if (!model_) return;
  const QColor accent = tintColor(model_->tessarineThemeColor());
  setPalette(desktopControlsPalette(modulePalette(*model_), accent, palette()));
  // The default action's face is the theme colour, under the label that
  // reads there, not the surface's text.
  tintProminent(saveButton_, accent);
}

void TodoReminderEditor::applyTextSize() {
  if (!model_) return;
  applyingAppFontSize(*this, model_->appFontSize());
  text_->setText(firstTwoLines(item_.text, text_->font(), todoReminderEditorWidth - 28));
  remeasurePickersAndSteppers(*this);
  // The window's least size follows its content before it is sized: a
  // smaller text size makes it shorter.
  if (QLayout* stack = layout()) stack->activate();
  adjustSize();
}

TodoReminderEditor::~TodoReminderEditor() {
  if (auto dismissed = std::exchange(dismissed_, {})) dismissed();
}

void TodoReminderEditor::setReminderDate(std::optional<QDateTime> date) {
  if (date == reminderDate_) return;
  reminderDate_ = std::move(date);
  picker_->reload();
  adjustSize();
}

void TodoReminderEditor::present(QRect bounds, const QScreen* screen) {
  // Taller with a date or a failure's reason: still on the card's edge and
  // whole on its screen.
  presentOnBounds(*this, bounds, screen);
}

void TodoReminderEditor::showFailure(const QString& message) {
  failure_->setText(message);
  failure_->setVisible(!message.isEmpty());
  adjustSize();
}

QString TodoReminderEditor::failureText() const { return failure_->isVisible() ? failure_->text() : QString(); }

void TodoReminderEditor::setSaving(bool saving) {
  isSaving_ = saving;
  saveButton_->setText(saving ? tr("Saving…") : tr("Save"));
  saveButton_->setEnabled(!saving);
}

void TodoReminderEditor::save() {
  if (isSaving_) return;
  showFailure({});
  setSaving(true);
  auto task = TodoReminderSaving::run(QPointer<TodoReminderEditor>(this), model_, item_.id, reminderDate_);
  Q_UNUSED(task);
}

// The user's Cancel (or a press outside) closes in both states; a running
// save completes in the model without the popover.
void TodoReminderEditor::cancel() {
  cancelled_ = true;
  close();
}

void TodoReminderEditor::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    save();
    return;
  }
  if (event->matches(QKeySequence::Cancel)) {
    cancel();
    return;
  }
  QFrame::keyPressEvent(event);
}

void TodoReminderEditor::mousePressEvent(QMouseEvent* event) {
  // The popup's own handling closes it for a press outside; that close must
  // not wait for a running save, or the popup keeps the pointer meanwhile.
  if (!rect().contains(event->position().toPoint())) cancelled_ = true;
  QFrame::mousePressEvent(event);
}

void TodoReminderEditor::closeEvent(QCloseEvent* event) {
  if (isSaving_ && !cancelled_) {
    event->ignore();
    return;
  }
  QFrame::closeEvent(event);
}

void TodoReminderEditor::hideEvent(QHideEvent* event) {
  QFrame::hideEvent(event);
  if (auto dismissed = std::exchange(dismissed_, {})) dismissed();
}

}  // namespace Orvanta
