/*
 * Shows the consent alerts and the open panel as Qt dialogs and turns the way each closes into the
 * broker's answer. Both consent questions share one three-button box, and the pressed button's
 * position picks the enum value. The panel first has a worker read its start folder and the file
 * types there, hands those to a process-wide icon provider and only then opens. While a dialog is
 * up, a guarded pointer in shared state lets the dismiss methods reject it, which ends the wait as
 * a refusal or as no pick. A dialog can vanish during a wait, so its pointer is tested again
 * afterwards.
 */
#include "app/commands/media-access/AIFileAccessDialogs.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <coroutine>
#include <memory>

#include "app/platform/desktop/DialogFinished.h"
#include "app/kit/dialogs/FileDialogs.h"
#include "app/platform/threads/ThreadPoolWork.h"

namespace Orvanta {

namespace {

struct FileType {
  QString name;
  QString icon;
  QString genericIcon;
};

// A mime type without a description is shown by its raw name, so the type column does not stay
// empty.
FileType fileType(const QMimeType& mime) {
  return {mime.comment().isEmpty() ? mime.name() : mime.comment(), mime.iconName(), mime.genericIconName()};
}

// The panel's folder and the types of its files by path.
struct FolderTypes {
  // The dialog opens on this same path, so the folder shown is the one whose types were read.
  QString folder;
  // Keyed by absoluteFilePath(), the spelling known() looks up; another form of the path would
  // miss and be named by extension.
  QHash<QString, FileType> types;
};

// More files than this in the folder are named by extension.
constexpr int maximumTypedFiles = 4000;

// On a worker: the folder the panel opens in (the given one, else the one
// the panel would pick: the last visited, else the working directory) and
// what the mime database makes of its files, contents included.
FolderTypes readFolderTypes(const std::filesystem::path& startFolder) {
  FolderTypes read;
  read.folder = QString::fromStdString(startFolder.string());
  if (read.folder.isEmpty()) {
    // Qt's own file dialog stores its last folder under this organization and key.
    const QUrl lastVisited = QSettings(QSettings::UserScope, QStringLiteral("QtProject"))
                                 .value(QStringLiteral("FileDialog/lastVisited"))
                                 .toUrl();
    // A remembered location that is remote, or whose folder is gone, gives way to the working
    // directory.
    read.folder = lastVisited.isLocalFile() && QFileInfo(lastVisited.toLocalFile()).isDir() ? lastVisited.toLocalFile()
                                                                                          : QDir::currentPath();
  }
  const QMimeDatabase database;
  QDirIterator files(read.folder, QDir::Files | QDir::Hidden | QDir::System);
  // The cap bounds the wait before the panel opens. In a folder of 4001 files the last one read is
  // left out of the map, and known() names it by extension.
  for (int count = 0; files.hasNext() && count < maximumTypedFiles; ++count) {
    const QFileInfo info = files.nextFileInfo();
    read.types.insert(info.absoluteFilePath(), fileType(database.mimeTypeForFile(info)));
  }
  return read;
}

// The panel's file types: on the GUI thread from the worker's reading, else
// by extension, which reads no file; the model's own thread asks Qt's.
class ReadTypesIconProvider final : public QFileIconProvider {
 public:
  static ReadTypesIconProvider& shared() {
    // Never freed: a panel's information thread may still ask it as the panel goes.
    static auto* provider = new ReadTypesIconProvider;
    return *provider;
  }
  // Replaces the map as a whole, so entries from an earlier panel's folder do not pile up.
  void setTypes(QHash<QString, FileType> types) {
    const QMutexLocker lock(&mutex_);
    types_ = std::move(types);
  }
  QString type(const QFileInfo& info) const override {
    if (!answersHere(info)) return QFileIconProvider::type(info);
    return known(info).name;
  }
  QIcon icon(const QFileInfo& info) const override {
    if (!answersHere(info)) return QFileIconProvider::icon(info);
    const FileType type = known(info);
    // Tried from specific to generic, for example image-png and then image-x-generic; a theme with
    // neither gets Qt's plain file icon instead of an empty one.
    QIcon icon = QIcon::fromTheme(type.icon);
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIcon);
    return icon.isNull() ? QFileIconProvider::icon(QAbstractFileIconProvider::File) : icon;
  }
  using QFileIconProvider::icon;

 private:
  static bool answersHere(const QFileInfo& info) {
    return QThread::currentThread() == QCoreApplication::instance()->thread() && info.isFile();
  }
  FileType known(const QFileInfo& info) const {
    {
      // The lock covers just the lookup. The entry is copied out before it is released, so the
      // result stays valid when setTypes() swaps the map.
      const QMutexLocker lock(&mutex_);
      if (const auto found = types_.constFind(info.absoluteFilePath()); found != types_.cend()) return *found;
    }
    return fileType(QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension));
  }

  mutable QMutex mutex_;
  QHash<QString, FileType> types_;
};

// 0, 1 or 2 for the three buttons in their order; 2 also when the box is
// closed otherwise.
QCoro::Task<int> askThreeWay(QString message, QString informativeText, QString secondTitle,
                             std::shared_ptr<QPointer<QMessageBox>> shown = {}) {
  // Parented to the active window, so the box can be destroyed with it during the wait; the
  // guarded pointer then reads null.
  QPointer<QMessageBox> box = new QMessageBox(QApplication::activeWindow());
  // Published before the box opens, so a dismissal can find it as soon as it is on screen.
  if (shown) *shown = box;
  box->setIcon(QMessageBox::Information);
  box->setWindowTitle(QMessageBox::tr("Orvanta AI Media Access"));
  box->setTextFormat(Qt::PlainText);
  box->setText(message);
  box->setInformativeText(informativeText);
  // The reason is the assistant's text: never rendered as markup.
  if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
    // Must follow setInformativeText(), which creates this label; it is found by Qt's internal
    // object name.
    label->setTextFormat(Qt::PlainText);
  }
  QPushButton* once = box->addButton(QMessageBox::tr("Allow Once"), QMessageBox::AcceptRole);
  QPushButton* always = box->addButton(secondTitle, QMessageBox::AcceptRole);
  box->addButton(QMessageBox::tr("Don\u2019t Allow"), QMessageBox::RejectRole);
  box->setDefaultButton(once);
  box->setWindowModality(Qt::ApplicationModal);
  // Both allowing buttons have the accept role, so the button itself is remembered to tell them
  // apart.
  QPointer<QAbstractButton> clicked;
  QObject::connect(box, &QMessageBox::buttonClicked, box, [&clicked](QAbstractButton* button) { clicked = button; });
  box->open();
  // Named: GCC 12 destroys a temporary inside co_await twice.
  DialogFinished<QDialog> finished{box.data()};
  co_await finished;
  // A dismissal through reject() clicks nothing, so clicked stays null and the answer is 2. The
  // null tests also keep a button that died with its box from being compared.
  const int answer = clicked && clicked == once ? 0 : clicked && clicked == always ? 1 : 2;
  if (box) box->deleteLater();
  co_return answer;
}

}  // namespace

QCoro::Task<AIFileAccessConsent> AIFileAccessDialogs::askConsent(QString informativeText) {
  // Plain locals around each co_await: GCC 12 mishandles temporaries in one.
  const QString message = QMessageBox::tr("Allow Orvanta AI to choose a media file?");
  const QString always = QMessageBox::tr("Always Allow Folder");
  // The coroutine holds the slot through its own shared pointer, and nothing of this object is
  // read after the wait.
  auto asking = askThreeWay(message, informativeText, always, fileAccess_->consent);
  const int answer = co_await asking;
  switch (answer) {
    case 0: co_return AIFileAccessConsent::allowOnce;
    case 1: co_return AIFileAccessConsent::alwaysAllowFolder;
    default: co_return AIFileAccessConsent::denied;
  }
}

// Has its own slot, so cancelling an inspection does not close a media file's alert, nor the other
// way round.
QCoro::Task<AIInspectionConsent> AIFileAccessDialogs::askInspectionConsent(QString message, QString informativeText,
                                                                          QString alwaysTitle) {
  auto asking = askThreeWay(message, informativeText, alwaysTitle, inspectionBox_);
  const int answer = co_await asking;
  switch (answer) {
    case 0: co_return AIInspectionConsent::allowOnce;
    case 1: co_return AIInspectionConsent::alwaysAllow;
    default: co_return AIInspectionConsent::denied;
  }
}

void AIFileAccessDialogs::dismissInspectionConsent() {
  // Null before the first question and once the box is deleted, so a late dismissal does nothing.
  if (*inspectionBox_) (*inspectionBox_)->reject();
}

void AIFileAccessDialogs::dismissFileAccess() {
  fileAccess_->dismissed = true;
  if (*fileAccess_->consent) (*fileAccess_->consent)->reject();
  if (fileAccess_->panel) fileAccess_->panel->reject();
}

QCoro::Task<std::optional<std::filesystem::path>> AIFileAccessDialogs::chooseFile(Panel panel) {
  const std::shared_ptr<FileAccessShown> shown = fileAccess_;
  // Cleared for each request; a dismissal left from an earlier one would keep this panel from
  // opening.
  shown->dismissed = false;
  const std::filesystem::path startFolder = panel.startFolder;
  // The worker gets copies of the folder and the hook and does not touch this object.
  ThreadPoolWork<FolderTypes> reading{[startFolder, hold = whileReadingTypes_] {
    if (hold) hold();
    return readFolderTypes(startFolder);
  }};
  FolderTypes read = co_await reading;
  if (shown->dismissed) co_return std::nullopt;
  auto& provider = ReadTypesIconProvider::shared();
  provider.setTypes(std::move(read.types));
  QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), panel.title, read.folder);
  dialog->setIconProvider(&provider);
  // The icon provider takes effect only in Qt's own dialog, not in a native one.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  addFileDialogMessage(*dialog, panel.message);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setLabelText(QFileDialog::Accept, QFileDialog::tr("Use File"));
  dialog->setAccessibleDescription(panel.message);
  dialog->setToolTip(panel.message);
  dialog->setNameFilters(panel.nameFilters);
  dialog->setWindowModality(Qt::ApplicationModal);
  shown->panel = dialog;
  dialog->open();
  DialogFinished<QDialog> finished{dialog.data()};
  const int result = co_await finished;
  // A panel destroyed during the wait, for instance with its parent window, counts as a cancel.
  if (!dialog) co_return std::nullopt;
  // Read before the dialog is given up for deletion; the result is judged afterwards from the
  // copy.
  const QStringList files = dialog->selectedFiles();
  deleteFileDialog(dialog);
  if (result != QDialog::Accepted) co_return std::nullopt;
  // Also guards files.front(), which needs a non-empty list.
  if (files.size() != 1) co_return std::nullopt;
  co_return std::filesystem::path(files.front().toStdString());
}

}  // namespace Orvanta
