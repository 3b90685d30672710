#pragma once
// The opening the end-to-end suites share: a two-screen dummy X server (the
// test skips when a tool is missing, and fails under CI), then Orvanta
// started on it with stored settings of the test's choice, its standard
// error kept for the end (and its stalls, once a test has seen the first
// column: see GUIStalls.h).
#include "TestPaths.h"
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <initializer_list>

#include "app/platform/settings/UserDefaults.h"
#include "app/support/DummyTwoScreenServer.h"
#include "app/support/DesktopLaunch.h"
#include "app/support/GUIStalls.h"
#include "app/support/ProgramQuit.h"
#include "app/support/TestProcesses.h"

namespace OrvantaTest {

class TwoScreenApplicationTest : public ::testing::Test {
 protected:
  ~TwoScreenApplicationTest() override {
    if (!stallsChecked_) errors_.expectNoLongStalls();
  }

  // Call from SetUp: a skip there leaves the test body unrun.
  void startServer(std::initializer_list<const char*> tools, int firstDisplay) {
    startDummyScreens(server_, tools, firstDisplay);
  }

  // openbox on the server, and xcompmgr too when `composited`; both live as
  // long as the test.
  void startWindowManager(bool composited) {
    using namespace std::chrono_literals;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", server_.display());
    manager_.process.setProcessEnvironment(environment);
    manager_.process.start(QStandardPaths::findExecutable("openbox"), {"--sm-disable"});
    ASSERT_TRUE(manager_.process.waitForStarted(5000));
    ASSERT_TRUE(waitFor(
        [&] {
          const auto check = server_.tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, false);
          return check && check->contains("window id");
        },
        10s));
    if (!composited) return;
    compositor_.process.setProcessEnvironment(environment);
    compositor_.process.start(QStandardPaths::findExecutable("xcompmgr"), {});
    ASSERT_TRUE(compositor_.process.waitForStarted(5000));
  }

  // Started with the suite's settings over the dark desktop's (see
  // writeDesktopSettings); its errors kept for quitCleanly. `command`, when
  // given, starts it (see startApplication); `extra` joins its environment.
  void launch(const std::function<void(Orvanta::UserDefaults&)>& configure = {}, const LaunchCommand& command = {},
              const QProcessEnvironment& extra = {}) {
    auto environment = server_.applicationEnvironment();
    ASSERT_TRUE(environment);
    for (const auto& key : extra.keys()) environment->insert(key, extra.value(key));
    writeDesktopSettings(server_, configure);
    if (HasFatalFailure()) return;
    errors_.attach(app_.process);
    startApplication(app_, *environment, true, command);
  }

  // As launch, for a run that draws OpenGL scenes: Mesa's software driver
  // leaves allocations at exit that no frame can be named for.
  void launchWithoutLeakCheck(const std::function<void(Orvanta::UserDefaults&)>& configure) {
    const QByteArray asan = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "detect_leaks=0");
    launch(configure);
    qputenv("ASAN_OPTIONS", asan);
  }

  // Once the desktop's first column shows; from then on a stall over half
  // a second fails the test.
  bool waitForFirstColumn(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    if (!waitFor([&] { return !viewable(QStringLiteral("Orvanta Desktop Dashboard")).empty(); }, timeout)) return false;
    errors_.markFirstColumn();
    return true;
  }

  // Unqualified in the suites' fixtures, which derive from this one.
  static QString applicationPath() { return OrvantaTest::applicationPath(); }
  static void showOnlyModule(Orvanta::UserDefaults& defaults, const char* shown) {
    OrvantaTest::showOnlyModule(defaults, shown);
  }

  // Once the desktop shows, clicks the Rado Redozuz button of a column's first
  // card until the full desktop window opens; that window, or none. The
  // button stands at `buttonX` of the card's title row (a card with title-row
  // controls of its own has it further left).
  std::optional<XWindow> openFullDesktopFromFirstCard(int buttonX = 330) {
    return openFullDesktopBy([buttonX](const XWindow& column) {
      return std::optional<QPoint>(QPoint(column.x + buttonX, column.y + 64));
    });
  }
  // As openFullDesktopFromFirstCard, pressing where `button` finds a
  // column's Rado Redozuz control, in root coordinates.
  std::optional<XWindow> openFullDesktopBy(const std::function<std::optional<QPoint>(const XWindow&)>& button) {
    using namespace std::chrono_literals;
    const QString dashboard = QStringLiteral("Orvanta Desktop Dashboard");
    if (!waitFor([&] { return !viewable(dashboard).empty(); }, 30s)) return std::nullopt;
    // A loaded machine may lay the card out after the column shows, or open
    // the window a while after the click (hiding the columns meanwhile): the
    // rounds wait longer each time.
    std::vector<XWindow> full;
    const auto opened = [&] { return !(full = viewable(fullDesktopTitle())).empty(); };
    // A control found by asking the program (its accessibility bus starts
    // late on a loaded machine) is waited for before the rounds.
    (void)waitFor(
        [&] {
          for (const auto& column : viewable(dashboard))
            if (button(column)) return true;
          return false;
        },
        30s);
    for (int round = 1; round <= 3; ++round) {
      if (waitFor(opened, 1s)) return settledWindow(fullDesktopTitle(), full.front());
      for (const auto& column : viewable(dashboard)) {
        const auto at = button(column);
        if (!at) continue;
        const int x = at->x(), y = at->y();
        if (!server_.tool("xdotool", {"mousemove", QString::number(x), QString::number(y)})) return std::nullopt;
        QThread::msleep(200);
        if (!server_.tool("xdotool", {"click", "1"})) return std::nullopt;
        if (waitFor(opened, round * 3s)) return settledWindow(fullDesktopTitle(), full.front());
      }
    }
    if (waitFor(opened, 3s)) return settledWindow(fullDesktopTitle(), full.front());
    return std::nullopt;
  }
  // `shown` once the window titled `title` keeps its id for half a second:
  // the first GL view a window shows makes Qt create it anew.
  std::optional<XWindow> settledWindow(const QString& title, XWindow shown) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      QThread::msleep(500);
      const auto now = viewable(title);
      if (now.empty()) continue;
      if (now.front().id == shown.id) return shown;
      shown = now.front();
    }
    return shown;
  }
  static QString fullDesktopTitle() { return QStringLiteral("Orvanta full desktop module"); }
  // The keyboard to `window`, as a click would give it once the window is
  // ready for one (a click sent while it is still being shown can land on
  // what lies beneath).
  bool focusWindow(const XWindow& window) {
    return server_.tool("xdotool", {"windowfocus", "--sync", window.id}).has_value();
  }
  // The keyboard to the window titled `title` as it is now: Qt makes a window
  // anew when it first shows a GL view, which a loaded machine may do after
  // the window looked settled, so an id seen earlier can be gone.
  bool focusWindowTitled(const QString& title) {
    using namespace std::chrono_literals;
    return waitFor(
        [&] {
          const auto now = viewable(title);
          return !now.empty() && server_.tool("xdotool", {"windowfocus", "--sync", now.front().id}, false).has_value();
        },
        10s);
  }

  // SIGTERM, as a session's end sends it: the application quits normally
  // with 0, and the sanitizers reported nothing on its way out.
  void quitCleanly() {
    ASSERT_TRUE(quitsOnSIGTERM(app_.process, [this] { return errors_.text(); }));
    const QString errors = errors_.text();
    EXPECT_FALSE(errors.contains("AddressSanitizer")) << errors.toStdString();
    EXPECT_FALSE(errors.contains("runtime error")) << errors.toStdString();
    errors_.expectNoLongStalls();
    stallsChecked_ = true;
  }

  // What a test leaves running is asked to quit; one that does not end
  // fails with where it stood.
  void endApplication() {
    if (app_.process.state() == QProcess::NotRunning) return;
    app_.process.terminate();
    EXPECT_TRUE(endsWithin(app_.process, [this] { return errors_.text(); }));
  }

  // Launches with every module card hidden but `moduleKey` ("showsVideoEditorModule").
  void launchShowingOnly(const char* moduleKey) {
    launch([moduleKey](Orvanta::UserDefaults& defaults) { showOnlyModule(defaults, moduleKey); });
  }

  std::vector<XWindow> viewable(const QString& title) const { return viewableWindows(server_, title); }

  // The main window a launch opens, dragged onto the right screen as a user
  // moves a window aside to reach the desktop under it.
  void moveMainWindowAside() {
    using namespace std::chrono_literals;
    const auto mainWindows = [&] {
      std::vector<XWindow> found;
      for (const auto& window : viewable(QStringLiteral("Orvanta")))
        if (window.title == QStringLiteral("Orvanta")) found.push_back(window);
      return found;
    };
    ASSERT_TRUE(waitFor([&] { return !mainWindows().empty(); }, 20s)) << "no main window came up";
    ASSERT_TRUE(waitFor(
        [&] {
          const auto shown = mainWindows();
          for (const auto& window : shown) {
            if (window.x < 1600) server_.tool("xdotool", {"windowmove", window.id, "2440", "180"}, false);
          }
          return std::ranges::all_of(shown, [](const XWindow& window) { return window.x >= 1600; });
        },
        10s))
        << "the main window did not move aside";
  }

  void click(int x, int y) {
    ASSERT_TRUE(server_.tool("xdotool", {"mousemove", QString::number(x), QString::number(y)}));
    QThread::msleep(200);
    ASSERT_TRUE(server_.tool("xdotool", {"click", "1"}));
  }

  DummyTwoScreenServer server_;
  ProgramErrors errors_;
  bool stallsChecked_ = false;
  ChildProcess app_;
  ChildProcess manager_, compositor_;
};

}  // namespace OrvantaTest
