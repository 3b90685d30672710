// The assistant's file panel: its folder's file types are read on a worker
// while the event loop runs on, and the panel shows what the mime database
// makes of each file, contents included. A cancelled import request closes
// its alert or its panel and opens none after.
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QAbstractButton>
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
#include <thread>

#include "app/commands/audio-game-control/AIDJDeckControl.h"
#include "app/commands/control/AIModuleCommandHandling.h"
#include "app/commands/media-access/AIFileAccessDialogs.h"
#include "app/support/ModelFixture.h"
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
  const QString message = QStringLiteral("Select the video, audio, or image file requested in AI Chat.");
  AIFileAccessPrompting::Panel panel{"Choose a File", message, "", {}, folder.path().toStdString()};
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
  // The message is a line of the panel itself.
  const auto* line = dialog->findChild<QLabel*>(QStringLiteral("fileDialogMessage"));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), message);
  EXPECT_TRUE(line->isVisible());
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

QMessageBox* shownAlert() {
  for (auto* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
  }
  return nullptr;
}

void allowOnce(QMessageBox* alert) {
  for (auto* button : alert->buttons()) {
    if (button->text() == QLatin1String("Allow Once")) button->click();
  }
}

class CancelledImportTest : public OrvantaTest::ModelFixture {
 protected:
  void TearDown() override {
    installModuleCommandHandler(DesktopModule::djDeck, nullptr);
    installFileAccessBroker(nullptr);
    ModelFixture::TearDown();
  }
};

// The request is cancelled (from the MCP server's thread) while the alert
// is up, while the panel is up, or while the panel's folder is still being
// read: what shows closes, nothing opens after, and no token is handed out.
TEST_F(CancelledImportTest, ACancelledRequestClosesItsPromptAndOpensNoPanelAfter) {
  enum class When { alert, panel, preparingPanel };
  for (const When when : {When::alert, When::panel, When::preparingPanel}) {
    SCOPED_TRACE(static_cast<int>(when));
    std::binary_semaphore release(0);
    std::atomic<bool> reading = false;
    auto dialogs = std::make_shared<AIFileAccessDialogs>([&] {
      reading = true;
      if (when == When::preparingPanel) release.acquire();
    });
    installFileAccessBroker(std::make_shared<AIFileAccessBroker>(store(), dialogs));
    installDJDeckControl();
    std::stop_source cancel;
    std::optional<AIControlReply> reply;
    auto ask = [&]() -> QCoro::Task<void> {
      auto performing = performModuleControl(QStringLiteral("djDeck"), QStringLiteral("authorize_import"),
                                             AIJSONValue::object(), model(), {}, cancel.get_token());
      reply = co_await performing;
    };
    auto task = ask();
    ASSERT_TRUE(QTest::qWaitFor([] { return shownAlert() != nullptr; }, 10000));
    if (when != When::alert) {
      allowOnce(shownAlert());
      ASSERT_TRUE(QTest::qWaitFor([&] { return reading.load(); }, 10000));
      if (when == When::panel) ASSERT_TRUE(QTest::qWaitFor([] { return shownFileDialog() != nullptr; }, 10000));
    }
    std::thread([&] { cancel.request_stop(); }).join();
    if (when == When::preparingPanel) release.release();

    const bool answered = QTest::qWaitFor([&] { return reply.has_value(); }, 5000);
    EXPECT_TRUE(answered) << "the prompt is still waiting";
    EXPECT_EQ(shownAlert(), nullptr) << "the alert stays up";
    EXPECT_EQ(shownFileDialog(), nullptr) << "the panel stays up";
    if (!answered) {
      // As a user would: allow what is still up, and close the panel nobody waits for.
      if (auto* alert = shownAlert()) allowOnce(alert);
      if (QTest::qWaitFor([] { return shownFileDialog() != nullptr; }, 5000)) shownFileDialog()->reject();
      ASSERT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 5000));
    }
    ASSERT_FALSE(*reply);
    EXPECT_EQ(message(reply->error()), "The operation was cancelled.");
  }
}

}  // namespace
