/*
 * Asks for files without blocking the event loop: the coroutine sets up a dialog, opens it,
 * suspends until it finishes and returns the selection. A cancelled dialog and one destroyed
 * meanwhile both give an empty list, which the two helpers turn into an empty optional.
 */
#include "app/shell/desktop/FileDialogs.h"

#include <QPointer>

#include "app/platform/DialogFinished.h"
#include "app/shell/desktop/NameOnlyFileIcons.h"

namespace Orvanta {

QCoro::Task<QStringList> openFileDialog(QWidget* parent, FileDialogRequest request) {
  // The parent may delete the dialog while the coroutine is suspended; the QPointer then becomes
  // null, which is checked after the wait.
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
  DialogFinished<QDialog> finished{dialog.data()};
  const int result = co_await finished;
  if (!dialog) co_return QStringList();
  QStringList files = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
  // Deferred to the event loop, so that dialog code still on the stack can finish; the selection
  // has been copied by then.
  dialog->deleteLater();
  co_return files;
}

std::optional<QString> firstChosen(const QStringList& chosen) {
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.front();
}

std::optional<std::filesystem::path> firstChosenPath(const QStringList& chosen) {
  if (chosen.isEmpty()) return std::nullopt;
  return std::filesystem::path(chosen.front().toStdString());
}

}  // namespace Orvanta
