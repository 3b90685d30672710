#pragma once
// The mini calendar: a month view (header with navigation and the SYNC
// badge, the weekday row, one cell per day with a mark for today and a dot
// for days with content) and the day view of one selected day (its events,
// its entry with autosave and reminder, a status line). Both faces share one
// set of view state; all data lives in AppModel, and the entries are written
// only through AppModel::saveCalendarEntry.
//
// The day view is in one of three states: reading, editing (isEditing) and
// saving (isSaving, started by a commit). Changes while editing autosave
// 0.5 s after the last one; a commit saves at once and reloads the stored
// entry; back, Close and Escape close the day once their save finished.
//
// While shown, the module refreshes the displayed month's shared-calendar
// events at once and every 60 seconds, and again whenever the month or the
// sync state changes.
//
// Owner: its card. Thread: main thread only. Save tasks outlive the view.
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <stop_token>

class QLabel;
class QGridLayout;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace Orvanta {

class DesktopPaintedButton;

class AppModel;
class DesktopIconButton;
class HoverButton;
class ReminderDatePicker;

class OutsidePressWatch;

class DesktopCalendarModule : public QWidget {
  Q_OBJECT
 public:
  explicit DesktopCalendarModule(AppModel& model, QWidget* parent = nullptr);
  ~DesktopCalendarModule() override;

  // View state.
  const QDateTime& displayedMonth() const { return displayedMonth_; }
  const std::optional<QDate>& selectedDate() const { return selectedDate_; }
  const QString& draft() const { return draft_; }
  const std::optional<QDateTime>& reminderDate() const { return reminderDate_; }
  bool isEditing() const { return isEditing_; }
  bool isSaving() const { return isSaving_; }
  bool showsReminderEditor() const { return showsReminderEditor_; }
  bool hasPendingAutoSave() const { return autoSaveTask_.has_value(); }
  bool editorIsFocused() const { return editorIsFocused_; }
  // Why the reminder of the last save was not kept, until the next change.
  const std::optional<QString>& reminderFailure() const { return reminderFailure_; }

  // Month view.
  void shiftMonth(int months);
  void selectDay(const QDate& day);
  QStringList weekdaySymbols() const;
  QList<std::optional<QDate>> monthDays() const;
  bool showsSyncBadge() const;
  void pressSyncBadge();

  // Day view actions.
  void beginEditing();
  void focusEditorIfEditing();
  void openReminderEditor();
  void commitEditing(const QDate& day, bool closeAfterSaving);
  void scheduleAutoSave(const QDate& day);
  void closeDay();
  // The editor's and the picker's writes, with their change handlers.
  void setDraft(const QString& text);
  void setReminderDate(const std::optional<QDateTime>& date);
  // The popover's flag; closing it commits without closing the day.
  void setShowsReminderEditor(bool shown);
  // A mouse-down outside the day view while the observer is active.
  bool clickAwayObserverIsActive() const;
  void clickAway();

  // What the day view shows.
  QString saveStatusText() const;
  QString entryReaderText() const;
  QString footerButtonText() const;
  QString reminderButtonSymbol() const;
  bool footerButtonEnabled() const;
  bool showsEventsArea() const;
  QString refreshIdentity() const;
  QWidget* reminderPopover() const { return popover_; }

  bool eventFilter(QObject* watched, QEvent* event) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  friend struct CalendarModuleTasks;

  void buildMonthFace();
  void buildDayFace();
  void render();
  void renderMonth();
  void renderDay();
  void rebuildGrid();
  void updateRefreshTask();
  void refreshAppleCalendarData();
  void finishCommit(const QDate& day, bool closeAfterSaving);
  void noteReminderOutcome(const QDate& day, const std::optional<QDateTime>& asked);
  void cancelAutoSave();
  void onDraftOrReminderChanged();
  void setClickAwayActive(bool active);
  bool syncWithFullAccess() const;

  AppModel& model_;
  QDateTime displayedMonth_;
  std::optional<QDate> selectedDate_;
  QString draft_;
  std::optional<QDateTime> reminderDate_;
  bool isEditing_ = false;
  bool isSaving_ = false;
  bool showsReminderEditor_ = false;
  std::optional<std::stop_source> autoSaveTask_;
  bool editorIsFocused_ = false;
  std::optional<QString> reminderFailure_;

  QString refreshIdentity_;
  QTimer* refreshTimer_;
  bool clickAwayActive_ = false;
  // Presses outside the application's windows, while the day is edited.
  OutsidePressWatch* outsidePresses_ = nullptr;
  QDate renderedToday_;

  QStackedWidget* faces_;
  // Month face.
  QWidget* monthFace_;
  DesktopIconButton* previousButton_;
  QLabel* monthTitle_;
  DesktopIconButton* nextButton_;
  DesktopPaintedButton* syncBadge_;
  QWidget* grid_;
  QGridLayout* gridLayout_;
  // Day face: made when a day is first opened.
  QWidget* dayFace_ = nullptr;
  DesktopIconButton* backButton_ = nullptr;
  QLabel* dayTitle_ = nullptr;
  DesktopIconButton* reminderButton_ = nullptr;
  QScrollArea* eventsArea_ = nullptr;
  QWidget* eventsList_ = nullptr;
  QVBoxLayout* eventsLayout_ = nullptr;
  QWidget* entryArea_ = nullptr;
  QPlainTextEdit* reader_ = nullptr;
  QPlainTextEdit* editor_ = nullptr;
  DesktopIconButton* pencilButton_ = nullptr;
  QLabel* status_ = nullptr;
  HoverButton* footerButton_ = nullptr;
  QPointer<QWidget> popover_;
  ReminderDatePicker* picker_ = nullptr;
};

}  // namespace Orvanta
