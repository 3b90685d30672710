// Orvanta itself on the two-screen dummy X server: in Rado Redozuz on the
// seeded two-clip project, Edit > Select All Clips, Copy Selected Clip and
// Paste Clip add both clips again under fresh ids; Ripple Delete of the
// pasted clips takes their span out and Undo brings it back; File >
// Duplicate Project and New Project leave three projects in projects.json
// with the new one open. Each step is read back from projects.json.
#include <chrono>

#include "tests/app/media-editor/editore2e/EditorMenuTest.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::editorFileText;
using OrvantaTest::waitFor;

class StructureMenus : public OrvantaTest::EditorMenuTest {
 protected:
  static constexpr int fileMenuPlace = 1;

  void SetUp() override { startServer({"xwininfo", "xdotool", "import"}, 240); }

  // Moves `steps` enabled items down the menu and chooses that item.
  void choose(int place, int steps) {
    openMenu(place, steps);
    ASSERT_TRUE(key("Return"));
    QThread::msleep(300);
  }
  std::optional<Orvanta::VideoEditorProjectArchive> read(const std::filesystem::path& archive) const {
    auto decoded = Orvanta::decodeArchive(editorFileText(archive));
    if (!decoded) return std::nullopt;
    return *decoded;
  }
  // The open project's clip ids as saved, in order.
  std::vector<QUuid> savedClipIDs(const std::filesystem::path& archive) const {
    const auto decoded = read(archive);
    std::vector<QUuid> ids;
    if (!decoded) return ids;
    for (const auto& project : decoded->projects) {
      if (project.id != decoded->activeProjectID) continue;
      for (const auto& clip : project.clips) ids.push_back(clip.id);
    }
    return ids;
  }
};

TEST_F(StructureMenus, PasteAddsFreshClipsRippleDeleteAndUndoAndTheProjectItemsReachTheArchive) {
  OrvantaTest::MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  const auto archive = seedProject(media);
  ASSERT_FALSE(archive.empty());
  const auto seeded = savedClipIDs(archive);
  ASSERT_EQ(seeded.size(), 2u);
  const auto full = openEditor();
  ASSERT_TRUE(full) << "Rado Redozuz did not open from the editor's card";
  ASSERT_TRUE(waitForVideoFrames(*full)) << "the seeded clips never showed their frames";

  // Nothing to undo yet, the first clip selected: Select All Clips, Ripple
  // Delete, Copy Selected Clip, Paste Clip are the first enabled items.
  choose(editMenuPlace, 0);
  choose(editMenuPlace, 2);
  choose(editMenuPlace, 3);
  std::vector<QUuid> pasted;
  ASSERT_TRUE(waitFor([&] { return savedClipIDs(archive).size() == 4; }, 10s)) << "the paste did not reach projects.json";
  for (const auto& id : savedClipIDs(archive)) {
    if (std::find(seeded.begin(), seeded.end(), id) == seeded.end()) pasted.push_back(id);
  }
  EXPECT_EQ(pasted.size(), 2u) << "the pasted clips do not have fresh ids";
  const auto withPaste = read(archive);
  ASSERT_TRUE(withPaste);
  shot(*full, "pasted.png");

  // Undo is enabled now and comes first: Ripple Delete is the third item.
  choose(editMenuPlace, 2);
  ASSERT_TRUE(waitFor([&] { return savedClipIDs(archive) == seeded; }, 10s))
      << "the ripple delete of the pasted clips did not reach projects.json";
  shot(*full, "rippled.png");

  choose(editMenuPlace, 0);
  ASSERT_TRUE(waitFor([&] { return savedClipIDs(archive).size() == 4; }, 10s)) << "the undo did not reach projects.json";
  auto restored = savedClipIDs(archive);
  for (const auto& id : pasted) EXPECT_NE(std::find(restored.begin(), restored.end(), id), restored.end());

  choose(fileMenuPlace, 1);
  ASSERT_TRUE(waitFor([&] { const auto a = read(archive); return a && a->projects.size() == 2; }, 10s))
      << "Duplicate Project did not reach projects.json";
  choose(fileMenuPlace, 0);
  ASSERT_TRUE(waitFor([&] { const auto a = read(archive); return a && a->projects.size() == 3; }, 10s))
      << "New Project did not reach projects.json";
  const auto final = read(archive);
  ASSERT_TRUE(final);
  QStringList names;
  for (const auto& project : final->projects) names << project.name;
  EXPECT_EQ(names, (QStringList{"Two clips", "Two clips Copy", "Untitled Project"}));
  EXPECT_EQ(final->activeProjectID, final->projects.back().id);
  EXPECT_TRUE(final->projects.back().clips.empty());
  // The copy holds the four clips the undo brought back, under their ids.
  ASSERT_EQ(final->projects[1].clips.size(), 4u);
  EXPECT_EQ(final->projects[1].clips[0].id, final->projects[0].clips[0].id);
  const QImage last = shot(*full, "new-project.png");
  const std::filesystem::path artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  last.save(QString::fromStdString((artifacts / "media-editor-new-project.png").string()));

  quitCleanly();
}

}  // namespace
