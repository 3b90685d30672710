/*
 * Feeds hand-written cpuinfo, stat and meminfo text to the procfs parsers and checks both the
 * values and the inputs they must turn down. The brand and tick readers take a procfs root and
 * read a file from it, while the meminfo parser works directly on text.
 */
#include <gtest/gtest.h>

#include "core/platform/ProcFS.h"
#include "core/support/FakeTree.h"

using namespace KestrelwoodCore;

// The NUL case passes the length 27 because a plain literal would end at the NUL. Each invalid
// byte becomes its own U+FFFD, the bytes EF BF BD. A name of 255 bytes is kept whole, and one of
// 256 gives no brand instead of a shortened one.
TEST(CPUBrandString, FirstModelNameCutAndRepaired) {
  const struct {
    std::string cpuinfo;
    std::optional<std::string> brand;
  } cases[] = {
      {"processor\t: 0\nmodel name\t: AMD EPYC\nmodel name\t: other\n", "AMD EPYC"},
      {std::string("model name\t: Apple M1\0junk\n", 27), "Apple M1"},
      {"model name\t: Bad \xFF\xC0\x80 byte\n", "Bad \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD byte"},
      {"model name\t: caf\xC3\xA9 \xE2\x82\xAC\n", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"model name\t: " + std::string(255, 'x') + "\n", std::string(255, 'x')},
      {"model name\t: " + std::string(256, 'x') + "\n", std::nullopt},
      {"model name\t:\n", std::nullopt},
      {"vendor_id\t: GenuineIntel\n", std::nullopt},
  };
  for (const auto& c : cases) {
    FakeTree proc;
    proc.write("cpuinfo", c.cpuinfo);
    EXPECT_EQ(cpuBrandString(proc.root()), c.brand) << c.cpuinfo;
  }
  EXPECT_TRUE(cpuBrandString().has_value()) << "this machine's /proc/cpuinfo";
}

TEST(CPUTickCounters, BusyAndIdleFromTheSummaryLine) {
  FakeTree proc;
  proc.write("stat", "cpu  100 20 30 400 50 6 7 8 9 10\ncpu0 1 1 1 1 1 1 1 1 1 1\nintr 5\n");
  const auto ticks = readCPUTickCounters(proc.root());
  ASSERT_TRUE(ticks);
  EXPECT_EQ(ticks->busy, 100u + 20 + 30 + 6 + 7 + 8);  // guest time is inside user and nice
  // Idle includes the I/O wait field: 400 + 50 = 450.
  EXPECT_EQ(ticks->idle, 400u + 50);

  proc.write("stat", "cpu  1 2 3 4\n");  // an old kernel's four fields
  // Fields that are absent count as zero, leaving 1 + 2 + 3 = 6 as busy.
  EXPECT_EQ(readCPUTickCounters(proc.root())->busy, 6u);
  for (const char* bad : {"cpu  1 2 3\n", "cpu  1 -2 3 4\n", "cpu  1 x 3 4\n", "cpu0 1 2 3 4\n", ""}) {
    proc.write("stat", bad);
    EXPECT_FALSE(readCPUTickCounters(proc.root())) << bad;
  }
}

// Values in kB are multiplied by 1024. "Active(anon)" must not be taken for "Active", and the
// malformed Zswap line leaves its field empty without spoiling the others.
TEST(MemInfo, FieldsInBytes) {
  const auto info = parseMemInfo(
      "MemTotal:       16384 kB\nActive:          4096 kB\nActive(anon):    1 kB\nInactive:        2048 kB\n"
      "Unevictable:      512 kB\nSUnreclaim:       256 kB\nKernelStack:      128 kB\nPageTables:        64 kB\n"
      "HugePages_Total:       7\nZswap: bad kB\n");
  EXPECT_EQ(info.memTotal, 16384u * 1024);
  EXPECT_EQ(info.active, 4096u * 1024);
  EXPECT_EQ(info.inactive, 2048u * 1024);
  EXPECT_EQ(info.unevictable, 512u * 1024);
  EXPECT_EQ(info.sUnreclaim, 256u * 1024);
  EXPECT_EQ(info.kernelStack, 128u * 1024);
  EXPECT_EQ(info.pageTables, 64u * 1024);
  EXPECT_EQ(info.zswap, std::nullopt);
}
