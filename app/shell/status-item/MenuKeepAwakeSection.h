#pragma once
// The popover's keep-awake card: start a session of a chosen length, follow
// the running one, lengthen or end it; the thermal rows; and the defaults of
// the next session (lid closed, display sleep). Every action is a command of
// the model; refusals come back through its errorMessage and safetyMessage.
// The chosen length, the custom length and unit and the open settings group
// are view state, kept while the popover closes and opens.
//
// Owner: the popover content. Thread: main thread only.
#include <QColor>
#include <QWidget>

#include <array>
#include <cstdint>

#include "app/shell/status-item/MenuBarRules.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Orvanta {

class AppModel;
class DisplaySleepNotice;
class MenuDisclosureGroup;

class MenuKeepAwakeSection : public QWidget {
  Q_OBJECT
 public:
  explicit MenuKeepAwakeSection(AppModel& model, QWidget* parent = nullptr);

  SessionLengthChoice sessionLength() const { return sessionLength_; }
  void setSessionLength(SessionLengthChoice choice);
  std::int64_t customDuration() const { return customDuration_; }
  CustomUnit customUnit() const { return customUnit_; }
  void setCustomUnit(CustomUnit unit);
  // Typed text: a whole number in the user's locale becomes the length;
  // anything else keeps the last one.
  void setCustomDurationText(const QString& text);

  // The start button's action.
  void start();
  // The length picker's chosen segment and the switches take the theme colour.
  void setTint(const QColor& tint);
  QString lengthSummaryText() const;

  // What the card shows now, for tests and the accessibility tree.
  QAbstractButton* segment(SessionLengthChoice choice) const;
  QWidget* customRow() const { return customRow_; }
  QLineEdit* customField() const { return customField_; }
  QLabel* lengthSummaryLabel() const { return summary_; }
  QComboBox* unitPicker() const { return unitPicker_; }
  QPushButton* startButton() const { return startButton_; }
  QWidget* setupBlock() const { return setupBlock_; }
  QWidget* currentBlock() const { return currentBlock_; }
  QLabel* statusLabel() const { return status_; }
  QLabel* endsAtLabel() const { return endsAt_; }
  QPushButton* extendHalfHourButton() const { return plus30_; }
  QPushButton* extendHourButton() const { return plus60_; }
  QPushButton* endButton() const { return end_; }
  QLabel* batteryValue() const { return batteryValue_; }
  QLabel* thermalValue() const { return thermalValue_; }
  QLabel* warningLabel() const { return warning_; }
  MenuDisclosureGroup* settingsGroup() const { return settingsGroup_; }
  QCheckBox* lidSwitch() const { return lidSwitch_; }
  QCheckBox* displaySleepSwitch() const { return displaySleepSwitch_; }
  DisplaySleepNotice* displaySleepNotice() const { return displaySleepNotice_; }
  QWidget* runningChoices() const { return runningChoices_; }
  QLabel* runningLidValue() const { return runningLid_; }
  QLabel* runningDisplayValue() const { return runningDisplay_; }

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refreshSession();
  // The history row's ground: the window text of the current appearance.
  void refreshHistoryFill();
  void refreshThermal();
  void refreshSummary();
  void refreshDefaults();

  AppModel& model_;
  SessionLengthChoice sessionLength_ = SessionLengthChoice::oneHour;
  std::int64_t customDuration_ = 30;
  CustomUnit customUnit_ = CustomUnit::minutes;

  QLabel* subtitle_ = nullptr;
  QWidget* setupBlock_ = nullptr;
  std::array<QAbstractButton*, 5> segments_{};
  QWidget* customRow_ = nullptr;
  QLineEdit* customField_ = nullptr;
  QComboBox* unitPicker_ = nullptr;
  QPushButton* startButton_ = nullptr;
  QLabel* startSymbol_ = nullptr;
  QLabel* startTitle_ = nullptr;
  QLabel* summary_ = nullptr;
  QPushButton* historyRow_ = nullptr;
  QWidget* currentBlock_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* endsAt_ = nullptr;
  QPushButton* plus30_ = nullptr;
  QPushButton* plus60_ = nullptr;
  QPushButton* end_ = nullptr;
  QLabel* batteryValue_ = nullptr;
  QLabel* thermalValue_ = nullptr;
  QLabel* warning_ = nullptr;
  QWidget* warningRow_ = nullptr;
  MenuDisclosureGroup* settingsGroup_ = nullptr;
  QWidget* runningChoices_ = nullptr;
  QLabel* runningLid_ = nullptr;
  QLabel* runningDisplay_ = nullptr;
  QWidget* defaultChoices_ = nullptr;
  QCheckBox* lidSwitch_ = nullptr;
  QCheckBox* displaySleepSwitch_ = nullptr;
  DisplaySleepNotice* displaySleepNotice_ = nullptr;
};

}  // namespace Orvanta
