// A file dialog that closes leaves Qt's settings save (a locked file, syncs
// and a rename) off the GUI thread: a worker keeps the folder it was in.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>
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
TEST(FileDialogs, ABareProposedNameOpensAtHome) {
  QTemporaryDir working;
  const QString started = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(working.path()));
  auto choosing = openFileDialog(nullptr, {.title = QStringLiteral("Export"),
                                           .acceptMode = QFileDialog::AcceptSave,
                                           .fileMode = QFileDialog::AnyFile,
                                           .directory = QStringLiteral("history.csv")});
  ASSERT_TRUE(QTest::qWaitFor([] { return shownFileDialog() != nullptr; }, 10000));
  EXPECT_EQ(QDir(shownFileDialog()->directory()), QDir(QDir::homePath()));
  shownFileDialog()->reject();
  QCoro::waitFor(choosing);
  QDir::setCurrent(started);
}

}  // namespace
