// Orvanta on the two-screen dummy X server: a card's settings button opens
// one "Settings" window of at least 620x560; a second click brings the same
// window back instead of a new one; Escape and Ctrl+W close it. A screenshot is kept under
// test-artifacts/.
#include "TestPaths.h"
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "app/support/TwoScreenApplicationTest.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;

// Where the first card's settings button sits in a column.
constexpr int settingsButtonX = 228, settingsButtonY = 64;

class SettingsWindowOnTwoScreens : public OrvantaTest::TwoScreenApplicationTest {
 protected:
  void SetUp() override { startServer({"xwininfo", "xdotool", "import"}, 124); }

  std::vector<OrvantaTest::XWindow> viewable(const QString& title) {
    std::vector<OrvantaTest::XWindow> shown;
    for (const auto& window : server_.windows(title)) {
      if (window.viewable && window.title == title) shown.push_back(window);
    }
    return shown;
  }

  void click(int x, int y) {
    ASSERT_TRUE(server_.tool("xdotool", {"mousemove", QString::number(x), QString::number(y)}));
    QThread::msleep(300);
    ASSERT_TRUE(server_.tool("xdotool", {"click", "1"}));
  }
};

TEST_F(SettingsWindowOnTwoScreens, ACardsSettingsButtonOpensOneSettingsWindow) {
  launch([](Orvanta::UserDefaults& defaults) { defaults.set("desktopDisplayMode", QStringLiteral("mirror")); });
  if (HasFatalFailure()) return;
  std::vector<OrvantaTest::XWindow> columns;
  ASSERT_TRUE(waitFor([&] {
    columns = viewable(QStringLiteral("Orvanta Desktop Dashboard Right"));
    return columns.size() == 2;
  }, 30s)) << "the right columns did not appear";
  std::ranges::sort(columns, [](const auto& a, const auto& b) { return a.x < b.x; });
  const auto column = columns.front();

  click(column.x + settingsButtonX, column.y + settingsButtonY);
  std::vector<OrvantaTest::XWindow> settings;
  ASSERT_TRUE(waitFor([&] { return (settings = viewable(QStringLiteral("Settings"))).size() == 1; }, 15s))
      << "no Settings window appeared";
  EXPECT_GE(settings[0].width, 620);
  EXPECT_GE(settings[0].height, 560);

  click(column.x + settingsButtonX, column.y + settingsButtonY);
  QThread::msleep(1000);
  EXPECT_EQ(viewable(QStringLiteral("Settings")).size(), 1u);

  const std::filesystem::path artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  QThread::msleep(500);
  const auto screenshot = QString::fromStdString((artifacts / "settings-window.png").string());
  EXPECT_TRUE(server_.tool("import", {"-window", "root", screenshot}));

  // Escape and Ctrl+W close it, as the desktop's other windows do.
  for (const char* keys : {"Escape", "ctrl+w"}) {
    SCOPED_TRACE(keys);
    std::vector<OrvantaTest::XWindow> shown;
    if (!waitFor([&] { return (shown = viewable(QStringLiteral("Settings"))).size() == 1; }, 1s)) {
      click(column.x + settingsButtonX, column.y + settingsButtonY);
      ASSERT_TRUE(waitFor([&] { return (shown = viewable(QStringLiteral("Settings"))).size() == 1; }, 15s));
    }
    ASSERT_TRUE(server_.tool("xdotool", {"windowfocus", "--sync", shown[0].id}));
    ASSERT_TRUE(server_.tool("xdotool", {"key", QString::fromLatin1(keys)}));
    EXPECT_TRUE(waitFor([&] { return viewable(QStringLiteral("Settings")).empty(); }, 10s)) << "still open";
  }
  quitCleanly();
}

}  // namespace
