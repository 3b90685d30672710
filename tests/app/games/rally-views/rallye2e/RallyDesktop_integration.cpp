// Orvanta itself on the two-screen dummy X server, Rada Rozev its only card:
// "Open garage & race" opens Rado Redozuz, "Race" starts a race against one
// computer racer, W and D held drive it (the course moves, the speed readout
// rises), activating another window pauses the race (the picture holds), and
// "Race" again drives it on to its finish: the finish panel with its result
// line, the assistant's status saying so, and a picture that then holds.
// Pictures of each step are kept under test-artifacts/ ("rally-*.png").
#include "TestPaths.h"
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "app/support/AssistantBridgeCall.h"
#include "app/support/TwoScreenApplicationTest.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;

class RallyOnTheDesktop : public OrvantaTest::TwoScreenApplicationTest {
 protected:
  void SetUp() override { startServer({"xwininfo", "xdotool", "import", "xmessage"}, 283); }

  void TearDown() override {
    if (other_.state() != QProcess::NotRunning) {
      other_.kill();
      other_.waitForFinished(5'000);
    }
    endApplication();
  }

  // The column once its card stays where it is for a moment (a loaded machine
  // lays it out after the column shows).
  void launchTheCard() {
    launch([](Orvanta::UserDefaults& defaults) {
      showOnlyModule(defaults, "showsRadaRozevModule");
      defaults.set("OrvantaMCPEnabled", true);
    });
    if (HasFatalFailure()) return;
    const QString dashboard = QStringLiteral("Orvanta Desktop Dashboard");
    ASSERT_TRUE(waitFor([&] { return !viewable(dashboard).empty(); }, 60s)) << "no column came up";
    column_ = *settledWindow(dashboard, viewable(dashboard).front());
  }

  // A picture of `area` of the root window, kept under test-artifacts/ as "rally-" + `name`.
  QImage keep(const QString& name, const QRect& area) {
    return OrvantaTest::keepScreenArea(server_, folder_, QStringLiteral("rally-") + name, area);
  }

  QTemporaryDir folder_;
  OrvantaTest::XWindow column_;
  QProcess other_;
};

using OrvantaTest::changedPixels;

// Points from the column's top-left corner, with the card alone and dark.
constexpr int openX = 88, openY = 264;
// Points of Rado Redozuz on the left screen (1600 x 1000).
const QPoint raceButton(61, 942);
const QRect raceArea(22, 131, 1556, 726);
// The focused racer's speed figure.
const QRect speedReadout(48, 190, 60, 40);
// The finish panel's plate (its colour at 94 % over any course), and where
// its result line stands below the plate's top edge.
const QColor finishPlate(22, 38, 45);
constexpr int resultLineTop = 116, resultLineHeight = 18;

// Pixels of `area` within `tolerance` of `colour` in every channel.
int pixelsNear(const QImage& picture, const QRect& area, QColor colour, int tolerance) {
  int near = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (!picture.valid(x, y)) continue;
      const QColor c = picture.pixelColor(x, y);
      near += std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
              std::abs(c.blue() - colour.blue()) <= tolerance;
    }
  }
  return near;
}

// The top edge of the finish panel, centred across `area`: the first of 20
// rows of its plate in a band down the middle, below the heads-up cards;
// none without a panel.
std::optional<int> finishPanelTop(const QImage& picture, const QRect& area) {
  const int x = area.center().x();
  int run = 0;
  for (int y = area.top() + 140; y <= area.bottom(); ++y) {
    run = pixelsNear(picture, QRect(x - 30, y, 60, 1), finishPlate, 10) == 60 ? run + 1 : 0;
    if (run == 20) return y - 19;
  }
  return std::nullopt;
}

TEST_F(RallyOnTheDesktop, OpensRacesPausesAndFinishes) {
  launchTheCard();
  if (HasFatalFailure()) return;
  const QRect card(column_.x, column_.y, column_.width, 420);
  ASSERT_FALSE(keep(QStringLiteral("card.png"), card).isNull());
  // The first click on a window that is not active may only activate it, and
  // a loaded machine opens the window a while after the click.
  const QString full = fullDesktopTitle();
  for (int round = 1; round <= 4 && viewable(full).empty(); ++round) {
    click(column_.x + openX, column_.y + openY);
    waitFor([&] { return !viewable(full).empty(); }, round * 5s);
  }
  ASSERT_FALSE(viewable(full).empty()) << "Open garage & race opened no Rado Redozuz";
  const auto panel = *settledWindow(full, viewable(full).front());
  const QRect whole(panel.x, panel.y, panel.width, panel.height);
  const QRect course(raceArea.x(), raceArea.y() + 130, raceArea.width(), raceArea.height() - 130);
  const auto keys = [&](const char* action) { ASSERT_TRUE(server_.tool("xdotool", {action, "w", "d"})); };
  // The course moving under the held keys: two pictures half a second apart.
  QImage driving, later;
  const auto moving = [&] {
    driving = keep(QStringLiteral("driving.png"), whole);
    QThread::msleep(500);
    later = keep(QStringLiteral("driving-later.png"), whole);
    return changedPixels(driving, later, course) > 5'000;
  };
  // Clicks Race with W and D held until the course moves: a click may come
  // before the window takes clicks, or only activate it; the countdown comes
  // first, and a loaded software renderer may draw it slowly.
  QImage started;
  const auto raceUntilMoving = [&] {
    const int x = panel.x + raceButton.x(), y = panel.y + raceButton.y();
    for (int round = 1; round <= 3; ++round) {
      if (!server_.tool("xdotool", {"mousemove", QString::number(x), QString::number(y)})) return false;
      QThread::msleep(300);
      if (!server_.tool("xdotool", {"click", "1"})) return false;
      QThread::msleep(1'000);
      started = keep(QStringLiteral("started-%1.png").arg(round), whole);
      if (!server_.tool("xdotool", {"keydown", "w", "d"})) return false;
      if (waitFor(moving, round * 40s)) return true;
      std::cerr << "the course did not move after click " << round << " on Race\n";
      server_.tool("xdotool", {"keyup", "w", "d"});
    }
    return false;
  };

  // "Race": the countdown, then W and D held drive the buggy.
  ASSERT_FALSE(keep(QStringLiteral("full-desktop.png"), whole).isNull());
  EXPECT_TRUE(raceUntilMoving()) << "the course did not move under a driven buggy";
  EXPECT_TRUE(waitFor([&] { return changedPixels(started, keep(QStringLiteral("racing.png"), whole), speedReadout) > 30; },
                      30s))
      << "the speed readout stayed at 0";
  keys("keyup");

  // Another program's window takes the keyboard: the race pauses (a frame
  // under way when it did may still land) and stays paused.
  other_.setProcessEnvironment(*server_.applicationEnvironment());
  other_.start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("+1800+200"),
                                            QStringLiteral("another window")});
  ASSERT_TRUE(waitFor([&] { return !viewable(QStringLiteral("xmessage")).empty(); }, 20s));
  ASSERT_TRUE(focusWindowTitled(QStringLiteral("xmessage")));
  // Once two pictures of the course a second apart are equal; `last` is the later.
  const auto holdsStill = [&](QImage& last, const QString& name, std::chrono::seconds timeout) {
    return waitFor(
        [&] {
          QThread::msleep(1'000);
          const QImage now = keep(name, whole);
          const bool held = changedPixels(last, now, course) == 0;
          last = now;
          return held;
        },
        timeout);
  };
  QImage stillPaused = keep(QStringLiteral("paused.png"), whole);
  ASSERT_TRUE(holdsStill(stillPaused, QStringLiteral("paused-later.png"), 60s))
      << "the race went on behind another window";
  QThread::msleep(2'000);
  EXPECT_EQ(changedPixels(stillPaused, keep(QStringLiteral("paused-last.png"), whole), course), 0)
      << "the paused race moved on by itself";

  // Back in Rado Redozuz (a click on an inactive window only activates it),
  // "Race" resumes: with W and D held the course moves on.
  ASSERT_TRUE(focusWindowTitled(full));
  ASSERT_TRUE(raceUntilMoving()) << "the race did not go on after Race";

  // Still held, W and D drive the buggy in circles: the computer racer opens
  // its 200 m lead, or a racer falls from the course, and the race is over.
  QImage finished;
  std::optional<int> panelTop;
  const auto finishShows = [&] {
    finished = keep(QStringLiteral("finished.png"), whole);
    return (panelTop = finishPanelTop(finished, raceArea)).has_value();
  };
  EXPECT_TRUE(waitFor(finishShows, 240s)) << "the race did not finish";
  keys("keyup");
  if (panelTop) {
    const QRect resultLine(raceArea.center().x() - 120, *panelTop + resultLineTop, 240, resultLineHeight);
    EXPECT_GT(pixelsNear(finished, resultLine, Qt::white, 40), 60) << "the finish panel shows no result line";
  }
  const auto status = OrvantaTest::assistantModuleCommand(server_, QStringLiteral("radaRozev"), QStringLiteral("status"));
  ASSERT_TRUE(status) << "the assistant's status did not come";
  EXPECT_TRUE(status->contains(QStringLiteral("finished true"))) << status->toStdString();
  EXPECT_TRUE(status->contains(QStringLiteral("Running false"))) << status->toStdString();
  // The finish effects play out, then nothing moves.
  EXPECT_TRUE(holdsStill(finished, QStringLiteral("finished-later.png"), 30s)) << "the finished race kept moving";
}

}  // namespace
