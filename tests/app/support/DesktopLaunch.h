#pragma once
// Orvanta started on the two-screen dummy X server, as every end-to-end
// suite starts it: the server (skipped when a tool is missing, failed under
// CI), stored settings of the suite's choice, the program, its windows.
#include "TestPaths.h"
#include <QImage>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <vector>

#include "app/common/DesktopAnimatedWallpaper.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/support/DummyTwoScreenServer.h"
#include "app/support/ShownModules.h"
#include "app/support/TestProcesses.h"

namespace OrvantaTest {

// The build's own Orvanta, or the one ORVANTA_TEST_APP_PATH names (the
// release build's, for its smoke test).
inline QString applicationPath() {
  const QString chosen = qEnvironmentVariable("ORVANTA_TEST_APP_PATH");
  return chosen.isEmpty() ? QStringLiteral(ORVANTA_APP_PATH) : chosen;
}

// `tools` must be installed; call from SetUp, where a skip leaves the body
// unrun.
inline void startDummyScreens(DummyTwoScreenServer& server, std::initializer_list<const char*> tools,
                              int firstDisplay) {
  const QString missing = DummyTwoScreenServer::missingTool(tools);
  if (!missing.isEmpty()) {
    if (runsInCI()) FAIL() << missing.toStdString() << " is missing: scripts/setup installs it";
    GTEST_SKIP() << missing.toStdString() << " is missing; this test needs an Xorg dummy server";
  }
  // A second run of the same suite (the release smoke test) starts its
  // servers elsewhere, so that the two never race for a display.
  bool moved = false;
  const int movedDisplay = qEnvironmentVariableIntValue("ORVANTA_TEST_FIRST_DISPLAY", &moved);
  ASSERT_TRUE(server.start(moved ? movedDisplay : firstDisplay));
}

// White ink on the bare X background, the Show Desktop advice answered and
// the first-run setup ended without personalising (no alert or setup over
// the desktop, the animated wallpaper off), then `configure`'s own.
inline void writeDesktopSettings(const DummyTwoScreenServer& server,
                                 const std::function<void(Orvanta::UserDefaults&)>& configure) {
  auto defaults =
      Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, server.configHome().toStdString());
  ASSERT_TRUE(defaults.has_value());
  (*defaults)->set("usesDarkDesktopAppearance", true);
  (*defaults)->set("tessarineHasShownShowDesktopShortcutRecommendation", true);
  (*defaults)->set("tessarineHasShownWallpaperRecommendation", true);
  (*defaults)->set("desktopAnimatedWallpaper",
                   Orvanta::encodedData(Orvanta::encodeJSON(Orvanta::DesktopAnimatedWallpaperConfiguration{}))
                       .value_or(QByteArray()));
  if (configure) configure(**defaults);
  ASSERT_TRUE((*defaults)->synchronize().has_value());
}

// Turns the program's path into the command that starts it (a launcher
// and its arguments, the path among them).
using LaunchCommand = std::function<QStringList(const QString& program)>;

// The program on `server` in `environment` (the server's own when none);
// its errors go to the test's own unless `keepErrors`. Started by
// `command` when given: the child is then that command's process, which
// must end by exec'ing the program, so that signals reach it.
inline void startApplication(ChildProcess& app, const QProcessEnvironment& environment, bool keepErrors = false,
                             const LaunchCommand& command = {}) {
  app.process.setProcessEnvironment(environment);
  if (!keepErrors) app.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QStringList words = command ? command(applicationPath()) : QStringList{applicationPath()};
  const QString program = words.takeFirst();
  app.process.start(program, words);
  ASSERT_TRUE(app.process.waitForStarted(10'000)) << applicationPath().toStdString() << " did not start";
}

inline std::vector<XWindow> viewableWindows(const DummyTwoScreenServer& server, const QString& title) {
  std::vector<XWindow> shown;
  for (const auto& window : server.windows(title)) {
    if (window.viewable) shown.push_back(window);
  }
  return shown;
}

// Types `text` over the name field of the open dialog titled `title` and
// presses Return, until the dialog closes (three tries). On a loaded
// machine the keys may reach the dialog before its field takes them, and a
// completion list may take a Return; a user types again, and so does this.
inline bool typeIntoDialog(const DummyTwoScreenServer& server, const QString& title, const QString& text) {
  using namespace std::chrono_literals;
  if (!waitFor([&] { return !viewableWindows(server, title).empty(); }, 20s)) return false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const auto shown = viewableWindows(server, title);
    if (shown.empty()) return true;
    QThread::msleep(500);
    server.tool("xdotool", {"windowfocus", "--sync", shown.front().id}, false);
    server.tool("xdotool", {"key", "ctrl+a"}, false);
    server.tool("xdotool", {"type", "--delay", "10", text}, false);
    server.tool("xdotool", {"key", "Return"}, false);
    if (waitFor([&] { return viewableWindows(server, title).empty(); }, 3s)) return true;
    server.tool("xdotool", {"key", "Return"}, false);
    if (waitFor([&] { return viewableWindows(server, title).empty(); }, 7s)) return true;
  }
  return false;
}

// A picture of `area` of the root window, taken through `folder` and also
// kept as <build>/test-artifacts/`kept` to look at; null when none was taken.
inline QImage keepScreenArea(const DummyTwoScreenServer& server, const QTemporaryDir& folder, const QString& kept,
                             const QRect& area) {
  const QString path = folder.filePath(kept);
  const QString crop = QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
  if (!server.tool("import", {"-window", "root", "-crop", crop, path})) return {};
  const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
  const auto artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  image.save(QString::fromStdString((artifacts / kept.toStdString()).string()));
  return image;
}

// The pixels that differ inside `area` (all of them when the sizes differ).
inline int changedPixels(const QImage& a, const QImage& b, const QRect& area) {
  if (a.size() != b.size()) return area.width() * area.height();
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
  return count;
}

}  // namespace OrvantaTest
