// Appends, loads, replay of the journal, retention and compaction.
#include <sys/stat.h>

#include "HistoryTestSupport.h"

using namespace HistoryTest;

namespace {

class TemperatureHistoryStoreTest : public HistoryFolderTest {};

// A load creates what the lock needs and nothing more: history and journal files appear with later
// writes, so reading alone leaves no data file behind.
TEST_F(TemperatureHistoryStoreTest, FreshSystemLoadCreatesOnlyTheFolderAndLockFile) {
  TemperatureHistoryStore store(historyURL);
  auto loaded = store.load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_TRUE(loaded->empty());
  EXPECT_TRUE(fs::is_directory(historyURL.parent_path()));
  struct stat info {};
  ASSERT_EQ(::lstat(lockURL().c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 0);
  EXPECT_FALSE(fs::exists(historyURL));
  EXPECT_FALSE(fs::exists(journalURL()));
}

TEST_F(TemperatureHistoryStoreTest, AppendsWriteOneJournalLineEachAndReadBackInOrder) {
  auto first = TemperatureSample::make(*UUID::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), T0, 31.5,
                                       SystemThermalState::fair, true, false, 52.25, std::nullopt);
  auto second = sampleAt(T0 + TimeInterval(60));
  auto third = sampleAt(T0 + TimeInterval(120), std::nullopt);

  TemperatureHistoryStore store(historyURL);
  std::vector<TemperatureSample> returned;
  for (const auto& sample : {first, second, third}) {
    auto appended = store.append(sample, 30, sample.recordedAt);
    ASSERT_TRUE(appended.has_value()) << appended.error().message();
    returned = *appended;
  }
  EXPECT_EQ(returned, (std::vector{first, second, third}));
  EXPECT_FALSE(fs::exists(historyURL));
  const auto lines = journalLines();
  ASSERT_EQ(lines.size(), 3u);
  // The cutoff lies 30 days before the append's `now`: 1 June less 30 days is 2 May. The absent
  // last reading is left out of the line rather than written as null.
  EXPECT_EQ(lines[0],
            R"({"sample":{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","recordedAt":"2025-06-01T12:00:00Z",)"
            R"("batteryCelsius":31.5,"cpuCelsius":52.25,"thermalState":"fair","sessionActive":true,"lidClosed":false},)"
            R"("cutoff":"2025-05-02T12:00:00Z"})");

  // A second store object took no part in the appends, so this reads back what is on disk.
  TemperatureHistoryStore other(historyURL);
  auto loaded = other.load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_EQ(*loaded, returned);
}

TEST_F(TemperatureHistoryStoreTest, RepeatedIdKeepsTheEarlierCopyButStillAddsAJournalLine) {
  TemperatureHistoryStore store(historyURL);
  auto original = sampleAt(T0, 30.0);
  auto repeat = original;
  repeat.batteryCelsius = 45.0;
  repeat.recordedAt = T0 + TimeInterval(60);
  ASSERT_TRUE(store.append(original, 30, T0));
  auto appended = store.append(repeat, 30, T0 + TimeInterval(60));
  ASSERT_TRUE(appended.has_value());
  EXPECT_EQ(*appended, std::vector{original});
  // The journal records the append although the history ignores it. Replay has to drop the repeat
  // again, which the load through a new store checks.
  EXPECT_EQ(journalLines().size(), 2u);
  auto loaded = TemperatureHistoryStore(historyURL).load();
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(*loaded, std::vector{original});
}

TEST_F(TemperatureHistoryStoreTest, OldSampleIsKeptByItsOwnAppendAndPrunedByTheNext) {
  TemperatureHistoryStore store(historyURL);
  // Forty days old against a 30-day cutoff: an append prunes what was there before it but spares
  // the sample it adds. The second append uses the same cutoff and removes this one.
  auto old = sampleAt(plusDays(T0, -40));
  auto appended = store.append(old, 30, T0);
  ASSERT_TRUE(appended.has_value());
  EXPECT_EQ(ids(*appended), std::vector{old.id});
  auto fresh = sampleAt(T0);
  appended = store.append(fresh, 30, T0);
  ASSERT_TRUE(appended.has_value());
  EXPECT_EQ(ids(*appended), std::vector{fresh.id});
}

// Each script is run as real appends; the returned history and a fresh read
// of the files must both give the expected samples.
TEST_F(TemperatureHistoryStoreTest, ReplayJudgesEachSampleByTheCutoffsWrittenAfterIt) {
  // Days are counted from T0; a step's cutoff is `nowDay` less `retainingDays`.
  struct Step {
    double recordedDay;
    int retainingDays;
    double nowDay;
    bool expectedAtEnd;
  };
  struct Script {
    const char* name;
    std::vector<Step> steps;
  };
  // In the second script the last cutoff is day 2, which drops day 0 and keeps day 5. In the third
  // the cutoffs are days -30, 10 and 1: the sample of day 5 falls to the cutoff of day 10, while
  // the last cutoff alone would have kept it.
  const Script scripts[] = {
      {"a sample older than its own cutoff is kept", {{0, 1, 11, true}}},
      {"a later cutoff prunes earlier samples", {{0, 30, 0, false}, {5, 30, 5, true}, {12, 10, 12, true}}},
      // The middle sample is dropped by the last cutoff, yet its own, later
      // cutoff still prunes the first, as the in-memory appends did.
      {"a dropped entry's cutoff still counts", {{5, 35, 5, false}, {0, 1, 11, false}, {20, 1, 2, true}}},
  };
  int run = 0;
  for (const auto& script : scripts) {
    SCOPED_TRACE(script.name);
    const auto file = folder / ("script" + std::to_string(run++)) / "temperature-history.json";
    TemperatureHistoryStore store(file);
    std::vector<UUID> expected;
    std::vector<TemperatureSample> returned;
    for (const auto& step : script.steps) {
      auto sample = sampleAt(plusDays(T0, step.recordedDay));
      if (step.expectedAtEnd) expected.push_back(sample.id);
      auto appended = store.append(sample, step.retainingDays, plusDays(T0, step.nowDay));
      ASSERT_TRUE(appended.has_value()) << appended.error().message();
      returned = *appended;
    }
    EXPECT_EQ(ids(returned), expected);
    auto loaded = TemperatureHistoryStore(file).load();
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
    EXPECT_EQ(ids(*loaded), expected);
  }
}

TEST_F(TemperatureHistoryStoreTest, HistoryFileIsPrunedByTheNewestCutoffAndJournalSamplesFollowIt) {
  // The newest cutoff is day 10. It removes `early` (day 5) from the history file and `dropped`
  // (day 0) from the journal. `late` (day 20) and `kept` (day 12) remain, history file first, so
  // the result is not sorted by time.
  auto early = sampleAt(plusDays(T0, 5));
  auto late = sampleAt(plusDays(T0, 20));
  auto dropped = sampleAt(plusDays(T0, 0));
  auto kept = sampleAt(plusDays(T0, 12));
  auto duplicateOfLate = late;
  duplicateOfLate.batteryCelsius = 99.0;
  write(historyURL, historyFileBytes({early, late}));
  write(journalURL(), appendLine(dropped, plusDays(T0, -30)) + appendLine(duplicateOfLate, plusDays(T0, -30)) +
                          appendLine(kept, plusDays(T0, 10)));
  auto loaded = TemperatureHistoryStore(historyURL).load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_EQ(*loaded, (std::vector{late, kept}));  // the history file's copy of `late` wins
}

TEST_F(TemperatureHistoryStoreTest, ResetRecordOutranksTheHistoryFileAndEverythingBeforeIt) {
  auto inHistoryFile = sampleAt(T0);
  auto beforeReset = sampleAt(T0 + TimeInterval(60));
  auto afterReset = sampleAt(T0 + TimeInterval(120));
  // The LF belongs to the record, as replay ignores an unterminated last line.
  const std::string reset = "{\"reset\":true}\n";
  struct Case {
    const char* name;
    std::string journal;
    std::vector<UUID> expected;
  };
  // The cutoffs lie 30 days before T0 and would prune nothing here, so a sample that disappears
  // does so because of the reset. That includes the one in the history file, which both cases
  // still have on disk.
  const Case cases[] = {
      {"reset in the middle", appendLine(beforeReset, plusDays(T0, -30)) + reset +
                                  appendLine(afterReset, plusDays(T0, -30)),
       {afterReset.id}},
      {"a clear stopped before emptying the journal", reset, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write(historyURL, historyFileBytes({inHistoryFile}));
    write(journalURL(), c.journal);
    auto loaded = TemperatureHistoryStore(historyURL).load();
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
    EXPECT_EQ(ids(*loaded), c.expected);
  }
}

TEST_F(TemperatureHistoryStoreTest, TornLastJournalLineIsIgnoredAndOverwrittenByTheNextAppend) {
  auto first = sampleAt(T0);
  auto second = sampleAt(T0 + TimeInterval(60));
  const std::string complete = appendLine(first, plusDays(T0, -30)) + appendLine(second, plusDays(T0, -30));
  // A whole record that lost only its LF, longer than the line that follows,
  // so that bytes left past the new line would show.
  auto torn = sampleAt(T0 + TimeInterval(90));
  torn.cpuCelsius = 61.125;
  torn.gpuCelsius = 57.875;
  const std::string tornLine = appendLine(torn, plusDays(T0, -30));
  // Cuts off just the LF. The JSON is complete, yet the record counts as torn, because a line
  // becomes valid with its LF.
  write(journalURL(), complete + tornLine.substr(0, tornLine.size() - 1));

  TemperatureHistoryStore store(historyURL);
  auto loaded = store.load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_EQ(*loaded, (std::vector{first, second}));

  auto third = sampleAt(T0 + TimeInterval(120), std::nullopt);
  ASSERT_TRUE(store.append(third, 30, third.recordedAt));
  // Comparing the whole file shows that the new line starts where the torn one began and that
  // nothing of the torn one is left.
  EXPECT_EQ(read(journalURL()), complete + appendLine(third, plusDays(third.recordedAt, -30)));
  auto reread = TemperatureHistoryStore(historyURL).load();
  ASSERT_TRUE(reread.has_value()) << reread.error().message();
  EXPECT_EQ(*reread, (std::vector{first, second, third}));
}

// Cutoffs are whole calendar days in the local zone: checked on the journal's
// cutoff text and on what the append prunes at the boundary.
TEST_F(TemperatureHistoryStoreTest, RetentionCountsCalendarDaysInTheLocalTimeZone) {
  // Clocks in this zone change on 30 March and 26 October 2025, which the first three cases step
  // across.
  ScopedEnvironment berlin("TZ", "Europe/Berlin");
  struct Case {
    const char* name;
    const char* now;
    int retainingDays;
    const char* cutoff;
  };
  // Going back a day keeps the local clock time. 10:00Z on 30 March is 12:00 in summer time; 12:00
  // the day before, still in winter time, is 11:00Z, so the step is 23 hours. Retention below one
  // day is raised to one.
  const Case cases[] = {
      {"day before the spring change is 23 hours", "2025-03-30T10:00:00Z", 1, "2025-03-29T11:00:00Z"},
      {"day before the autumn change is 25 hours", "2025-10-26T11:00:00Z", 1, "2025-10-25T10:00:00Z"},
      {"thirty days across the spring change", "2025-04-10T10:00:00Z", 30, "2025-03-11T11:00:00Z"},
      {"zero days prunes like one", "2025-06-15T10:00:00Z", 0, "2025-06-14T10:00:00Z"},
      {"negative days prunes like one", "2025-06-15T10:00:00Z", -5, "2025-06-14T10:00:00Z"},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = folder / ("case" + std::to_string(run++)) / "temperature-history.json";
    const Date cutoff = at(c.cutoff);
    auto atCutoff = sampleAt(cutoff);
    // One second decides: a sample exactly at the cutoff stays, one a second earlier goes.
    auto justBefore = sampleAt(cutoff - TimeInterval(1));
    TemperatureHistoryStore store(file);
    // Retaining 3650 days keeps the two setup appends from pruning each other, so the removal can
    // come from the third append alone.
    ASSERT_TRUE(store.append(justBefore, 3650, at(c.now)));
    ASSERT_TRUE(store.append(atCutoff, 3650, at(c.now)));
    auto latest = sampleAt(at(c.now));
    auto appended = store.append(latest, c.retainingDays, at(c.now));
    ASSERT_TRUE(appended.has_value()) << appended.error().message();
    EXPECT_EQ(ids(*appended), (std::vector{atCutoff.id, latest.id}));
    const auto journal = read(fs::path(file.string() + ".journal"));
    // Searching from size - 2 skips the file's final LF and finds the one that ends the line
    // before the last.
    const auto lastLine = journal.substr(journal.rfind('\n', journal.size() - 2) + 1);
    EXPECT_EQ(lastLine, appendLine(latest, cutoff));
  }
}

// The parameter is the number of entries already in the journal when the tested append starts.
class CompactionTest : public HistoryFolderTest, public ::testing::WithParamInterface<int> {};

// 10 old samples first (kept so far: their entries' cutoffs are far back),
// then recent ones, as a day of appends would leave them.
TEST_P(CompactionTest, CompactsOnlyWhenTheJournalHoldsTheThreshold) {
  const int entryCount = GetParam();
  const int oldCount = 10;
  std::vector<TemperatureSample> written;
  std::string journal;
  for (int i = 0; i < entryCount; ++i) {
    // The recent samples run backwards in time: entry 10 is ten minutes before T0, entry 1438 is
    // 23 h 58 min before. The expected order is that of the journal, so a store that sorted by
    // time would fail.
    const Date recordedAt = i < oldCount ? plusDays(T0, -40) + TimeInterval(i) : T0 - TimeInterval(60.0 * i);
    written.push_back(sampleAt(recordedAt));
    journal += appendLine(written.back(), plusDays(T0, -100));
  }
  write(journalURL(), journal);

  TemperatureHistoryStore store(historyURL);
  auto latest = sampleAt(T0);
  // The cutoff 30 days before T0 drops the ten samples from 40 days before. With 1440 entries that
  // leaves 1430 and the new one.
  auto appended = store.append(latest, 30, T0);
  ASSERT_TRUE(appended.has_value()) << appended.error().message();
  std::vector<UUID> expected;
  for (int i = oldCount; i < entryCount; ++i) expected.push_back(written[i].id);
  expected.push_back(latest.id);
  EXPECT_EQ(ids(*appended), expected);

  const std::string newLine = appendLine(latest, plusDays(T0, -30));
  // The count is taken before the new line: 1439 entries and this append make 1440 lines, yet
  // nothing is compacted.
  if (entryCount >= 1440) {
    EXPECT_EQ(read(historyURL), historyFileBytes(written));  // everything read, before this append's pruning
    // The snapshot still holds the ten old samples. The cutoff in this one new line prunes them at
    // the next read, which is why a fresh load matches the append's result.
    EXPECT_EQ(read(journalURL()), newLine);
  } else {
    EXPECT_FALSE(fs::exists(historyURL));
    EXPECT_EQ(read(journalURL()), journal + newLine);
  }
  auto reread = TemperatureHistoryStore(historyURL).load();
  ASSERT_TRUE(reread.has_value()) << reread.error().message();
  EXPECT_EQ(*reread, *appended);

  if (entryCount >= 1440) {
    // A crash after the snapshot but before the journal was emptied replays
    // to the same samples.
    write(journalURL(), journal);
    // The journal entries repeat ids already in the snapshot and add nothing, and their cutoffs,
    // 100 days back, prune nothing. `latest` is absent because the rewritten journal no longer has
    // its line.
    auto replayed = TemperatureHistoryStore(historyURL).load();
    ASSERT_TRUE(replayed.has_value()) << replayed.error().message();
    EXPECT_EQ(*replayed, written);
  }
}

INSTANTIATE_TEST_SUITE_P(AtAndBelowTheThreshold, CompactionTest, ::testing::Values(1439, 1440));

TEST_F(TemperatureHistoryStoreTest, ClearLeavesAnEmptyHistoryFileAndJournal) {
  TemperatureHistoryStore store(historyURL);
  ASSERT_TRUE(store.append(sampleAt(T0), 30, T0));
  auto cleared = store.clear();
  ASSERT_TRUE(cleared.has_value()) << cleared.error().message();
  EXPECT_EQ(read(historyURL), "[]");
  EXPECT_EQ(read(journalURL()), "");
  auto loaded = store.load();
  ASSERT_TRUE(loaded.has_value());
  EXPECT_TRUE(loaded->empty());
  auto next = sampleAt(T0 + TimeInterval(60));
  // A new store object appends here, so if clearing had left the earlier sample in the files, it
  // would show up in this result.
  auto appended = TemperatureHistoryStore(historyURL).append(next, 30, next.recordedAt);
  ASSERT_TRUE(appended.has_value());
  EXPECT_EQ(ids(*appended), std::vector{next.id});
}

}  // namespace
