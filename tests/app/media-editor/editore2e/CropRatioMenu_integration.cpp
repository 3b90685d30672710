// Keyboard use of the media editor's Tools menu on the dummy screens, over a
// project of two generated clips: choosing 9:16 is written to disk once,
// choosing it again rewrites nothing, and choosing the split tool checks its
// menu item.
#include <sys/stat.h>

#include <chrono>

#include "tests/app/media-editor/editore2e/EditorMenuTest.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;
using OrvantaTest::editorFileText;

class CropAspectMenu : public OrvantaTest::EditorMenuTest {
 protected:
  void SetUp() override { startServer({"xwininfo", "xdotool", "import"}, 215); }
  void openTools(int steps) { openMenu(toolsMenuPlace, steps); }
  void chooseVertical() { chooseAspect(7); }
};

TEST_F(CropAspectMenu, NineBySixteenIsSavedOnceAndTheSplitToolShowsChecked) {
  OrvantaTest::MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  const auto archive = seedProject(media);
  ASSERT_FALSE(archive.empty());
  const auto fullWindow = openEditor();
  ASSERT_TRUE(fullWindow) << "Rado Redozuz did not open from the editor's card";
  const std::vector<OrvantaTest::XWindow> full{*fullWindow};

  const std::string before = editorFileText(archive);
  ASSERT_EQ(before.find("\"cropAspect\":\"9:16\""), std::string::npos);
  chooseVertical();
  ASSERT_TRUE(waitFor([&] { return editorFileText(archive).find("\"cropAspect\":\"9:16\"") != std::string::npos; }, 10s))
      << "the aspect did not reach projects.json";
  struct stat saved {};
  ASSERT_EQ(::stat(archive.c_str(), &saved), 0);
  const std::string written = editorFileText(archive);

  // Picking the aspect it already has leaves the archive untouched.
  chooseVertical();
  QThread::msleep(1500);
  struct stat again {};
  ASSERT_EQ(::stat(archive.c_str(), &again), 0);
  EXPECT_EQ(again.st_ino, saved.st_ino) << "the archive was replaced";
  EXPECT_EQ(editorFileText(archive), written);

  // Screenshots of the Tools menu before and after the split tool is picked
  // differ where the check mark sits.
  const OrvantaTest::XWindow menuArea{{}, {}, full[0].x, full[0].y, std::min(full[0].width, 600), 260, true};
  openTools(0);
  const QImage selectChecked = shot(menuArea, "select.png");
  ASSERT_TRUE(key("Down"));
  ASSERT_TRUE(key("Return"));
  openTools(0);
  const QImage splitChecked = shot(menuArea, "split.png");
  ASSERT_TRUE(key("Escape"));
  ASSERT_FALSE(selectChecked.isNull());
  EXPECT_NE(selectChecked, splitChecked) << "the Split Tool item does not show its check";
  const std::filesystem::path artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  splitChecked.save(QString::fromStdString((artifacts / "media-editor-split-tool.png").string()));

  quitCleanly();
}

}  // namespace
