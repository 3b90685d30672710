// Orvanta on the two-screen dummy X server over the terrain wallpaper, the
// arena its only card, round after round: "Enter the arena" opens Rado
// Redozuz, "Start battle" starts a match, Escape leaves, and the module
// search opens the Lunar Lander at once, while the arena's frames and the
// wallpaper's still draw. The program lives through every round and quits
// cleanly. Pictures under test-artifacts/ ("arena-round-*.png").
#include "TestPaths.h"
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>

#include "app/common/DesktopAnimatedWallpaper.h"
#include "app/platform/SettingsJSON.h"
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

// Points from the column's top-left corner, with the card alone; of Rado
// Redozuz on the left screen: the match panel's button.
constexpr int cardEnterX = 80, cardEnterY = 284;
const QPoint battleButton(799, 547);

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

  constexpr int rounds = 4;
  for (int round = 1; round <= rounds; ++round) {
    SCOPED_TRACE(round);
    const QString name = QString::number(round);
    for (int attempt = 0; attempt < 3 && viewable(fullDesktopTitle()).empty(); ++attempt) {
      click(column.x + cardEnterX, column.y + cardEnterY);
      waitFor([&] { return !viewable(fullDesktopTitle()).empty(); }, 5s);
    }
    const auto shown = viewable(fullDesktopTitle());
    ASSERT_FALSE(shown.empty()) << "Enter the arena opened no Rado Redozuz";
    const auto panel = *settledWindow(fullDesktopTitle(), shown.front());
    click(panel.x + battleButton.x(), panel.y + battleButton.y());
    ASSERT_TRUE(focusWindowTitled(fullDesktopTitle()));
    // A few frames of the match, then out while they still come.
    QThread::msleep(800);
    keep(name + QStringLiteral("-battle.png"), QRect(panel.x, panel.y, panel.width, panel.height));
    key("Escape");
    ASSERT_TRUE(waitFor([&] { return viewable(fullDesktopTitle()).empty(); }, 10s))
        << "Escape did not leave Rado Redozuz";
    ASSERT_TRUE(alive());
    // The module search from the column: the lander opens in its panel.
    ASSERT_TRUE(waitFor([&] { return !viewable(QStringLiteral("Orvanta Desktop Dashboard")).empty(); }, 10s));
    click(column.x + 40, column.y + 10);
    key("ctrl+k");
    ASSERT_TRUE(server_.tool("xdotool", {"type", "--delay", "20", "Lunar Lander"}));
    key("Return");
    QThread::msleep(1'500);
    ASSERT_TRUE(alive()) << "Orvanta ended opening the lander after the arena";
    keep(name + QStringLiteral("-lander.png"), QRect(0, 0, 1600, 1000));
    // Escape collapses the lander's panel again.
    key("Escape");
    QThread::msleep(500);
  }
  ASSERT_TRUE(alive());
  quitCleanly();
}

}  // namespace
