// The assistant's file panel: its folder's file types are read on a worker
// while the event loop runs on, and the panel shows what the mime database
// makes of each file, contents included.
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <fstream>
#include <semaphore>

#include "app/commands/media-access/AIFileAccessDialogs.h"
#include "app/support/ShownFileDialog.h"

namespace {

using namespace Orvanta;
using OrvantaTest::shownFileDialog;

TEST(FileAccessDialogs, TheFolderIsTypedOnAWorkerAndThePanelShowsTheTypesItRead) {
  QTemporaryDir folder;
  // Named by its contents only: the database must read it.
  std::ofstream(folder.filePath(QStringLiteral("picture")).toStdString(), std::ios::binary)
      << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  std::ofstream(folder.filePath(QStringLiteral("notes.txt")).toStdString()) << "notes";
  std::binary_semaphore release(0);
  std::atomic<bool> reading = false;
  AIFileAccessDialogs dialogs([&] {
    reading = true;
    release.acquire();
  });
  AIFileAccessPrompting::Panel panel{"Choose a File", "", "", {}, folder.path().toStdString()};
  std::optional<std::optional<std::filesystem::path>> chosen;
  auto choose = [&]() -> QCoro::Task<void> { chosen = co_await dialogs.chooseFile(panel); };
  auto task = choose();

  ASSERT_TRUE(QTest::qWaitFor([&] { return reading.load(); }, 10000));
  // While the worker is held the event loop answers a timer, and no panel shows yet.
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(5);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 5000));
  EXPECT_EQ(shownFileDialog(), nullptr);
  release.release();

  ASSERT_TRUE(QTest::qWaitFor([] { return shownFileDialog() != nullptr; }, 10000));
  auto* dialog = shownFileDialog();
  EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
  auto* model = dialog->findChild<QFileSystemModel*>();
  ASSERT_NE(model, nullptr);
  const auto typeOf = [&](const QString& name) { return model->type(model->index(folder.filePath(name))); };
  ASSERT_TRUE(QTest::qWaitFor([&] { return !typeOf("picture").isEmpty() && !typeOf("notes.txt").isEmpty(); }, 10000));
  const QMimeDatabase database;
  EXPECT_EQ(typeOf("picture"), database.mimeTypeForName(QStringLiteral("image/png")).comment());
  EXPECT_EQ(typeOf("notes.txt"), database.mimeTypeForName(QStringLiteral("text/plain")).comment());

  dialog->reject();
  ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.has_value(); }, 5000));
  EXPECT_EQ(*chosen, std::nullopt);
}

}  // namespace
