#pragma once
// The broker's alert and open panel as the application shows them: a
// three-button message box and a one-file dialog, both window-modal over
// the active window and awaited. The panel's folder and its files' types
// (the mime database, which reads files it cannot name by their extension)
// are read on the thread pool before it opens; in another folder the panel
// names types by extension alone. A dismissal closes what a request shows.
// Main thread.
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

#include <functional>
#include <memory>

#include "app/commands/media-access/AIFileAccessBroker.h"

namespace Orvanta {

class AIFileAccessDialogs final : public AIFileAccessPrompting {
 public:
  // `whileReadingTypes` runs on the worker before the types are read (tests hold it).
  explicit AIFileAccessDialogs(std::function<void()> whileReadingTypes = {})
      : whileReadingTypes_(std::move(whileReadingTypes)) {}

  QCoro::Task<AIFileAccessConsent> askConsent(QString informativeText) override;
  QCoro::Task<std::optional<std::filesystem::path>> chooseFile(Panel panel) override;
  QCoro::Task<AIInspectionConsent> askInspectionConsent(QString message, QString informativeText,
                                                        QString alwaysTitle) override;
  void dismissInspectionConsent() override;
  void dismissFileAccess() override;

 private:
  // What a media file request shows; shared with its awaiting coroutines.
  struct FileAccessShown {
    std::shared_ptr<QPointer<QMessageBox>> consent = std::make_shared<QPointer<QMessageBox>>();
    QPointer<QFileDialog> panel;
    // Set by a dismissal; a panel being prepared then never opens.
    bool dismissed = false;
  };

  std::function<void()> whileReadingTypes_;
  std::shared_ptr<QPointer<QMessageBox>> inspectionBox_ = std::make_shared<QPointer<QMessageBox>>();
  std::shared_ptr<FileAccessShown> fileAccess_ = std::make_shared<FileAccessShown>();
};

}  // namespace Orvanta
