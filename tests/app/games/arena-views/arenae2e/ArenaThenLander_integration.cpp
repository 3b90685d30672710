// Orvanta on the two-screen dummy X server over the terrain wallpaper, round
// after round: the module search opens the arena in the expanded panel,
// "Start battle" starts a match, the options' button moves it to Rado
// Redozuz, Escape or the View menu's item leaves, and the search opens the
// Lunar Lander at once, while the arena's frames and the wallpaper's still
// draw. Each view closed leaves no frame thread of its own behind. The
// program lives through every round and quits cleanly. Pictures under
// test-artifacts/ ("arena-round-*.png").
#include "TestPaths.h"
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>

#include "app/common/DesktopAnimatedWallpaper.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/platform/scene/SceneFrameThread.h"
#include "app/support/TwoScreenApplicationTest.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;

class ArenaThenLander : public OrvantaTest::TwoScreenApplicationTest {
 protected:
  void SetUp() override { startServer({"xwininfo", "xdotool", "import"}, 311); }

  QImage keep(const QString& name, const QRect& area) {
    return OrvantaTest::keepScreenArea(server_, folder_, QStringLiteral("arena-round-") + name, area);
  }
  void key(const char* name) { ASSERT_TRUE(server_.tool("xdotool", {"key", name})); }

  QTemporaryDir folder_;
};

// The program's threads of that name, as the system lists them.
int threadsNamed(qint64 pid, const char* name) {
  const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  int count = 0;
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) ++count;
  }
  return count;
}

// Points of the expanded panel (widened to the arena's 870 x 520) and of Rado Redozuz on the left
// screen (1600 x 1000): the match panel's button, the options' Rado
// Redozuz button, the menu bar's View.
const QPoint expandedBattle(434, 351);
const QPoint expandedFullDesktop(168, 39);
const QPoint battleButton(799, 547);
const QPoint viewMenu(88, 8);
// The column's module search field, from its top-left corner.
const QPoint searchField(290, 22);

TEST_F(ArenaThenLander, LeavingTheArenaForTheLanderRoundAfterRound) {
  const QByteArray asan = qgetenv("ASAN_OPTIONS");
  qputenv("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "detect_leaks=0");
  launch([](Orvanta::UserDefaults& defaults) {
    showOnlyModule(defaults, "showsDivaderaArenaModule");
    Orvanta::DesktopAnimatedWallpaperConfiguration terrain;
    terrain.isEnabled = true;
    terrain.animation = Orvanta::DesktopWallpaperAnimation::fractalTerrain;
    defaults.set("desktopAnimatedWallpaper", Orvanta::encodedData(Orvanta::encodeJSON(terrain)).value_or(QByteArray()));
  });
  qputenv("ASAN_OPTIONS", asan);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitForFirstColumn()) << "no column came up";
  const auto column = viewable(QStringLiteral("Orvanta Desktop Dashboard")).front();
  const auto alive = [&] { return app_.process.state() == QProcess::Running; };
  const QString expandedTitle = QStringLiteral("Expanded Orvanta module");
  // The module search from the column, as a user types it.
  const auto search = [&](const char* query) {
    ASSERT_TRUE(waitFor([&] { return !viewable(QStringLiteral("Orvanta Desktop Dashboard")).empty(); }, 10s));
    click(column.x + searchField.x(), column.y + searchField.y());
    key("ctrl+a");
    ASSERT_TRUE(server_.tool("xdotool", {"type", "--delay", "20", query}));
    key("Return");
  };

  constexpr int rounds = 4;
  for (int round = 1; round <= rounds; ++round) {
    SCOPED_TRACE(round);
    const QString name = QString::number(round);
    // The arena from the search opens in the expanded panel; its battle
    // starts there and goes on in Rado Redozuz.
    // The first click on a window that is not active may only activate it.
    for (int attempt = 0; attempt < 3 && viewable(expandedTitle).empty(); ++attempt) {
      search("Divadera");
      if (HasFatalFailure()) return;
      waitFor([&] { return !viewable(expandedTitle).empty(); }, 5s);
    }
    ASSERT_FALSE(viewable(expandedTitle).empty()) << "the search opened no panel";
    const auto expanded = *settledWindow(expandedTitle, viewable(expandedTitle).front());
    click(expanded.x + expandedBattle.x(), expanded.y + expandedBattle.y());
    QThread::msleep(600);
    for (int attempt = 0; attempt < 3 && viewable(fullDesktopTitle()).empty(); ++attempt) {
      click(expanded.x + expandedFullDesktop.x(), expanded.y + expandedFullDesktop.y());
      waitFor([&] { return !viewable(fullDesktopTitle()).empty(); }, 5s);
    }
    const auto shown = viewable(fullDesktopTitle());
    ASSERT_FALSE(shown.empty()) << "the options' button opened no Rado Redozuz";
    const auto panel = *settledWindow(fullDesktopTitle(), shown.front());
    ASSERT_TRUE(focusWindowTitled(fullDesktopTitle()));
    click(panel.x + battleButton.x(), panel.y + battleButton.y());
    // A few frames of the match, then out while they still come: by
    // Escape, or by the View menu's item.
    QThread::msleep(800);
    keep(name + QStringLiteral("-battle.png"), QRect(panel.x, panel.y, panel.width, panel.height));
    if (round % 2 == 1) {
      key("Escape");
    } else {
      click(panel.x + viewMenu.x(), panel.y + viewMenu.y());
      QThread::msleep(300);
      key("Down");
      key("Down");
      key("Return");
    }
    ASSERT_TRUE(waitFor([&] { return viewable(fullDesktopTitle()).empty(); }, 10s)) << "Rado Redozuz stayed";
    ASSERT_TRUE(alive());
    // The lander from the search at once: it takes the expanded panel.
    search("Lunar Lander");
    if (HasFatalFailure()) return;
    QThread::msleep(1'500);
    ASSERT_TRUE(alive()) << "Orvanta ended opening the lander after the arena";
    keep(name + QStringLiteral("-lander.png"), QRect(0, 0, 1600, 1000));
    // Escape collapses the lander's panel again.
    key("Escape");
    ASSERT_TRUE(waitFor([&] { return viewable(expandedTitle).empty(); }, 10s)) << "the lander's panel stayed";
    // The match's frames went with its views: at most the column card's
    // preview draws now.
    const qint64 pid = app_.process.processId();
    EXPECT_TRUE(waitFor([&] { return threadsNamed(pid, Orvanta::sceneFrameThreadName) <= 1; }, 10s))
        << threadsNamed(pid, Orvanta::sceneFrameThreadName) << " frame threads with only the column's card left";
  }
  ASSERT_TRUE(alive());
  quitCleanly();
}

}  // namespace
