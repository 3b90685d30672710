// The own-use reader on an injected clock and counters, and its storage
// walk over a real folder tree.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "app/shell/status-item/TessarineResourceReader.h"

namespace {

using namespace Orvanta;

struct Counters {
  double now = 100;
  std::optional<std::uint64_t> cpuNanos = 0;
  std::optional<std::uint64_t> memory = 4096;
  int processors = 4;
  std::vector<std::filesystem::path> roots;
  int storageWalks = 0;
  // Added to the clock at each uptime read inside a walk.
  double stepDuringWalk = 0;
};

TessarineResourceSources sources(Counters& c) {
  TessarineResourceSources s;
  s.uptime = [&c] {
    const double now = c.now;
    c.now += c.stepDuringWalk;
    return now;
  };
  s.processCPUNanos = [&c] { return c.cpuNanos; };
  s.memoryFootprint = [&c] { return c.memory; };
  s.activeProcessorCount = [&c] { return c.processors; };
  s.storageRoots = [&c] {
    ++c.storageWalks;
    return c.roots;
  };
  return s;
}

void writeFile(const std::filesystem::path& path, std::size_t bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << std::string(bytes, 'x');
}

TEST(ResourceReader, CPUShareNeedsABaselineAndAForwardInterval) {
  Counters c;
  TessarineResourceReader reader(sources(c));
  EXPECT_EQ(reader.read(true, false, false, {}).cpu, std::nullopt);  // first reading
  c.now += 2;
  c.cpuNanos = 4'000'000'000;  // 4 s over 2 s on 4 processors
  EXPECT_DOUBLE_EQ(*reader.read(true, false, false, {}).cpu, 0.5);
  // Equal time: none, and the new sample is the baseline.
  c.cpuNanos = 5'000'000'000;
  EXPECT_EQ(reader.read(true, false, false, {}).cpu, std::nullopt);
  c.now += 1;
  c.cpuNanos = 9'000'000'000;  // exactly all processors
  EXPECT_DOUBLE_EQ(*reader.read(true, false, false, {}).cpu, 1.0);
  c.now += 1;
  c.cpuNanos = 14'000'000'000;  // noise above all processors
  EXPECT_DOUBLE_EQ(*reader.read(true, false, false, {}).cpu, 1.0);
  // A total that went back: none, but it becomes the baseline.
  c.now += 1;
  c.cpuNanos = 1'000'000'000;
  EXPECT_EQ(reader.read(true, false, false, {}).cpu, std::nullopt);
  c.now += 1;
  c.cpuNanos = 3'000'000'000;
  EXPECT_DOUBLE_EQ(*reader.read(true, false, false, {}).cpu, 0.5);
  // CPU off discards the baseline.
  c.now += 1;
  EXPECT_EQ(reader.read(false, true, false, {}).cpu, std::nullopt);
  c.now += 1;
  c.cpuNanos = 7'000'000'000;
  EXPECT_EQ(reader.read(true, false, false, {}).cpu, std::nullopt);
  // A failed counter reads none and keeps the baseline.
  c.now += 1;
  c.cpuNanos.reset();
  EXPECT_EQ(reader.read(true, false, false, {}).cpu, std::nullopt);
  c.now += 1;
  c.cpuNanos = 11'000'000'000;
  EXPECT_DOUBLE_EQ(*reader.read(true, false, false, {}).cpu, 0.5);
}

TEST(ResourceReader, MemoryOnlyWhenWanted) {
  Counters c;
  TessarineResourceReader reader(sources(c));
  EXPECT_EQ(reader.read(false, true, false, {}).memoryBytes, 4096);
  EXPECT_EQ(reader.read(true, false, false, {}).memoryBytes, std::nullopt);
  c.memory.reset();
  EXPECT_EQ(reader.read(false, true, false, {}).memoryBytes, std::nullopt);
}

TEST(ResourceReader, FootprintIsAnonymousSharedAndSwapped) {
  const std::string status = "Name:\tOrvanta\nVmRSS:\t  9000 kB\nRssAnon:\t  1000 kB\nRssFile:\t  7000 kB\n"
                             "RssShmem:\t  24 kB\nVmSwap:\t  2 kB\n";
  EXPECT_EQ(footprintFromProcStatus(status), (1000u + 24u + 2u) * 1024u);
  EXPECT_EQ(footprintFromProcStatus("VmSwap:\t 2 kB\n"), std::nullopt);
  EXPECT_EQ(footprintFromProcStatus("RssAnon:\t many kB\n"), std::nullopt);
  // The real file parses.
  EXPECT_TRUE(TessarineResourceSources::system().memoryFootprint().has_value());
}

TEST(ResourceReader, StorageCountsRegularFilesOnly) {
  QTemporaryDir dir;
  const std::filesystem::path root(dir.path().toStdString());
  writeFile(root / "data" / "a.bin", 100);
  writeFile(root / "data" / ".hidden" / "b.bin", 20);
  writeFile(root / "data" / "Package.app" / "Contents" / "c.bin", 3);
  std::filesystem::create_symlink(root / "data" / "a.bin", root / "data" / "link-to-a");
  std::filesystem::create_directory_symlink(root / "data" / ".hidden", root / "data" / "link-to-hidden");
  ASSERT_EQ(::mkfifo((root / "data" / "pipe").c_str(), 0600), 0);
  writeFile(root / "cache" / "d.bin", 1000);
  writeFile(root / "install" / "bin" / "Orvanta", 7);

  Counters c;
  c.roots = {root / "install", root / "data", root / "missing", root / "cache"};
  TessarineResourceReader reader(sources(c));
  EXPECT_EQ(reader.read(false, false, true, {}).storageBytes, 100 + 20 + 3 + 1000 + 7);
  // A root that is a single file (the executable) counts as that file.
  c.roots = {root / "install" / "bin" / "Orvanta"};
  EXPECT_EQ(reader.measureStorage({}), 7u);
}

TEST(ResourceReader, StorageIsCachedForFiveMinutesFailuresToo) {
  QTemporaryDir dir;
  const std::filesystem::path root(dir.path().toStdString());
  writeFile(root / "a.bin", 10);
  Counters c;
  c.roots = {root};
  TessarineResourceReader reader(sources(c));
  EXPECT_EQ(reader.read(false, false, true, {}).storageBytes, 10);  // at once on the first request
  writeFile(root / "b.bin", 5);
  c.now += 299;
  EXPECT_EQ(reader.read(false, false, true, {}).storageBytes, 10);
  EXPECT_EQ(c.storageWalks, 1);
  // Not wanted: neither cleared nor refreshed.
  c.now += 400;
  EXPECT_EQ(reader.read(false, false, false, {}).storageBytes, std::nullopt);
  EXPECT_EQ(c.storageWalks, 1);
  EXPECT_EQ(reader.read(false, false, true, {}).storageBytes, 15);
  EXPECT_EQ(c.storageWalks, 2);

  // An unreadable folder fails the walk, and the failure is kept.
  std::filesystem::create_directory(root / "closed");
  std::filesystem::permissions(root / "closed", std::filesystem::perms::none);
  const bool readable = ::access((root / "closed").c_str(), R_OK) == 0;  // root reads anyway
  c.now += 300;
  const auto failed = reader.read(false, false, true, {}).storageBytes;
  std::filesystem::permissions(root / "closed", std::filesystem::perms::owner_all);
  if (!readable) {
    EXPECT_EQ(failed, std::nullopt);
    c.now += 10;
    EXPECT_EQ(reader.read(false, false, true, {}).storageBytes, std::nullopt);
    EXPECT_EQ(c.storageWalks, 3);
  }
}

TEST(ResourceReader, StorageWalkStopsAtItsBudgetAndOnCancellation) {
  QTemporaryDir dir;
  const std::filesystem::path root(dir.path().toStdString());
  for (int i = 0; i < 20; ++i) writeFile(root / ("f" + std::to_string(i)), 1);
  Counters c;
  c.roots = {root};
  c.stepDuringWalk = 0.5;  // ten entries exhaust 5 s
  TessarineResourceReader reader(sources(c));
  EXPECT_EQ(reader.read(false, false, true, {}).storageBytes, std::nullopt);
  c.stepDuringWalk = 0;
  c.now += 100;
  EXPECT_EQ(reader.read(false, false, true, {}).storageBytes, std::nullopt);  // cached failure
  std::stop_source stop;
  stop.request_stop();
  EXPECT_EQ(reader.measureStorage(stop.get_token()), std::nullopt);
  EXPECT_EQ(reader.measureStorage({}), 20u);
}

// A tree nested past the bound is never walked to its bottom (each level
// would hold a descriptor and a stack frame): the figure is none. At the
// bound it is counted.
TEST(ResourceReader, StorageWalkIsBoundedInDepth) {
  QTemporaryDir dir;
  const std::filesystem::path root(dir.path().toStdString());
  const auto nested = [&](const std::string& name, int levels) {
    std::filesystem::path path = root / name;
    for (int level = 1; level < levels; ++level) path /= "d";
    writeFile(path / "f.bin", 1);
    return root / name;
  };
  Counters c;
  TessarineResourceReader reader(sources(c));
  c.roots = {nested("at", TessarineResourceReader::storageDepthLimit)};
  EXPECT_EQ(reader.measureStorage({}), 1u);
  c.roots = {nested("past", TessarineResourceReader::storageDepthLimit + 1)};
  EXPECT_EQ(reader.measureStorage({}), std::nullopt);
}

}  // namespace
