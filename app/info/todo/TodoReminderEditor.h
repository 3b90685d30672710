#pragma once
// The popover a todo row's bell opens: the item's text, the reminder date
// picker and Cancel / Save. It edits its own copy of the date, taken from
// the item when opened, and stores it only through the model's
// setTodoReminder; a failed save keeps it open with the user's date and
// the model's reason.
// Owner: the todo list (a Qt::Popup deleted on close). Thread: main thread.
#include <QFrame>
#include <QPointer>

#include <functional>
#include <optional>

#include "app/interfaces/info/DesktopTodoItem.h"

class QLabel;
class QPushButton;
class QScreen;

namespace Orvanta {

class AppModel;
class ReminderDatePicker;

inline constexpr int todoReminderEditorWidth = 280;

class TodoReminderEditor : public QFrame {
  Q_OBJECT
 public:
  // `dismissed` runs once, however the popover closes.
  TodoReminderEditor(DesktopTodoItem item, AppModel& model, std::function<void()> dismissed, QWidget* parent);
  ~TodoReminderEditor() override;

  const DesktopTodoItem& item() const { return item_; }
  const std::optional<QDateTime>& reminderDate() const { return reminderDate_; }
  void setReminderDate(std::optional<QDateTime> date);
  bool isSaving() const { return isSaving_; }
  ReminderDatePicker* picker() const { return picker_; }
  QPushButton* saveButton() const { return saveButton_; }
  QPushButton* cancelButton() const { return cancelButton_; }
  // The shown reason of the last failed save; empty while there is none.
  QString failureText() const;

  // Shown hung on `bounds` (global, the card's), whole on `screen`.
  void present(QRect bounds, const QScreen* screen);
  void save();
  void cancel();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  // A press outside the popover is the user's dismissal, as Cancel is.
  void mousePressEvent(QMouseEvent* event) override;
  // Refused while a save runs unless the user dismissed the popover: a
  // window its failure opens (the status menu's alert) would close the
  // popover and lose the user's date.
  void closeEvent(QCloseEvent* event) override;

 private:
  friend struct TodoReminderSaving;
  void setSaving(bool saving);
  void showFailure(const QString& message);
  void applyTextSize();
  void applyAppearance();

  DesktopTodoItem item_;
  QPointer<AppModel> model_;
  std::optional<QDateTime> reminderDate_;
  bool isSaving_ = false;
  bool cancelled_ = false;
  std::function<void()> dismissed_;
  QLabel* text_;
  ReminderDatePicker* picker_;
  QLabel* failure_;
  QPushButton* saveButton_;
  QPushButton* cancelButton_;
};

}  // namespace Orvanta
