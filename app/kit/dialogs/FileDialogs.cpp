#include "app/kit/dialogs/FileDialogs.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/platform/desktop/DialogFinished.h"
#include "app/kit/dialogs/NameOnlyFileIcons.h"
#include "app/platform/threads/SerialPool.h"
#include "core/AtomicFile.h"

namespace Orvanta {

namespace {

// Qt's file for its dialogs' settings, found before any redirection.
const QString& dialogSettingsFile() {
  static const QString file = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
  return file;
}

// One thread: the saves land in the order the dialogs closed.
QThreadPool& settingsWriter() {
  static SerialPool pool(QStringLiteral("Orvanta.fileDialogSettings"));
  return pool;
}

QStringList urlTexts(const QList<QUrl>& urls) {
  QStringList texts;
  for (const QUrl& url : urls) texts.append(url.toString());
  return texts;
}

// Qt's save dialog enters any folder whose name is accepted; a document
// folder is chosen as a file is, once the user agrees to replace it.
class DocumentFolderDialog final : public QFileDialog {
 public:
  DocumentFolderDialog(QWidget* parent, const FileDialogRequest& request)
      : QFileDialog(parent, request.title, request.directory, request.nameFilter),
        isDocument_(request.isDocumentFolder) {}

  void accept() override {
    // Qt answers the list's selection before the field, so a name typed over
    // a selected file would replace that file: the field names the file.
    if (acceptMode() == AcceptSave) answerTheTypedName(*this);
    const QStringList files = selectedFiles();
    if (!isDocument_ || acceptMode() != AcceptSave || files.size() != 1 || !isDocument_(files.front())) {
      QFileDialog::accept();
      return;
    }
    if (asking_) return;
    auto* box = new QMessageBox(
        QMessageBox::Warning, windowTitle(),
        QCoreApplication::translate("FileDialogs", "%1 already exists.\nDo you want to replace it?")
            .arg(QFileInfo(files.front()).fileName()),
        QMessageBox::Yes | QMessageBox::No, this);
    box->setObjectName(QStringLiteral("replaceDocumentQuestion"));
    box->setDefaultButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    asking_ = box;
    connect(box, &QMessageBox::finished, this, [this, box] {
      asking_ = nullptr;
      if (box->clickedButton() == box->button(QMessageBox::Yes)) done(Accepted);
    });
    box->open();
  }

 private:
  std::function<bool(const QString&)> isDocument_;
  QPointer<QMessageBox> asking_;
};

}  // namespace

void addFileDialogMessage(QFileDialog& dialog, const QString& message) {
  auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
  if (!grid || message.isEmpty()) return;
  auto* note = new QLabel(message, &dialog);
  note->setObjectName(QStringLiteral("fileDialogMessage"));
  note->setTextFormat(Qt::PlainText);
  note->setWordWrap(true);
  // Above the dialog's own rows, across all of them.
  QList<std::tuple<QLayoutItem*, int, int, int, int>> items;
  while (grid->count() > 0) {
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(0, &row, &column, &rows, &columns);
    items.append({grid->takeAt(0), row, column, rows, columns});
  }
  int width = 1;
  for (const auto& [item, row, column, rows, columns] : items) width = std::max(width, column + columns);
  grid->addWidget(note, 0, 0, 1, width);
  for (const auto& [item, row, column, rows, columns] : items) grid->addItem(item, row + 1, column, rows, columns);
}

void answerTheTypedName(QFileDialog& dialog) {
  const auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
  // The detail view shares the list's selection.
  if (list && list->selectionModel() && !typedFileName(dialog).isEmpty()) list->selectionModel()->clearSelection();
}

QString typedFileName(const QFileDialog& dialog) {
  const auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  return field ? field->text() : QString();
}

void deleteFileDialog(QFileDialog* dialog) {
  if (!dialog) return;
  const QString file = dialogSettingsFile();
  // The keys Qt reads back when its next dialog opens, as it writes them.
  QStringList history;
  for (const QString& path : dialog->history()) history.append(QUrl::fromLocalFile(path).toString());
  const QString lastVisited = dialog->directoryUrl().toString();
  const QString viewMode = dialog->viewMode() == QFileDialog::Detail ? QStringLiteral("Detail") : QStringLiteral("List");
  const QStringList shortcuts = urlTexts(dialog->sidebarUrls());
  settingsWriter().start([file, history, lastVisited, viewMode, shortcuts] {
    // Qt's save keeps an existing file's mode: made 0600 first, it stays so.
    const std::filesystem::path path = QFile::encodeName(file).toStdString();
    if (KestrelwoodCore::createDirectories(path.parent_path())) {
      if (const auto descriptor = KestrelwoodCore::openRegularFile(path, O_WRONLY | O_CREAT, 0600)) {
        ::fchmod(*descriptor, 0600);
        ::close(*descriptor);
      }
    }
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("FileDialog"));
    settings.setValue(QStringLiteral("history"), history);
    settings.setValue(QStringLiteral("lastVisited"), lastVisited);
    settings.setValue(QStringLiteral("viewMode"), viewMode);
    settings.setValue(QStringLiteral("shortcuts"), shortcuts);
  });
  // Qt's own save finds no folder it can make under a file and writes
  // nothing; the path is its own again at once (the program keeps no other
  // settings there).
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null/unsaved"));
  delete dialog;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QFileInfo(file).absolutePath());
}

QCoro::Task<QStringList> openFileDialog(QWidget* parent, FileDialogRequest request) {
  // A bare proposed name would open in the program's working folder; it is
  // proposed in the user's home instead.
  if (!request.directory.isEmpty() && QDir::isRelativePath(request.directory)) {
    request.directory = QDir::home().filePath(request.directory);
  }
  QPointer<QFileDialog> dialog = new DocumentFolderDialog(parent, request);
  // No folder asked and none kept from an earlier dialog: Qt opens the
  // program's working folder, which is not the user's; home is.
  if (request.directory.isEmpty() && QDir(dialog->directory()) == QDir::current() &&
      QDir::current() != QDir::home()) {
    dialog->setDirectory(QDir::home());
  }
  if (!request.objectName.isEmpty()) dialog->setObjectName(request.objectName);
  // Qt's own dialog, so the icons below are the ones it asks.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  addFileDialogMessage(*dialog, request.message);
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
  deleteFileDialog(dialog);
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
