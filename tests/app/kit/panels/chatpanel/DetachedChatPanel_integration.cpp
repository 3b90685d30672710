// Orvanta on an X server with two monitors, with the AI Chat detached and
// its window last left on the right monitor: the window comes back there,
// on every workspace; Escape in it puts the chat back into its stack, and
// that choice outlives the application. A screenshot of the window is kept
// under test-artifacts/.
#include "TestPaths.h"
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "app/support/TwoScreenApplicationTest.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;

const QString chatTitle = QStringLiteral("Orvanta AI Chat desktop module");

class DetachedChatPanelOnTwoScreens : public OrvantaTest::TwoScreenApplicationTest {
 protected:
  void SetUp() override { startServer({"xwininfo", "xprop", "xdotool", "import"}, 109); }

  std::optional<OrvantaTest::XWindow> shownChat() const {
    for (const auto& window : server_.windows(chatTitle)) {
      if (window.viewable) return window;
    }
    return std::nullopt;
  }
};

TEST_F(DetachedChatPanelOnTwoScreens, RestoresItsFrameAndEscapeReattachesTheChat) {
  const QString config = server_.configHome();
  // Desktop points grow upwards from the bottom of the left (primary)
  // monitor, 1000 tall: this frame is at 1700,150 on the X screen.
  const QString savedFrame = QStringLiteral("{{1700, 250}, {500, 600}}");
  launch([&](Orvanta::UserDefaults& defaults) {
    defaults.set("showsAIChatModule", true);
    defaults.set("aiChatIsDetached", true);
    defaults.set("desktopAIChatPanelFrame", savedFrame);
  });
  if (HasFatalFailure()) return;

  std::optional<OrvantaTest::XWindow> chat;
  ASSERT_TRUE(waitFor([&] { return (chat = shownChat()).has_value(); }, 30s)) << "the chat window did not appear";
  EXPECT_EQ(chat->x, 1700);
  EXPECT_EQ(chat->y, 150);
  EXPECT_EQ(chat->width, 500);
  EXPECT_EQ(chat->height, 600);
  const auto workspace = server_.tool("xprop", {"-id", chat->id, "_NET_WM_DESKTOP"});
  ASSERT_TRUE(workspace);
  EXPECT_TRUE(workspace->contains("4294967295")) << workspace->toStdString();

  const std::filesystem::path artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  QThread::msleep(500);
  EXPECT_TRUE(
      server_.tool("import", {"-window", "root", QString::fromStdString((artifacts / "detached-chat.png").string())}));

  // A click makes it the key window; Escape there reattaches the chat.
  ASSERT_TRUE(server_.tool("xdotool", {"mousemove", QString::number(chat->x + 250), QString::number(chat->y + 300)}));
  QThread::msleep(200);
  ASSERT_TRUE(server_.tool("xdotool", {"click", "1"}));
  QThread::msleep(200);
  ASSERT_TRUE(server_.tool("xdotool", {"key", "Escape"}));
  EXPECT_TRUE(waitFor([&] { return !shownChat(); }, 10s)) << "Escape did not hide the chat window";

  quitCleanly();
  if (HasFatalFailure()) return;

  auto stored = Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, config.toStdString());
  ASSERT_TRUE(stored.has_value());
  EXPECT_FALSE((*stored)->boolValue("aiChatIsDetached"));
  // Showing the window was no move of the user's: the frame is as it was.
  EXPECT_EQ((*stored)->string("desktopAIChatPanelFrame"), savedFrame);
}

}  // namespace
