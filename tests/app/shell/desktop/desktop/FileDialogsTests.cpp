// A file dialog that closes leaves Qt's settings save (a locked file, syncs
// and a rename) off the GUI thread: a worker keeps the folder it was in.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <qcoro/qcorotask.h>

#include "app/kit/FileDialogs.h"
#include "app/support/ShownFileDialog.h"

namespace {

using namespace Orvanta;
using OrvantaTest::shownFileDialog;

TEST(FileDialogs, AClosedDialogsFolderIsKeptByAWorkerAndQtsOwnSaveWritesNothing) {
  QTemporaryDir home, folder;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
  const QString file = QDir(home.path()).filePath(QStringLiteral("QtProject.conf"));
  const auto lastVisited = [&] {
    return QSettings(file, QSettings::IniFormat).value(QStringLiteral("FileDialog/lastVisited")).toUrl();
  };
  for (const bool accepts : {false, true}) {
    auto choosing = openFileDialog(nullptr, {.title = QStringLiteral("Pick"),
                                             .fileMode = QFileDialog::Directory,
                                             .directory = folder.path()});
    ASSERT_TRUE(QTest::qWaitFor([] { return shownFileDialog() != nullptr; }, 10000));
    auto* dialog = shownFileDialog();
    if (accepts) {
      // The folder it shows is the one chosen.
      QMetaObject::invokeMethod(dialog, "accept");
    } else {
      dialog->reject();
    }
    const QStringList chosen = QCoro::waitFor(choosing);
    EXPECT_EQ(chosen.isEmpty(), !accepts);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastVisited() == QUrl::fromLocalFile(folder.path()); }, 10000))
        << "accepted " << accepts << ": " << lastVisited().toString().toStdString();
    // What it keeps of the user's folders is the user's alone.
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    const QSettings settings(file, QSettings::IniFormat);
    // Keys only Qt's own save writes.
    EXPECT_FALSE(settings.contains(QStringLiteral("FileDialog/qtVersion"))) << "Qt saved as the dialog went";
    EXPECT_FALSE(settings.contains(QStringLiteral("FileDialog/sidebarWidth")));
    QFile::remove(file);
  }
  // And the next dialog without a folder opens where the last one was.
  auto again = openFileDialog(nullptr, {.title = QStringLiteral("Again")});
  ASSERT_TRUE(QTest::qWaitFor([] { return shownFileDialog() != nullptr; }, 10000));
  EXPECT_EQ(QDir(shownFileDialog()->directory()), QDir(folder.path()));
  shownFileDialog()->reject();
  QCoro::waitFor(again);
}

// A bare proposed name ("history.csv") is proposed in the user's home, not in
// the folder the program was started from.
// So does a dialog that names no folder (the media editor's "Add Media")
// where Qt would open the working folder.
TEST(FileDialogs, ABareProposedNameOrNoFolderOpensAtHome) {
  QTemporaryDir working;
  const QString started = QDir::currentPath();
  // Qt opens a dialog without a folder where an earlier one of this process
  // was left, else in the working folder: that folder is made the working one.
  ASSERT_TRUE(QDir::setCurrent(working.path()));
  {
    QFileDialog probe(nullptr, QString(), QString());
    if (probe.directory().exists()) ASSERT_TRUE(QDir::setCurrent(probe.directory().absolutePath()));
  }
  if (QDir::current() == QDir::home()) GTEST_SKIP() << "the working folder is the home folder";
  for (const QString& directory : {QString(), QStringLiteral("history.csv")}) {
    auto choosing = openFileDialog(nullptr, {.title = QStringLiteral("Export"),
                                             .acceptMode = QFileDialog::AcceptSave,
                                             .fileMode = QFileDialog::AnyFile,
                                             .directory = directory});
    ASSERT_TRUE(QTest::qWaitFor([] { return shownFileDialog() != nullptr; }, 10000));
    EXPECT_EQ(QDir(shownFileDialog()->directory()), QDir(QDir::homePath())) << directory.toStdString();
    shownFileDialog()->reject();
    QCoro::waitFor(choosing);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QDir::setCurrent(started);
}

// The assistant's document import names what to choose above the dialog's
// own rows, as plain text.
TEST(FileDialogs, AMessageStandsAboveTheDialogsRows) {
  const QString message = QStringLiteral("Choose up to eight documents. Import and extraction stay on this computer.");
  auto choosing = openFileDialog(nullptr, {.title = QStringLiteral("Import documents locally"),
                                           .message = message,
                                           .fileMode = QFileDialog::ExistingFiles});
  ASSERT_TRUE(QTest::qWaitFor([] { return shownFileDialog() != nullptr; }, 10000));
  QFileDialog* dialog = shownFileDialog();
  const auto* note = dialog->findChild<QLabel*>(QStringLiteral("fileDialogMessage"));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), message);
  EXPECT_EQ(note->textFormat(), Qt::PlainText);
  EXPECT_TRUE(note->isVisible());
  const auto* list = dialog->findChild<QWidget*>(QStringLiteral("listView"));
  ASSERT_NE(list, nullptr);
  EXPECT_LT(note->mapTo(dialog, QPoint(0, 0)).y(), list->mapTo(dialog, QPoint(0, 0)).y());
  dialog->reject();
  QCoro::waitFor(choosing);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
