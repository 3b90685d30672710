// Starts of the real program: two at once hand over (exactly one runs, the
// other exits 0), damaged settings files never keep it from starting, and a
// start sweeps the temporaries that writes cut short by a crash left.
#include "OffscreenApplicationTest.h"

#include <fcntl.h>
#include <sys/resource.h>

#include <QImage>

#include "app/info/documents/DocumentArchive.h"
#include "app/info/documents/DocumentDraftWriter.h"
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

const char* const cutShortArchiveVariable = "ORVANTA_TEST_CUT_SHORT_ARCHIVE";
const char* const cutShortValueVariable = "ORVANTA_TEST_CUT_SHORT_VALUE";
const char* const cutShortDraftVariable = "ORVANTA_TEST_CUT_SHORT_DRAFT_OF";

Orvanta::DocumentFact personalFact(const QString& value) {
  return {.id = QUuid::createUuid(), .label = QStringLiteral("Name"), .value = value, .source = QStringLiteral("test")};
}

// Run by the test below as a process of its own: one write of personal facts
// into the document archive, killed by the file-size limit at its first
// bytes as a kill -9 would be there. The facts are saved, or with an image
// original named, filled into a draft of it in its folder.
TEST(DocumentWriteCutShort, Child) {
  const QString root = qEnvironmentVariable(cutShortArchiveVariable);
  if (root.isEmpty()) GTEST_SKIP() << "run by the test below";
  const Orvanta::DocumentFact fact = personalFact(qEnvironmentVariable(cutShortValueVariable));
  const std::filesystem::path original = qEnvironmentVariable(cutShortDraftVariable).toStdString();
  const rlimit noCore{0, 0}, tiny{8, 8};
  ::setrlimit(RLIMIT_CORE, &noCore);
  ::setrlimit(RLIMIT_FSIZE, &tiny);
  if (original.empty()) {
    Orvanta::DocumentArchive archive(root.toStdString(), {});
    (void)archive.savePersonalFacts({fact});
  } else {
    Orvanta::DocumentExtraction extraction;
    extraction.pageCount = 1;
    extraction.canFill = true;
    const Orvanta::DocumentFill box{QUuid::createUuid(), std::nullopt, QStringLiteral("Name"), fact.id, 1, 0.1, 0.1,
                                    0.8, 0.4};
    (void)Orvanta::drawFilledDraft(original.parent_path() / "Draft-cut.pdf", original, {box}, {fact}, extraction);
  }
}

// Personal facts saved, or filled into a draft, while the program is killed
// in the middle of the write leave their temporaries beside the file: a
// start removes them once they are stale, and keeps a file of the same name
// form that no writer marked.
TEST_F(Starts, AStartRemovesTheTemporariesOfDocumentWritesACrashCutShort) {
  storeSettings();
  if (HasFatalFailure()) return;
  const std::filesystem::path root = Orvanta::AppModel::documentArchiveRoot();
  const auto personal = root / "Personal";
  {
    Orvanta::DocumentArchive archive(root, {});
    ASSERT_TRUE(archive.savePersonalFacts({personalFact(QStringLiteral("Ada"))}));
  }
  const auto stored = KestrelwoodCore::readRegularFile(personal / "Information.md");
  ASSERT_TRUE(stored);
  const auto item = root / "Items" / QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  std::filesystem::create_directories(item);
  QImage page(120, 60, QImage::Format_RGB32);
  page.fill(Qt::white);
  ASSERT_TRUE(page.save(QString::fromStdString((item / "Form.png").string())));

  const auto cutShort = [&](const QString& value, const std::filesystem::path& original) {
    OrvantaTest::ChildProcess child;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(cutShortArchiveVariable, QString::fromStdString(root.string()));
    environment.insert(cutShortValueVariable, value);
    environment.insert(cutShortDraftVariable, QString::fromStdString(original.string()));
    child.process.setProcessEnvironment(environment);
    child.process.setProcessChannelMode(QProcess::MergedChannels);
    child.process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=DocumentWriteCutShort.Child")});
    ASSERT_TRUE(waitFor([&] { return hasEnded(child.process); }, 60s)) << "the write did not end";
    EXPECT_EQ(child.process.exitStatus(), QProcess::CrashExit)
        << "the write was not cut short: " << child.process.readAll().toStdString();
  };
  cutShort(QStringLiteral("Ada Lovelace"), {});
  cutShort(QStringLiteral("Ada King"), {});
  cutShort(QStringLiteral("Ada King"), item / "Form.png");
  if (HasFailure()) return;

  const auto temporaries = [](const std::filesystem::path& folder, const std::string& prefix) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
    }
    return found;
  };
  const struct {
    std::filesystem::path folder;
    std::string prefix;
    std::size_t cutShort;
  } leftBy[] = {{personal, ".Information.md.", 2}, {item, ".Draft-cut.pdf.", 1}};
  std::vector<std::filesystem::path> planted;
  for (const auto& writes : leftBy) {
    ASSERT_EQ(temporaries(writes.folder, writes.prefix).size(), writes.cutShort) << writes.prefix;
    // A user's own file that only has a temporary's name, as old as they are.
    planted.push_back(writes.folder / (writes.prefix + "handplaced.tmp"));
    std::ofstream(planted.back()) << "mine";
    for (const auto& file : temporaries(writes.folder, writes.prefix)) {
      const timespec halfAnHourAgo{::time(nullptr) - 30 * 60, 0};
      const timespec times[2] = {halfAnHourAgo, halfAnHourAgo};
      ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
  }
  const auto left = [&] {
    std::vector<std::filesystem::path> found;
    for (const auto& writes : leftBy) std::ranges::copy(temporaries(writes.folder, writes.prefix), std::back_inserter(found));
    return found;
  };

  QProcess& copy = start();
  EXPECT_TRUE(waitFor([&] { return left() == planted || hasEnded(copy); }, 30s))
      << left().size() << " left beside the files";
  ASSERT_FALSE(hasEnded(copy)) << copy.readAllStandardError().toStdString();
  EXPECT_EQ(KestrelwoodCore::readRegularFile(personal / "Information.md"), stored);
  EXPECT_FALSE(std::filesystem::exists(item / "Draft-cut.pdf"));
  quitCleanly(copy);
}

}  // namespace
