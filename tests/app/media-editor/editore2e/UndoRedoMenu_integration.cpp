// Orvanta itself on the two-screen dummy X server: in Rado Redozuz, Tools >
// Crop Aspect > 1:1, then Edit > Undo and Edit > Redo, each reaching
// projects.json (the seeded 4:5, then 1:1 again), while the Edit menu shows
// Undo and Redo enabled as the history allows.
#include <chrono>
#include <utility>

#include "tests/app/media-editor/editore2e/EditorMenuTest.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::editorFileText;
using OrvantaTest::waitFor;

class UndoRedoMenu : public OrvantaTest::EditorMenuTest {
 protected:
  void SetUp() override { startServer({"xwininfo", "xdotool", "import"}, 235); }

  // The Edit menu as it opens; closed again after the picture. One Escape
  // closes it (a second would leave Rado Redozuz); the bar keeps the
  // keyboard until Alt lets it go, as a user would.
  QImage editMenu(const OrvantaTest::XWindow& full, const QString& name) {
    const OrvantaTest::XWindow area{{}, {}, full.x, full.y, std::min(full.width, 600), 260, true};
    const QImage closed = shot(area, name);
    openMenu(editMenuPlace, 0);
    // Once the menu has come and holds still between two pictures.
    QImage picture, earlier;
    EXPECT_TRUE(waitFor(
        [&] {
          earlier = std::exchange(picture, shot(area, name));
          return !picture.isNull() && picture != closed && picture == earlier;
        },
        10s))
        << "the Edit menu did not open";
    key("Escape");
    key("alt");
    return picture;
  }
  // Edit's first enabled item: Undo while there is one, else Redo.
  void chooseFirstEditItem() {
    openMenu(editMenuPlace, 0);
    ASSERT_TRUE(key("Return"));
  }
};

TEST_F(UndoRedoMenu, UndoAndRedoOfTheAspectAreSavedAndTheItemsFollowTheHistory) {
  OrvantaTest::MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  const auto archive = seedProject(media, Orvanta::VideoEditorCropAspect::portrait);
  ASSERT_FALSE(archive.empty());
  const auto full = openEditor();
  ASSERT_TRUE(full) << "Rado Redozuz did not open from the editor's card";
  // The project is read and its first clip selected, so Tools offers the aspects.
  ASSERT_TRUE(waitForVideoFrames(*full)) << "the seeded clips never showed their frames";
  const auto saved = [&](const char* aspect) {
    const std::string text = std::string("\"cropAspect\":\"") + aspect + "\"";
    return waitFor([&] { return editorFileText(archive).find(text) != std::string::npos; }, 10s);
  };
  ASSERT_TRUE(saved("4:5"));
  const QImage neither = editMenu(*full, "neither.png");

  chooseAspect(5);
  ASSERT_TRUE(saved("1:1")) << "the aspect did not reach projects.json";
  // The preview's GL view has painted by now; the window is still the one
  // that was shown and focused, not one made anew without the keyboard.
  const auto shown = viewable(fullDesktopTitle());
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front().id, full->id) << "the editor's window was made anew after it was shown";
  const QImage undoOnly = editMenu(*full, "undo.png");

  chooseFirstEditItem();
  ASSERT_TRUE(saved("4:5")) << "the undo did not reach projects.json";
  const QImage redoOnly = editMenu(*full, "redo.png");

  chooseFirstEditItem();
  EXPECT_TRUE(saved("1:1")) << "the redo did not reach projects.json";
  const QImage undoAgain = editMenu(*full, "undo-again.png");

  ASSERT_FALSE(neither.isNull());
  EXPECT_NE(neither, undoOnly) << "Undo did not become enabled";
  EXPECT_NE(undoOnly, redoOnly) << "Undo and Redo did not swap after the undo";
  EXPECT_NE(neither, redoOnly);
  EXPECT_EQ(undoOnly, undoAgain) << "after the redo the menu is not as after the edit";
  const std::filesystem::path artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  redoOnly.save(QString::fromStdString((artifacts / "media-editor-redo-enabled.png").string()));

  quitCleanly();
}

}  // namespace
