// Starts of the real program: two at once hand over (exactly one runs, the
// other exits 0), damaged settings files never keep it from starting, and a
// start sweeps the temporaries that writes cut short by a crash left.
#include "OffscreenApplicationTest.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "app/info/documents/DocumentArchive.h"
#include "app/model/AppModel.h"
#include "core/AtomicFile.h"

namespace {

using namespace std::chrono_literals;

class Starts : public OrvantaTest::OffscreenApplicationTest {};

TEST_F(Starts, TwoAtOnceHandOverSoExactlyOneRunsAndTheOtherExitsZero) {
  storeSettings();
  if (HasFatalFailure()) return;
  constexpr int rounds = 20;
  for (int round = 1; round <= rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    QProcess& first = start();
    QProcess& second = start();
    ASSERT_TRUE(waitFor([&] { return hasEnded(first) || hasEnded(second); }, 30s)) << "neither handed over";
    QProcess& handed = hasEnded(first) ? first : second;
    QProcess& running = hasEnded(first) ? second : first;
    const QString said = QString::fromLocal8Bit(handed.readAllStandardError());
    ASSERT_EQ(handed.exitStatus(), QProcess::NormalExit) << said.toStdString();
    ASSERT_EQ(handed.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("Orvanta is already running; it was brought forward.")) << said.toStdString();
    ASSERT_FALSE(hasEnded(running));
    EXPECT_TRUE(ownsTheBusName());
    quitCleanly(running);
    if (HasFatalFailure()) return;
    // The next round starts from nothing: the name goes with the copy.
    ASSERT_TRUE(waitFor([&] { return !ownsTheBusName(); }, 5s));
  }
}

// A settings file the program cannot use: a deeply nested one is set aside
// as any damaged one is, one it cannot read is left alone; either way the
// program starts with its defaults and keeps running.
TEST_F(Starts, ADamagedSettingsFileNeverKeepsTheProgramFromStarting) {
  std::string deep;
  for (int level = 0; level < 100'000; ++level) deep += R"({"desktopNote":)";
  deep += "1" + std::string(100'000, '}');
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
    bool setAside;
  } cases[] = {
      {"nested 100,000 deep",
       [&deep](const auto& file) {
         std::ofstream(file, std::ios::binary) << deep;
       },
       true},
      {"a folder in its place", [](const auto& file) { std::filesystem::create_directory(file); }, false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    std::filesystem::remove_all(configHome());
    std::filesystem::create_directories(configHome());
    testCase.damage(settingsFile());
    QProcess& copy = start();
    ASSERT_TRUE(waitFor([&] { return ownsTheBusName() || hasEnded(copy); }, 30s));
    ASSERT_FALSE(hasEnded(copy)) << copy.readAllStandardError().toStdString();
    auto aside = settingsFile();
    aside += ".corrupt";
    if (testCase.setAside) {
      std::ifstream kept(aside, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), deep);
      // The launch's own writes reach a fresh file.
      EXPECT_TRUE(waitFor([&] { return std::filesystem::is_regular_file(settingsFile()); }, 10s));
    } else {
      EXPECT_FALSE(std::filesystem::exists(aside));
      EXPECT_TRUE(std::filesystem::is_directory(settingsFile()));
    }
    // The first-run alert is due with the defaults: a quit still ends cleanly.
    quitCleanly(copy);
    ASSERT_TRUE(waitFor([&] { return !ownsTheBusName(); }, 5s));
  }
}

// Under umask 000 whatever code makes a folder first (the data folder, the AI
// Workspace, the parents the program makes for them, the settings folder),
// it is 0700, and every file is 0600: starts on a fresh home, each racing
// its own launch work, then a quit.
TEST_F(Starts, UnderUmask000EveryFolderAndFileTheProgramMakesIsPrivate) {
  const std::filesystem::path dataHome = std::getenv("XDG_DATA_HOME");
  const auto workspace = dataHome / "com.kestrelwood.Tessarine" / "AI Workspace";
  const mode_t previous = ::umask(0);
  const struct Restore {
    mode_t mask;
    ~Restore() { ::umask(mask); }
  } restore{previous};
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::filesystem::remove_all(dataHome);
    std::filesystem::remove_all(configHome());
    storeSettings();
    if (HasFatalFailure()) return;
    QProcess& copy = start();
    ASSERT_TRUE(waitFor([&] { return (ownsTheBusName() && std::filesystem::is_directory(workspace / "Conversations")) ||
                                     hasEnded(copy); },
                        60s));
    ASSERT_FALSE(hasEnded(copy)) << copy.readAllStandardError().toStdString();
    quitCleanly(copy);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitFor([&] { return !ownsTheBusName(); }, 5s));
    for (const auto& top : {dataHome, configHome()}) {
      std::vector<std::filesystem::path> items{top};
      for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) items.push_back(entry.path());
      for (const auto& item : items) {
        struct stat status {};
        ASSERT_EQ(::lstat(item.c_str(), &status), 0) << item;
        if (S_ISDIR(status.st_mode)) {
          EXPECT_EQ(status.st_mode & 07777, 0700u) << item;
        } else if (S_ISREG(status.st_mode)) {
          EXPECT_EQ(status.st_mode & 07077, 0u) << item;
        }
      }
    }
  }
}

// Personal facts saved while the program is killed in the middle of the
// write leave their temporaries beside the file: a start removes them once
// they are stale, and keeps a file of the same name form that no writer marked.
TEST_F(Starts, AStartRemovesTheTemporariesOfDocumentWritesACrashCutShort) {
  storeSettings();
  if (HasFatalFailure()) return;
  const std::filesystem::path root = Orvanta::AppModel::documentArchiveRoot();
  const auto personal = root / "Personal";
  const auto fact = [](const char* value) {
    return Orvanta::DocumentFact{.id = QUuid::createUuid(),
                                 .label = QStringLiteral("Name"),
                                 .value = QString::fromUtf8(value),
                                 .source = QStringLiteral("test")};
  };
  {
    Orvanta::DocumentArchive archive(root, {});
    ASSERT_TRUE(archive.savePersonalFacts({fact("Ada")}));
  }
  const auto stored = KestrelwoodCore::readRegularFile(personal / "Information.md");
  ASSERT_TRUE(stored);
  // Each save runs in a child that the file-size limit kills while it
  // writes, as a kill -9 would at that point.
  for (const char* value : {"Ada Lovelace", "Ada King"}) {
    const pid_t child = ::fork();
    if (child == 0) {
      const rlimit noCore{0, 0}, tiny{8, 8};
      ::setrlimit(RLIMIT_CORE, &noCore);
      ::setrlimit(RLIMIT_FSIZE, &tiny);
      Orvanta::DocumentArchive archive(root, {});
      (void)archive.savePersonalFacts({fact(value)});
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not cut short";
  }
  const auto temporaries = [&] {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(personal)) {
      if (entry.path().filename().string().starts_with(".Information.md.")) found.push_back(entry.path());
    }
    return found;
  };
  ASSERT_EQ(temporaries().size(), 2u);
  // A user's own file that only has a temporary's name.
  const auto planted = personal / ".Information.md.handplaced.tmp";
  std::ofstream(planted) << "mine";
  for (const auto& file : temporaries()) {
    const timespec halfAnHourAgo{::time(nullptr) - 30 * 60, 0};
    const timespec times[2] = {halfAnHourAgo, halfAnHourAgo};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }

  QProcess& copy = start();
  EXPECT_TRUE(waitFor([&] { return temporaries() == std::vector{planted} || hasEnded(copy); }, 30s))
      << temporaries().size() << " left beside the file";
  ASSERT_FALSE(hasEnded(copy)) << copy.readAllStandardError().toStdString();
  EXPECT_EQ(KestrelwoodCore::readRegularFile(personal / "Information.md"), stored);
  quitCleanly(copy);
}

}  // namespace
