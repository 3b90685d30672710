#pragma once
// The one way a view asks the user for files or a folder: Qt's own dialog
// with the name-only icons (the default provider reads the head of every
// listed file), opened without a nested event loop and awaited.
//
// Thread: main thread only.
#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace Orvanta {

struct FileDialogRequest {
  QString title{};
  // A line under the title saying what to choose (an open panel's message).
  QString message{};
  QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
  // Directory shows folders only.
  QFileDialog::FileMode fileMode = QFileDialog::ExistingFile;
  // A folder, or a path whose file name is proposed (as Qt's static dialogs take it).
  QString directory{};
  // Filters separated by ";;".
  QString nameFilter{};
  QString proposedName{};
  QString defaultSuffix{};
  QString acceptLabel{};
  QString objectName{};
  // Qt's static dialogs block every window; a panel of one window blocks that window.
  Qt::WindowModality modality = Qt::ApplicationModal;
  // A folder for which this holds is one document when saving: accepting
  // its name asks before replacing it and chooses it, instead of entering it.
  std::function<bool(const QString&)> isDocumentFolder{};
};

// The chosen paths; empty when the user cancels or the parent goes first.
QCoro::Task<QStringList> openFileDialog(QWidget* parent, FileDialogRequest request);

// Deletes a dialog of Qt's own without the settings write Qt makes as it
// goes (a locked file, two syncs and a rename on this thread); what it keeps
// there (the folder it was in, its history, view and sidebar) is written on
// a worker instead. Every file dialog the program makes goes this way.
void deleteFileDialog(QFileDialog* dialog);

// Qt's own dialog (DontUseNativeDialog) with `message` as a plain line above
// its rows; an empty message adds nothing.
void addFileDialogMessage(QFileDialog& dialog, const QString& message);

// Qt's save dialog answers the list's selection before its file-name field,
// so a name typed over a selected file would replace that file. A save
// dialog calls this as it accepts: the typed name is the answer.
void answerTheTypedName(QFileDialog& dialog);
// The save dialog's file-name field; empty when it holds nothing.
QString typedFileName(const QFileDialog& dialog);

// The first chosen path, none when cancelled.
std::optional<QString> firstChosen(const QStringList& chosen);
std::optional<std::filesystem::path> firstChosenPath(const QStringList& chosen);

}  // namespace Orvanta
