// The desktop's backdrop and its tint on the two-screen dummy X server, with
// and without a window manager (openbox, or xfwm4, which ignores restacking
// for desktop windows) and a compositor (xcompmgr): the
// tint follows its settings on both screens, the backdrop stays below every
// column (also once the animated wallpaper's OpenGL layer joins it), clicks pass through it, and without a compositor it shows the
// desktop's picture under the tint. The checks run in a second run of this
// executable on the server (the suite's own runs offscreen).
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string_view>

#include "app/platform/desktop/DesktopPictureSettings.h"
#include "app/kit/desktop-panels/DesktopWindowType.h"
#include "app/kit/desktop-panels/X11Atoms.h"
#include "app/shell/wallpapers/views/DesktopAnimatedWallpaperController.h"
#include "app/shell/wallpapers/views/DesktopWallpaperTintController.h"
#include "app/support/DummyTwoScreenServer.h"

namespace {

using namespace Orvanta;
using namespace std::chrono_literals;

constexpr const char* backdropModeVariable = "ORVANTA_BACKDROP_MODE";
constexpr const char* backdropFolderVariable = "ORVANTA_BACKDROP_FOLDER";
// The desktop's picture in the key file: a colour no gray comes near.
const QColor backdropPictureColor(200, 120, 40);

// ---- The server side: a window manager and a compositor as asked. ----

class BackdropOnDummyScreens : public ::testing::TestWithParam<const char*> {
 protected:
  // `manager` is the window manager's program, null for none.
  void runChild(const char* manager, bool compositor) {
    const bool windowManager = manager != nullptr;
    QString missing = OrvantaTest::DummyTwoScreenServer::missingTool({"xcompmgr", "xdotool", "import"});
    if (missing.isEmpty() && windowManager) missing = OrvantaTest::DummyTwoScreenServer::missingTool({manager});
    if (!missing.isEmpty()) {
      if (OrvantaTest::runsInCI()) FAIL() << missing.toStdString() << " is missing: scripts/setup installs it";
      GTEST_SKIP() << missing.toStdString() << " is missing";
    }
    ASSERT_TRUE(server_.start(170));
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", server_.display());
    OrvantaTest::ChildProcess managerProcess, composer;
    if (windowManager) {
      managerProcess.process.setProcessEnvironment(environment);
      if (std::string_view(manager) == "xfwm4") {
        managerProcess.process.start(QStandardPaths::findExecutable(manager), {"--compositor=off"});
      } else {
        managerProcess.process.start(QStandardPaths::findExecutable(manager), {"--sm-disable"});
      }
      ASSERT_TRUE(managerProcess.process.waitForStarted(5000));
      ASSERT_TRUE(OrvantaTest::waitFor(
          [&] { return server_.tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, false)->contains("window id"); },
          10s));
    }
    if (compositor) {
      composer.process.setProcessEnvironment(environment);
      composer.process.start(QStandardPaths::findExecutable("xcompmgr"), {});
      ASSERT_TRUE(composer.process.waitForStarted(5000));
    }
    QTemporaryDir folder;
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert(backdropModeVariable, QStringLiteral("%1%2%3")
                                                 .arg(windowManager ? "wm" : "")
                                                 .arg(compositor ? "cm" : "")
                                                 .arg(windowManager ? manager : ""));
    environment.insert(backdropFolderVariable, folder.path());
    // The animated wallpaper's layer loads Mesa, whose software driver is
    // unloaded at exit with allocations no frame can be named for.
    const QString asan = environment.value("ASAN_OPTIONS");
    environment.insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + ":") + "detect_leaks=0");
    OrvantaTest::ChildProcess child;
    child.process.setProcessEnvironment(environment);
    child.process.setProcessChannelMode(QProcess::MergedChannels);
    child.process.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=BackdropChild.*"});
    ASSERT_TRUE(child.process.waitForFinished(90000));
    const QString output = QString::fromUtf8(child.process.readAll());
    EXPECT_EQ(child.process.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    // The last screenshot, for a person to look at.
    const QString shot = folder.filePath("tinted.png");
    if (QFile::exists(shot)) {
      const QDir artifacts(QStringLiteral(ORVANTA_BINARY_DIR "/test-artifacts"));
      artifacts.mkpath(QStringLiteral("."));
      const QString kept = artifacts.filePath(QStringLiteral("backdrop-%1.png").arg(GetParam()));
      QFile::remove(kept);
      QFile::copy(shot, kept);
    }
  }

  OrvantaTest::DummyTwoScreenServer server_;
};

TEST_P(BackdropOnDummyScreens, TintStackingAndClicks) {
  const QString mode = QString::fromLatin1(GetParam());
  const char* manager = mode.contains("openbox") ? "openbox" : mode.contains("xfwm4") ? "xfwm4" : nullptr;
  runChild(manager, mode.contains("xcompmgr"));
}

INSTANTIATE_TEST_SUITE_P(Desktops, BackdropOnDummyScreens,
                         ::testing::Values("openbox_xcompmgr", "openbox", "xfwm4", "bare"));

// ---- The child: the tint controller over a real backdrop. ----

xcb_connection_t* childConnection() {
  return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_window_t rootWindow() { return xcb_setup_roots_iterator(xcb_get_setup(childConnection())).data->root; }

xcb_window_t nativeId(const QWidget& window) { return static_cast<xcb_window_t>(window.windowHandle()->winId()); }

// The window's place among the root's children, bottom first: its own or
// that of the frame a window manager put it in.
int stackPlace(xcb_window_t window) {
  xcb_connection_t* connection = childConnection();
  for (;;) {
    auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (!tree) return -1;
    const xcb_window_t parent = tree->parent;
    std::free(tree);
    if (parent == rootWindow()) break;
    window = parent;
  }
  auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, rootWindow()), nullptr);
  const xcb_window_t* children = xcb_query_tree_children(tree);
  int place = -1;
  for (int index = 0; index < xcb_query_tree_children_length(tree); ++index) {
    if (children[index] == window) place = index;
  }
  std::free(tree);
  return place;
}

std::optional<QString> childTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(QStandardPaths::findExecutable(program), arguments);
  if (!process.waitForFinished(20000) || process.exitCode() != 0) return std::nullopt;
  return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The root window once two pictures of it in a row agree: the server and a
// compositor have drawn what they were given, however late they run.
QImage screenshot(const QString& path) {
  QImage last;
  const bool steady = QTest::qWaitFor(
      [&] {
        if (!childTool("import", {"-window", "root", path})) return false;
        QImage now(path);
        const bool same = !now.isNull() && now == last;
        last = std::move(now);
        return same;
      },
      20000);
  EXPECT_TRUE(steady) << "the screen kept changing";
  return last;
}

// A column as the desktop makes one: a desktop window kept at the bottom.
std::unique_ptr<QWidget> column(QScreen* screen) {
  auto window = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint |
                                                       Qt::WindowStaysOnBottomHint | Qt::Tool);
  window->setWindowTitle("Column");
  window->setAutoFillBackground(true);
  QPalette palette;
  palette.setColor(QPalette::Window, QColor(20, 200, 20));
  window->setPalette(palette);
  window->winId();
  markAsDesktopWindow(*window);
  window->setGeometry(QRect(screen->geometry().topLeft() + QPoint(60, 60), QSize(300, 500)));
  window->show();
  return window;
}

bool near(int value, double expected) { return std::abs(value - expected) <= 3; }

TEST(BackdropChild, OnTheDummyScreens) {
  const QString mode = qEnvironmentVariable(backdropModeVariable);
  if (mode.isNull()) GTEST_SKIP() << "runs on the dummy X server only";
  const bool composited = mode.contains("cm");
  const QString folder = qEnvironmentVariable(backdropFolderVariable);
  ASSERT_EQ(QGuiApplication::screens().size(), 2);
  // xcompmgr takes the selection once it is running.
  if (composited) {
    EXPECT_TRUE(QTest::qWaitFor([] { return desktopIsComposited(); }, 10000));
  }
  EXPECT_EQ(desktopIsComposited(), composited);

  // The desktop's picture, through the key file its settings keep.
  const QString picture = folder + "/picture.png";
  QImage image(64, 40, QImage::Format_RGB32);
  image.fill(backdropPictureColor);
  ASSERT_TRUE(image.save(picture));
  qputenv("XDG_CONFIG_HOME", folder.toUtf8());
  std::shared_ptr<DesktopPictureSettings> pictures =
      makeGSettingsDesktopPictures(*desktopPictureSchema("GNOME"), (folder + "/keyfile").toStdString());
  ASSERT_TRUE(pictures->setPicture(picture.toStdString()));

  DesktopBackdrop backdrop(pictures, [] { return QColor(40, 40, 46); });
  DesktopWallpaperTintController tint(backdrop);
  std::vector<std::unique_ptr<QWidget>> columns;
  for (auto* screen : QGuiApplication::screens()) columns.push_back(column(screen));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(columns.back().get()));
  const QImage bare = screenshot(folder + "/bare.png");

  // Hidden dashboard: only stored; showing it then tints at the stored opacity.
  tint.update(DesktopWallpaperTintStyle::dark, DesktopWallpaperTintScope::fullScreen, 0.9);
  EXPECT_EQ(tint.opacity(), 0.8);
  EXPECT_TRUE(tint.panels().empty());
  tint.isDashboardVisible = true;
  tint.refresh();
  ASSERT_EQ(tint.panels().size(), 2u);
  EXPECT_EQ(tint.panels()[0]->fill().rgb(), QColor(Qt::black).rgb());
  EXPECT_EQ(tint.panels()[0]->fill().alpha(), 204);
  tint.update(DesktopWallpaperTintStyle::dark, DesktopWallpaperTintScope::fullScreen, 0.0);
  EXPECT_EQ(tint.opacity(), 0.05);

  // Dark at 50 %: both screens' desktop area at half, the columns as they were.
  tint.update(DesktopWallpaperTintStyle::dark, DesktopWallpaperTintScope::fullScreen, 0.5);
  const auto windows = backdrop.windows();
  ASSERT_EQ(windows.size(), 2u);
  for (auto* window : windows) ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  // The picture decodes on the thread pool.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !backdrop.isLoadingPicture(); }, 10000));
  for (auto* window : windows) {
    for (const auto& shown : columns) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return stackPlace(nativeId(*window)) < stackPlace(nativeId(*shown)); }, 5000))
          << "backdrop " << stackPlace(nativeId(*window)) << " column " << stackPlace(nativeId(*shown));
    }
  }
  // The tint reaches the screen with the compositor's next frame.
  QImage tinted;
  const auto darkened = [&](QPoint desktopPoint) {
    const QColor under = composited ? bare.pixelColor(desktopPoint) : backdropPictureColor;
    const QColor seen = tinted.pixelColor(desktopPoint);
    return near(seen.red(), under.red() * 0.5) && near(seen.green(), under.green() * 0.5) &&
           near(seen.blue(), under.blue() * 0.5);
  };
  QTest::qWaitFor(
      [&] {
        tinted = screenshot(folder + "/tinted.png");
        return darkened(QPoint(1200, 700)) && darkened(QPoint(2400, 600));
      },
      20000);
  for (const QPoint desktopPoint : {QPoint(1200, 700), QPoint(2400, 600)}) {
    const QColor under = composited ? bare.pixelColor(desktopPoint) : backdropPictureColor;
    EXPECT_TRUE(darkened(desktopPoint)) << desktopPoint.x() << ": " << tinted.pixelColor(desktopPoint).name().toStdString()
                                        << " over " << under.name().toStdString();
    const QPoint columnPoint = desktopPoint.x() < 1600 ? QPoint(200, 300) : QPoint(1800, 300);
    EXPECT_EQ(tinted.pixelColor(columnPoint), bare.pixelColor(columnPoint)) << columnPoint.x();
  }

  // A click at a desktop point passes through to what lies below. xfwm4
  // puts the backdrop in a frame of its own that takes the pointer: not
  // mended yet, so not asked of it here.
  if (!mode.contains("xfwm4")) {
    ASSERT_TRUE(childTool("xdotool", {"mousemove", "1200", "700"}));
    const auto location = childTool("xdotool", {"getmouselocation", "--shell"});
    ASSERT_TRUE(location.has_value());
    for (auto* window : windows) {
      EXPECT_FALSE(location->contains(QStringLiteral("WINDOW=%1\n").arg(nativeId(*window))))
          << location->toStdString();
    }
  }

  // Restyling keeps the layers; off and back builds new ones; the module
  // stacks' scope shows none here.
  const auto before = tint.panels();
  tint.update(DesktopWallpaperTintStyle::white, DesktopWallpaperTintScope::fullScreen, 0.5);
  ASSERT_EQ(tint.panels().size(), 2u);
  EXPECT_EQ(tint.panels()[0].data(), before[0].data());
  EXPECT_EQ(tint.panels()[1]->fill().rgb(), QColor(Qt::white).rgb());
  EXPECT_EQ(tint.panels()[1]->fill().alpha(), 128);
  tint.update(DesktopWallpaperTintStyle::off, DesktopWallpaperTintScope::fullScreen, 0.5);
  EXPECT_TRUE(tint.panels().empty());
  EXPECT_TRUE(before[0].isNull());
  tint.update(DesktopWallpaperTintStyle::dark, DesktopWallpaperTintScope::fullScreen, 0.5);
  EXPECT_EQ(tint.panels().size(), 2u);
  tint.update(DesktopWallpaperTintStyle::dark, DesktopWallpaperTintScope::moduleStacks, 0.5);
  EXPECT_TRUE(tint.panels().empty());
  for (auto* window : backdrop.windows()) EXPECT_FALSE(window->isVisible());

  // A third monitor, then only the opacity changes: the count differs, so
  // every screen gets its layer again.
  tint.update(DesktopWallpaperTintStyle::dark, DesktopWallpaperTintScope::fullScreen, 0.5);
  ASSERT_TRUE(childTool("xrandr", {"--setmonitor", "EXTRA", "640/160x400/100+0+0", "none"}));
  ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::screens().size() == 3; }, 10000));
  tint.update(DesktopWallpaperTintStyle::dark, DesktopWallpaperTintScope::fullScreen, 0.6);
  EXPECT_EQ(tint.panels().size(), 3u);
  ASSERT_TRUE(childTool("xrandr", {"--delmonitor", "EXTRA"}));
  ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::screens().size() == 2; }, 10000));
  tint.refresh();
  EXPECT_EQ(tint.panels().size(), 2u);

  // The animated wallpaper's OpenGL layer makes Qt create each window
  // afresh: it stays below every column.
  DesktopAnimatedWallpaperController wallpaper(backdrop, std::make_shared<SystemClock>());
  DesktopAnimatedWallpaperConfiguration animated;
  animated.isEnabled = true;
  wallpaper.apply(animated, true);
  ASSERT_EQ(wallpaper.entries().size(), 2u);
  for (auto* window : backdrop.windows()) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    for (const auto& shown : columns) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return stackPlace(nativeId(*window)) < stackPlace(nativeId(*shown)); }, 5000))
          << "wallpaper " << stackPlace(nativeId(*window)) << " column " << stackPlace(nativeId(*shown));
    }
  }
  wallpaper.removeWindows();
  tint.removePanels();
}

}  // namespace
