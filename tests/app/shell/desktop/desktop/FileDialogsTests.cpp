// A file dialog that closes leaves Qt's settings save (a locked file, syncs
// and a rename) off the GUI thread: a worker keeps the folder it was in.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <qcoro/qcorotask.h>

#include "app/kit/dialogs/FileDialogs.h"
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

namespace {

// Keys as the keyboard sends them: to the window with the focus, or to an
// open completer list, which hands them on to the field.
void typeKeys(const QString& text, int delayMs) {
  for (const QChar character : text) {
    QWidget* popup = QApplication::activePopupWidget();
    QWindow* window = popup ? popup->windowHandle() : QGuiApplication::focusWindow();
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window, character.toLatin1(), Qt::NoModifier, delayMs);
  }
}

// A folder with an earlier export, saved over by a new name: the media
// editor's export dialog.
struct SaveDialogTest : ::testing::Test {
  QTemporaryDir folder;
  QWidget parent;
  QCoro::Task<QStringList> choosing = open();
  QFileDialog* dialog = nullptr;
  QLineEdit* field = nullptr;

  QCoro::Task<QStringList> open() {
    QDir(folder.path()).mkdir(QStringLiteral("Videos"));
    for (const char* name : {"Orvanta-Edit.mp4", "Videos/clip6.mp4", "Videos/clip60 old.mp4", "Vids.mp4"})
      QFile(QDir(folder.path()).filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
    parent.resize(800, 600);
    parent.show();
    return openFileDialog(&parent, {.acceptMode = QFileDialog::AcceptSave,
                                    .fileMode = QFileDialog::AnyFile,
                                    .directory = folder.path(),
                                    .nameFilter = QStringLiteral("MPEG-4 movie (*.mp4)"),
                                    .proposedName = QStringLiteral("Orvanta-Edit.mp4"),
                                    .defaultSuffix = QStringLiteral("mp4"),
                                    .modality = Qt::WindowModal});
  }

  void SetUp() override {
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = parent.findChild<QFileDialog*>()) != nullptr; }, 10000));
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
  }

  QString path(const char* name) const { return QDir(folder.path()).filePath(QString::fromLatin1(name)); }
};

// The proposed file still selected in the list, a new name typed over it is
// the one chosen, by Return as by Save, and nothing asks to replace the old.
TEST_F(SaveDialogTest, TheNameInTheFieldIsTheChosenFile) {
  auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
  ASSERT_NE(list, nullptr);
  for (const bool byReturn : {true, false}) {
    SCOPED_TRACE(byReturn ? "Return" : "Save");
    if (!byReturn) {
      choosing = open();
      SetUp();
      list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    }
    // The new name typed, while the earlier export stays selected in the
    // list (as it may when the keys came through the completer's list).
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("e1080.mp4"), Qt::NoModifier, 5);
    const QModelIndex earlier = [&] {
      auto* files = qobject_cast<QFileSystemModel*>(list->model());
      return files ? files->index(path("Orvanta-Edit.mp4")) : QModelIndex();
    }();
    ASSERT_TRUE(earlier.isValid());
    list->selectionModel()->select(earlier, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_EQ(field->text(), QStringLiteral("e1080.mp4"));
    bool asked = false;
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&] {
      for (auto* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
          asked = true;
          box->reject();
        }
      }
    });
    answering.start(20);
    if (byReturn) {
      QTest::keyClick(field, Qt::Key_Return);
    } else {
      auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
      ASSERT_NE(buttons, nullptr);
      QAbstractButton* save = buttons->button(QDialogButtonBox::Save);
      ASSERT_NE(save, nullptr);
      save->click();
    }
    const bool closed = QTest::qWaitFor([&] { return choosing.isReady(); }, 5000);
    if (!closed) dialog->reject();
    const QStringList chosen = QCoro::waitFor(choosing);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(asked) << "asked to replace the earlier export";
    EXPECT_EQ(chosen, QStringList{path("e1080.mp4")});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A folder and a file name typed at 20 ms a key, through the completer's
// list as it opens and closes: the field holds every key, and the path is
// the one chosen.
TEST_F(SaveDialogTest, KeysTypedWhileTheCompleterIsOpenStayInTheField) {
  field->selectAll();
  typeKeys(QStringLiteral("Videos/clip60.mp4"), 20);
  EXPECT_EQ(field->text(), QStringLiteral("Videos/clip60.mp4"));
  QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
  if (QApplication::activePopupWidget()) QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
  EXPECT_EQ(QCoro::waitFor(choosing), QStringList{path("Videos/clip60.mp4")});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
