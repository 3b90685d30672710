// Unreadable files, samples the file form cannot hold, refused file types and
// the stamps that decide when the store reads again.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <limits>

#include <gmock/gmock.h>

#include "HistoryTestSupport.h"

using namespace HistoryTest;
using Kind = TemperatureHistoryError::Kind;

namespace {

// Adds nothing to the fixture; a class of its own gives these tests a separate suite name.
class TemperatureHistoryFailureTest : public HistoryFolderTest {};

TEST_F(TemperatureHistoryFailureTest, UnreadableJournalLineFailsEveryReadUntilCleared) {
  // A good first line comes before each bad one, so the expected journalLine of 2 shows that lines
  // are counted from 1.
  const std::string valid = appendLine(sampleAt(T0), plusDays(T0, -30));
  const std::string sampleJSON = writeJSON(encodeJSON(sampleAt(T0), DateCodingStrategy::iso8601)).value();
  struct Case {
    const char* name;
    std::string line;
    Kind kind;
  };
  // Text that is not JSON, or that has a date that cannot be parsed, gives decodingFailed. Valid
  // JSON whose fields do not form a record gives corruptFile: a reset must be true and have no
  // cutoff, and a sample needs one.
  const Case cases[] = {
      {"empty line", "\n", Kind::decodingFailed},
      {"not JSON", "sample\n", Kind::decodingFailed},
      {"cutoff with fractional seconds",
       R"({"sample":)" + sampleJSON + R"(,"cutoff":"2025-05-02T12:00:00.250Z"})" + "\n", Kind::decodingFailed},
      {"reset false", "{\"reset\":false}\n", Kind::corruptFile},
      {"sample without cutoff", R"({"sample":)" + sampleJSON + "}\n", Kind::corruptFile},
      {"reset with a cutoff", "{\"reset\":true,\"cutoff\":\"2025-05-02T12:00:00Z\"}\n", Kind::corruptFile},
      {"empty object", "{}\n", Kind::corruptFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write(historyURL, historyFileBytes({sampleAt(T0)}));
    write(journalURL(), valid + c.line);
    TemperatureHistoryStore store(historyURL);
    auto loaded = store.load();
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error().kind, c.kind);
    EXPECT_EQ(loaded.error().journalLine, 2u);
    // Append needs a readable journal, so it fails with the same error instead of adding a line
    // after the bad one.
    auto appended = store.append(sampleAt(T0), 30, T0);
    ASSERT_FALSE(appended.has_value());
    EXPECT_EQ(appended.error(), loaded.error());
    EXPECT_EQ(read(journalURL()), valid + c.line);  // nothing written

    auto cleared = store.clear();
    ASSERT_TRUE(cleared.has_value()) << cleared.error().message();
    // A new store has no cache, so an empty result shows that the files themselves were cleared.
    auto afterClear = TemperatureHistoryStore(historyURL).load();
    ASSERT_TRUE(afterClear.has_value()) << afterClear.error().message();
    EXPECT_TRUE(afterClear->empty());
  }
}

TEST_F(TemperatureHistoryFailureTest, UndecodableHistoryFileFailsLoad) {
  std::string fractional = historyFileBytes({sampleAt(T0)});
  // Nine characters are swapped for a time with a fraction; the search relies on T0 being at noon.
  fractional.replace(fractional.find("12:00:00Z"), 9, "12:00:00.5Z");
  for (const std::string& bytes : {fractional, std::string("{}"), std::string("[")}) {
    SCOPED_TRACE(bytes);
    write(historyURL, bytes);
    auto loaded = TemperatureHistoryStore(historyURL).load();
    ASSERT_FALSE(loaded.has_value());
    // An object where the list belongs counts as decodingFailed here, not corruptFile, and no
    // journal line is named.
    EXPECT_EQ(loaded.error().kind, Kind::decodingFailed);
    EXPECT_FALSE(loaded.error().journalLine.has_value());
  }
}

TEST_F(TemperatureHistoryFailureTest, SampleTheFileFormCannotHoldFailsAndWritesNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  auto withBattery = sampleAt(T0, nan);
  auto withCPU = sampleAt(T0);
  withCPU.cpuCelsius = inf;
  auto withGPU = sampleAt(T0);
  withGPU.gpuCelsius = -inf;
  // formatISO8601 would clamp this date and the next to valid text, NaN to year 1 and the other
  // back to the last second of 9999, so the store has to refuse them itself.
  auto undatable = sampleAt(dateFromUnixSeconds(nan));
  auto pastYear9999 = sampleAt(at("9999-12-31T23:59:59Z") + TimeInterval(1));

  TemperatureHistoryStore store(historyURL);
  for (const auto& bad : {withBattery, withCPU, withGPU, undatable, pastYear9999}) {
    auto appended = store.append(bad, 30, T0);
    ASSERT_FALSE(appended.has_value());
    EXPECT_EQ(appended.error().kind, Kind::encodingFailed);
  }
  EXPECT_FALSE(fs::exists(journalURL()));
  EXPECT_FALSE(fs::exists(historyURL));

  auto good = sampleAt(T0);
  auto appended = store.append(good, 30, T0);
  ASSERT_TRUE(appended.has_value()) << appended.error().message();
  // The list holds the good sample alone, so none of the refused ones stayed in the store's cache.
  EXPECT_EQ(ids(*appended), std::vector{good.id});
}

// The compaction is its own step: the append that compacts and then cannot
// encode its sample fails, and the compacted files stay.
TEST_F(TemperatureHistoryFailureTest, SampleThatCannotBeEncodedAfterACompactionLeavesItCompacted) {
  std::vector<TemperatureSample> written;
  std::string journal;
  // One sample a minute, newest first: i = 0 lies one minute before T0 and i = 1439 exactly a day
  // before it. The 30-day cutoff therefore drops none, and the file check below also shows that
  // compaction keeps the journal's order.
  for (int i = 0; i < 1440; ++i) {
    written.push_back(sampleAt(T0 - TimeInterval(60.0 * (i + 1))));
    journal += appendLine(written.back(), plusDays(T0, -30));
  }
  write(journalURL(), journal);

  TemperatureHistoryStore store(historyURL);
  auto appended = store.append(sampleAt(T0, std::numeric_limits<double>::quiet_NaN()), 30, T0);
  ASSERT_FALSE(appended.has_value());
  EXPECT_EQ(appended.error().kind, Kind::encodingFailed);
  EXPECT_EQ(read(historyURL), historyFileBytes(written));
  EXPECT_EQ(read(journalURL()), "");
  auto reread = TemperatureHistoryStore(historyURL).load();
  ASSERT_TRUE(reread.has_value()) << reread.error().message();
  EXPECT_EQ(*reread, written);
}

TEST_F(TemperatureHistoryFailureTest, RefusesLinksAndNonRegularFilesAndLeavesTheTargetAlone) {
  const auto target = folder / "elsewhere.json";
  // These are valid history bytes, so a store that followed the history link would load them and
  // fail the test.
  const std::string targetBytes = historyFileBytes({sampleAt(T0)});
  enum class Plant { symlink, fifo, directory };
  struct Case {
    const char* name;
    fs::path planted;
    Plant plant;
    int errnoCode;
  };
  // Links give ELOOP, the code an open with O_NOFOLLOW reports; a FIFO or folder in a file's place
  // gives EINVAL.
  const Case cases[] = {
      {"history file is a link", historyURL, Plant::symlink, ELOOP},
      {"journal is a link", journalURL(), Plant::symlink, ELOOP},
      {"lock file is a link", lockURL(), Plant::symlink, ELOOP},
      {"journal is a FIFO", journalURL(), Plant::fifo, EINVAL},
      {"history file is a folder", historyURL, Plant::directory, EINVAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all deletes a planted link without following it, and the target lies outside this
    // folder.
    fs::remove_all(historyURL.parent_path());
    fs::create_directories(historyURL.parent_path());
    write(target, targetBytes);
    switch (c.plant) {
      case Plant::symlink: fs::create_symlink(target, c.planted); break;
      // No writer opens this FIFO, so a plain blocking open for reading would hang the test.
      case Plant::fifo: ASSERT_EQ(::mkfifo(c.planted.c_str(), 0600), 0); break;
      case Plant::directory: fs::create_directory(c.planted); break;
    }
    TemperatureHistoryStore store(historyURL);
    auto loaded = store.load();
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error().kind, Kind::posix);
    EXPECT_EQ(loaded.error().posixCode, c.errnoCode) << loaded.error().message();
    auto appended = store.append(sampleAt(T0), 30, T0);
    ASSERT_FALSE(appended.has_value());
    EXPECT_EQ(appended.error().kind, Kind::posix);
    EXPECT_EQ(read(target), targetBytes);
  }
}

TEST_F(TemperatureHistoryFailureTest, ClearRefusesAJournalLink) {
  const auto target = folder / "elsewhere";
  write(target, "keep");
  fs::create_directories(historyURL.parent_path());
  fs::create_symlink(target, journalURL());
  auto cleared = TemperatureHistoryStore(historyURL).clear();
  ASSERT_FALSE(cleared.has_value());
  EXPECT_EQ(cleared.error().posixCode, ELOOP);
  // The message has to name the error's symbol, not just its number.
  EXPECT_THAT(cleared.error().message(), ::testing::HasSubstr("ELOOP"));
  EXPECT_EQ(read(target), "keep");
  EXPECT_TRUE(fs::is_symlink(journalURL()));
}

// Corrupts the journal in place and then puts back its size and inode, and its
// modification time shifted by `shiftNs`: with no shift the store cannot tell
// and keeps its cache; one nanosecond is enough for it to read again.
TEST_F(TemperatureHistoryFailureTest, CacheLastsExactlyAsLongAsTheStampsMatch) {
  for (long shiftNs : {0L, 1L}) {
    SCOPED_TRACE(shiftNs);
    fs::remove_all(historyURL.parent_path());
    TemperatureHistoryStore store(historyURL);
    ASSERT_TRUE(store.append(sampleAt(T0), 30, T0));
    ASSERT_TRUE(store.append(sampleAt(T0 + TimeInterval(60)), 30, T0));

    struct stat before {};
    ASSERT_EQ(::stat(journalURL().c_str(), &before), 0);
    const int fd = ::open(journalURL().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // The file was opened without O_TRUNC, so one byte is overwritten in place: the first record
    // now starts with x instead of {, while size and inode stay.
    ASSERT_EQ(::pwrite(fd, "x", 1, 0), 1);
    ::close(fd);
    timespec times[2] = {before.st_atim, before.st_mtim};
    times[1].tv_nsec += shiftNs;
    // An ordinary nanosecond value has to stay below one second for utimensat: 999,999,999 plus 1
    // becomes 0 and carries one second.
    if (times[1].tv_nsec >= 1000000000L) {
      times[1].tv_nsec -= 1000000000L;
      times[1].tv_sec += 1;
    }
    ASSERT_EQ(::utimensat(AT_FDCWD, journalURL().c_str(), times, 0), 0);

    auto cached = store.load();
    if (shiftNs == 0) {
      ASSERT_TRUE(cached.has_value()) << cached.error().message();
      // Two samples come from the cache, although the journal on disk can no longer be parsed.
      EXPECT_EQ(cached->size(), 2u);
    } else {
      ASSERT_FALSE(cached.has_value());
      EXPECT_EQ(cached.error().kind, Kind::decodingFailed);
    }
    // A store without a cache must fail in both passes, which proves that the damage is real and
    // that the unshifted result came from memory.
    auto fresh = TemperatureHistoryStore(historyURL).load();
    ASSERT_FALSE(fresh.has_value());
    EXPECT_EQ(fresh.error().kind, Kind::decodingFailed);
  }
}

}  // namespace
