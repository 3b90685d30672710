// A writer killed with SIGKILL between writing its pending file and the
// rename: library.json is whole (the old or the new library), and the next
// write clears what the dead writer left.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <thread>

#include "app/created-modules/creator/storage/StorageFixture.h"

namespace OrvantaTest {
namespace {

using namespace std::chrono_literals;

const char* const crashFolderVariable = "ORVANTA_STORAGE_CRASH_FOLDER";

// Large enough that a write takes a while; the same value in both processes.
Orvanta::ModuleCreatorDocument bulkyLibrary(int seed) {
  auto document = sampleLibrary(4);
  int number = 0;
  for (auto& module : document.installed) {
    module.id = QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(++number, 12, 10, QLatin1Char('0')));
    module.recipe.summary = QString(390, QChar('a' + seed));
    module.previous = module.recipe;
  }
  document.editingID = document.installed.first().id;
  return document;
}

// The child's side: writes two libraries in turn until it is killed.
TEST(StorageCrash, WriterLoop) {
  const QByteArray folder = qgetenv(crashFolderVariable);
  if (folder.isEmpty()) GTEST_SKIP() << "runs only as the crash test's child";
  const Orvanta::ModuleCreatorStorage storage(folder.toStdString());
  const auto first = bulkyLibrary(0);
  const auto second = bulkyLibrary(1);
  for (int round = 0;; ++round) ASSERT_TRUE(storage.saveLibrary(round % 2 ? second : first));
}

using StorageCrashTest = StorageFixture;

TEST_F(StorageCrashTest, AKilledWriterLeavesAWholeLibrary) {
  const auto saved = storage().saveLibrary(bulkyLibrary(0));
  ASSERT_TRUE(saved) << failureOf(saved).toStdString();
  for (int attempt = 0; attempt < 5; ++attempt) {
    QProcess child;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(crashFolderVariable, QString::fromStdString(folder().string()));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=StorageCrash.WriterLoop")});
    ASSERT_TRUE(child.waitForStarted());
    // Kill it while its pending file is on disk, that is between the write
    // and the rename.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    bool caught = false;
    while (std::chrono::steady_clock::now() < deadline) {
      if (exists("library.json.pending")) {
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        caught = true;
        break;
      }
      std::this_thread::yield();
    }
    child.waitForFinished();
    ASSERT_TRUE(caught) << "the writer never showed its pending file";
    const auto loaded = storage().loadDocument("library.json");
    ASSERT_TRUE(loaded) << failureOf(loaded).toStdString();
    EXPECT_TRUE(*loaded == bulkyLibrary(0) || *loaded == bulkyLibrary(1));
  }
  const auto after = sampleLibrary(1);
  ASSERT_TRUE(storage().saveLibrary(after));
  EXPECT_FALSE(exists("library.json.pending"));
  EXPECT_EQ(*storage().loadDocument("library.json"), after);
}

}  // namespace
}  // namespace OrvantaTest
