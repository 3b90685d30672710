#include "app/system/ReminderDatePicker.h"
#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/kit/hover/ControlHover.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace Orvanta {

namespace {

// The locale's short date and time without seconds: some locales' short
// form (the C locale's among them) writes them, and reminders are whole
// minutes.
QString minuteDateTimeFormat(const QLocale& locale) {
  static const QRegularExpression seconds(QStringLiteral("[:.]s{1,2}"));
  return locale.dateTimeFormat(QLocale::ShortFormat).remove(seconds);
}

}  // namespace

QDateTime nextWholeHour(const QDateTime& date) {
  const QDateTime local = date.toLocalTime();
  const QDateTime hourStart(local.date(), QTime(local.time().hour(), 0), Qt::LocalTime);
  // Added as wall-clock hours, so a change of offset keeps the whole hour.
  const QDateTime next = hourStart.isValid() ? hourStart.addSecs(3600) : QDateTime();
  return next.isValid() ? next : date.addSecs(3600);
}

QDateTime defaultReminderDate(const QDate& day, const QDateTime& now) {
  const QDateTime morning(day, QTime(9, 0), Qt::LocalTime);
  if (morning.isValid() && morning > now) return morning;
  return nextWholeHour(now);
}

ReminderDatePicker::ReminderDatePicker(OptionalDateBinding reminderDate, QDateTime defaultDate, QWidget* parent)
    : QWidget(parent), reminderDate_(std::move(reminderDate)), defaultDate_(std::move(defaultDate)) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(8);
  setButton_ = new QPushButton(tr("Set reminder"), this);
  // At its own width at the leading edge, as the stack's other rows.
  stack->addWidget(setButton_, 0, Qt::AlignLeft);

  pickerRow_ = new QWidget(this);
  auto* picker = new QVBoxLayout(pickerRow_);
  picker->setContentsMargins(0, 0, 0, 0);
  picker->setSpacing(8);
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(tr("Reminder"), pickerRow_);
  label->setTextFormat(Qt::PlainText);
  edit_ = new QDateTimeEdit(pickerRow_);
  keepWheelForScrolling(edit_);
  edit_->setCalendarPopup(true);
  edit_->setDisplayFormat(minuteDateTimeFormat(QLocale()));
  label->setBuddy(edit_);
  row->addWidget(label);
  row->addWidget(edit_, 1);
  picker->addLayout(row);
  // A plain hover button: no panel, its title at the stack's leading edge
  // and red at rest and under the pointer.
  removeButton_ = new HoverButton(tr("Remove reminder"), pickerRow_);
  removeButton_->setObjectName(QStringLiteral("reminderRemoveButton"));
  removeButton_->setTitleColor(QColor(255, 59, 48));
  picker->addWidget(removeButton_, 0, Qt::AlignLeft);
  stack->addWidget(pickerRow_);

  connect(setButton_, &QPushButton::clicked, this, &ReminderDatePicker::pressSetReminder);
  connect(removeButton_, &QPushButton::clicked, this, &ReminderDatePicker::pressRemoveReminder);
  connect(edit_, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& value) {
    if (!reminderDate_.get()) return;
    // Whole minutes: the picker shows no seconds.
    QDateTime minute = value;
    minute.setTime(QTime(value.time().hour(), value.time().minute()));
    if (reminderDate_.get() != minute) reminderDate_.set(minute);
  });
  reload();
}

void ReminderDatePicker::reload() {
  const auto date = reminderDate_.get();
  setButton_->setVisible(!date);
  pickerRow_->setVisible(date.has_value());
  // The size the caller's popover takes next follows the state at once.
  layout()->activate();
  const QSignalBlocker quiet(edit_);
  edit_->setDateTime(date.value_or(defaultDate_));
}

void ReminderDatePicker::setDefaultDate(const QDateTime& date) {
  if (date == defaultDate_) return;
  defaultDate_ = date;
  if (!reminderDate_.get()) reload();
}

void ReminderDatePicker::pressSetReminder() {
  const QDateTime proposal = nextWholeHour(currentTime());
  reminderDate_.set(defaultDate_ > proposal ? defaultDate_ : proposal);
  reload();
}

void ReminderDatePicker::pressRemoveReminder() {
  reminderDate_.set(std::nullopt);
  reload();
}

bool ReminderDatePicker::showsPicker() const { return !pickerRow_->isHidden(); }

}  // namespace Orvanta
