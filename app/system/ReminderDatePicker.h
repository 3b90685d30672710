#pragma once
// The reminder editor shared by the calendar's day entries and the todo
// list: "Set reminder" while no date is set, otherwise a date-and-time
// picker labelled "Reminder" with "Remove reminder". The date belongs to the
// caller, reached through a binding; the picker keeps no state of its own.
// Also the default dates: the next whole hour, and a day's 09:00.
// Owner: its parent widget. Thread: main thread only.
#include <QDate>
#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QDateTimeEdit;
class QLabel;
class QPushButton;

namespace Orvanta {

class HoverButton;

// The start of the hour holding `date`, plus one hour, in local time (a
// time on the hour gives the following hour).
QDateTime nextWholeHour(const QDateTime& date);
// 09:00 local of `day` when that is later than `now`, else the next whole
// hour after `now`.
QDateTime defaultReminderDate(const QDate& day, const QDateTime& now);

struct OptionalDateBinding {
  std::function<std::optional<QDateTime>()> get;
  std::function<void(std::optional<QDateTime>)> set;
};

class ReminderDatePicker : public QWidget {
  Q_OBJECT
 public:
  ReminderDatePicker(OptionalDateBinding reminderDate, QDateTime defaultDate, QWidget* parent = nullptr);

  // Shows the state of the bound date again (after a change elsewhere).
  void reload();
  // The date proposed while none is set, when the time it follows moves on.
  void setDefaultDate(const QDateTime& date);
  const QDateTime& defaultDate() const { return defaultDate_; }
  // The wall time "Set reminder" compares with; replaceable for tests.
  std::function<QDateTime()> currentTime = [] { return QDateTime::currentDateTime(); };

  void pressSetReminder();
  void pressRemoveReminder();
  bool showsPicker() const;
  QPushButton* setButton() const { return setButton_; }
  QDateTimeEdit* dateEdit() const { return edit_; }
  HoverButton* removeButton() const { return removeButton_; }

 private:
  OptionalDateBinding reminderDate_;
  QDateTime defaultDate_;
  QPushButton* setButton_;
  QWidget* pickerRow_;
  QDateTimeEdit* edit_;
  HoverButton* removeButton_;
};

}  // namespace Orvanta
