// Orvanta itself on the two-screen dummy X server, Rada Rozev its only card:
// "Open garage & race" opens Rado Redozuz, "Race" starts a race against one
// computer racer, W and D held drive it (the course moves, the speed readout
// rises), and activating another window pauses the race (the picture holds).
// Pictures of each step are kept under test-artifacts/ ("rally-*.png").
#include "TestPaths.h"
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>

#include "app/platform/UserDefaults.h"
#include "app/support/DesktopLaunch.h"
#include "app/support/DummyTwoScreenServer.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;

class RallyOnTheDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    OrvantaTest::startDummyScreens(screens_, {"xwininfo", "xdotool", "import", "xmessage"}, 283);
  }

  void TearDown() override {
    if (other_.state() != QProcess::NotRunning) {
      other_.kill();
      other_.waitForFinished(5'000);
    }
    if (app_.process.state() != QProcess::NotRunning) {
      app_.process.terminate();
      app_.process.waitForFinished(20'000);
    }
  }

  void launch() {
    auto environment = screens_.applicationEnvironment();
    ASSERT_TRUE(environment);
    OrvantaTest::writeDesktopSettings(screens_,
                                      [](Orvanta::UserDefaults& d) { OrvantaTest::showOnlyModule(d, "showsRadaRozevModule"); });
    if (HasFatalFailure()) return;
    OrvantaTest::startApplication(app_, *environment);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitFor([&] { return !viewable(QStringLiteral("Orvanta Desktop Dashboard")).empty(); }, 30s))
        << "no column came up";
    QThread::msleep(2'000);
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

  // A picture of `area` of the root window, kept under test-artifacts/ as "rally-" + `name`.
  QImage keep(const QString& name, const QRect& area) {
    return OrvantaTest::keepScreenArea(screens_, folder_, QStringLiteral("rally-") + name, area);
  }

  QTemporaryDir folder_;
  OrvantaTest::DummyTwoScreenServer screens_;
  OrvantaTest::ChildProcess app_;
  OrvantaTest::XWindow column_;
  QProcess other_;
};

using OrvantaTest::changedPixels;

// Points from the column's top-left corner, with the card alone and dark.
constexpr int openX = 88, openY = 288;
// Points of Rado Redozuz on the left screen (1600 x 1000).
const QPoint raceButton(61, 942);
const QRect raceArea(22, 131, 1556, 726);
// The focused racer's speed figure.
const QRect speedReadout(48, 190, 60, 40);

TEST_F(RallyOnTheDesktop, OpensRacesDrivesAndPauses) {
  launch();
  if (HasFatalFailure()) return;
  const QRect card(column_.x, column_.y, column_.width, 420);
  ASSERT_FALSE(keep(QStringLiteral("card.png"), card).isNull());
  // The first click on a window that is not active may only activate it.
  for (int attempt = 0; attempt < 2 && viewable(QStringLiteral("Orvanta full desktop module")).empty(); ++attempt) {
    clickAt(column_.x + openX, column_.y + openY);
    waitFor([&] { return !viewable(QStringLiteral("Orvanta full desktop module")).empty(); }, 5s);
  }
  const auto panels = viewable(QStringLiteral("Orvanta full desktop module"));
  ASSERT_FALSE(panels.empty()) << "Open garage & race opened no Rado Redozuz";
  const auto panel = panels.front();
  const QRect whole(panel.x, panel.y, panel.width, panel.height);
  QThread::msleep(1'500);
  const QImage lobby = keep(QStringLiteral("full-desktop.png"), whole);
  ASSERT_FALSE(lobby.isNull());
  const QRect course(raceArea.x(), raceArea.y() + 130, raceArea.width(), raceArea.height() - 130);
  const auto press = [&](const QPoint& at) { clickAt(panel.x + at.x(), panel.y + at.y()); };
  const auto keys = [&](const char* action) {
    ASSERT_TRUE(screens_.tool("xdotool", {action, "w", "d"}));
  };

  // "Race": the countdown, then W and D held drive the buggy.
  press(raceButton);
  QThread::msleep(1'000);
  const QImage started = keep(QStringLiteral("started.png"), whole);
  keys("keydown");
  // The countdown first (a loaded software renderer may draw it slowly).
  QImage driving, later;
  const bool moving = waitFor(
      [&] {
        driving = keep(QStringLiteral("driving.png"), whole);
        QThread::msleep(500);
        later = keep(QStringLiteral("driving-later.png"), whole);
        return changedPixels(driving, later, course) > 5'000 && changedPixels(started, later, speedReadout) > 30;
      },
      150s);
  EXPECT_TRUE(moving) << "the course did not move under a driven buggy, or its speed readout stayed at 0";

  // Another window takes the keyboard: the race pauses and stays paused.
  keys("keyup");
  // Another program's window takes the keyboard.
  other_.setProcessEnvironment(*screens_.applicationEnvironment());
  other_.start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("+1800+200"),
                                            QStringLiteral("another window")});
  ASSERT_TRUE(waitFor([&] { return !viewable(QStringLiteral("xmessage")).empty(); }, 20s));
  ASSERT_TRUE(screens_.tool("xdotool", {"windowfocus", "--sync", viewable(QStringLiteral("xmessage")).front().id}));
  QThread::msleep(1'000);
  const QImage paused = keep(QStringLiteral("paused.png"), whole);
  QThread::msleep(1'000);
  const QImage stillPaused = keep(QStringLiteral("paused-later.png"), whole);
  EXPECT_EQ(changedPixels(paused, stillPaused, course), 0) << "the race went on behind another window";

  // "Race" again resumes: with W and D held the course moves on.
  press(raceButton);
  QThread::msleep(500);
  keys("keydown");
  const bool resumed = waitFor(
      [&] {
        QThread::msleep(500);
        return changedPixels(stillPaused, keep(QStringLiteral("resumed.png"), whole), course) > 0;
      },
      60s);
  keys("keyup");
  EXPECT_TRUE(resumed) << "the race did not go on after Race";
}

}  // namespace
