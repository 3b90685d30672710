// The size the first-run setup shows: only the program's own files count,
// whether it runs from a build folder or from a shared prefix.
#include <gtest/gtest.h>

#include <QFutureWatcher>
#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/lifecycle/BundleSize.h"

namespace OrvantaTest {
namespace {

namespace fs = std::filesystem;
using namespace Orvanta;

// Builds small folder trees with files of known size and checks the total measured for them.
// applicationFiles takes the executable's path and picks what belongs to the program;
// measureBundleSize adds up the bytes, or gives no value when it cannot finish.
// applicationBundleSize delivers the same total through a future.
void writeBytes(const fs::path& path, std::size_t count) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(count, 'x');
}

// One tree and its total, with paths relative to a temporary root. Files that must not count weigh
// 5000 bytes, so a single one taken by mistake stands out. The first case adds up to 100 + 20 + 30
// + 7 + 40 = 197, hidden folder included, and the second to 100 + 50 + 3 = 153.
struct BundleLayout {
  const char* name;
  const char* executable;
  std::vector<std::pair<const char*, std::size_t>> files;
  std::int64_t expected;
};

TEST(BundleSize, CountsOnlyTheProgramsOwnFiles) {
  const std::vector<BundleLayout> layouts{
      {"install in a shared prefix",
       "usr/bin/Orvanta",
       {{"usr/bin/Orvanta", 100},
        {"usr/bin/OrvantaMCP", 20},
        {"usr/bin/someone-elses-tool", 5000},
        {"usr/libexec/orvanta/KestrelwoodWatchdog", 30},
        {"usr/libexec/orvanta/.hidden/part", 7},
        {"usr/libexec/other/helper", 5000},
        {"usr/share/orvanta/StarCatalog.json", 40},
        {"usr/share/other/data", 5000},
        {"usr/lib/libother.so", 5000}},
       197},
      {"build folder with tests beside",
       "build/bin/Orvanta",
       {{"build/bin/Orvanta", 100},
        {"build/bin/libOrvantaVoiceProcessing.so", 50},
        {"build/bin/KestrelwoodFanHelper", 3},
        {"build/bin/app_desktop_unit_tests", 5000},
        {"build/app/object.o", 5000},
        {"build/CMakeCache.txt", 5000}},
       153},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const fs::path base = root.path().toStdString();
    for (const auto& [path, size] : layout.files) writeBytes(base / path, size);
    const auto files = applicationFiles(QString::fromStdString((base / layout.executable).string()));
    EXPECT_EQ(measureBundleSize(files), layout.expected);
  }
}

TEST(BundleSize, LinksCountNothingAndFailuresGiveNone) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const fs::path base = root.path().toStdString();
  writeBytes(base / "usr/bin/Orvanta", 100);
  writeBytes(base / "usr/share/big", 5000);
  // OrvantaMCP is a name that counts in the layouts above. As a link to a 5000-byte file it must
  // add nothing, which leaves the executable's 100.
  fs::create_symlink(base / "usr/share/big", base / "usr/bin/OrvantaMCP");
  fs::create_directories(base / "usr/share/orvanta");
  // Points back to a folder above itself: following it would count the big file and lead round in
  // a circle.
  fs::create_directory_symlink(base / "usr/share", base / "usr/share/orvanta/loop");
  const auto files = applicationFiles(QString::fromStdString((base / "usr/bin/Orvanta").string()));
  EXPECT_EQ(measureBundleSize(files), 100);

  // The second argument is asked whether to stop; it says yes from the start, and the result is no
  // value, not a partial sum.
  EXPECT_EQ(measureBundleSize(files, [] { return true; }), std::nullopt) << "cancelled";
  EXPECT_EQ(measureBundleSize(applicationFiles(QString::fromStdString((base / "gone/bin/Orvanta").string()))),
            std::nullopt)
      << "nothing there";

  // Empty folders add entries but no bytes. There are as many as the cap allows, and the entries
  // already there push the number over it.
  for (int index = 0; index < maxBundleSizeEntries; ++index)
    fs::create_directory(base / "usr/share/orvanta" / std::to_string(index));
  EXPECT_EQ(measureBundleSize(files), std::nullopt) << "more entries than the cap";
}

TEST(BundleSize, MeasuresOnAPoolThread) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const fs::path base = root.path().toStdString();
  writeBytes(base / "build/bin/Orvanta", 64);
  auto future = applicationBundleSize(applicationFiles(QString::fromStdString((base / "build/bin/Orvanta").string())));
  future.waitForFinished();
  // Checked before result(), which needs a result to be present in the future.
  ASSERT_EQ(future.resultCount(), 1);
  EXPECT_EQ(future.result(), 64);
}

}  // namespace
}  // namespace OrvantaTest
