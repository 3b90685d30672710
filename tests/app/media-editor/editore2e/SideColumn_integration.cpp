// The media editor's inspector column in Rado Redozuz on the dummy screens,
// over a project of two generated clips: typing into its project name field
// renames the project on disk, the frame-rate picker's choice is saved, and
// in audio mode the clip's Fade In menu sets its fade.
#include <chrono>

#include "tests/app/media-editor/editore2e/EditorMenuTest.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::editorFileText;
using OrvantaTest::waitFor;

// From the window's top right corner: the project name field and the
// frame-rate picker at the top of the inspector column.
constexpr int nameFromRight = 100, nameFromTop = 149;
constexpr int rateFromRight = 93, rateFromTop = 275;
// In audio mode, the selected clip's Fade In menu.
constexpr int fadeInFromRight = 275, fadeInFromTop = 278;

class InspectorColumn : public OrvantaTest::EditorMenuTest {
 protected:
  void SetUp() override { startServer({"xwininfo", "xdotool", "import"}, 227); }
  void TearDown() override {
    // The pictures stay for a look when something failed.
    folder_.setAutoRemove(!HasFailure());
    EditorMenuTest::TearDown();
  }
  bool clickAt(const OrvantaTest::XWindow& window, int fromRight, int fromTop) {
    const QString x = QString::number(window.x + window.width - fromRight), y = QString::number(window.y + fromTop);
    const bool sent = server_.tool("xdotool", {"mousemove", x, y, "click", "1"}).has_value();
    QThread::msleep(400);
    return sent;
  }
};

TEST_F(InspectorColumn, TheNameFrameRateAndFadeSetThereAreSaved) {
  OrvantaTest::MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  const auto archive = seedProject(media, std::nullopt, true);
  ASSERT_FALSE(archive.empty());
  const auto window = openEditor();
  ASSERT_TRUE(window) << "Rado Redozuz did not open from the editor's card";
  QThread::msleep(800);
  shot(*window, QStringLiteral("inspector.png"));

  ASSERT_TRUE(clickAt(*window, nameFromRight, nameFromTop));
  shot(*window, QStringLiteral("clicked.png"));
  ASSERT_TRUE(key("ctrl+a"));
  shot(*window, QStringLiteral("selected.png"));
  ASSERT_TRUE(server_.tool("xdotool", {"type", "--delay", "40", "Harbour cut"}));
  EXPECT_TRUE(waitFor([&] { return editorFileText(archive).find("\"name\":\"Harbour cut\"") != std::string::npos; }, 10s))
      << "the typed name did not reach projects.json (see inspector.png in " << folder_.path().toStdString() << ")";
  shot(*window, QStringLiteral("renamed.png"));

  // The picker's list, then 24 fps three items above the project's 30.
  ASSERT_TRUE(clickAt(*window, rateFromRight, rateFromTop));
  shot(*window, QStringLiteral("rates.png"));
  ASSERT_TRUE(key("Up"));
  ASSERT_TRUE(key("Up"));
  ASSERT_TRUE(key("Up"));
  ASSERT_TRUE(key("Return"));
  EXPECT_TRUE(waitFor([&] { return editorFileText(archive).find("\"frameRate\":\"24\"") != std::string::npos; }, 10s))
      << "the picked rate did not reach projects.json (see rates.png)";

  // Audio mode: the selected clip's level and fades.
  const QString audioX = QString::number(window->x + 477), audioY = QString::number(window->y + 63);
  ASSERT_TRUE(server_.tool("xdotool", {"mousemove", audioX, audioY, "click", "1"}));
  QThread::msleep(800);
  ASSERT_TRUE(clickAt(*window, fadeInFromRight, fadeInFromTop));
  shot(*window, QStringLiteral("audio.png"));
  // 0 s, 0.25 s, 0.5 s, then 1 s: the whole of the one-second clip.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(key("Down"));
  ASSERT_TRUE(key("Return"));
  EXPECT_TRUE(waitFor([&] { return editorFileText(archive).find("\"fadeIn\":1") != std::string::npos; }, 10s))
      << "the chosen fade did not reach projects.json (see audio.png)";
}

}  // namespace
