// Orvanta on the two-screen dummy X server with a private session bus that
// carries a StatusNotifierWatcher and logind's mock: the item registers,
// Activate opens the popover on the pointer's screen, the menu's "1 hour"
// makes logind hold the inhibitors and the tooltip say so, ending releases
// them; a screenshot is kept. Without a watcher nothing registers and Ctrl+K
// still opens the popover; an error's alert stays over it.
#include "TestPaths.h"
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/created-modules/creator/ModuleCreatorStorage.h"
#include "app/created-modules/creator/ModuleRecipeSamples.h"
#include "app/support/PrivateBus.h"
#include "app/support/TwoScreenApplicationTest.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;

const QString fixtures = QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/shell/status-item/statusitem/fixtures/");

class StatusItemEndToEnd : public OrvantaTest::TwoScreenApplicationTest {
 protected:
  void SetUp() override {
    ORVANTA_REQUIRE_PRIVATE_BUS_TOOLS()
    startServer({"xwininfo", "xprop", "xdotool", "import"}, 150);
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_FALSE(bus_.start().isEmpty()) << bus_.failure();
    ASSERT_TRUE(bus_.startMock({QStringLiteral("--template"), QStringLiteral("logind")}));
    busConnection_ = QDBusConnection::connectToBus(bus_.address(), QStringLiteral("status-item-test"));
    ASSERT_TRUE(busConnection_.isConnected());
    ASSERT_TRUE(waitFor([&] { return busConnection_.interface()->isServiceRegistered("org.freedesktop.login1"); },
                        10s));
  }

  void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("status-item-test")); }

  void startWatcher() {
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", bus_.address());
    watcher_.process.setProcessEnvironment(environment);
    watcher_.process.start(OrvantaTest::debianPython, {fixtures + "sni_watcher.py"});
    ASSERT_TRUE(watcher_.process.waitForStarted(5000));
    ASSERT_TRUE(watcher_.process.waitForReadyRead(10000));
    ASSERT_EQ(watcher_.process.readLine().trimmed(), "ready");
  }

  // Orvanta with both buses on the private one; `configure` adds stored
  // settings of the test's own.
  void launchOnBus(const std::function<void(Orvanta::UserDefaults&)>& configure = {}) {
    auto environment = server_.applicationEnvironment();
    ASSERT_TRUE(environment);
    environment->insert("DBUS_SESSION_BUS_ADDRESS", bus_.address());
    environment->insert("DBUS_SYSTEM_BUS_ADDRESS", bus_.address());
    // Only Qt's own cache of the watcher's interface (see the file).
    // The full unwinder, so that the suppression sees Qt's frames.
    environment->insert("LSAN_OPTIONS", "suppressions=" + fixtures + "lsan-qt-dbus-tray.supp");
    const QString asan = environment->value("ASAN_OPTIONS");
    environment->insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + ":") + "fast_unwind_on_malloc=0");
    auto defaults =
        Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, server_.configHome().toStdString());
    ASSERT_TRUE(defaults.has_value());
    (*defaults)->set("usesDarkDesktopAppearance", true);
    (*defaults)->set("tessarineHasShownShowDesktopShortcutRecommendation", true);
    // A closed-lid session needs the watchdog beside the program.
    (*defaults)->set("closedLidByDefault", false);
    if (configure) configure(**defaults);
    ASSERT_TRUE((*defaults)->synchronize().has_value());
    app_.process.setProcessEnvironment(*environment);
    app_.process.start(ORVANTA_APP_PATH, {});
    ASSERT_TRUE(app_.process.waitForStarted(10000));
  }

  std::optional<QString> host(const QStringList& arguments) {
    QProcess process;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", bus_.address());
    process.setProcessEnvironment(environment);
    process.start(OrvantaTest::debianPython, QStringList{fixtures + "sni_host.py"} + arguments);
    if (!process.waitForFinished(15000) || process.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  }

  int inhibitorCount() {
    auto call = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                               "org.freedesktop.login1.Manager", "ListInhibitors");
    const auto reply = busConnection_.call(call);
    if (reply.type() != QDBusMessage::ReplyMessage) return -1;
    const auto argument = reply.arguments().value(0).value<QDBusArgument>();
    int count = 0;
    argument.beginArray();
    while (!argument.atEnd()) {
      QString what, who, why, mode;
      uint uid = 0, pid = 0;
      argument.beginStructure();
      argument >> what >> who >> why >> mode >> uid >> pid;
      argument.endStructure();
      if (who.contains("Orvanta")) ++count;
    }
    argument.endArray();
    return count;
  }

  // Once the columns show, Ctrl+K from a column (the keys go to the window
  // under the pointer: no window manager here) until the popover opens.
  bool openPopoverWithCtrlK() {
    std::vector<OrvantaTest::XWindow> columns;
    const auto columnShown = [&] {
      columns.clear();
      for (const auto& window : server_.windows("Orvanta Desktop Dashboard")) {
        if (window.viewable) columns.push_back(window);
      }
      return !columns.empty();
    };
    if (!waitFor(columnShown, 30s)) return false;
    const auto& column = columns.front();
    if (!server_.tool("xdotool", {"mousemove", QString::number(column.x + column.width / 2),
                                  QString::number(column.y + 40)})) {
      return false;
    }
    server_.tool("xdotool", {"click", "1"}, false);
    const auto opened = [&] {
      server_.tool("xdotool", {"key", "--clearmodifiers", "ctrl+k"}, false);
      return waitFor([&] { return popover().has_value(); }, 2s);
    };
    return waitFor(opened, 20s);
  }

  // The main window shown at start shares the popover's title and width; it
  // is the one of the normal type alone.
  bool isMainWindow(const OrvantaTest::XWindow& window) {
    return server_.tool("xprop", {"-id", window.id, "_NET_WM_WINDOW_TYPE"})
        .value_or("")
        .contains("= _NET_WM_WINDOW_TYPE_NORMAL");
  }

  std::optional<OrvantaTest::XWindow> popover() {
    for (const auto& window : server_.windows("Orvanta")) {
      if (window.title == "Orvanta" && window.viewable && window.width == 390 && !isMainWindow(window)) return window;
    }
    return std::nullopt;
  }

  OrvantaTest::PrivateBus bus_;
  QDBusConnection busConnection_{QStringLiteral("unset")};
  OrvantaTest::ChildProcess watcher_;
};

TEST_F(StatusItemEndToEnd, TheItemRegistersOpensThePopoverAndRunsSessionsFromItsMenu) {
  startWatcher();
  if (HasFatalFailure()) return;
  launchOnBus();
  if (HasFatalFailure()) return;
  // The first non-empty line the watcher prints names the item.
  QString item;
  const auto registered = [&] {
    watcher_.process.waitForReadyRead(200);
    while (watcher_.process.canReadLine()) {
      item = QString::fromUtf8(watcher_.process.readLine().trimmed());
      if (!item.isEmpty()) return true;
    }
    return false;
  };
  ASSERT_TRUE(waitFor(registered, 30s)) << "no item registered";
  EXPECT_EQ(host({"tooltip", item}), "Orvanta, No keep-awake session active");

  // Activate with the pointer on the right screen.
  ASSERT_TRUE(server_.tool("xdotool", {"mousemove", "2200", "300"}));
  ASSERT_TRUE(host({"activate", item, "2200", "300"}));
  std::optional<OrvantaTest::XWindow> shown;
  ASSERT_TRUE(waitFor([&] { return (shown = popover()).has_value(); }, 15s)) << "the popover did not open";
  EXPECT_GE(shown->x, 1600);
  EXPECT_LE(shown->x + shown->width, 2880);
  EXPECT_LE(shown->y + shown->height, 800);

  const std::filesystem::path artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  const auto screenshot = artifacts / "status-item-popover.png";
  std::filesystem::remove(screenshot);
  const auto painted = [&] {
    if (!server_.tool("import", {"-window", "root", QString::fromStdString(screenshot.string())})) return false;
    const QImage image(QString::fromStdString(screenshot.string()));
    if (image.isNull()) return false;
    int lit = 0;
    for (int y = shown->y; y < shown->y + shown->height; y += 6) {
      for (int x = shown->x; x < shown->x + shown->width; x += 6) {
        if (qGray(image.pixel(x, y)) > 40) ++lit;
      }
    }
    return lit > 300;
  };
  EXPECT_TRUE(waitFor(painted, 15s)) << "the popover shows nothing";

  // The menu's "1 hour" holds logind's inhibitors; ending releases them.
  const auto labels = host({"labels", item});
  ASSERT_TRUE(labels);
  EXPECT_TRUE(labels->contains("1 hour")) << labels->toStdString();
  ASSERT_TRUE(host({"click", item, "1 hour"}));
  EXPECT_TRUE(waitFor([&] { return inhibitorCount() >= 1; }, 10s)) << "no inhibitor is held";
  EXPECT_TRUE(waitFor([&] { return host({"tooltip", item}) == "Orvanta, Keep-awake session active"; }, 10s));
  ASSERT_TRUE(waitFor([&] { return host({"labels", item}).value_or("").contains("End Current Session"); }, 10s));
  ASSERT_TRUE(host({"click", item, "End Current Session"}));
  EXPECT_TRUE(waitFor([&] { return inhibitorCount() == 0; }, 10s)) << "the inhibitors were not released";

  quitCleanly();
}

TEST_F(StatusItemEndToEnd, WithoutAHostNothingRegistersAndCtrlKStillOpensThePopover) {
  // A created module in the library, which the launcher's search finds.
  Orvanta::ModuleCreatorDocument document;
  Orvanta::CreatedModule module;
  module.id = QUuid::createUuid();
  module.recipe = Orvanta::sampleRecipe(0);
  module.recipe.name = QStringLiteral("Harbor Log");
  document.installed = {module};
  const auto environment = server_.applicationEnvironment();
  ASSERT_TRUE(environment);
  const Orvanta::ModuleCreatorStorage storage(std::filesystem::path(environment->value("XDG_DATA_HOME").toStdString()) /
                                              "com.kestrelwood.Tessarine" / "Module Creator Prototype");
  ASSERT_TRUE(storage.saveLibrary(document));
  launchOnBus();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(openPopoverWithCtrlK()) << "Ctrl+K did not open the popover";
  // Nothing claims the watcher's name.
  EXPECT_FALSE(busConnection_.interface()->isServiceRegistered("org.kde.StatusNotifierWatcher"));
  // The top right of the primary screen.
  const auto shown = popover();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->y, 0);
  // The search field has the keys: the created module is found.
  ASSERT_TRUE(server_.tool("xdotool", {"mousemove", QString::number(shown->x + shown->width / 2),
                                       QString::number(shown->y + 120)}));
  server_.tool("xdotool", {"type", "--delay", "40", "harbor"}, false);
  QThread::msleep(1500);
  const auto artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  EXPECT_TRUE(server_.tool("import", {"-window", "root",
                                      QString::fromStdString((artifacts / "status-item-ctrl-k.png").string())}));
  quitCleanly();
}

// An error shows in the popover's alert, over the popover, where it can be
// read and answered, also when the popover is opened again while the alert
// is up (here the error is a damaged workspace snapshot from an update): the
// popover stays above other windows and would otherwise cover it.
TEST_F(StatusItemEndToEnd, TheErrorAlertStaysOverThePopover) {
  launchOnBus([](Orvanta::UserDefaults& defaults) { defaults.set("appUpdateRestartState.v1", QByteArray("not json")); });
  if (HasFatalFailure()) return;
  // The program's "Orvanta" windows that are up, top first, but the main
  // window: the popover is 390 wide, the alert is the other one of some
  // height.
  const auto shown = [&] {
    std::vector<OrvantaTest::XWindow> found;
    for (const auto& window : server_.windows("Orvanta")) {
      if (window.title == "Orvanta" && window.viewable && window.height > 40 && !isMainWindow(window)) {
        found.push_back(window);
      }
    }
    return found;
  };
  const auto isAlert = [](const OrvantaTest::XWindow& window) { return window.width != 390; };
  ASSERT_TRUE(openPopoverWithCtrlK()) << "Ctrl+K did not open the popover";
  ASSERT_TRUE(waitFor([&] { return std::ranges::any_of(shown(), isAlert); }, 20s)) << "no alert came up";
  // Opened once more from a column, with the alert still up.
  ASSERT_TRUE(openPopoverWithCtrlK()) << "Ctrl+K did not open the popover again";
  QString seen;
  const auto alertOnTop = [&] {
    const auto windows = shown();
    seen.clear();
    for (const auto& window : windows) seen += QStringLiteral("%1x%2 ").arg(window.width).arg(window.height);
    return windows.size() >= 2 && isAlert(windows.front());
  };
  EXPECT_TRUE(waitFor(alertOnTop, 10s)) << "top first: " << seen.toStdString();
  quitCleanly();
}

}  // namespace
