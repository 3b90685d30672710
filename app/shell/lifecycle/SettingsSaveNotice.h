#pragma once
// The user's one notice that the settings cannot be saved: a warning box,
// not modal, naming the settings file and the reason, shown the first time
// a write of the suite fails (an unreadable file kept as it is, a folder
// that cannot be made, a failed write). The program goes on with the values
// it holds; the box only tells that they will not outlive this session.
// A second box, likewise once, names settings that could not be read and
// were set aside (their keys, where their bytes are kept) while the rest
// were kept.
//
// Owner: the application, which keeps the notice for the suite's life and
// destroys it before the suite. Thread: main thread.
#include <memory>

#include "app/platform/settings/UserDefaults.h"

class QMessageBox;

namespace Orvanta {

class SettingsSaveNotice {
 public:
  // Installs itself as the suite's save failure and set-aside handler.
  explicit SettingsSaveNotice(UserDefaults& defaults);
  ~SettingsSaveNotice();
  SettingsSaveNotice(const SettingsSaveNotice&) = delete;
  SettingsSaveNotice& operator=(const SettingsSaveNotice&) = delete;

  // The box once shown; null before the first failure.
  QMessageBox* box() const { return box_.get(); }
  // The set-aside box once shown; null before anything was set aside.
  QMessageBox* setAsideBox() const { return setAsideBox_.get(); }

 private:
  UserDefaults& defaults_;
  std::unique_ptr<QMessageBox> box_;
  std::unique_ptr<QMessageBox> setAsideBox_;
};

// The box for `problem`, built but not shown.
std::unique_ptr<QMessageBox> makeSettingsSaveNoticeBox(const UserDefaultsSaveProblem& problem);
std::unique_ptr<QMessageBox> makeSettingsSetAsideNoticeBox(const UserDefaultsSetAside& setAside);

}  // namespace Orvanta
