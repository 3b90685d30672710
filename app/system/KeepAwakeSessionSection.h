#pragma once
// The running keep-awake session at the end of the system metrics module: a
// hairline, the theme-coloured dot with "KEEP-AWAKE SESSION" and the time
// left, then the end time and whether closed-lid mode is on and the display
// may sleep. Shows only; the session is started and ended elsewhere.
// Owner: the system metrics content. Thread: main thread only.
#include <QWidget>

class QLabel;

namespace Orvanta {

class AppModel;

class KeepAwakeSessionSection : public QWidget {
  Q_OBJECT
 public:
  explicit KeepAwakeSessionSection(AppModel& model, QWidget* parent = nullptr);

  QString statusText() const;
  // Empty when the session has no end.
  QString endTimeText() const;
  QString closedLidToolTip() const;
  QString displaySleepToolTip() const;

  void refresh();

 private:
  AppModel& model_;
  QWidget* hairline_;
  QLabel* dot_;
  QLabel* title_;
  QLabel* status_;
  QLabel* endTime_;
  QLabel* closedLid_;
  QLabel* displaySleep_;
};

}  // namespace Orvanta
