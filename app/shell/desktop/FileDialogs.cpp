#include "app/shell/desktop/FileDialogs.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <coroutine>
#include <memory>

#include "app/shell/desktop/NameOnlyFileIcons.h"

namespace Orvanta {

namespace {

// The choice is read as the dialog finishes, before anything can delete it.
struct FileDialogChoice {
  QPointer<QFileDialog> dialog;
  std::shared_ptr<QStringList> files = std::make_shared<QStringList>();

  bool await_ready() const { return !dialog; }
  void await_suspend(std::coroutine_handle<> waiting) {
    auto resumed = std::make_shared<bool>(false);
    const auto resume = [waiting, resumed] {
      if (*resumed) return;
      *resumed = true;
      QTimer::singleShot(0, qApp, [waiting] { waiting.resume(); });
    };
    QFileDialog* shown = dialog.data();
    QObject::connect(shown, &QDialog::finished, qApp, [shown, files = files, resume](int code) {
      if (code == QDialog::Accepted) *files = shown->selectedFiles();
      resume();
    });
    QObject::connect(shown, &QObject::destroyed, qApp, resume);
  }
  QStringList await_resume() const { return *files; }
};

}  // namespace

QCoro::Task<QStringList> openFileDialog(QWidget* parent, FileDialogRequest request) {
  QPointer<QFileDialog> dialog = new QFileDialog(parent, request.title, request.directory, request.nameFilter);
  if (!request.objectName.isEmpty()) dialog->setObjectName(request.objectName);
  // Qt's own dialog, so the icons below are the ones it asks.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setIconProvider(&NameOnlyFileIcons::shared());
  dialog->setAcceptMode(request.acceptMode);
  dialog->setFileMode(request.fileMode);
  if (request.fileMode == QFileDialog::Directory) dialog->setOption(QFileDialog::ShowDirsOnly);
  if (!request.defaultSuffix.isEmpty()) dialog->setDefaultSuffix(request.defaultSuffix);
  if (!request.acceptLabel.isEmpty()) dialog->setLabelText(QFileDialog::Accept, request.acceptLabel);
  if (!request.proposedName.isEmpty()) dialog->selectFile(request.proposedName);
  dialog->setWindowModality(request.modality);
  dialog->open();
  FileDialogChoice choice{dialog};
  QStringList files = co_await choice;
  if (dialog) dialog->deleteLater();
  co_return files;
}

std::optional<std::filesystem::path> firstChosenPath(const QStringList& chosen) {
  if (chosen.isEmpty()) return std::nullopt;
  return std::filesystem::path(chosen.front().toStdString());
}

}  // namespace Orvanta
