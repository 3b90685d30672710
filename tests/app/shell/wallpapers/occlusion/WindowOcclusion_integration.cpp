// The covered-screen estimate on the two-screen dummy X server, with and
// without a window manager: a maximised window over LEFT covers LEFT only,
// a minimised one covers nothing, and two half-screen windows together
// cover the screen. The checks run in a second run of this executable on
// the server (the suite's own runs offscreen).
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/shell/wallpapers/views/WindowOcclusion.h"
#include "app/support/DummyTwoScreenServer.h"

namespace {

using namespace Orvanta;
using namespace std::chrono_literals;

constexpr const char* occlusionModeVariable = "ORVANTA_OCCLUSION_MODE";

TEST(WindowsCover, UnionOfRectanglesMustCoverEveryPoint) {
  const QRect area(0, 0, 1600, 1000);
  EXPECT_TRUE(windowsCover(area, {QRect(-10, -10, 2000, 2000)}));
  EXPECT_TRUE(windowsCover(area, {QRect(0, 0, 800, 1000), QRect(800, 0, 800, 1000)}));
  EXPECT_FALSE(windowsCover(area, {QRect(0, 0, 800, 1000), QRect(801, 0, 799, 1000)}));
  EXPECT_FALSE(windowsCover(area, {}));
  EXPECT_FALSE(windowsCover(QRect(), {QRect(0, 0, 10, 10)}));
}

class OcclusionOnDummyScreens : public ::testing::TestWithParam<const char*> {
 protected:
  OrvantaTest::DummyTwoScreenServer server_;
};

TEST_P(OcclusionOnDummyScreens, CoveredScreens) {
  if (!qEnvironmentVariableIsEmpty(occlusionModeVariable)) GTEST_SKIP() << "the second run";
  const bool windowManager = QString::fromLatin1(GetParam()) == "openbox";
  const QString missing = OrvantaTest::DummyTwoScreenServer::missingTool({"openbox"});
  if (!missing.isEmpty()) {
    if (OrvantaTest::runsInCI()) FAIL() << missing.toStdString() << " is missing: scripts/setup installs it";
    GTEST_SKIP() << missing.toStdString() << " is missing";
  }
  ASSERT_TRUE(server_.start(180));
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", server_.display());
  OrvantaTest::ChildProcess manager;
  if (windowManager) {
    manager.process.setProcessEnvironment(environment);
    manager.process.start(QStandardPaths::findExecutable("openbox"), {"--sm-disable"});
    ASSERT_TRUE(manager.process.waitForStarted(5000));
    ASSERT_TRUE(OrvantaTest::waitFor(
        [&] { return server_.tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, false)->contains("window id"); },
        10s));
  }
  environment.insert("QT_QPA_PLATFORM", "xcb");
  environment.insert(occlusionModeVariable, GetParam());
  OrvantaTest::ChildProcess child;
  child.process.setProcessEnvironment(environment);
  child.process.setProcessChannelMode(QProcess::MergedChannels);
  child.process.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=OcclusionChild.*"});
  ASSERT_TRUE(child.process.waitForFinished(90000));
  const QString output = QString::fromUtf8(child.process.readAll());
  EXPECT_EQ(child.process.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Desktops, OcclusionOnDummyScreens, ::testing::Values("openbox", "bare"));

QScreen* screenNamed(const char* name) {
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->name() == QLatin1String(name)) return screen;
  return nullptr;
}

std::unique_ptr<QWidget> windowAt(const QRect& geometry) {
  auto window = std::make_unique<QWidget>();
  window->setWindowFlag(Qt::FramelessWindowHint);
  window->setGeometry(geometry);
  window->show();
  return window;
}

TEST(OcclusionChild, OnTheDummyScreens) {
  const QString mode = qEnvironmentVariable(occlusionModeVariable);
  if (mode.isEmpty()) GTEST_SKIP() << "runs on the dummy server only";
  QScreen* left = screenNamed("LEFT");
  QScreen* right = screenNamed("RIGHT");
  ASSERT_TRUE(left && right);
  int changes = 0;
  WindowOcclusion occlusion([&] { ++changes; });
  EXPECT_FALSE(occlusion.isCovered(left));
  EXPECT_FALSE(occlusion.isCovered(right));

  auto maximised = windowAt(left->geometry());
  if (mode == "openbox") maximised->showMaximized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return occlusion.isCovered(left); }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return changes > 0; }, 5000));
  EXPECT_FALSE(occlusion.isCovered(right));

  // Minimised under a window manager; simply unmapped without one.
  if (mode == "openbox") {
    maximised->showMinimized();
  } else {
    maximised->hide();
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !occlusion.isCovered(left); }, 10000));
  maximised.reset();

  auto first = windowAt(QRect(0, 0, 800, 1000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return first->isVisible() && first->windowHandle()->isExposed(); }, 10000));
  QTest::qWait(200);  // room for a wrong report: half of LEFT is no cover
  EXPECT_FALSE(occlusion.isCovered(left));
  auto second = windowAt(QRect(800, 0, 800, 1000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return occlusion.isCovered(left); }, 10000));
  EXPECT_FALSE(occlusion.isCovered(right));
  // One window: only the windows stacked above it count.
  EXPECT_FALSE(occlusion.isCovered(first->windowHandle()));
  auto over = windowAt(QRect(0, 0, 800, 1000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return occlusion.isCovered(first->windowHandle()); }, 10000));
  EXPECT_FALSE(occlusion.isCovered(over->windowHandle()));
  over->hide();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !occlusion.isCovered(first->windowHandle()); }, 10000));

  // A see-through panel over the whole screen, as the onboarding's flight
  // panel is: once a plain window over it goes, the screen is visible again
  // with the panel still up.
  auto flights = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                                                        Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  flights->setAttribute(Qt::WA_TranslucentBackground);
  flights->setGeometry(right->geometry());
  flights->show();
  flights->windowHandle()->setProperty(seeThroughWindowProperty, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return flights->windowHandle()->isExposed(); }, 10000));
  auto plain = windowAt(right->geometry());
  ASSERT_TRUE(QTest::qWaitFor([&] { return occlusion.isCovered(right); }, 10000));
  plain->hide();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !occlusion.isCovered(right); }, 10000));
  EXPECT_TRUE(flights->isVisible());
}

}  // namespace
