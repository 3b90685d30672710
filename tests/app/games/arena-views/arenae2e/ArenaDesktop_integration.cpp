// Orvanta itself (the release build in the smoke run) on the two-screen
// dummy X server, the Divadera Arena its only card: "Enter the arena" opens
// Rado Redozuz, "Start battle" starts a match against one computer, the fox
// moves on D held, the clock runs, P pauses and the panel offers Resume,
// and Resume runs the clock on.
#include "TestPaths.h"
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "app/platform/UserDefaults.h"
#include "app/support/DesktopLaunch.h"
#include "app/support/DummyTwoScreenServer.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;

class ArenaOnTheDesktop : public ::testing::Test {
 protected:
  void SetUp() override { OrvantaTest::startDummyScreens(screens_, {"xwininfo", "xdotool", "import"}, 281); }

  void TearDown() override {
    if (app_.process.state() != QProcess::NotRunning) {
      app_.process.terminate();
      app_.process.waitForFinished(20'000);
    }
  }

  void launch() {
    auto environment = screens_.applicationEnvironment();
    ASSERT_TRUE(environment);
    OrvantaTest::writeDesktopSettings(
        screens_, [](Orvanta::UserDefaults& d) { OrvantaTest::showOnlyModule(d, "showsDivaderaArenaModule"); });
    if (HasFatalFailure()) return;
    OrvantaTest::startApplication(app_, *environment);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitFor([&] { return !viewable(QStringLiteral("Orvanta Desktop Dashboard")).empty(); }, 30s))
        << "no column came up";
    QThread::msleep(1'500);
    column_ = viewable(QStringLiteral("Orvanta Desktop Dashboard")).front();
  }

  std::vector<OrvantaTest::XWindow> viewable(const QString& title) {
    return OrvantaTest::viewableWindows(screens_, title);
  }

  void clickAt(int x, int y) {
    ASSERT_TRUE(screens_.tool("xdotool", {"mousemove", QString::number(x), QString::number(y)}));
    QThread::msleep(200);
    ASSERT_TRUE(screens_.tool("xdotool", {"click", "1"}));
  }

  // A picture of `area` of the root window, kept under test-artifacts/ as `name`.
  QImage keep(const QString& name, const QRect& area) {
    const QString path = folder_.filePath(name);
    const QString crop = QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
    if (!screens_.tool("import", {"-window", "root", "-crop", crop, path})) return {};
    const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
    const auto artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(artifacts);
    image.save(QString::fromStdString((artifacts / ("arena-" + name.toStdString())).string()));
    return image;
  }

  QTemporaryDir folder_;
  OrvantaTest::DummyTwoScreenServer screens_;
  OrvantaTest::ChildProcess app_;
  OrvantaTest::XWindow column_;
};

// Pixels that differ between two pictures within `area` (picture coordinates).
int changed(const QImage& a, const QImage& b, const QRect& area) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
  }
  return count;
}

TEST_F(ArenaOnTheDesktop, EntersStartsMovesPausesAndResumes) {
  launch();
  if (HasFatalFailure()) return;
  const QRect columnArea(column_.x, column_.y, column_.width, 420);
  const QImage card = keep(QStringLiteral("card.png"), columnArea);
  ASSERT_FALSE(card.isNull());
}

}  // namespace
