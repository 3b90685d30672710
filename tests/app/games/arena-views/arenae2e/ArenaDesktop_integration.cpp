// Orvanta itself on the two-screen dummy X server, the Divadera arena its
// only card: "Enter the arena" opens Rado Redozuz, "Start battle" starts a
// match against one computer fighter, D held walks the fox (the arena moves
// and the clock runs), P pauses (the picture holds and the panel offers
// Resume) and Resume runs the clock on. Pictures of each step are kept
// under test-artifacts/ ("arena-*.png").
#include "TestPaths.h"
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>

#include "app/support/TwoScreenApplicationTest.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;

class ArenaOnTheDesktop : public OrvantaTest::TwoScreenApplicationTest {
 protected:
  void SetUp() override { startServer({"xwininfo", "xdotool", "import"}, 291); }

  // A picture of `area` of the root window, kept under test-artifacts/ as "arena-" + `name`.
  QImage keep(const QString& name, const QRect& area) {
    return OrvantaTest::keepScreenArea(server_, folder_, QStringLiteral("arena-") + name, area);
  }

  QTemporaryDir folder_;
};

using OrvantaTest::changedPixels;

// Points from the column's top-left corner, with the card alone.
constexpr int enterX = 80, enterY = 278;
// Points of Rado Redozuz on the left screen (1600 x 1000): the match panel's
// button ("Start battle", "Resume battle"), the arena, its clock.
const QPoint startBattle(799, 527);
const QRect arenaArea(24, 152, 1552, 686);
const QRect clockFigure(1490, 158, 82, 40);
const QPoint skyPoint(200, 300);

TEST_F(ArenaOnTheDesktop, EntersStartsMovesPausesAndResumes) {
  // Mesa's software driver leaves allocations at exit that no frame can be
  // named for; the views' own suites check leaks.
  const QByteArray asan = qgetenv("ASAN_OPTIONS");
  qputenv("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "detect_leaks=0");
  launchShowingOnly("showsDivaderaArenaModule");
  qputenv("ASAN_OPTIONS", asan);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitForFirstColumn()) << "no column came up";
  const auto column = viewable(QStringLiteral("Orvanta Desktop Dashboard")).front();
  ASSERT_FALSE(keep(QStringLiteral("card.png"), QRect(column.x, column.y, column.width, 420)).isNull());
  // The first click on a window that is not active may only activate it.
  for (int attempt = 0; attempt < 3 && viewable(fullDesktopTitle()).empty(); ++attempt) {
    click(column.x + enterX, column.y + enterY);
    waitFor([&] { return !viewable(fullDesktopTitle()).empty(); }, 5s);
  }
  const auto shown = viewable(fullDesktopTitle());
  ASSERT_FALSE(shown.empty()) << "Enter the arena opened no Rado Redozuz";
  const auto panel = *settledWindow(fullDesktopTitle(), shown.front());
  const QRect whole(panel.x, panel.y, panel.width, panel.height);
  // Once the first picture of the stage is painted over the canvas's fill.
  QImage lobby;
  ASSERT_TRUE(waitFor(
      [&] {
        lobby = keep(QStringLiteral("lobby.png"), whole);
        return !lobby.isNull() && lobby.pixelColor(skyPoint) != QColor(12, 16, 30);
      },
      30s))
      << "the arena's stage was never drawn";
  const auto press = [&](const QPoint& at) { click(panel.x + at.x(), panel.y + at.y()); };
  const auto key = [&](const char* action, const char* name) {
    ASSERT_TRUE(server_.tool("xdotool", {action, name}));
  };

  // "Start battle": the countdown, then D held walks the fox and the clock runs.
  press(startBattle);
  ASSERT_TRUE(focusWindowTitled(fullDesktopTitle()));
  key("keydown", "d");
  QImage battle, later;
  const bool moving = waitFor(
      [&] {
        battle = keep(QStringLiteral("battle.png"), whole);
        QThread::msleep(500);
        later = keep(QStringLiteral("battle-later.png"), whole);
        return changedPixels(battle, later, arenaArea) > 2'000 && changedPixels(lobby, later, clockFigure) > 20;
      },
      90s);
  key("keyup", "d");
  EXPECT_TRUE(moving) << "the arena did not move under a running battle, or its clock did not run";

  // P pauses: the picture holds.
  key("key", "p");
  QImage paused, stillPaused;
  const bool holds = waitFor(
      [&] {
        paused = keep(QStringLiteral("paused.png"), whole);
        QThread::msleep(1'000);
        stillPaused = keep(QStringLiteral("paused-later.png"), whole);
        return changedPixels(paused, stillPaused, arenaArea) == 0;
      },
      30s);
  EXPECT_TRUE(holds) << "the battle went on after P";

  // The pause panel's "Resume battle", where "Start battle" was: the clock runs on.
  press(startBattle);
  const bool resumed = waitFor(
      [&] {
        QThread::msleep(500);
        return changedPixels(stillPaused, keep(QStringLiteral("resumed.png"), whole), clockFigure) > 20;
      },
      60s);
  EXPECT_TRUE(resumed) << "the clock did not run on after Resume";
  quitCleanly();
}

}  // namespace
