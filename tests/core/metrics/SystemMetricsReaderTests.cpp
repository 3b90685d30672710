/*
 * Drives the metrics reader with a fake proc tree and then with the running machine. Tests write
 * or remove proc files and call `read` again: CPU usage comes from the difference between reads,
 * memory is taken afresh from meminfo, and the pressure level arrives through a background thread.
 * A changed pressure file therefore shows up after a delay, and the tests poll for it. The stall
 * parser and the pressure watcher are also tested on their own.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <thread>

#include "core/SystemMetrics.h"
#include "core/platform/MemoryPressure.h"
#include "core/support/FakeTree.h"

using namespace KestrelwoodCore;
using namespace std::chrono_literals;

namespace {

struct FakeProcReader : ::testing::Test {
  FakeTree proc;

  SystemMetricsReader makeReader() const {
    // The fake root doubles as the volume, since it is a directory that exists. The 10 ms interval
    // makes changed pressure files show up quickly.
    return SystemMetricsReader({.procRoot = proc.root(), .volumePath = proc.root(), .pressureRefreshInterval = 10ms});
  }

  // Reads until the pressure thread has delivered `level` (it runs on its own
  // clock), failing after a generous deadline.
  static SystemMetrics readUntilPressure(SystemMetricsReader& reader, SystemMemoryPressure level) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Reads at least once and returns the last metrics, so the caller can check the score that
    // came with the level.
    SystemMetrics metrics = reader.read();
    while (metrics.memoryPressure != level && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
      metrics = reader.read();
    }
    EXPECT_EQ(metrics.memoryPressure, level);
    return metrics;
  }
};

}  // namespace

TEST_F(FakeProcReader, CPUUsageNeedsTwoSnapshotsWithMovingCounters) {
  // One reader serves the whole table, because each usage depends on the counters that earlier
  // steps left behind.
  const auto reader = std::make_unique<SystemMetricsReader>(
      SystemMetricsReader::Environment{.procRoot = proc.root(), .volumePath = proc.root()});
  // The fourth step adds 40 irq to busy and 160 idle and iowait: 40 / 200 = 0.2. When the total
  // goes backwards there is no usage, but the counters become the new base: the next step has
  // total +100 and busy -10, which gives 0. The garbage step leaves the base alone, so the last
  // one yields 20 / 100 = 0.2.
  const struct {
    const char* name;
    const char* stat;
    std::optional<double> usage;
  } steps[] = {
      {"first read", "cpu  100 0 100 800 0 0 0 0 0 0\n", std::nullopt},
      {"counters unchanged", "cpu  100 0 100 800 0 0 0 0 0 0\n", std::nullopt},
      {"a quarter busy", "cpu  120 5 125 950 0 0 0 0 0 0\n", 0.25},  // busy +50 of total +200
      {"iowait is idle, irq busy", "cpu  120 5 125 1050 60 40 0 0 0 0\n", 0.2},
      {"total went backwards", "cpu  10 0 10 80 0 0 0 0 0 0\n", std::nullopt},
      {"busy went backwards", "cpu  5 0 5 190 0 0 0 0 0 0\n", 0.0},
      {"unreadable", "garbage\n", std::nullopt},
      {"unreadable leaves the previous counters", "cpu  15 0 15 270 0 0 0 0 0 0\n", 0.2},
  };
  for (const auto& step : steps) {
    proc.write("stat", step.stat);
    const auto usage = reader->read().cpuUsage;
    // Fatal on a mismatch, so `step.usage` holds a value whenever `usage` does.
    ASSERT_EQ(usage.has_value(), step.usage.has_value()) << step.name;
    if (usage) {
      EXPECT_DOUBLE_EQ(*usage, *step.usage) << step.name;
    }
  }
}

TEST_F(FakeProcReader, MemoryFromMeminfo) {
  auto reader = makeReader();
  const auto kB = [](std::uint64_t n) { return n * 1024; };
  proc.write("meminfo",
             "MemTotal:      1000 kB\nActive:         300 kB\nInactive:       200 kB\nUnevictable:     40 kB\n"
             "SUnreclaim:      30 kB\nKernelStack:     20 kB\nPageTables:      10 kB\nZswap:           50 kB\n");
  // Used memory sums the seven entries after MemTotal, 650 kB. The working set leaves out
  // Inactive: 650 - 200 = 450.
  auto metrics = reader.read();
  EXPECT_EQ(metrics.totalMemoryBytes, kB(1000));
  EXPECT_EQ(metrics.usedMemoryBytes, kB(650));
  EXPECT_DOUBLE_EQ(metrics.memoryUsage, 0.65);
  // Working set 450 of 1000 under normal pressure.
  EXPECT_DOUBLE_EQ(metrics.memoryPressureScore, 0.45);

  // 900 + 400 exceeds the total, so used memory stops at 1000 kB; absent entries count as zero.
  // The working set of 0.9 is held to 0.59, the top of the normal band.
  proc.write("meminfo", "MemTotal:      1000 kB\nActive:         900 kB\nInactive:       400 kB\n");
  metrics = reader.read();
  EXPECT_EQ(metrics.usedMemoryBytes, kB(1000));
  EXPECT_DOUBLE_EQ(metrics.memoryUsage, 1.0);
  EXPECT_DOUBLE_EQ(metrics.memoryPressureScore, 0.59);

  proc.write("meminfo", "MemTotal:      1000 kB\n");
  metrics = reader.read();
  EXPECT_EQ(metrics.totalMemoryBytes, kB(1000));
  EXPECT_EQ(metrics.usedMemoryBytes, 0u);
  EXPECT_EQ(metrics.memoryUsage, 0.0);
  EXPECT_EQ(metrics.memoryPressureScore, 0.0);

  // Without a total the share is 0 rather than the result of a division by zero.
  std::filesystem::remove(proc.root() / "meminfo");
  metrics = reader.read();
  EXPECT_EQ(metrics.totalMemoryBytes, 0u);
  EXPECT_EQ(metrics.memoryUsage, 0.0);
}

TEST_F(FakeProcReader, PressureLevelFollowsPSI) {
  // Active alone gives a working set of 0.7. Under warning that passes unchanged, under critical
  // it is raised to 0.85.
  proc.write("meminfo", "MemTotal:      1000 kB\nActive:         700 kB\nInactive:       100 kB\n");
  auto reader = makeReader();
  EXPECT_EQ(reader.read().memoryPressure, SystemMemoryPressure::normal) << "no PSI";

  proc.write("pressure/memory", "some avg10=25.00 avg60=3.00 avg300=1.00 total=1\nfull avg10=2.00 avg60=0 avg300=0 total=1\n");
  EXPECT_DOUBLE_EQ(readUntilPressure(reader, SystemMemoryPressure::warning).memoryPressureScore, 0.7);

  proc.write("pressure/memory", "some avg10=60.00 avg60=3.00 avg300=1.00 total=1\nfull avg10=30.00 avg60=0 avg300=0 total=1\n");
  EXPECT_DOUBLE_EQ(readUntilPressure(reader, SystemMemoryPressure::critical).memoryPressureScore, 0.85);

  // Losing the file brings the level back to normal instead of freezing the last one.
  std::filesystem::remove(proc.root() / "pressure/memory");
  readUntilPressure(reader, SystemMemoryPressure::normal);
}

// The application makes its reader while it starts, when making a thread
// waits on other threads' library loads: the pressure thread comes with the
// first read, which already carries the level.
TEST_F(FakeProcReader, TheFirstReadStartsThePressureThreadWithTheLevel) {
  const auto threads = [] {
    // The real proc tree has one directory here for each thread of this process.
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return std::distance(begin(tasks), end(tasks));
  };
  // Written before the first read, because this test checks that read's own level and does not
  // poll for a later one.
  proc.write("pressure/memory", "some avg10=25.00 avg60=3.00 avg300=1.00 total=1\nfull avg10=2.00 avg60=0 avg300=0 total=1\n");
  const auto before = threads();
  auto reader = makeReader();
  EXPECT_EQ(threads(), before);
  EXPECT_EQ(reader.read().memoryPressure, SystemMemoryPressure::warning);
  EXPECT_EQ(threads(), before + 1);
}

TEST(MemoryPressureLevel, FromPressureStallFigures) {
  // The ten-second averages decide, and 10 is included: `some` at 10 means warning, `full` at 10
  // means critical, while 9.99 does not count. An avg60 of 80 changes nothing. The order of the
  // lines does not matter, but without a usable `some` line, or with a figure above 100, the level
  // is normal.
  const struct {
    const char* text;
    SystemMemoryPressure level;
  } cases[] = {
      {"some avg10=0.00 avg60=0.00 avg300=0.00 total=0\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n",
       SystemMemoryPressure::normal},
      {"some avg10=9.99 avg60=80.00 avg300=0.00 total=0\nfull avg10=0.00 avg60=50.00 avg300=0.00 total=0\n",
       SystemMemoryPressure::normal},
      {"some avg10=10.00 avg60=0.00 avg300=0.00 total=0\nfull avg10=9.99 avg60=0.00 avg300=0.00 total=0\n",
       SystemMemoryPressure::warning},
      {"some avg10=10.00 avg60=0.00 avg300=0.00 total=0\n", SystemMemoryPressure::warning},
      {"full avg10=10.00 avg60=0.00 avg300=0.00 total=0\nsome avg10=12.00 avg60=0.00 avg300=0.00 total=0\n",
       SystemMemoryPressure::critical},
      {"full avg10=50.00 avg60=0.00 avg300=0.00 total=0\n", SystemMemoryPressure::normal},  // no "some" line
      {"some avg10=abc avg60=0.00\n", SystemMemoryPressure::normal},
      {"some avg10=150.00 avg60=0.00\n", SystemMemoryPressure::normal},
      {"", SystemMemoryPressure::normal},
  };
  for (const auto& c : cases) EXPECT_EQ(memoryPressureLevel(parsePressureStall(c.text)), c.level) << c.text;

  const auto stall = parsePressureStall("some avg10=12.50 avg60=1.00 avg300=0.50 total=7\nfull avg10=3.25 avg60=0 avg300=0 total=2");
  ASSERT_TRUE(stall);
  EXPECT_EQ(stall->someAvg10Percent, 12.5);
  EXPECT_EQ(stall->fullAvg10Percent, 3.25);
}

TEST(MemoryPressureWatcher, ReportsAtOnceAndStopsPromptlyOnThisMachine) {
  // Declared outside the block so that they outlive the watcher, whose callback uses them.
  std::mutex mutex;
  std::condition_variable delivered;
  int readings = 0;
  {
    // An hour between readings: destruction must not wait for the next one.
    MemoryPressureWatcher watcher("/proc", std::chrono::hours(1), [&](SystemMemoryPressure) {
      std::lock_guard guard(mutex);
      ++readings;
      delivered.notify_all();
    });
    ASSERT_TRUE(watcher.isRunning());
    // Declared after the watcher and so destroyed before it: the mutex is free again when the
    // watcher shuts down, and a callback waiting for it can finish.
    std::unique_lock lock(mutex);
    // The predicate also covers a reading delivered before the wait began, whose notification
    // would otherwise be missed.
    EXPECT_TRUE(delivered.wait_for(lock, 10s, [&] { return readings > 0; }));
  }
  EXPECT_GE(readings, 1);
}

TEST(SystemMetricsReader, ThisMachine) {
  SystemMetricsReader reader;
  const auto first = reader.read();
  // There is no earlier snapshot to compare with yet.
  EXPECT_EQ(first.cpuUsage, std::nullopt);
  // Enough time for the tick counters (USER_HZ) to move on every machine.
  std::this_thread::sleep_for(300ms);
  const auto second = reader.read();
  ASSERT_TRUE(second.cpuUsage.has_value());
  EXPECT_GE(*second.cpuUsage, 0.0);
  EXPECT_LE(*second.cpuUsage, 1.0);

  // An independent source for the total: the page count times the page size must match meminfo to
  // the byte.
  const auto physical = static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
  EXPECT_EQ(second.totalMemoryBytes, physical);
  EXPECT_GT(second.usedMemoryBytes, 0u);
  EXPECT_LE(second.usedMemoryBytes, second.totalMemoryBytes);
  EXPECT_GT(second.memoryUsage, 0.0);
  EXPECT_LE(second.memoryUsage, 1.0);
  EXPECT_GE(second.memoryPressureScore, 0.0);
  EXPECT_LE(second.memoryPressureScore, 1.0);

  // A reader built without settings measures the root volume, so its total must equal this
  // capacity.
  const auto root = std::filesystem::space("/");
  EXPECT_EQ(second.totalDiskBytes, root.capacity);
  EXPECT_GT(second.totalDiskBytes, 0u);
  EXPECT_LE(second.availableDiskBytes, second.totalDiskBytes);
  EXPECT_GE(second.diskUsage, 0.0);
  EXPECT_LE(second.diskUsage, 1.0);
}
