// Orvanta on an X server with two monitors side by side: both screens get
// their columns at the right places, below other windows, a screenshot is
// kept under test-artifacts/, and SIGTERM quits the application cleanly;
// two restarts in a row put the columns and every stored setting back.
//
// The server is a private Xorg with the dummy driver: one 2880x1000 output
// split into the monitors LEFT (1600x1000+0+0) and RIGHT (1280x800+1600+0),
// which Qt reports as two screens (Xvfb and Xinerama do not).
#include "TestPaths.h"
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "app/support/TwoScreenApplicationTest.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;

struct WindowPlacement {
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
  // The window-manager hints that keep it below normal windows.
  QString hints;
};

class TwoScreenDesktop : public OrvantaTest::TwoScreenApplicationTest {
 protected:
  void SetUp() override { startServer({"xwininfo", "xprop", "import"}, 90); }

  std::optional<QString> tool(const QString& program, const QStringList& arguments) {
    return server_.tool(program, arguments);
  }

  // The application's column windows by title.
  std::map<QString, std::vector<WindowPlacement>> columnWindows() {
    std::map<QString, std::vector<WindowPlacement>> windows;
    for (const auto& window : server_.windows("Orvanta Desktop Dashboard ")) {
      if (window.title != "Orvanta Desktop Dashboard Left" && window.title != "Orvanta Desktop Dashboard Right") {
        continue;
      }
      const auto hints = tool("xprop", {"-id", window.id, "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE"});
      windows[window.title].push_back(
          {window.x, window.y, window.width, window.height, window.viewable, hints.value_or("")});
    }
    return windows;
  }
};

TEST_F(TwoScreenDesktop, ColumnsStandOnBothScreensAndTheApplicationQuitsCleanly) {
  // Both screens carry the desktop.
  launch([](Orvanta::UserDefaults& defaults) { defaults.set("desktopDisplayMode", QStringLiteral("mirror")); });
  if (HasFatalFailure()) return;

  std::map<QString, std::vector<WindowPlacement>> windows;
  const auto viewableColumns = [&] {
    windows = columnWindows();
    int viewable = 0;
    for (const auto& [title, list] : windows) {
      for (const auto& window : list) viewable += window.viewable ? 1 : 0;
    }
    return viewable == 4;
  };
  ASSERT_TRUE(waitFor(viewableColumns, 30s)) << "four column windows did not appear";

  std::vector<int> leftXs, rightXs;
  for (const auto& window : windows["Orvanta Desktop Dashboard Left"]) leftXs.push_back(window.x);
  for (const auto& window : windows["Orvanta Desktop Dashboard Right"]) rightXs.push_back(window.x);
  std::ranges::sort(leftXs);
  std::ranges::sort(rightXs);
  // 24 points in from each screen's edges; the right corner by default.
  EXPECT_EQ(leftXs, (std::vector<int>{24, 1600 + 24}));
  EXPECT_EQ(rightXs, (std::vector<int>{1600 - 358 - 24, 1600 + 1280 - 358 - 24}));
  for (const auto& [title, list] : windows) {
    for (const auto& window : list) {
      EXPECT_EQ(window.width, 358) << title.toStdString();
      EXPECT_TRUE(window.hints.contains("_NET_WM_WINDOW_TYPE_DESKTOP")) << window.hints.toStdString();
      EXPECT_TRUE(window.hints.contains("_NET_WM_STATE_BELOW")) << window.hints.toStdString();
      EXPECT_EQ(window.y, 24) << title.toStdString();
      const int screenHeight = window.x < 1600 ? 1000 : 800;
      EXPECT_LE(window.y + window.height, screenHeight) << title.toStdString();
    }
  }

  const std::filesystem::path artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  const auto screenshot = artifacts / "desktop-two-screens.png";
  std::filesystem::remove(screenshot);
  // Mapped is not yet painted: shoot until both right columns show their cards.
  const auto cardsDrawn = [&] {
    if (!tool("import", {"-window", "root", QString::fromStdString(screenshot.string())})) return false;
    const QImage image(QString::fromStdString(screenshot.string()));
    if (image.isNull()) return false;
    for (const auto& window : windows["Orvanta Desktop Dashboard Right"]) {
      int lit = 0;
      for (int y = window.y; y < window.y + window.height && y < image.height(); y += 4) {
        for (int x = window.x; x < window.x + window.width && x < image.width(); x += 4) {
          if (qGray(image.pixel(x, y)) > 24) ++lit;
        }
      }
      if (lit < 200) return false;
    }
    return true;
  };
  EXPECT_TRUE(waitFor(cardsDrawn, 20s)) << "the right columns show no cards";
  EXPECT_GT(std::filesystem::file_size(screenshot), 0u);

  quitCleanly();
}

// Each start reads what the one before stored and stores it again: the
// columns stand where they stood, and every setting reads as it was (the
// recorder's source switches among them).
TEST_F(TwoScreenDesktop, TwoRestartsInARowPutTheColumnsAndEverySettingBack) {
  const auto columnsSettled = [&] {
    std::vector<QString> frames;
    EXPECT_TRUE(waitFor(
        [&] {
          std::vector<QString> now;
          for (const auto& [title, list] : columnWindows()) {
            for (const auto& window : list) {
              if (window.viewable) now.push_back(QStringLiteral("%1 %2,%3 %4").arg(title).arg(window.x).arg(window.y).arg(window.width));
            }
          }
          std::ranges::sort(now);
          const bool steady = !now.empty() && now == frames;
          frames = now;
          if (!steady) QThread::msleep(500);
          return steady;
        },
        30s))
        << "the columns did not settle";
    return frames;
  };
  const auto storedSettings = [&] {
    QFile file(server_.configHome() + QStringLiteral("/com.kestrelwood.Tessarine.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
  };
  const auto runOnce = [&](const std::function<void(Orvanta::UserDefaults&)>& configure) {
    launch(configure);
    EXPECT_TRUE(waitForFirstColumn());
    auto frames = columnsSettled();
    quitCleanly();
    return frames;
  };

  const auto first = runOnce([](Orvanta::UserDefaults& defaults) {
    defaults.set("audioRecorderCapturesSystemAudio", true);
    defaults.set("audioRecorderCapturesAudioInput", false);
  });
  if (HasFailure()) return;
  const QJsonObject stored = storedSettings();
  for (int restart = 1; restart <= 2; ++restart) {
    SCOPED_TRACE(restart == 1 ? "first restart" : "second restart");
    EXPECT_EQ(runOnce({}), first);
    const QJsonObject again = storedSettings();
    for (auto entry = stored.begin(); entry != stored.end(); ++entry) {
      EXPECT_EQ(again.value(entry.key()), entry.value()) << entry.key().toStdString();
    }
  }
  EXPECT_EQ(stored.value("audioRecorderCapturesSystemAudio"), QJsonValue(true));
  EXPECT_EQ(stored.value("audioRecorderCapturesAudioInput"), QJsonValue(false));
}

}  // namespace
