// A game command whose tool call is cancelled while it waits: the key pulses
// let go of their keys and pause, the lander's pulse cuts the engine, an
// assisted landing drops its autopilot, each at once and answering with the
// cancellation; a call that finished is left as it was.
#include <stop_token>

#include "tests/app/commands/audio-game-control/gamecommand/GameCommandFixture.h"
#include "tests/app/support/QtPrinters.h"
#include "app/support/EventWait.h"

namespace {

using namespace Orvanta;

const QString cancelled = QStringLiteral("The operation was cancelled.");

class GameCancellationTest : public OrvantaTest::GameCommandFixture {
 protected:
  // Turns the loop without moving the game's clock until `done` holds or the
  // deadline in real time passes.
  static bool spinUntil(const std::function<bool()>& done) { return static_cast<bool>(OrvantaTest::waitUntil(done)); }
};

TEST_F(GameCancellationTest, ACancelledKeyPulseReleasesItsKeysAtOnceAndPausesTheGame) {
  struct Case {
    const char* module;
    AIJSONValue keys;
    std::function<bool()> holding;
    std::function<bool()> running;
  };
  const std::vector<Case> cases{
      {"divaderaArena", {"right", "jump"}, [&] { return !arena().aiKeys().empty(); },
       [&] { return arena().running(); }},
      {"radaRozev", {"forward", "left"}, [&] { return !rally().aiKeys().empty(); },
       [&] { return rally().running(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module);
    std::stop_source cancel;
    bool held = false;
    const double start = clock->up;
    const auto reply = run(
        c.module, "pulse", {{"keys", c.keys}, {"seconds", 3}},
        [&] {
          held = c.holding() && c.running();
          cancel.request_stop();
        },
        0.011, cancel.get_token());
    EXPECT_TRUE(held) << "the pulse held its keys before the cancel";
    EXPECT_EQ(text(reply), cancelled);
    EXPECT_FALSE(c.holding());
    EXPECT_FALSE(c.running());
    // Two steps ran before the cancel; the 3 s pulse ended within a round after it.
    EXPECT_LT(clock->up - start, 0.022 + 0.034);
  }
}

TEST_F(GameCancellationTest, ACancelledLanderPulseCutsTheEngineAndAFinishedOneIsLeftAlone) {
  ASSERT_TRUE(run("moonLander", "start"));
  std::stop_source cancel;
  bool thrusting = false;
  const double start = clock->up;
  const auto reply = run(
      "moonLander", "pulse", {{"thrust", true}, {"roll", 0.5}, {"duration", 2}},
      [&] {
        thrusting = lander->flight().throttle && !lander->isPaused();
        cancel.request_stop();
      },
      0.011, cancel.get_token());
  EXPECT_TRUE(thrusting);
  EXPECT_EQ(text(reply), cancelled) << "no telemetry after a cancel";
  EXPECT_LT(clock->up - start, 0.022 + 0.034);
  EXPECT_TRUE(lander->isPaused());
  EXPECT_FALSE(lander->flight().throttle);
  EXPECT_FALSE(lander->aiControlID());

  // A pulse that ran to its end answers with telemetry; a cancel after it
  // changes nothing, and a flight the user resumed keeps its engine.
  std::stop_source late;
  const auto flown = run("moonLander", "pulse", {{"thrust", true}, {"duration", 0.2}}, {}, 0.011, late.get_token());
  ASSERT_TRUE(flown) << text(flown).toStdString();
  EXPECT_TRUE(flown->startsWith(u'{'));
  lander->togglePause();
  lander->setThrottle(true);
  late.request_stop();
  QCoreApplication::processEvents();
  clock->advance(0.5);
  QCoreApplication::processEvents();
  EXPECT_FALSE(lander->isPaused());
  EXPECT_TRUE(lander->flight().throttle);
}

TEST_F(GameCancellationTest, ACancelledAssistedLandingDropsItsAutopilotWhilePlanningOrFlying) {
  // Flying: the card comes into view and the autopilot holds the controls until the cancel.
  std::vector<DesktopModule> revealed;
  QObject::connect(&model(), &AppModel::desktopModuleRevealRequested, &model(),
                   [&](DesktopModule module) { revealed.push_back(module); });
  ASSERT_TRUE(model().setModule(DesktopModule::moonLander, true));
  ASSERT_TRUE(run("moonLander", "start"));
  std::stop_source cancel;
  auto flying = performModuleControl("moonLander", "autoland", AIJSONValue::object(), model(), {}, cancel.get_token());
  ASSERT_TRUE(spinUntil([&] { return lander->hasAutopilot(); })) << "the plan was made";
  EXPECT_EQ(revealed, std::vector<DesktopModule>{DesktopModule::moonLander});
  for (int round = 0; round < 8; ++round) {
    clock->advance(0.05);
    QCoreApplication::processEvents();
  }
  ASSERT_FALSE(flying.isReady());
  ASSERT_EQ(lander->phase(), MoonLanderPhase::flight);
  const double cancelledAt = clock->up;
  cancel.request_stop();
  ASSERT_TRUE(spinUntil([&] { return flying.isReady(); })) << "the landing ends without waiting for its next check";
  EXPECT_EQ(text(QCoro::waitFor(flying)), cancelled);
  EXPECT_EQ(clock->up, cancelledAt);
  EXPECT_FALSE(lander->hasAutopilot());
  EXPECT_TRUE(lander->isPaused());
  EXPECT_FALSE(lander->flight().throttle);
  EXPECT_FALSE(lander->aiControlID());

  // Planning: the planner stops and nothing is installed.
  ASSERT_TRUE(run("moonLander", "start"));
  std::stop_source early;
  auto planning = performModuleControl("moonLander", "autoland", AIJSONValue::object(), model(), {}, early.get_token());
  ASSERT_FALSE(planning.isReady()) << "planning runs off the main thread";
  early.request_stop();
  ASSERT_TRUE(spinUntil([&] { return planning.isReady(); }));
  EXPECT_EQ(text(QCoro::waitFor(planning)), cancelled);
  EXPECT_FALSE(lander->hasAutopilot());
  EXPECT_TRUE(lander->isPaused());
  EXPECT_FALSE(lander->aiControlID());
}

}  // namespace
