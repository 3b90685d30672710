// Orvanta itself on the two dummy screens under openbox and xcompmgr, with
// a mock logind on a private bus as its system bus. Animated wallpaper,
// switched on in Settings, moves behind the columns of both screens; a
// window over LEFT stops LEFT's frames while RIGHT's go on; logind's
// PrepareForSleep(true) stops both and PrepareForSleep(false) starts them
// again; the assistant's `wallpaper generate` over MCP shows its scene.
// Around the terrain's box, where the backdrop's gray shows, an appearance
// switch and the tint reach the whole of both screens at once.
// Screenshots are kept under test-artifacts/.
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

#include "app/shell/lifecycle/DesktopWallpaperService.h"
#include "app/support/AssistantBridgeCall.h"
#include "app/support/PrivateBus.h"
#include "app/support/TwoScreenApplicationTest.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;

const QString login = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString backdropTitle = QStringLiteral("Orvanta Desktop Backdrop");
const QString dashboardTitle = QStringLiteral("Orvanta Desktop Dashboard");

// Where Settings keeps its controls, from its window's top-left corner:
// General, its Layout page, and (the page scrolled to its end) the
// Animated wallpaper switch.
constexpr QPoint generalTab{55, 56}, layoutPage{346, 90}, pageMiddle{360, 400}, wallpaperSwitch{30, 394};

// Desktop areas of LEFT and RIGHT that no column covers.
const QRect leftDesktop{100, 300, 1400, 650};
const QRect rightDesktop{1650, 250, 1180, 500};

int changedPixels(const QImage& before, const QImage& after, const QRect& area) {
  int changed = 0;
  for (int y = area.top(); y <= area.bottom(); y += 2) {
    for (int x = area.left(); x <= area.right(); x += 2) {
      changed += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
    }
  }
  return changed;
}

// The share of the area's pixels (every 10th each way, outside `covered`)
// within 2 of `colour`.
double shareNear(const QImage& image, const QRect& area, const std::vector<QRect>& covered, QColor colour) {
  int near = 0, all = 0;
  for (int y = area.top(); y <= area.bottom(); y += 10) {
    for (int x = area.left(); x <= area.right(); x += 10) {
      if (std::ranges::any_of(covered, [&](const QRect& window) { return window.contains(x, y); })) continue;
      const QColor pixel = image.pixelColor(x, y);
      near += std::abs(pixel.red() - colour.red()) <= 2 && std::abs(pixel.green() - colour.green()) <= 2 &&
                      std::abs(pixel.blue() - colour.blue()) <= 2
                  ? 1
                  : 0;
      ++all;
    }
  }
  return all == 0 ? 0 : double(near) / all;
}

class AnimatedWallpaperOnTheDesktop : public OrvantaTest::TwoScreenApplicationTest {
 protected:
  void SetUp() override {
    ORVANTA_REQUIRE_PRIVATE_BUS_TOOLS()
    startServer({"openbox", "xcompmgr", "xdotool", "import", "xwininfo", "xprop", "xmessage"}, 250);
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_FALSE(bus_.start().isEmpty()) << bus_.failure();
    ASSERT_TRUE(bus_.startMock({QStringLiteral("--system"), QStringLiteral("--template"), QStringLiteral("logind")}));
    connection_ = QDBusConnection::connectToBus(bus_.address(), connectionName);
    ASSERT_TRUE(connection_.isConnected());
    ASSERT_TRUE(waitFor([&] { return connection_.interface()->isServiceRegistered(login).value(); }, 10s));
    startWindowManager(composited_);
  }

  void TearDown() override { QDBusConnection::disconnectFromBus(connectionName); }

  void prepareForSleep(bool goingToSleep) {
    auto message = QDBusMessage::createMethodCall(login, managerPath, QStringLiteral("org.freedesktop.DBus.Mock"),
                                                  QStringLiteral("EmitSignal"));
    message.setArguments({QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                          QStringLiteral("b"),
                          QVariant::fromValue(QVariantList{QVariant::fromValue(QDBusVariant(goingToSleep))})});
    const QDBusMessage reply = connection_.call(message);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  }

  std::optional<OrvantaTest::XWindow> shown(const QString& title) {
    for (const auto& window : server_.windows(title)) {
      if (window.viewable && window.title == title) return window;
    }
    return std::nullopt;
  }

  // The root window, or one window by id, kept as `name`.
  QImage shot(const QString& name, const QString& window = QStringLiteral("root")) {
    const QString path = QDir(ORVANTA_BINARY_DIR).filePath(QStringLiteral("test-artifacts/wallpaper-") + name);
    QDir().mkpath(QFileInfo(path).path());
    if (!server_.tool("import", {"-window", window, path})) return {};
    return QImage(path).convertToFormat(QImage::Format_RGB32);
  }

  // Pixels of each area that changed over one second of the root window.
  std::pair<int, int> motionOverOneSecond(const QString& name) {
    const QImage before = shot(name + "-a.png");
    QThread::msleep(1000);
    const QImage after = shot(name + "-b.png");
    if (before.isNull() || after.isNull()) {
      ADD_FAILURE() << "no screenshot";
      return {0, 0};
    }
    return {changedPixels(before, after, leftDesktop), changedPixels(before, after, rightDesktop)};
  }

  bool bothScreensMove(const QString& name) {
    return waitFor(
        [&] {
          const auto [left, right] = motionOverOneSecond(name);
          return left > 200 && right > 200;
        },
        20s);
  }

  // Still on both screens over a second, once whatever stops the frames has
  // reached the program and the compositor: a loaded machine takes a while.
  bool bothScreensStill(const QString& name) {
    return waitFor(
        [&] {
          const auto [left, right] = motionOverOneSecond(name);
          return left == 0 && right == 0;
        },
        20s);
  }

  // Settings from the card's button, then General → Layout, scrolled to its
  // end, and the switch; clicked again until the wallpaper's windows show.
  void switchAnimatedWallpaperOn(const OrvantaTest::XWindow& column) {
    click(column.x + 228, column.y + 64);
    std::optional<OrvantaTest::XWindow> settings;
    ASSERT_TRUE(waitFor([&] { return (settings = shown(QStringLiteral("Settings"))).has_value(); }, 15s));
    const auto at = [&](QPoint point) { click(settings->x + point.x(), settings->y + point.y()); };
    bool on = false;
    for (int attempt = 0; attempt < 4 && !on; ++attempt) {
      at(generalTab);
      at(layoutPage);
      QThread::msleep(500);
      ASSERT_TRUE(server_.tool("xdotool", {"mousemove", QString::number(settings->x + pageMiddle.x()),
                                           QString::number(settings->y + pageMiddle.y())}));
      for (int step = 0; step < 40; ++step) server_.tool("xdotool", {"click", "5"}, false);
      QThread::msleep(500);
      at(wallpaperSwitch);
      on = waitFor([&] { return viewable(backdropTitle).size() == 2; }, 8s);
    }
    shot("settings.png");
    ASSERT_TRUE(on) << "the switch showed no wallpaper windows";
    ASSERT_TRUE(server_.tool("xdotool", {"windowfocus", "--sync", settings->id}));
    ASSERT_TRUE(server_.tool("xdotool", {"key", "Escape"}));
    ASSERT_TRUE(waitFor([&] { return !shown(QStringLiteral("Settings")); }, 10s));
  }

  // Every wallpaper window lies below every column in the manager's stack.
  void expectBelowTheColumns() {
    const auto stacking = server_.tool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    ASSERT_TRUE(stacking);
    // "..._STACKING(WINDOW): window id # 0x60002c, 0x600015, ...", bottom first.
    const QStringList order = stacking->section(QLatin1Char('#'), 1).simplified().split(QStringLiteral(", "));
    const auto position = [&](const QString& id) {
      bool ok = false;
      const auto number = id.toULongLong(&ok, 0);
      for (qsizetype index = 0; ok && index < order.size(); ++index) {
        if (order[index].trimmed().toULongLong(nullptr, 0) == number) return static_cast<int>(index);
      }
      return -1;
    };
    for (const auto& backdrop : viewable(backdropTitle)) {
      for (const auto& column : viewable(dashboardTitle)) {
        EXPECT_GE(position(backdrop.id), 0) << stacking->toStdString();
        EXPECT_LT(position(backdrop.id), position(column.id)) << stacking->toStdString();
      }
    }
  }

  bool composited_ = true;
  OrvantaTest::PrivateBus bus_;
  const QString connectionName = QStringLiteral("animated-wallpaper-e2e");
  QDBusConnection connection_{QString()};
};

TEST_F(AnimatedWallpaperOnTheDesktop, MovesBehindTheColumnsPausesWhenUnseenAndShowsTheAssistantsScene) {
  // The application reaches logind through the system bus.
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus_.address().toUtf8());
  launchWithoutLeakCheck([](Orvanta::UserDefaults& defaults) {
    showOnlyModule(defaults, "showsClockModule");
    defaults.set("OrvantaMCPEnabled", true);
  });
  qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  if (HasFatalFailure()) return;
  std::optional<OrvantaTest::XWindow> column;
  ASSERT_TRUE(waitFor([&] { return (column = shown(dashboardTitle + " Right")).has_value(); }, 60s));
  EXPECT_TRUE(bothScreensStill("off")) << "the desktop moves without the animated wallpaper";

  switchAnimatedWallpaperOn(*column);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(bothScreensMove("on")) << "the wallpaper does not move on both screens";
  expectBelowTheColumns();

  // A window over the whole of LEFT: LEFT's wallpaper window (its own
  // picture, which the compositor keeps) stands still, RIGHT goes on.
  std::optional<OrvantaTest::XWindow> left;
  for (const auto& window : viewable(backdropTitle)) {
    if (window.x == 0) left = window;
  }
  ASSERT_TRUE(left);
  {
    OrvantaTest::ChildProcess cover;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", server_.display());
    cover.process.setProcessEnvironment(environment);
    cover.process.start(QStandardPaths::findExecutable("xmessage"), {"-geometry", "1600x1000+0+0", "cover"});
    ASSERT_TRUE(cover.process.waitForStarted(5000));
    ASSERT_TRUE(waitFor([&] { return shown(QStringLiteral("xmessage")).has_value(); }, 10s));
    int leftChanged = -1, right = 0;
    waitFor(
        [&] {
          const QImage before = shot("covered-left-a.png", left->id);
          right = motionOverOneSecond("covered").second;
          const QImage after = shot("covered-left-b.png", left->id);
          leftChanged = before.isNull() || after.isNull() ? -1 : changedPixels(before, after, QRect(QPoint(), before.size()));
          return leftChanged == 0 && right > 200;
        },
        20s);
    ASSERT_GE(leftChanged, 0) << "no screenshot of LEFT's window";
    EXPECT_EQ(leftChanged, 0) << "LEFT drew under the window";
    EXPECT_GT(right, 200) << "RIGHT stopped";
  }
  EXPECT_TRUE(bothScreensMove("uncovered")) << "LEFT did not go on once uncovered";

  // Sleep stops both screens; waking starts them again.
  prepareForSleep(true);
  EXPECT_TRUE(bothScreensStill("asleep")) << "the wallpaper moves while the machine sleeps";
  prepareForSleep(false);
  EXPECT_TRUE(bothScreensMove("awake")) << "the wallpaper did not go on after waking";

  // The assistant's scene: a dark blue ground with orbiting gold stars.
  const QJsonObject scene{
      {"name", "Gold stars"},
      {"background", "#102060"},
      {"layers", QJsonArray{QJsonObject{{"shape", "star"}, {"motion", "orbit"}, {"color", "#FFD040"},
                                        {"count", 24}, {"size", 0.03}, {"spread", 0.8}, {"speed", 0.6}}}}};
  const auto answer = OrvantaTest::assistantModuleCommand(server_, QStringLiteral("wallpaper"),
                                                          QStringLiteral("generate"), scene);
  ASSERT_TRUE(answer) << "no answer to wallpaper generate";
  EXPECT_TRUE(answer->contains(QStringLiteral("animation: aiGenerated"))) << answer->toStdString();
  const auto blueGround = [&] {
    const QImage seen = shot("generated.png");
    if (seen.isNull()) return false;
    for (const QRect& area : {leftDesktop, rightDesktop}) {
      int blue = 0, all = 0;
      for (int y = area.top(); y <= area.bottom(); y += 25) {
        for (int x = area.left(); x <= area.right(); x += 25) {
          const QColor pixel = seen.pixelColor(x, y);
          blue += pixel.blue() > pixel.red() + 20 ? 1 : 0;
          ++all;
        }
      }
      if (blue * 10 < all * 7) return false;
    }
    return true;
  };
  EXPECT_TRUE(waitFor(blueGround, 20s)) << "the assistant's scene does not show";
  EXPECT_TRUE(bothScreensMove("generated")) << "the assistant's stars stand still";
  quitCleanly();
}

// Without a compositor the backdrop paints the appearance's gray itself.
class AnimatedWallpaperWithoutCompositor : public AnimatedWallpaperOnTheDesktop {
 protected:
  AnimatedWallpaperWithoutCompositor() { composited_ = false; }
};

// On a software renderer the terrain is laid over the backdrop's gray, which
// fills the rest of the screen: after an appearance switch and each tint
// change, both screens show the new colour everywhere around the scene, with
// none of the old one left.
TEST_F(AnimatedWallpaperWithoutCompositor, TheGrayAroundTheTerrainFollowsTheAppearanceAndTheTint) {
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus_.address().toUtf8());
  launchWithoutLeakCheck([](Orvanta::UserDefaults& defaults) {
    showOnlyModule(defaults, "showsClockModule");
    defaults.set("OrvantaMCPEnabled", true);
    defaults.set("usesDarkDesktopAppearance", false);
    defaults.set("desktopWallpaperTintStyle", QStringLiteral("off"));
    Orvanta::DesktopAnimatedWallpaperConfiguration terrain;
    terrain.isEnabled = true;
    terrain.animation = Orvanta::DesktopWallpaperAnimation::fractalTerrain;
    defaults.set("desktopAnimatedWallpaper",
                 Orvanta::encodedData(Orvanta::encodeJSON(terrain)).value_or(QByteArray()));
  });
  qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitFor([&] { return shown(dashboardTitle + " Right").has_value(); }, 60s));
  ASSERT_TRUE(waitFor([&] { return viewable(backdropTitle).size() == 2; }, 20s)) << "no wallpaper windows";

  const QColor light = Orvanta::DesktopWallpaperService::builtInGray(Orvanta::DesktopWallpaperAppearance::light);
  const QColor dark = Orvanta::DesktopWallpaperService::builtInGray(Orvanta::DesktopWallpaperAppearance::dark);
  const double kept = 1 - 0.22;  // the default tint's black at 22 %
  const QColor tinted(std::lround(dark.red() * kept), std::lround(dark.green() * kept),
                      std::lround(dark.blue() * kept));
  // Both screens show `now` around the terrain and nothing of `before`,
  // where the main window does not stand (a few of the terrain's softened
  // edge pixels may come near either).
  const auto around = [&](const QString& name, QColor now, QColor before) {
    return waitFor(
        [&] {
          std::vector<QRect> covered;
          // With the manager's frame around it.
          for (const auto& window : viewable(QStringLiteral("Orvanta"))) {
            if (window.title == QStringLiteral("Orvanta"))
              covered.push_back(QRect(window.x, window.y, window.width, window.height).adjusted(-30, -40, 30, 30));
          }
          const QImage seen = shot(name);
          if (seen.isNull()) return false;
          return std::ranges::all_of(std::array{leftDesktop, rightDesktop}, [&](const QRect& area) {
            return shareNear(seen, area, covered, now) > 0.1 && shareNear(seen, area, covered, before) < 0.01;
          });
        },
        20s);
  };
  ASSERT_TRUE(around("gray-light.png", light, dark)) << "no light gray around the terrain";

  const auto configure = [&](const QJsonObject& arguments) {
    const auto answer = OrvantaTest::assistantModuleCommand(server_, QStringLiteral("app"),
                                                            QStringLiteral("configure"), arguments);
    ASSERT_TRUE(answer) << "no answer to app configure";
  };
  configure({{"dark_appearance", true}});
  if (HasFatalFailure()) return;
  EXPECT_TRUE(around("gray-dark.png", dark, light)) << "the light gray stayed after the switch to dark";
  configure({{"tint_style", "dark"}});
  if (HasFatalFailure()) return;
  EXPECT_TRUE(around("gray-tinted.png", tinted, dark)) << "the tint darkened only the terrain's box";
  configure({{"tint_style", "off"}});
  if (HasFatalFailure()) return;
  EXPECT_TRUE(around("gray-untinted.png", dark, tinted)) << "the tint stayed around the terrain";
  quitCleanly();
}

}  // namespace
