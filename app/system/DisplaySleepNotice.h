#pragma once
// Wraps a control that edits the display-sleep choice: every change the
// user makes through that control raises an alert explaining that the
// screen can still lock, with a button that opens the desktop's screen-lock
// settings. Changes made elsewhere raise nothing.
// Owner: its parent widget. Thread: main thread only.
#include <QWidget>

#include <functional>

class QMessageBox;

namespace Orvanta {

// A two-way handle on a boolean owned by someone else.
struct BoolBinding {
  std::function<bool()> get;
  std::function<void(bool)> set;
};

// Opens the screen-lock settings of the running desktop (GNOME or KDE);
// false when neither settings program could be started.
bool openLockScreenSettings();

class DisplaySleepNotice : public QWidget {
  Q_OBJECT
 public:
  using ContentBuilder = std::function<QWidget*(BoolBinding proxy, QWidget* parent)>;
  DisplaySleepNotice(BoolBinding allowsDisplaySleep, const ContentBuilder& content, QWidget* parent = nullptr);

  bool showingNotice() const { return showingNotice_; }
  QWidget* content() const { return content_; }
  QMessageBox* alert() const { return alert_; }
  // The button that opens the settings; replaceable for tests.
  std::function<void()> openSettings = [] { openLockScreenSettings(); };

  static QString noticeTitle();
  static QString noticeMessage();

 private:
  void showNotice();

  BoolBinding allowsDisplaySleep_;
  bool showingNotice_ = false;
  QWidget* content_ = nullptr;
  QMessageBox* alert_ = nullptr;
};

}  // namespace Orvanta
