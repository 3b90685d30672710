// The tracker cache folder on real files: the cache name pattern, and a
// prune that keeps what it is told, leaves other files alone and deletes
// nothing through a folder reached by a link.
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

// A valid name is a UUID in either case, an underscore, and an id of lower-case letters, digits
// and underscores. The refused names break one part each: an upper-case id, a UUID one digit
// short, an empty id, a trailing newline, and a path in front. The newline matters because a "$"
// in a regular expression also matches just before a final one.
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
  // Names to keep are given without ".json", while the files on disk carry it.
  const QString kept = QStringLiteral("0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B_price");
  for (const char* name : {"0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B_price.json",
                           "0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B_gone.json", "notes.txt"})
    std::ofstream(folder / name) << "{}";

  const auto linked = base / "linked";
  fs::create_directory_symlink(folder, linked);
  // This runs before the real prune, while the stale file still exists. The same call on the real
  // folder then deletes that file, so it was the link that saved it here.
  QCoro::waitFor(pruneTrackerCache(linked, {kept}));
  EXPECT_TRUE(fs::exists(folder / "0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B_gone.json")) << "nothing through a link";

  QCoro::waitFor(pruneTrackerCache(folder, {kept}));
  EXPECT_TRUE(fs::exists(folder / (kept.toStdString() + ".json")));
  EXPECT_FALSE(fs::exists(folder / "0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B_gone.json"));
  EXPECT_TRUE(fs::exists(folder / "notes.txt"));
  // A folder that doesn't exist is no error: the call just has to return without throwing.
  QCoro::waitFor(pruneTrackerCache(base / "missing", {}));
}

// Everything named "*.json" that is not kept goes: a folder so named with
// what it holds, a link as the link (its target stays); other extensions,
// ".JSON" too, stay.
TEST(TrackerCacheFiles, PruneRemovesEveryStaleJSONEntryAndOnlyThose) {
  QTemporaryDir root;
  const fs::path base(root.path().toStdString());
  const auto folder = base / "Tracker Cache";
  const auto nested = folder / "0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B_folder.json";
  fs::create_directories(nested);
  // A file inside makes the folder non-empty, so a plain remove would fail on it and the prune has
  // to delete recursively.
  std::ofstream(nested / "inside.txt") << "gone with its folder";
  std::ofstream(base / "outside.json") << "{}";
  const auto link = folder / "0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B_link.json";
  fs::create_symlink(base / "outside.json", link);
  std::vector<fs::path> stale;
  // With this many entries, a prune that stops early or skips some while deleting leaves files
  // behind.
  for (int index = 0; index < 40; ++index) {
    stale.push_back(folder / ("0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B_stale" + std::to_string(index) + ".json"));
    std::ofstream(stale.back()) << "{}";
  }
  for (const char* kept : {"upper.JSON", "notes.json.txt", "plain"}) std::ofstream(folder / kept) << "{}";

  // An empty keep list protects nothing, so what survives does so by its extension alone.
  QCoro::waitFor(pruneTrackerCache(folder, {}));
  for (const auto& path : stale) EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_FALSE(fs::exists(nested));
  // is_symlink looks at the link itself, where exists would follow it to the target.
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_TRUE(fs::exists(base / "outside.json")) << "a link goes, never its target";
  // Only the last extension counts, and its case matters: "notes.json.txt" ends in ".txt", and
  // "plain" has none.
  for (const char* kept : {"upper.JSON", "notes.json.txt", "plain"}) EXPECT_TRUE(fs::exists(folder / kept)) << kept;
}

}  // namespace
