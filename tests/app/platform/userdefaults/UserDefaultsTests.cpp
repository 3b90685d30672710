/*
 * Exercises a settings store that keeps each suite as one JSON file, and the queue that puts its
 * writes on a worker thread. A typical test opens a store in a temporary folder, sets values, lets
 * them reach the disk by synchronize(), by the store's timer or by its destruction, and opens the
 * suite again to see what a later run would read. Others put a damaged, oversized or unopenable
 * file in place first and check what is kept, what is moved aside and what the handlers are told.
 * The tests on timed writes need the Qt event loop to run, so they wait with qWaitFor rather than
 * sleep. The queue tests hold back a write or the global thread pool to fix the order of events
 * between threads.
 */
#include "app/platform/settings/UserDefaults.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <fcntl.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/platform/threads/LatestWriteQueue.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/support/TemporaryConfigHome.h"
#include "core/AtomicFile.h"
#include "core/StaleTemporaries.h"

namespace {

using Orvanta::DefaultsValue;
using Orvanta::UserDefaults;
using Orvanta::UserDefaultsError;
using Orvanta::UserDefaultsSaveProblem;

// Reads in binary so that comparisons are byte for byte. A file that is missing or cannot be
// opened gives an empty string, so a caller sees a failed comparison and not an exception.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// Replaces the content in place, so through a symbolic link it would change the target. The stream
// closes on return, which puts all the bytes in the file before a store is opened on it.
void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
}

// Takes every thread of the global pool until release() (or its end), so
// that what is started on the pool meanwhile waits.
class HeldPool {
 public:
  // Starts as many tasks as the pool has threads. Each one counts itself and then sleeps in
  // wait(), which gives up the lock so that the next can count itself too. With 4 threads busy_
  // climbs to 4 and a fifth task started by someone else stays queued.
  HeldPool() {
    auto* pool = QThreadPool::globalInstance();
    for (int i = 0; i < pool->maxThreadCount(); ++i) {
      pool->start([this] {
        std::unique_lock guard(lock_);
        ++busy_;
        changed_.notify_all();
        changed_.wait(guard, [this] { return released_; });
      });
    }
  }
  // The tasks use this object's lock and flags through `this`, so the destructor has to see them
  // finished. After an explicit release() the second call finds the flag set and the pool idle.
  ~HeldPool() { release(); }
  HeldPool(const HeldPool&) = delete;
  HeldPool& operator=(const HeldPool&) = delete;

  // Whether every thread was taken within ten seconds.
  bool held() {
    // busy_ goes up once per task and never down, and the number of tasks is the thread count, so
    // equality means that every thread is taken. If other work still occupies a thread, one task
    // stays queued and the wait runs out with false.
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, std::chrono::seconds(10),
                             [this] { return busy_ == QThreadPool::globalInstance()->maxThreadCount(); });
  }
  void release() {
    {
      // The flag changes under the lock because a task checks it under the same lock before it
      // sleeps; a change between that check and the sleep would otherwise be missed and the task
      // would never wake.
      const std::lock_guard guard(lock_);
      released_ = true;
      changed_.notify_all();
    }
    // Runs with the lock given up, since each task must take it again to leave its wait. It also
    // waits for whatever else was queued on the pool meanwhile, so work held back by this object
    // has run when release() returns.
    QThreadPool::globalInstance()->waitForDone();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int busy_ = 0;
  bool released_ = false;
};

// Gives each test its own temporary configuration folder; googletest builds a new fixture for
// every test, so no file carries over from one to the next.
class UserDefaultsTest : public ::testing::Test {
 protected:
  // Opens a suite in the fixture's folder. EXPECT and not ASSERT, because googletest's ASSERT
  // macros return without a value and so fit void functions only. Opening the same suite again
  // after the first store is gone stands for the next run of the program.
  std::unique_ptr<UserDefaults> open(const QString& suite = UserDefaults::standardSuiteName) {
    auto defaults = UserDefaults::open(suite, home.path());
    EXPECT_TRUE(defaults.has_value());
    return defaults ? std::move(*defaults) : nullptr;
  }

  // As a fixture member it outlives the stores local to a test body, so a store that writes its
  // last change on destruction still finds its folder.
  OrvantaTest::TemporaryConfigHome home;
};

// Writes one value of each kind, closes the store and compares what a second store reads, kind
// included. The integer is -(2^53 + 1), which a double cannot hold: a path through double would
// bring back -9007199254740992.
TEST_F(UserDefaultsTest, EveryKindSurvivesTheFileWithItsKind) {
  // The length is given because the first byte is NUL, where a plain C string would end: three
  // escaped bytes and the seven of "/binary" make 10. The slash also ends the \xff escape, which
  // would otherwise take in the "b" as a further hex digit.
  const QByteArray bytes("\x00\x01\xff/binary", 10);
  const DefaultsValue::Array nested{DefaultsValue(1), DefaultsValue(QStringLiteral("two")),
                                    DefaultsValue(DefaultsValue::Array{DefaultsValue(false)})};
  const std::vector<std::pair<QString, DefaultsValue>> values{
      {"flag", true},
      {"count", std::int64_t{-9'007'199'254'740'993}},
      {"wholeDouble", 45.0},
      {"fraction", 0.22},
      {"tiny", 1e-300},
      {"text", QStringLiteral("a/b \"quoted\" — 東京")},
      {"empty", QString()},
      {"names", QStringList{"one", "", "three"}},
      {"bytes", bytes},
      {"nested", nested},
  };
  {
    auto defaults = open();
    for (const auto& [key, value] : values) defaults->set(key, value);
    // JSON numbers have no spelling for NaN or infinity, so these two show that the file format
    // carries them some other way. They stay out of the table because NaN is not equal to itself
    // and the comparison there would fail.
    defaults->set("notANumber", std::numeric_limits<double>::quiet_NaN());
    defaults->set("infinity", -std::numeric_limits<double>::infinity());
    ASSERT_TRUE(defaults->synchronize().has_value());
  }
  const std::string file = readFile(home.path() / "com.kestrelwood.Tessarine.json");
  // A whole double is written as an object and not as a bare number. A bare 45 would come back as
  // an integer and lose its kind.
  EXPECT_NE(file.find(R"("wholeDouble" : {)"), std::string::npos) << file;
  EXPECT_NE(file.find(R"("$data")"), std::string::npos) << file;
  // The writer spells a slash as `\/`. A reader that takes strings straight from the file's text
  // has to undo that, which matters for base64, whose alphabet contains the slash.
  EXPECT_NE(file.find(R"(a\/b)"), std::string::npos) << file;

  auto reread = open();
  for (const auto& [key, value] : values) {
    const auto* stored = reread->storedObject(key);
    ASSERT_NE(stored, nullptr) << key.toStdString();
    EXPECT_EQ(*stored, value) << key.toStdString();
  }
  ASSERT_NE(reread->storedObject("notANumber"), nullptr);
  EXPECT_TRUE(std::isnan(*reread->storedObject("notANumber")->asDouble()));
  EXPECT_EQ(reread->doubleValue("infinity"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(reread->stringArray("names"), (QStringList{"one", "", "three"}));
  EXPECT_EQ(reread->data("bytes"), bytes);
}

// Registered values form a layer under the stored ones: object() and the typed readings fall
// through to it, hasStoredValue() does not. The reading goes 30, then 7 once stored, then 30 again
// after removal.
TEST_F(UserDefaultsTest, RegisteredDefaultsAreReadButNeverStored) {
  auto defaults = open();
  defaults->registerDefaults({{"retentionDays", 30}, {"mode", "builtInOnly"}});

  EXPECT_EQ(defaults->integer("retentionDays"), 30);
  EXPECT_NE(defaults->object("retentionDays"), nullptr);
  EXPECT_FALSE(defaults->hasStoredValue("retentionDays"));

  defaults->set("retentionDays", 7);
  EXPECT_EQ(defaults->integer("retentionDays"), 7);
  EXPECT_TRUE(defaults->hasStoredValue("retentionDays"));
  // The merged view takes the stored value where both layers have the key (7, not 30) and the
  // registered one where only that exists.
  const auto all = defaults->dictionaryRepresentation();
  EXPECT_EQ(all.at("retentionDays"), DefaultsValue(7));
  EXPECT_EQ(all.at("mode"), DefaultsValue("builtInOnly"));

  defaults->removeObject("retentionDays");
  EXPECT_EQ(defaults->integer("retentionDays"), 30);
  ASSERT_TRUE(defaults->synchronize().has_value());
  defaults.reset();

  // Nothing is registered on this store, so a null here proves that neither the default of 30 nor
  // the mode was written to the file by the synchronize() above.
  auto reread = open();
  EXPECT_EQ(reread->object("retentionDays"), nullptr);
  EXPECT_EQ(reread->object("mode"), nullptr);
}

// Each row stores one value under the same key and reads it as a boolean, an integer and a double.
// The conversions are separate, so the three answers for one text can disagree: "3.7" is false as
// a boolean, 3 as an integer and 3.7 as a double, while "YES" is true but 0 as a number.
TEST_F(UserDefaultsTest, TypedReadingsConvertAsThePlatformDoes) {
  struct Case {
    const char* name;
    std::optional<DefaultsValue> value;
    bool boolean;
    std::int64_t integer;
    double number;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"absent", std::nullopt, false, 0, 0},
      {"true", DefaultsValue(true), true, 1, 1},
      {"zero", DefaultsValue(0), false, 0, 0},
      {"integer", DefaultsValue(5), true, 5, 5},
      {"double cut towards zero", DefaultsValue(-2.9), true, -2, -2.9},
      {"huge double saturates", DefaultsValue(1e30), true, std::numeric_limits<std::int64_t>::max(), 1e30},
      {"NaN", DefaultsValue(nan), true, 0, nan},
      {"YES", DefaultsValue("YES"), true, 0, 0},
      {"true in capitals", DefaultsValue("TRUE"), true, 0, 0},
      {"no", DefaultsValue("no"), false, 0, 0},
      {"integer text", DefaultsValue(" 42 "), true, 42, 42},
      {"zero text", DefaultsValue("0"), false, 0, 0},
      {"decimal text", DefaultsValue("3.7"), false, 3, 3.7},
      {"words", DefaultsValue("abc"), false, 0, 0},
      {"data", DefaultsValue(QByteArray("1")), false, 0, 0},
      {"array", DefaultsValue(QStringList{"1"}), false, 0, 0},
  };
  auto defaults = open();
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    if (test.value) {
      defaults->set("key", *test.value);
    } else {
      // The absent row has to clear the key, since the rows share one store and an earlier value
      // would answer instead.
      defaults->removeObject("key");
    }
    EXPECT_EQ(defaults->boolValue("key"), test.boolean);
    EXPECT_EQ(defaults->integer("key"), test.integer);
    // A NaN expectation needs its own check because NaN compares unequal even to itself.
    if (std::isnan(test.number)) {
      EXPECT_TRUE(std::isnan(defaults->doubleValue("key")));
    } else {
      EXPECT_EQ(defaults->doubleValue("key"), test.number);
    }
  }
}

// Unlike the number readings, these do not convert: the integer 12 is no string, and the text "12"
// is no data. One element of another kind makes stringArray() answer nothing for the whole array,
// while array() still gives both elements.
TEST_F(UserDefaultsTest, ObjectReadingsTakeOnlyTheirOwnKind) {
  auto defaults = open();
  defaults->set("number", 12);
  defaults->set("mixed", DefaultsValue::Array{DefaultsValue("a"), DefaultsValue(1)});
  defaults->set("text", "12");

  EXPECT_EQ(defaults->string("number"), std::nullopt);
  EXPECT_EQ(defaults->string("text"), QStringLiteral("12"));
  EXPECT_EQ(defaults->stringArray("mixed"), std::nullopt);
  EXPECT_EQ(defaults->array("mixed")->size(), 2u);
  EXPECT_EQ(defaults->data("text"), std::nullopt);
}

// The same key in two suites keeps two values, because each suite has its own file named after it.
// Leaving the inner block destroys both stores, and that alone writes their changes.
TEST_F(UserDefaultsTest, SuitesAreKeptApart) {
  {
    auto current = open();
    auto older = open("com.kestrelwood.Wrenfield");
    current->set("desktopCorner", "topLeft");
    older->set("desktopCorner", "bottomRight");
    older->set("onlyOlder", true);
  }
  EXPECT_TRUE(std::filesystem::exists(home.path() / "com.kestrelwood.Wrenfield.json"));
  EXPECT_FALSE(std::filesystem::exists(home.path() / "com.kestrelwood.Kestrelwood.json"));

  auto current = open();
  auto older = open("com.kestrelwood.Wrenfield");
  auto oldest = open("com.kestrelwood.Kestrelwood");
  EXPECT_EQ(current->string("desktopCorner"), QStringLiteral("topLeft"));
  EXPECT_EQ(older->string("desktopCorner"), QStringLiteral("bottomRight"));
  EXPECT_FALSE(current->hasStoredValue("onlyOlder"));
  EXPECT_TRUE(oldest->dictionaryRepresentation().empty());
  // Opening a suite and reading from it creates no file; one appears when there is a change to
  // write.
  EXPECT_FALSE(std::filesystem::exists(home.path() / "com.kestrelwood.Kestrelwood.json"));
}

// The suite name becomes part of a path, so a name with a separator could lead out of the folder
// and one with a leading dot would make a hidden file. They are refused at open(), before there is
// a store to write with.
TEST_F(UserDefaultsTest, NamesThatCannotBeFileNamesAreRefused) {
  for (const char* name : {"", ".hidden", "a/b", "../escape"}) {
    auto defaults = UserDefaults::open(QString::fromUtf8(name), home.path());
    ASSERT_FALSE(defaults.has_value()) << name;
    EXPECT_EQ(defaults.error(), UserDefaultsError::invalidSuiteName);
  }
}

// A relative XDG_CONFIG_HOME is ignored and the folder falls back to .config. Taken as it stands,
// it would make the settings' place depend on the working directory.
TEST_F(UserDefaultsTest, DefaultFolderFollowsTheConfigurationHome) {
  EXPECT_EQ(UserDefaults::defaultFolder(), home.path());
  ::setenv("XDG_CONFIG_HOME", "relative/path", 1);
  EXPECT_EQ(UserDefaults::defaultFolder().filename(), ".config");
}

// A kill in the middle of a write leaves its temporary beside the file: the
// next open sweeps this suite's stale ones and nothing else of the folder.
TEST_F(UserDefaultsTest, OpeningSweepsTheStaleTemporariesAKilledWriteLeft) {
  const auto file = std::filesystem::path(home.path()) / (UserDefaults::standardSuiteName.toStdString() + ".json");
  // Produces a real leftover by having a child process die in the middle of an atomic write. The
  // child's file size limit is 4 bytes and it writes 64, so the kernel sends SIGXFSZ, whose
  // default action ends the process before the temporary can be renamed. The core limit of 0 keeps
  // that death from leaving a core file.
  const auto cutShort = [&](const std::filesystem::path& target) {
    const pid_t child = ::fork();
    if (child == 0) {
      const rlimit noCore{0, 0}, tiny{4, 4};
      ::setrlimit(RLIMIT_CORE, &noCore);
      ::setrlimit(RLIMIT_FSIZE, &tiny);
      ::signal(SIGXFSZ, SIG_DFL);  // the suite may have set it aside
      (void)KestrelwoodCore::writeFileAtomically(target, std::string(64, 'x'));
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must have died by the signal. A normal exit would mean that the write ran to its
    // end or returned an error, and no leftover could be counted on.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  };
  const auto temporaries = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home.path())) {
      const std::string name = entry.path().filename().string();
      if (KestrelwoodCore::isAtomicWriteTemporaryName(name)) names.push_back(name);
    }
    std::ranges::sort(names);
    return names;
  };
  // Sets both times of every temporary present at the call, so files made later keep their own.
  // The no-follow flag makes it act on the entry itself should it be a link.
  const auto age = [&](long seconds) {
    const timespec when{::time(nullptr) - seconds, 0};
    const timespec times[2] = {when, when};
    for (const auto& name : temporaries()) {
      ::utimensat(AT_FDCWD, (std::filesystem::path(home.path()) / name).c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
  };
  cutShort(file);
  // Another program's own atomic write in the same folder.
  cutShort(std::filesystem::path(home.path()) / "other-program.conf");
  age(3600);
  // Sorted, so the suite's own leftover (".com…") comes before the other program's
  // (".other-program…"), and front() below is the suite's.
  const auto stale = temporaries();
  ASSERT_EQ(stale.size(), 2u);
  // Asks for the mark's size only, with no buffer. A file system without extended attributes
  // cannot carry the marks this test sets, so the test is skipped there.
  if (::getxattr((std::filesystem::path(home.path()) / stale.front()).c_str(), "user.kestrelwood.atomic-write",
                 nullptr, 0) < 0 &&
      errno == ENOTSUP) {
    GTEST_SKIP() << "this file system keeps no extended attributes";
  }
  // A fresh one, maybe a live writer's, marked as the writer marks its own.
  const std::string fresh = "." + file.filename().string() + ".0123456789.tmp";
  std::ofstream(std::filesystem::path(home.path()) / fresh) << "partial";
  ASSERT_EQ(::setxattr((std::filesystem::path(home.path()) / fresh).c_str(), "user.kestrelwood.atomic-write", "1", 1, 0),
            0);
  // One a kill left before the writer could mark it, or on a file system
  // that keeps no marks: the suite's own name form, stale and unheld.
  const std::string unmarked = "." + file.filename().string() + ".k3j5h7g9c1.tmp";
  std::ofstream(std::filesystem::path(home.path()) / unmarked) << std::string(10 * 1024, 'x');
  // Ages the fresh file along with the rest, so the call after it, whose null times mean "now",
  // has to follow and make that one recent again.
  age(3600);
  ::utimensat(AT_FDCWD, (std::filesystem::path(home.path()) / fresh).c_str(), nullptr, 0);
  // Two files are to survive: the fresh one, by its age, and the other program's, by its name,
  // although it is just as old and was made by the same writer. The suite's own old leftover and
  // the unmarked one are missing from the list and so must go.
  std::vector<std::string> kept{fresh};
  for (const auto& name : stale) {
    if (name.starts_with(".other-program.conf.")) kept.push_back(name);
  }
  std::ranges::sort(kept);
  ASSERT_EQ(kept.size(), 2u);
  // The store is dropped at once; the sweep is part of opening, with no change made and no
  // synchronize() asked for.
  ASSERT_TRUE(open());
  EXPECT_EQ(temporaries(), kept);
}

TEST_F(UserDefaultsTest, AFailedWriteIsReportedAndKeptPending) {
  // A plain file stands where the store's folder should be, so the store opens but cannot create
  // its file. Permissions would not do for this, since root passes them.
  const auto blocked = home.path() / "blocked";
  writeFile(blocked, "a file where the folder should be");
  auto defaults = UserDefaults::open(UserDefaults::standardSuiteName, blocked);
  ASSERT_TRUE(defaults.has_value());

  (*defaults)->set("desktopNote", "keep me");
  auto written = (*defaults)->synchronize();
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), UserDefaultsError::folderUnavailable);
  EXPECT_FALSE(Orvanta::message(written.error()).empty());

  std::filesystem::remove(blocked);
  // No new set() comes before this call. That it puts the note on disk shows that the failed write
  // left the change pending, and that the store makes the missing folder itself.
  ASSERT_TRUE((*defaults)->synchronize().has_value());
  auto reread = UserDefaults::open(UserDefaults::standardSuiteName, blocked);
  EXPECT_EQ((*reread)->string("desktopNote"), QStringLiteral("keep me"));
}

// The timer's write runs on the writer's thread; its failure comes back to
// the main thread, and the change waits for the next write.
TEST_F(UserDefaultsTest, ATimedWriteThatFailsIsReportedOnTheMainThreadAndWrittenLater) {
  const auto blocked = home.path() / "blocked";
  writeFile(blocked, "a file where the folder should be");
  auto defaults = UserDefaults::open(UserDefaults::standardSuiteName, blocked);
  ASSERT_TRUE(defaults.has_value());
  // The test never calls synchronize() before the wait, so a report can come only from the timer's
  // own write. The wait runs the event loop, which both the timer and the way back to the main
  // thread need.
  std::optional<UserDefaultsSaveProblem> told;
  bool toldOnMainThread = false;
  (*defaults)->setSaveFailureHandler([&](const UserDefaultsSaveProblem& problem) {
    told = problem;
    toldOnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
  });

  (*defaults)->set("desktopNote", "keep me");
  ASSERT_TRUE(QTest::qWaitFor([&] { return told.has_value(); }, 10000));
  EXPECT_EQ(told->error, UserDefaultsError::folderUnavailable);
  EXPECT_TRUE(toldOnMainThread);

  std::filesystem::remove(blocked);
  ASSERT_TRUE((*defaults)->synchronize().has_value());
  EXPECT_EQ((*UserDefaults::open(UserDefaults::standardSuiteName, blocked))->string("desktopNote"),
            QStringLiteral("keep me"));
}

// synchronize() while the timer's write is still out: on return the file
// holds the latest change, whatever the writer's thread does after.
TEST_F(UserDefaultsTest, SynchronizeAfterATimedWriteLeavesTheLatestChangeInTheFile) {
  const auto file = home.path() / "com.kestrelwood.Tessarine.json";
  auto defaults = open();
  for (int round = 0; round < 20; ++round) {
    defaults->set("desktopCorner", QStringLiteral("corner-%1").arg(round));
    if (round % 5 == 4) {
      // Waits at rounds 4, 9, 14 and 19 for the file to be there, so that timed writes mix with
      // new changes. Once the first write has landed the later waits pass at once; the other
      // rounds handle just the events already due.
      ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(file); }, 5000));
    }
    QCoreApplication::processEvents();
  }
  defaults->set("desktopCorner", "last");
  ASSERT_TRUE(defaults->synchronize().has_value());
  EXPECT_NE(readFile(file).find("\"last\""), std::string::npos);
  // The file is read twice: above, right after synchronize(), and again after the store is gone.
  // An older timed write landing late would show up in the second reading.
  defaults.reset();
  EXPECT_EQ(open()->string("desktopCorner"), QStringLiteral("last"));
}

// The link's target holds valid settings, so an empty store proves that the link was not read
// through. The write is refused too, and the target's bytes stay as they were.
TEST_F(UserDefaultsTest, ASymbolicLinkInPlaceOfTheFileIsNeverFollowed) {
  const auto elsewhere = home.path() / "elsewhere.json";
  writeFile(elsewhere, R"({"desktopNote": "not mine"})");
  std::filesystem::create_symlink(elsewhere, home.path() / "com.kestrelwood.Tessarine.json");

  auto defaults = open();
  EXPECT_FALSE(defaults->hasStoredValue("desktopNote"));
  defaults->set("desktopNote", "mine");
  auto written = defaults->synchronize();
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), UserDefaultsError::unreadableFileKept);
  EXPECT_EQ(readFile(elsewhere), R"({"desktopNote": "not mine"})");
}

// Four kinds of damage one after another: text cut off, a top level that is no object, bad base64
// and an unknown tag. Each time the store starts empty, the old bytes sit beside it under a new
// name, and the suite can be written again.
TEST_F(UserDefaultsTest, AnUnreadableFileIsKeptAsideAndTheSuiteStartsEmpty) {
  const auto file = home.path() / "com.kestrelwood.Tessarine.json";
  const std::string damaged[] = {
      R"({"desktopNote": "cut off)",
      R"(["not", "an", "object"])",
      R"({"bytes": {"$data": "not base64!"}})",
      R"({"unknown": {"$other": 1}})",
  };
  for (std::size_t index = 0; index < std::size(damaged); ++index) {
    SCOPED_TRACE(damaged[index]);
    writeFile(file, damaged[index]);
    auto defaults = open();
    EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
    // Earlier copies stay in the folder, so each round has to find the next free name: index 0
    // gives ".corrupt", index 1 ".corrupt-2", index 3 ".corrupt-4".
    const std::string suffix = index == 0 ? ".corrupt" : ".corrupt-" + std::to_string(index + 1);
    const auto aside = home.path() / ("com.kestrelwood.Tessarine.json" + suffix);
    EXPECT_EQ(readFile(aside), damaged[index]);

    defaults->set("desktopNote", "fresh");
    ASSERT_TRUE(defaults->synchronize().has_value());
    defaults.reset();
    EXPECT_EQ(open()->string("desktopNote"), QStringLiteral("fresh"));
  }
}

// A large file is read by its text first: a value of escapes within the
// bound, with far more text than bytes, is kept.
TEST_F(UserDefaultsTest, ALargeValueWithinTheBoundIsKept) {
  const auto file = home.path() / "com.kestrelwood.Tessarine.json";
  // QString holds UTF-16, two bytes a character here, so the value takes the bound less 2048
  // bytes. In the file each character is a six-byte escape, which makes the text nearly three
  // times the bound. A limit applied to the text's length would wrongly drop it.
  const std::size_t characters = UserDefaults::maximumValueBytes / 2 - 1024;
  std::string escaped;
  escaped.reserve(characters * 6);
  for (std::size_t i = 0; i < characters; ++i) escaped += "\\u0041";
  writeFile(file, R"({"isMCPEnabled": true, "note": ")" + escaped + R"("})");
  auto defaults = open();
  EXPECT_TRUE(defaults->boolValue("isMCPEnabled"));
  ASSERT_TRUE(defaults->string("note"));
  EXPECT_EQ(defaults->string("note")->size(), qsizetype(characters));
}

// Large data read straight from the file's text (and decoded only when first
// read) holds the same bytes as through the parse, in every spelling of its
// tag; its base64 is judged as the decode judges it, bad text still costs
// only itself, and a write before it is read keeps it.
TEST_F(UserDefaultsTest, LargeDataDecodesAsThroughTheParse) {
  const auto file = home.path() / "com.kestrelwood.Tessarine.json";
  // 307,201 bytes leave a remainder of 1 when divided by 3, which is what gives the encoding its
  // "==" and lets the padding cases exist. The fill repeats every 251 bytes, so data shifted by
  // less than that does not compare equal.
  QByteArray bytes(300 * 1024 + 1, Qt::Uninitialized);
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) % 251);
  const std::string encoded = bytes.toBase64().toStdString();
  ASSERT_TRUE(encoded.ends_with("=="));
  const auto tagged = [](const std::string& text) { return R"({"$data": ")" + text + "\"}"; };
  const std::string unpadded = encoded.substr(0, encoded.size() - 2);
  const std::string cutPadding = encoded.substr(0, encoded.size() - 1);
  const std::string paddingInside = encoded.substr(0, 4000) + "==" + encoded.substr(4000);
  const std::string outside = encoded.substr(0, 4000) + "!" + encoded.substr(4000);
  const struct {
    const char* name;
    std::string value;
    // The base64 text as the decode sees it; none for a value that is no data.
    std::optional<std::string> text;
  } cases[] = {
      {"tight", R"({"$data":")" + encoded + "\"}", encoded},
      {"spaced", "{ \n\t\"$data\" : \"" + encoded + "\" \n}", encoded},
      {"inside an array", "[" + tagged(encoded) + "]", encoded},
      {"unpadded", tagged(unpadded), unpadded},
      {"padding off its length", tagged(cutPadding), cutPadding},
      {"padding inside", tagged(paddingInside), paddingInside},
      {"a character outside base64", tagged(outside), outside},
      {"another tag", R"({"$datum": ")" + encoded + "\"}", std::nullopt},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    // Removes the copy the previous round may have left, so that the checks on its existence speak
    // for this round alone.
    std::filesystem::remove(home.path() / "com.kestrelwood.Tessarine.json.corrupt");
    // Qt's own strict decode sets the expectation, so the store has to agree with it on unpadded
    // text and on padding cut short, whatever the answer is. A case without text falls back to
    // "!", which is outside base64 and so marks the value as unreadable.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(entry.text.value_or("!")),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    const bool readable = static_cast<bool>(decoded);
    writeFile(file, R"({"isMCPEnabled": true, "big": )" + entry.value + R"(, "zoom": 2})");
    auto defaults = open();
    EXPECT_TRUE(defaults->boolValue("isMCPEnabled"));
    EXPECT_EQ(defaults->integer("zoom"), 2);
    if (!readable) {
      // The neighbours on both sides of the bad value were already read above; it alone is gone,
      // and the whole file is kept aside.
      EXPECT_FALSE(defaults->hasStoredValue("big"));
      EXPECT_TRUE(std::filesystem::exists(home.path() / "com.kestrelwood.Tessarine.json.corrupt"));
      continue;
    }
    EXPECT_FALSE(std::filesystem::exists(home.path() / "com.kestrelwood.Tessarine.json.corrupt"));
    EXPECT_EQ(decoded.decoded, bytes);
    // Written before it is ever read, then read in this run and the next.
    ASSERT_TRUE(defaults->set("zoom", 3));
    // Changing "zoom" forces the whole file to be written while "big" has not been asked for yet.
    // The store must therefore carry over data it has not decoded.
    ASSERT_TRUE(defaults->synchronize());
    auto reopened = open();
    // The first store answers from what it held before the write, the second from the file that
    // write made. Both must give the original bytes.
    for (auto* suite : {defaults.get(), reopened.get()}) {
      EXPECT_EQ(suite->integer("zoom"), 3);
      if (entry.value.front() == '[') {
        const auto* array = suite->object("big") ? suite->object("big")->asArray() : nullptr;
        ASSERT_NE(array, nullptr);
        ASSERT_EQ(array->size(), 1u);
        EXPECT_EQ(*array->front().asData(), bytes);
      } else {
        EXPECT_EQ(suite->data("big"), bytes) << (suite == defaults.get() ? "this run" : "the next");
      }
    }
  }
}

// Long data members are picked out as the file is read, wherever the
// pieces' seams fall in them and under an escaped key; a value only nearly
// of their form is judged by the parse, and each unreadable one is named
// with its reason.
TEST_F(UserDefaultsTest, LongDataIsPickedOutAsTheFileIsReadAndTheRestParsed) {
  const auto file = home.path() / "com.kestrelwood.Tessarine.json";
  // 1,572,864 bytes divide evenly by 3, so the encoding is exactly 2,097,152 characters without
  // padding. That is long enough for one value to span several pieces of the file.
  QByteArray bytes(1536 * 1024, Qt::Uninitialized);
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) % 251);
  const std::string encoded = bytes.toBase64().toStdString();
  // A "/" as the JSON writer may spell it, near the first seam.
  std::string spelled = encoded;
  // Replaces the first slash found from 1,048,576 characters on with its two-character JSON
  // spelling. JSON reads both spellings as the same character, so the decoded bytes must not
  // change.
  spelled.replace(spelled.find('/', 1024 * 1024), 1, "\\/");
  // Six members for the two ways of reading: plain data under an escaped key, data with the
  // escaped slash, and data inside an array must all survive. "pair" has a second member beside
  // the tag and "bad" ends in a character outside base64, so these two must be refused.
  const std::string text = "{\"zoom\": 2, \"tab\\tdata\": {\"$data\": \"" + encoded + "\"}, \"spelled\": { \"$data\" : \"" +
                           spelled + "\" }, \"pair\": {\"$data\": \"" + encoded + "\", \"x\": 1}, \"bad\": {\"$data\": \"" +
                           encoded.substr(0, 90000) + "!" + "\"}, \"last\": [{\"$data\": \"" + encoded + "\"}]}";
  writeFile(file, text);
  auto defaults = open();
  std::vector<Orvanta::UserDefaultsSetAside> told;
  defaults->setSetAsideHandler([&](const Orvanta::UserDefaultsSetAside& setAside) { told.push_back(setAside); });
  EXPECT_EQ(defaults->integer("zoom"), 2);
  EXPECT_EQ(defaults->data("tab\tdata"), bytes);
  EXPECT_EQ(defaults->data("spelled"), bytes);
  const auto* last = defaults->object("last") ? defaults->object("last")->asArray() : nullptr;
  ASSERT_NE(last, nullptr);
  ASSERT_EQ(last->size(), 1u);
  EXPECT_EQ(*last->front().asData(), bytes);
  EXPECT_FALSE(defaults->hasStoredValue("pair"));
  EXPECT_FALSE(defaults->hasStoredValue("bad"));
  // Both refused values come in one report, since they belong to one file kept aside once. The
  // handler was set after the store had read the file, so the report had to wait for it.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].keys, QStringList({"pair", "bad"}));
  EXPECT_EQ(told[0].reason, QStringLiteral("\u201Cpair\u201D: it is not a value settings can hold; "
                                           "\u201Cbad\u201D: it is not a value settings can hold."));
  EXPECT_EQ(readFile(home.path() / "com.kestrelwood.Tessarine.json.corrupt"), text);
  // Closing and opening again reads the file the store wrote, and shows that the good data
  // outlives the setting aside of its neighbours.
  defaults.reset();
  auto reopened = open();
  EXPECT_EQ(reopened->data("tab\tdata"), bytes);
  EXPECT_EQ(reopened->integer("zoom"), 2);
}

// One value that cannot be read costs only itself: the file is kept aside
// whole, and the suite, written again at once, keeps every other value.
TEST_F(UserDefaultsTest, AValueThatCannotBeReadIsSetAsideAndTheRestKept) {
  const auto file = home.path() / "com.kestrelwood.Tessarine.json";
  // One character past the bound, the smallest text that has to be refused.
  const std::string oversized(UserDefaults::maximumValueBytes + 1, 'x');
  const struct {
    const char* name;
    std::string value;
  } unreadable[] = {
      {"a null inside an object", R"({"$data": null})"},
      {"an untagged object", R"({"width": 1, "height": null})"},
      {"a null inside an array", R"(["left", null])"},
      {"a value over the size bound", "\"" + oversized + "\""},
      // Refused from its text alone, before it is parsed or decoded.
      {"data over the size bound", R"({"$data": ")" + std::string((UserDefaults::maximumValueBytes / 3 + 32) * 4, 'A') + "\"}"},
      {"data just within the text's slack", R"({"$data": ")" + std::string((UserDefaults::maximumValueBytes / 3 + 2) * 4, 'A') + "\"}"},
  };
  for (std::size_t index = 0; index < std::size(unreadable); ++index) {
    SCOPED_TRACE(unreadable[index].name);
    // The bad value stands between two good ones, so a reader that stops at it would lose the last
    // member, and one that misjudges where it ends would misread it.
    const std::string bytes = R"({"isMCPEnabled": true, "bad": )" + unreadable[index].value +
                              R"(, "desktopModuleOrder": ["clock", "weather"]})";
    writeFile(file, bytes);
    auto defaults = open();
    std::vector<Orvanta::UserDefaultsSetAside> told;
    defaults->setSetAsideHandler([&](const Orvanta::UserDefaultsSetAside& setAside) { told.push_back(setAside); });

    EXPECT_TRUE(defaults->boolValue("isMCPEnabled"));
    EXPECT_EQ(defaults->stringArray("desktopModuleOrder"), QStringList({"clock", "weather"}));
    EXPECT_FALSE(defaults->hasStoredValue("bad"));
    const std::string suffix = index == 0 ? ".corrupt" : ".corrupt-" + std::to_string(index + 1);
    const auto aside = home.path() / ("com.kestrelwood.Tessarine.json" + suffix);
    EXPECT_EQ(readFile(aside), bytes) << "every byte kept for inspection";
    ASSERT_EQ(told.size(), 1u) << "told when the handler comes";
    EXPECT_EQ(told[0].keys, QStringList{"bad"});
    EXPECT_EQ(told[0].keptIn, QString::fromStdString(aside.string()));

    // Written back already: a crash now still starts with the good values.
    const std::string rewritten = readFile(file);
    EXPECT_NE(rewritten.find("isMCPEnabled"), std::string::npos);
    // Searched with its quotes, so that just the key itself counts. The refused value must not be
    // written back, or the next start would set the file aside again.
    EXPECT_EQ(rewritten.find("\"bad\""), std::string::npos);
    defaults.reset();
    EXPECT_TRUE(open()->boolValue("isMCPEnabled"));
  }
}

// Read a piece at a time, every value past the bound is dropped wherever it
// falls (escapes across the pieces' seams, under an escaped key, last in the
// file) and the values between them are kept.
TEST_F(UserDefaultsTest, EveryValuePastTheBoundIsDroppedWhereverItFalls) {
  const auto file = home.path() / "com.kestrelwood.Tessarine.json";
  // Four base64 characters stand for three bytes, so this length decodes to at least 190 bytes
  // more than the bound. The same length therefore puts the tagged data over it as well as the
  // plain text.
  const std::size_t characters = (UserDefaults::maximumValueBytes / 3 + 64) * 4;
  std::string escapedQuotes;
  escapedQuotes.reserve(characters / 2 * 3);
  // Three bytes a pair of characters: seams land inside escapes.
  while (escapedQuotes.size() < characters / 2 * 3) escapedQuotes += "x\\\"";
  const std::string plain(characters, 'A');
  const std::string bytes = "{\"first\": \"" + escapedQuotes + "\", \"isMCPEnabled\": true,\n \"tab\\tkey\": [\"" +
                            plain + "\", 1], \"zoom\": 2, \"last\": {\"$data\": \"" + plain + "\"} }\n";
  writeFile(file, bytes);
  auto defaults = open();
  std::vector<Orvanta::UserDefaultsSetAside> told;
  defaults->setSetAsideHandler([&](const Orvanta::UserDefaultsSetAside& setAside) { told.push_back(setAside); });

  EXPECT_TRUE(defaults->boolValue("isMCPEnabled"));
  EXPECT_EQ(defaults->integer("zoom"), 2);
  // Just the flag and "zoom" are left; the three large members, first, middle and last in the
  // file, are gone.
  EXPECT_EQ(defaults->dictionaryRepresentation().size(), 2u);
  ASSERT_EQ(told.size(), 1u);
  // Sorted before comparing, so the test does not depend on the order in which the keys are
  // reported.
  QStringList keys = told[0].keys;
  keys.sort();
  EXPECT_EQ(keys, QStringList({"first", "last", "tab\tkey"}));
  EXPECT_NE(told[0].reason.indexOf("larger than 8 MB"), -1) << told[0].reason.toStdString();
  EXPECT_EQ(readFile(home.path() / "com.kestrelwood.Tessarine.json.corrupt"), bytes);
  defaults.reset();
  auto reopened = open();
  EXPECT_EQ(reopened->integer("zoom"), 2);
  // The file written back holds none of the dropped values, so opening it again has nothing to set
  // aside and makes no second copy.
  EXPECT_FALSE(std::filesystem::exists(home.path() / "com.kestrelwood.Tessarine.json.corrupt-2"));
}

// The bound is checked in set() itself, before the old value is touched: the earlier note stays
// readable. An array is judged by what it holds, so wrapping the data does not get it past.
TEST_F(UserDefaultsTest, AValueOverTheSizeBoundIsRefusedAndNothingChanges) {
  auto defaults = open();
  defaults->set("desktopNote", "kept");
  const QByteArray large(static_cast<qsizetype>(UserDefaults::maximumValueBytes) + 1, 'x');
  EXPECT_EQ(defaults->set("desktopNote", large).error(), UserDefaultsError::valueTooLarge);
  EXPECT_EQ(defaults->set("pictures", DefaultsValue::Array{DefaultsValue(large)}).error(),
            UserDefaultsError::valueTooLarge);
  EXPECT_EQ(defaults->string("desktopNote"), QStringLiteral("kept"));
  EXPECT_FALSE(defaults->hasStoredValue("pictures"));
  EXPECT_TRUE(defaults->set("picture", QByteArray(1024, 'x')).has_value());
}

// A reader that could not read all of a value keeps a copy beside it, never
// over an earlier one, and the user hears of it once.
TEST_F(UserDefaultsTest, KeptAsideValuesTakeFreshNamesAndAreToldOnce) {
  auto defaults = open();
  // A key with no value has nothing to copy, so no name comes back.
  EXPECT_EQ(defaults->keepAside("absent", "why"), std::nullopt);
  std::vector<Orvanta::UserDefaultsSetAside> told;
  defaults->setSetAsideHandler([&](const Orvanta::UserDefaultsSetAside& setAside) { told.push_back(setAside); });
  defaults->set("todoItems", QByteArray("first"));
  EXPECT_EQ(defaults->keepAside("todoItems", "one entry"), QStringLiteral("todoItems.corrupt"));
  defaults->set("todoItems", QByteArray("second"));
  // The copies are values in the same suite, under the key's name with a suffix, and not files.
  // The first name is taken, so the second copy gets "-2" and the first keeps its bytes.
  EXPECT_EQ(defaults->keepAside("todoItems", "again"), QStringLiteral("todoItems.corrupt-2"));
  EXPECT_EQ(defaults->data("todoItems.corrupt"), QByteArray("first"));
  EXPECT_EQ(defaults->data("todoItems.corrupt-2"), QByteArray("second"));
  EXPECT_EQ(defaults->data("todoItems"), QByteArray("second")) << "the reader replaces it with what did read";
  // Two copies were made but the handler heard of the first alone; the reports are held to one per
  // key, not one per copy.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].keptIn, QStringLiteral("todoItems.corrupt"));
  ASSERT_TRUE(defaults->synchronize().has_value());
  defaults.reset();
  // The copies are saved with the suite like ordinary values, so they are still there for a later
  // run.
  EXPECT_EQ(open()->data("todoItems.corrupt-2"), QByteArray("second"));
}

// set() changes memory and leaves the file for later: it is absent right after the call and
// appears once the event loop has run the timer. The second change is followed at once by the
// store's destruction, which must not wait for a timer.
TEST_F(UserDefaultsTest, ChangesReachTheFileOnTheTimerAndOnDestruction) {
  const auto file = home.path() / "com.kestrelwood.Tessarine.json";
  auto defaults = open();
  defaults->set("desktopCorner", "topLeft");
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(file); }, 5000));

  defaults->set("desktopCorner", "bottomLeft");
  defaults.reset();
  EXPECT_EQ(open()->string("desktopCorner"), QStringLiteral("bottomLeft"));
}

// What stands in the settings file's place, and the words the user reads for it.
TEST_F(UserDefaultsTest, AFileThatCannotBeReadIsKeptAndTheFirstLostWriteIsReportedOnce) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    QString cause;
  };
  const auto file = home.path() / "com.kestrelwood.Tessarine.json";
  std::vector<Case> cases{
      {"folder", [](const auto& path) { std::filesystem::create_directory(path); }, "it is a folder, not a file"},
      {"pipe", [](const auto& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       "it is not a regular file but a pipe, socket or device"},
      {"link",
       [this](const auto& path) {
         writeFile(home.path() / "elsewhere.json", "{}");
         std::filesystem::create_symlink(home.path() / "elsewhere.json", path);
       },
       "it is a symbolic link, which settings never follow"},
  };
  // Mode 0000 stops every user but root.
  if (::geteuid() != 0) {
    cases.push_back({"mode 0000",
                     [](const auto& path) {
                       writeFile(path, R"({"desktopNote": "kept"})");
                       std::filesystem::permissions(path, std::filesystem::perms::none);
                     },
                     "Permission denied"});
  }
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    testCase.make(file);
    // An ASSERT inside make() leaves just that function, so a failed setup has to be noticed here
    // before the case goes on without its file.
    if (HasFatalFailure()) return;
    // Taken without following links, so the link case records "symbolic link" and the later
    // comparison notices if the link was replaced by a file.
    const auto kind = std::filesystem::symlink_status(file).type();
    auto defaults = open();
    std::vector<UserDefaultsSaveProblem> reported;
    defaults->setSaveFailureHandler([&](const UserDefaultsSaveProblem& problem) { reported.push_back(problem); });
    // An unreadable file alone is no failure: with no change to lose, synchronize() succeeds and
    // the handler stays silent.
    EXPECT_TRUE(defaults->synchronize().has_value()) << "nothing pending: nothing lost";
    EXPECT_TRUE(reported.empty());

    defaults->set("desktopNote", "first");
    EXPECT_EQ(defaults->synchronize().error(), UserDefaultsError::unreadableFileKept);
    defaults->set("desktopNote", "second");
    UserDefaults::synchronizeAll();
    EXPECT_FALSE(defaults->synchronize().has_value());
    // Three attempts failed (two by synchronize(), one by synchronizeAll()), yet there is one
    // report. The handler is told at the first lost write; later callers still get the error as
    // their answer.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].file, file);
    EXPECT_EQ(reported[0].error, UserDefaultsError::unreadableFileKept);
    EXPECT_TRUE(reported[0].reason.contains(testCase.cause)) << reported[0].reason.toStdString();
    EXPECT_EQ(defaults->string("desktopNote"), QStringLiteral("second")) << "the session keeps working";
    defaults.reset();
    EXPECT_EQ(std::filesystem::symlink_status(file).type(), kind) << "left as it was";
    // A damaged file is moved to ".corrupt", but what could not be read at all stays where it is,
    // because its content is unknown.
    EXPECT_FALSE(std::filesystem::exists(home.path() / "com.kestrelwood.Tessarine.json.corrupt"));
    // Clears the place for the next case; remove_all takes a folder as well as a file, and removes
    // a link without its target.
    std::filesystem::remove_all(file);
  }
}

// One static call reaches the open suites without being handed them. The third has no change
// pending and so gets no file.
TEST_F(UserDefaultsTest, SynchronizeAllWritesEverySuiteWithPendingChangesAtOnce) {
  auto current = open();
  auto other = open("com.kestrelwood.Wrenfield");
  auto untouched = open("com.kestrelwood.Kestrelwood");
  current->set("desktopNote", "acknowledged");
  other->set("onlyOther", true);
  UserDefaults::synchronizeAll();
  // Read while the suites (and their timers) are still open.
  EXPECT_EQ(UserDefaults::open(UserDefaults::standardSuiteName, home.path()).value()->string("desktopNote"),
            QStringLiteral("acknowledged"));
  EXPECT_TRUE(UserDefaults::open("com.kestrelwood.Wrenfield", home.path()).value()->boolValue("onlyOther"));
  EXPECT_FALSE(std::filesystem::exists(home.path() / "com.kestrelwood.Kestrelwood.json"));
}

// At an exit (the X connection cut) synchronizeAll() writes a change whose
// timed write went to the writer but has not landed: with every pool thread
// taken, the writer is not even made yet.
TEST_F(UserDefaultsTest, SynchronizeAllWritesAChangeTheTimedWriteHasNotLandedYet) {
  // Declared before the store, so on an early return the store is destroyed while the pool is
  // still held, and the pool's threads are let go last.
  HeldPool pool;
  ASSERT_TRUE(pool.held()) << "the pool's threads did not all start";
  auto current = open();
  current->set("desktopNote", "taken");
  // A timer started after the suite's write timer, and due after it even
  // with a coarse timer's slack, fires after it.
  bool timedWriteFired = false;
  QTimer::singleShot(1300, Qt::PreciseTimer, [&] { timedWriteFired = true; });
  const bool fired = QTest::qWaitFor([&] { return timedWriteFired; }, 20'000);
  // The timed write has gone off by now but cannot land, as no pool thread is free. This call has
  // to write the change on its own thread without waiting for the pool.
  UserDefaults::synchronizeAll();
  const auto reread = UserDefaults::open(UserDefaults::standardSuiteName, home.path());
  const QString onDisk = reread ? (*reread)->string("desktopNote").value_or(QString()) : QString();
  // The result is already read from disk, so freeing the pool cannot turn a failure into a pass.
  // It comes before the assertions, so that the store closes with the pool running again.
  pool.release();
  ASSERT_TRUE(fired);
  EXPECT_EQ(onDisk, QStringLiteral("taken"));
}

// Wraps the await so that a test can watch it end through a flag. A QCoro task runs at once up to
// its first suspension, so it needs no start of its own. The reference and the pointer stay in use
// until the end, so what they refer to must live that long.
QCoro::Task<void> awaitAllSynchronized(bool& ended, std::expected<void, UserDefaultsError>* answer = nullptr,
                                       std::uint64_t changesSince = 0) {
  const auto saved = co_await UserDefaults::allSynchronized(changesSince);
  if (answer) *answer = saved;
  ended = true;
}

// What an assistant is told is done: the await ends, from the event loop,
// once every suite's state is on disk, a suite whose write fails has told
// its handler, and a suite closed while its write is out counts too.
TEST_F(UserDefaultsTest, AllSynchronizedEndsOnceEverySuitesWriteHasLanded) {
  auto current = open();
  auto closing = open("com.kestrelwood.Wrenfield");
  writeFile(home.path() / "notAFolder", "");
  // The folder path names a plain file, so this suite's write is bound to fail while the other two
  // succeed.
  auto failing = UserDefaults::open("com.kestrelwood.Kestrelwood", home.path() / "notAFolder").value();
  std::vector<UserDefaultsSaveProblem> reported;
  failing->setSaveFailureHandler([&](const UserDefaultsSaveProblem& problem) { reported.push_back(problem); });
  current->set("desktopNote", "acknowledged");
  closing->set("onlyOther", true);
  failing->set("lost", true);

  bool ended = false;
  auto awaiting = awaitAllSynchronized(ended);
  EXPECT_FALSE(ended) << "written on this thread";
  // Closed while the await is still open. Its change must count as one of the writes waited for,
  // although the store object is gone.
  closing.reset();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10'000));
  EXPECT_EQ(UserDefaults::open(UserDefaults::standardSuiteName, home.path()).value()->string("desktopNote"),
            QStringLiteral("acknowledged"));
  EXPECT_TRUE(UserDefaults::open("com.kestrelwood.Wrenfield", home.path()).value()->boolValue("onlyOther"));
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].error, UserDefaultsError::folderUnavailable);

  // Nothing pending: it ends at once.
  ended = false;
  // Its lost change would still be pending and keep the next await busy, so the store goes first.
  // The second await then ends inside the call, without the event loop.
  failing.reset();
  auto idle = awaitAllSynchronized(ended);
  EXPECT_TRUE(ended);
}

// The await's answer is what a caller reports: a change that could not be
// written is a failure, told whether the write failed on the writer or could
// not even start; a caller that changed nothing since a failed change hears
// success, and the failed change is written again (and fails again) for the
// next caller that did change something.
TEST_F(UserDefaultsTest, AllSynchronizedAnswersAFailureForAChangeThatIsNotOnDisk) {
  auto current = open();
  writeFile(home.path() / "notAFolder", "");
  auto failing = UserDefaults::open("com.kestrelwood.Kestrelwood", home.path() / "notAFolder").value();
  std::filesystem::create_directory(home.path() / "blocked");
  // Opened before the folder takes the file's place. Opened after it, the store would find an
  // unreadable file and answer unreadableFileKept, and the write would never get as far as the
  // rename.
  auto blocked = UserDefaults::open("com.kestrelwood.Wrenfield", home.path() / "blocked").value();
  // A folder where the file goes: only the rename on the writer fails.
  std::filesystem::create_directory(home.path() / "blocked" / "com.kestrelwood.Wrenfield.json");
  const auto await = [&](std::uint64_t changesSince) {
    bool ended = false;
    std::expected<void, UserDefaultsError> answer;
    // The flag and the answer live in this call, and the task writes to them, so the call waits
    // for the end before it returns.
    auto awaiting = awaitAllSynchronized(ended, &answer, changesSince);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 10'000));
    return answer;
  };

  current->set("desktopNote", "kept");
  EXPECT_TRUE(await(0));

  blocked->set("lost", true);
  EXPECT_EQ(await(0), std::unexpected(UserDefaultsError::writeFailed));
  // Counted after the failed change, so the next await asks about later changes, of which there
  // are none, and hears success although the value is still not on disk.
  const auto afterBlocked = UserDefaults::changeCount();
  EXPECT_TRUE(await(afterBlocked)) << "nothing changed since";
  // Closed because the last await below passes 0, which lets in every earlier change, and this
  // suite's failed one would turn its answer into a failure.
  blocked.reset();

  // Counted before the change this time, so the failure falls within what the next await asks
  // about.
  const auto beforeFailing = UserDefaults::changeCount();
  failing->set("lost", true);
  EXPECT_EQ(await(beforeFailing), std::unexpected(UserDefaultsError::folderUnavailable));
  failing.reset();

  current->set("desktopNote", "kept again");
  EXPECT_TRUE(await(0));
  EXPECT_EQ(UserDefaults::open(UserDefaults::standardSuiteName, home.path()).value()->string("desktopNote"),
            QStringLiteral("kept again"));
}

// A write that must be on disk before its caller hears: replaced by a newer
// state while it waits, it is answered after that one's write, with its
// result; a plain save replaced so is answered at once.
TEST(LatestWriteQueueTest, AnAwaitedSaveIsAnsweredByTheWriteThatHoldsIt) {
  using Result = std::expected<void, int>;
  Orvanta::LatestWriteQueue<Result> queue("test.save");
  std::mutex lock;
  std::condition_variable changed;
  bool released = false;
  std::vector<std::string> events;
  // Called from the worker and from the test's own thread, hence the lock. The mutex is not
  // recursive, so nothing here may call the queue or note() while holding it.
  const auto note = [&](std::string event) {
    const std::lock_guard guard(lock);
    events.push_back(std::move(event));
    changed.notify_all();
  };
  const auto seen = [&](const std::string& event) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, std::chrono::seconds(10),
                            [&] { return std::ranges::find(events, event) != events.end(); });
  };
  // Keeps the worker inside its first write until `released` is set. The saves below therefore
  // pile up behind it, in a known order, instead of running one by one.
  queue.save(queue.nextRevision(), [&]() -> Result {
    note("first written");
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return released; });
    return {};
  }, [&](Result) { note("first answered"); });
  ASSERT_TRUE(seen("first written"));
  // Waits behind the held write and is then replaced twice. Its own write never runs; its answer
  // passes on to the save that takes its place.
  queue.saveAwaited(queue.nextRevision(), [&]() -> Result { note("awaited written"); return {}; },
                    [&](Result result) { note(result ? "awaited answered" : "awaited failed"); });
  queue.save(queue.nextRevision(), [&]() -> Result { note("newer written"); return {}; },
             [&](Result) { note("newer answered"); });
  // The last of the waiting saves and the one that runs. It fails on purpose: the awaited save can
  // hear "failed" only if it gets this write's result, since its own write would have succeeded.
  queue.save(queue.nextRevision(), [&]() -> Result { return std::unexpected(7); }, [&](Result result) {
    note(result ? "newest answered" : "newest failed");
  });
  {
    // Taken after the saves, not around them: the replaced save has its answer before the call
    // returns, and that answer goes through note(), which needs this lock.
    const std::lock_guard guard(lock);
    EXPECT_EQ(std::ranges::count(events, "newer answered"), 1) << "a plain save hears at once";
    EXPECT_TRUE(std::ranges::none_of(events, [](const std::string& event) { return event.starts_with("awaited"); }))
        << "answered before any write held it";
    released = true;
    changed.notify_all();
  }
  ASSERT_TRUE(seen("newest failed"));
  ASSERT_TRUE(seen("awaited failed")) << "with the result of the write that held it";
  const std::lock_guard guard(lock);
  // Neither replaced write ever ran, so of four saves two writes took place, the first and the
  // newest.
  EXPECT_EQ(std::ranges::count(events, "awaited written"), 0);
  EXPECT_EQ(std::ranges::count(events, "newer written"), 0);
}

// Looks through this process's threads as Linux lists them under /proc and compares their names.
// The kernel ends the name with a newline and keeps at most 15 characters, so a name searched for
// must be no longer; "lazy.save" has 9. A thread that ends during the search reads as an empty
// name and is passed over.
bool threadNamed(std::string_view name) {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::string comm = readFile(task.path() / "comm");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (comm == name) return true;
  }
  return false;
}

// A queue holds no thread until its first save; then its writes land in
// order, and one asked for just before the queue goes is written by then.
TEST(LatestWriteQueueTest, TheWorkerComesWithTheFirstSaveAndWritesWhatWasAsked) {
  using Result = std::expected<void, int>;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int> written;
  int answered = 0;
  // Makes a write that records its number. The number is captured by copy, because the parameter
  // is gone by the time the worker runs it.
  const auto write = [&](int value) {
    return [&, value]() -> Result {
      const std::lock_guard guard(lock);
      written.push_back(value);
      return {};
    };
  };
  const auto answer = [&](Result) {
    const std::lock_guard guard(lock);
    ++answered;
    changed.notify_all();
  };
  const auto answeredBy = [&](int count) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, std::chrono::seconds(10), [&] { return answered >= count; });
  };
  {
    Orvanta::LatestWriteQueue<Result> queue("lazy.save");
    EXPECT_FALSE(threadNamed("lazy.save"));
    // Written on the calling thread before the call returns, so number 1 is in the list with no
    // worker involved.
    EXPECT_TRUE(queue.saveNow(queue.nextRevision(), write(1)));
    EXPECT_FALSE(threadNamed("lazy.save")) << "a write on the caller's thread needs no worker";
    queue.save(queue.nextRevision(), write(2), answer);
    // Waiting for the answer before the next save matters: a save still waiting would be replaced
    // by the next one, and 2 would be missing from the list.
    ASSERT_TRUE(answeredBy(1));
    EXPECT_TRUE(threadNamed("lazy.save"));
    queue.saveAwaited(queue.nextRevision(), write(3), answer);
    ASSERT_TRUE(answeredBy(2));
  }
  EXPECT_FALSE(threadNamed("lazy.save")) << "joined with its queue";
  // Read without the lock, which is fine once the queue is gone: its worker was joined and nothing
  // else writes to the list.
  EXPECT_EQ(written, (std::vector<int>{1, 2, 3}));
  written.clear();
  {
    Orvanta::LatestWriteQueue<Result> queue("lazy.save");
    // The block ends right after the call, perhaps before the worker exists. The queue's
    // destruction has to see the write done, and no answer is waited for here.
    queue.save(queue.nextRevision(), write(4), answer);
  }
  EXPECT_EQ(written, std::vector<int>{4}) << "the first save, asked for as the queue went";
  {
    // A queue that was never asked to save must also go without waiting for a worker that was
    // never made.
    const Orvanta::LatestWriteQueue<Result> unused("lazy.save");
  }
}

// The worker is made by a task of the global pool; with every pool thread
// taken, a queue that goes still writes its first save, without waiting for
// the pool.
TEST(LatestWriteQueueTest, AQueueGoingWhileThePoolIsBusyWritesItsSave) {
  using Result = std::expected<void, int>;
  HeldPool pool;
  ASSERT_TRUE(pool.held()) << "the pool's threads did not all start";
  std::mutex lock;
  std::condition_variable changed;
  bool written = false;
  bool gone = false;
  // The queue lives on a thread of its own, so that a destructor that waits for the pool blocks
  // that thread and not the test.
  std::thread owner([&] {
    Orvanta::LatestWriteQueue<Result> queue("busy.save");
    queue.save(queue.nextRevision(), [&]() -> Result {
      const std::lock_guard guard(lock);
      written = true;
      return {};
    }, [](Result) {});
    // Goes here, while the task that would make its worker waits.
  });
  // A join has no time limit, so a second thread does the joining and signals the end through the
  // condition, which the test can wait on for ten seconds.
  std::thread watcher([&] {
    owner.join();
    const std::lock_guard guard(lock);
    gone = true;
    changed.notify_all();
  });
  bool wentInTime = false;
  {
    std::unique_lock guard(lock);
    wentInTime = changed.wait_for(guard, std::chrono::seconds(10), [&] { return gone; });
  }
  // Comes before the join. If the queue did wait for the pool, this is what lets it finish;
  // joining first would hang the test instead of failing it.
  pool.release();
  watcher.join();
  EXPECT_TRUE(wentInTime) << "the queue waited for the busy pool";
  EXPECT_TRUE(written);
}

// JSON from outside nests at most 64 deep: the settings file and the
// records kept as data in it, 100,000 deep, are refused before anything walks
// them; a damaged file goes aside as any damaged file does.
TEST_F(UserDefaultsTest, DeeplyNestedJSONIsRefusedAndTheFileKeptAside) {
  constexpr std::size_t depth = 100'000;
  const auto nested = [](char open, char close, std::string_view inner = "") {
    return std::string(depth, open) + std::string(inner) + std::string(depth, close);
  };
  std::string deepObject;
  // Opens one object per level and closes them all below; at depth 2 the text would be
  // {"a":{"a":1}}.
  for (std::size_t level = 0; level < depth; ++level) deepObject += R"({"a":)";
  deepObject += "1" + std::string(depth, '}');
  const struct {
    const char* name;
    std::string file;
  } files[] = {
      {"the whole file", deepObject},
      {"an array under a key", R"({"desktopNote": "kept", "deep": )" + nested('[', ']') + "}"},
      {"a tagged value", R"({"deep": {"$double": )" + nested('[', ']') + "}}"},
  };
  const auto file = home.path() / "com.kestrelwood.Tessarine.json";
  for (std::size_t index = 0; index < std::size(files); ++index) {
    SCOPED_TRACE(files[index].name);
    writeFile(file, files[index].file);
    auto defaults = open();
    // Too much depth costs the whole file, unlike a single unreadable value: in the second case
    // "desktopNote" is a good value, and it is not kept either.
    EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
    const std::string suffix = index == 0 ? ".corrupt" : ".corrupt-" + std::to_string(index + 1);
    EXPECT_EQ(readFile(home.path() / ("com.kestrelwood.Tessarine.json" + suffix)), files[index].file);
    defaults->set("desktopNote", "fresh");
    ASSERT_TRUE(defaults->synchronize().has_value());
  }

  // A record kept as data: the reader refuses it like any text that is not JSON.
  const QByteArray record = QByteArray::fromStdString(nested('[', ']'));
  EXPECT_EQ(Orvanta::decodedJSON(record), std::nullopt);
  // Exactly 64 levels still pass, so the limit includes its own number.
  EXPECT_TRUE(Orvanta::decodedJSON(QByteArray::fromStdString(std::string(64, '[') + std::string(64, ']'))));
  auto defaults = open();
  // As data the record is just bytes to the store, so its depth does not count against the
  // settings file, which saves and opens as usual. The refusal comes when the bytes are decoded as
  // JSON.
  defaults->set("deepRecord", record);
  ASSERT_TRUE(defaults->synchronize().has_value());
  defaults.reset();
  EXPECT_EQ(Orvanta::decodedJSON(*open()->data("deepRecord")), std::nullopt);
}

}  // namespace
