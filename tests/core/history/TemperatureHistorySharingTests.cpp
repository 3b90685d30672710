// Files shared with a second process, and the first start's copy of a legacy
// history into the default location.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <set>
#include <thread>

#include "HistoryTestSupport.h"

using namespace HistoryTest;

namespace {

// Runs a forked child or several threads against one set of history files. The child reports to
// the test over a pipe, one byte at a time.
class TemperatureHistorySharingTest : public HistoryFolderTest {
 protected:
  // Whoever receives this closes `report` and reaps `pid`; both stay -1 if the pipe could not be
  // made.
  struct Child {
    pid_t pid = -1;
    int report = -1;  // 'd' once the append succeeded, 'f' if it failed
  };

  // Forks a child that appends `sample` through its own store and exits;
  // returns once the child is about to append.
  Child startAppendInChild(const TemperatureSample& sample) {
    // The child writes and the parent reads. The parent closes its copy of the write end,
    // otherwise a child that died early would never show as end of file and the read would block.
    int report[2];
    if (::pipe(report) != 0) {
      ADD_FAILURE() << "pipe failed";
      return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(report[0]);
      TemperatureHistoryStore store(historyURL);
      char state = 'r';
      (void)!::write(report[1], &state, 1);
      // The outcome travels as a byte because a failed expectation in the child would not reach
      // the parent's results. `_exit` then skips the exit handlers and stdio buffers copied from
      // the parent.
      state = store.append(sample, 30, sample.recordedAt) ? 'd' : 'f';
      (void)!::write(report[1], &state, 1);
      ::_exit(0);
    }
    ::close(report[1]);
    EXPECT_GT(pid, 0);
    EXPECT_EQ(readReport(report[0]), 'r');
    return {pid, report[0]};
  }

  // Blocks until a byte arrives; end of file or a read error gives '?', which the child never
  // sends.
  static char readReport(int fd) {
    char state = 0;
    return ::read(fd, &state, 1) == 1 ? state : '?';
  }

  static void expectExitedCleanly(pid_t child) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
};

TEST_F(TemperatureHistorySharingTest, AppendFromAnotherProcessIsSeenByTheFirstStore) {
  TemperatureHistoryStore first(historyURL);
  auto a = sampleAt(T0);
  ASSERT_TRUE(first.append(a, 30, T0));

  auto b = sampleAt(T0 + TimeInterval(60));
  const Child child = startAppendInChild(b);
  ASSERT_GT(child.pid, 0);
  EXPECT_EQ(readReport(child.report), 'd');
  ::close(child.report);
  expectExitedCleanly(child.pid);

  auto c = sampleAt(T0 + TimeInterval(120));
  // `first` did not append `b` itself, so a result of a, b, c shows that it picked up the child's
  // line from the journal.
  auto appended = first.append(c, 30, c.recordedAt);
  ASSERT_TRUE(appended.has_value()) << appended.error().message();
  EXPECT_EQ(ids(*appended), (std::vector{a.id, b.id, c.id}));
  EXPECT_EQ(journalLines().size(), 3u);
}

// The test holds the store's lock file as another process's operation would;
// the child's append must wait for it and then land after it.
TEST_F(TemperatureHistorySharingTest, AnotherProcessWaitsForTheLock) {
  TemperatureHistoryStore first(historyURL);
  auto a = sampleAt(T0);
  ASSERT_TRUE(first.append(a, 30, T0));

  auto acquired = FileLock::acquire(lockURL());
  ASSERT_TRUE(acquired.has_value());
  std::optional<FileLock> held(std::move(*acquired));

  auto b = sampleAt(T0 + TimeInterval(60));
  const Child child = startAppendInChild(b);
  ASSERT_GT(child.pid, 0);

  // startAppendInChild has already consumed the 'r', so anything readable now would be the outcome
  // byte or the end of file of a dead child. Poll returns 0 when 300 ms pass with neither.
  pollfd waiting{child.report, POLLIN, 0};
  EXPECT_EQ(::poll(&waiting, 1, 300), 0) << "the child finished while the lock was held";
  EXPECT_EQ(journalLines().size(), 1u);

  // The release must come before the read: the child cannot report while it waits for the lock, so
  // the other order would hang.
  held.reset();
  EXPECT_EQ(readReport(child.report), 'd');
  ::close(child.report);
  expectExitedCleanly(child.pid);

  auto loaded = first.load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_EQ(ids(*loaded), (std::vector{a.id, b.id}));
}

// Two threads on each of two store objects over the same files: every append
// lands exactly once and both stores then read all of them.
TEST_F(TemperatureHistorySharingTest, ConcurrentAppendsFromThreadsAndStoresAllLand) {
  constexpr int kThreadsPerStore = 2;
  constexpr int kAppendsPerThread = 10;
  // Thread t uses store t % 2: threads 0 and 2 share the first object, 1 and 3 the second. This
  // covers threads sharing one object as well as objects sharing the files.
  TemperatureHistoryStore stores[2] = {TemperatureHistoryStore(historyURL), TemperatureHistoryStore(historyURL)};
  std::vector<std::vector<TemperatureSample>> appendedBy(2 * kThreadsPerStore);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2 * kThreadsPerStore; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kAppendsPerThread; ++i) {
        // Samples lie a minute apart without repeats: t = 1, i = 3 gives T0 + 780 s. With `now`
        // fixed at T0 and 30 days retained, none falls before a cutoff.
        auto sample = sampleAt(T0 + TimeInterval(60.0 * (t * kAppendsPerThread + i)));
        if (stores[t % 2].append(sample, 30, T0)) appendedBy[t].push_back(sample);
      }
    });
  }
  for (auto& thread : threads) thread.join();

  std::set<UUID> expected;
  for (const auto& samples : appendedBy) {
    EXPECT_EQ(samples.size(), static_cast<std::size_t>(kAppendsPerThread));
    for (const auto& sample : samples) expected.insert(sample.id);
  }
  EXPECT_EQ(journalLines().size(), expected.size());
  for (auto& store : stores) {
    auto loaded = store.load();
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
    // The threads interleave in no fixed order, so ids are compared as a set; the size check then
    // catches an id loaded twice, which the set would hide.
    const auto loadedIds = ids(*loaded);
    EXPECT_EQ(std::set<UUID>(loadedIds.begin(), loadedIds.end()), expected);
    EXPECT_EQ(loadedIds.size(), expected.size());
  }
}

// Points XDG_DATA_HOME at the test's folder, so that a store built without a path looks for its
// default and legacy files there.
class LegacyMigrationTest : public HistoryFolderTest {
 protected:
  void SetUp() override {
    HistoryFolderTest::SetUp();
    dataHome.emplace("XDG_DATA_HOME", folder.string());
  }
  void TearDown() override {
    dataHome.reset();
    HistoryFolderTest::TearDown();
  }
  fs::path wrenfield() const { return folder / "com.kestrelwood.Wrenfield" / "temperature-history.json"; }
  fs::path kestrelwood() const { return folder / "com.kestrelwood.Kestrelwood" / "temperature-history.json"; }
  fs::path defaultHistory() const { return folder / "com.kestrelwood.Tessarine" / "temperature-history.json"; }

  std::optional<ScopedEnvironment> dataHome;
};

TEST_F(LegacyMigrationTest, CopiesTheFirstLegacyHistoryOnlyIntoAnUnusedDefaultLocation) {
  const auto wrenfieldSample = sampleAt(T0);
  const std::string wrenfieldBytes = historyFileBytes({wrenfieldSample});
  const std::string kestrelwoodBytes = historyFileBytes({sampleAt(T0 + TimeInterval(60))});
  struct Case {
    const char* name;
    bool hasWrenfield, hasKestrelwood, hasDefaultJournal, hasDefaultHistory;
    // The bytes the default file must hold afterwards; nullopt means it must not exist.
    std::optional<std::string> expectedDefault;
  };
  const Case cases[] = {
      {"only Wrenfield", true, false, false, false, wrenfieldBytes},
      {"both: Wrenfield wins", true, true, false, false, wrenfieldBytes},
      {"only the older identifier", false, true, false, false, kestrelwoodBytes},
      {"default journal exists", true, true, true, false, std::nullopt},
      {"default history exists", true, false, false, true, "[]"},
      {"nothing to migrate", false, false, false, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one folder, so files left by the previous case would count as an existing
    // default or legacy history.
    for (const auto& sub : {"com.kestrelwood.Wrenfield", "com.kestrelwood.Kestrelwood", "com.kestrelwood.Tessarine"}) {
      fs::remove_all(folder / sub);
    }
    if (c.hasWrenfield) {
      write(wrenfield(), wrenfieldBytes);
      write(wrenfield().string() + ".journal", appendLine(sampleAt(T0), T0));
    }
    if (c.hasKestrelwood) write(kestrelwood(), kestrelwoodBytes);
    // An empty journal is enough to mark the default location as used.
    if (c.hasDefaultJournal) write(defaultHistory().string() + ".journal", "");
    if (c.hasDefaultHistory) write(defaultHistory(), "[]");

    // No load or append follows, so the copy has to be complete once the constructor returns.
    TemperatureHistoryStore store;
    EXPECT_EQ(store.fileURL(), defaultHistory());
    EXPECT_EQ(TemperatureHistoryStore::defaultFileURL(), defaultHistory());
    if (c.expectedDefault) {
      EXPECT_EQ(read(defaultHistory()), *c.expectedDefault);
    } else {
      EXPECT_FALSE(fs::exists(defaultHistory()));
    }
    EXPECT_EQ(fs::exists(defaultHistory().string() + ".journal"), c.hasDefaultJournal);  // a legacy journal stays
    // The legacy files must survive byte for byte. The exists check comes first, so an absent file
    // is not read and simply yields false.
    EXPECT_EQ(fs::exists(wrenfield()) && read(wrenfield()) == wrenfieldBytes, c.hasWrenfield);
    EXPECT_EQ(fs::exists(kestrelwood()) && read(kestrelwood()) == kestrelwoodBytes, c.hasKestrelwood);
  }
}

TEST_F(LegacyMigrationTest, MigratedHistoryLoadsFromTheDefaultLocation) {
  const auto legacy = sampleAt(T0);
  write(wrenfield(), historyFileBytes({legacy}));
  TemperatureHistoryStore store;
  auto loaded = store.load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_EQ(*loaded, std::vector{legacy});
}

}  // namespace
