// The tracker cache folder on real files: the cache name pattern, and a
// prune that keeps what it is told, leaves other files alone and deletes
// nothing through a folder reached by a link, nor stops at what is no file.
#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/created-modules/trackers/ModuleTrackerCacheFiles.h"

namespace {

using namespace Orvanta;
namespace fs = std::filesystem;

TEST(TrackerCacheFiles, CacheNames) {
  const std::pair<const char*, bool> cases[] = {
      {"0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B_price", true},
      {"0f8e3c2a-1b4d-4e6f-8a9b-0c1d2e3f4a5b_snow_depth2", true},
      {"0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B_Price", false},
      {"0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5_price", false},
      {"0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B_", false},
      {"0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B_price\n", false},
      {"../0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F_price", false},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(isTrackerCacheName(QString::fromLatin1(name)), valid) << name;
}

TEST(TrackerCacheFiles, PruneKeepsTheInstalledAndNeverFollowsALink) {
  QTemporaryDir root;
  const fs::path base(root.path().toStdString());
  const auto folder = base / "Tracker Cache";
  fs::create_directories(folder);
  const QString kept = QStringLiteral("0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B_price");
  for (const char* name : {"0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B_price.json",
                           "0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B_gone.json", "notes.txt"})
    std::ofstream(folder / name) << "{}";

  const auto linked = base / "linked";
  fs::create_directory_symlink(folder, linked);
  QCoro::waitFor(pruneTrackerCache(linked, {kept}));
  EXPECT_TRUE(fs::exists(folder / "0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B_gone.json")) << "nothing through a link";

  QCoro::waitFor(pruneTrackerCache(folder, {kept}));
  EXPECT_TRUE(fs::exists(folder / (kept.toStdString() + ".json")));
  EXPECT_FALSE(fs::exists(folder / "0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B_gone.json"));
  EXPECT_TRUE(fs::exists(folder / "notes.txt"));
  QCoro::waitFor(pruneTrackerCache(base / "missing", {}));
}

// A folder or a link named like a cache file stays, and every stale file
// around it goes, whatever order the folder lists them in.
TEST(TrackerCacheFiles, PruneGoesOnPastWhatIsNoRegularFile) {
  QTemporaryDir root;
  const fs::path base(root.path().toStdString());
  const auto folder = base / "Tracker Cache";
  const auto nested = folder / "0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B_folder.json";
  fs::create_directories(nested);
  std::ofstream(nested / "inside.txt") << "kept";
  std::ofstream(base / "outside.json") << "{}";
  fs::create_symlink(base / "outside.json", folder / "0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B_link.json");
  std::vector<fs::path> stale;
  for (int index = 0; index < 40; ++index) {
    stale.push_back(folder / ("0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B_stale" + std::to_string(index) + ".json"));
    std::ofstream(stale.back()) << "{}";
  }

  QCoro::waitFor(pruneTrackerCache(folder, {}));
  for (const auto& path : stale) EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::exists(nested / "inside.txt"));
  EXPECT_TRUE(fs::is_symlink(folder / "0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B_link.json"));
  EXPECT_TRUE(fs::exists(base / "outside.json"));
}

}  // namespace
