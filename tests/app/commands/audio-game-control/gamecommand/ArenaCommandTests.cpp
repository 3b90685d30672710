// The arena's assistant commands through module control: the status text,
// the checks of every command before any change, and the timed key pulse on
// the manual clock with its bounds, takeover and release.
#include "tests/app/commands/audio-game-control/gamecommand/GameCommandFixture.h"
#include "app/games/relay/GameRelaySession.h"
#include "tests/app/games/relay/gamerelay/LoopbackRelay.h"
#include "tests/app/support/QtPrinters.h"

namespace {

using namespace Orvanta;

// Commands go through the real module control path and the tests judge them by reply text and by
// the arena session's state. Each arenaRun starts the command, and the fixture then turns the
// event loop and moves the manual clock in small steps until the answer comes, with an optional
// callback run in the middle of the wait. Most tests share one pattern: issue a command, compare
// its words, then look at fighters, held keys, countdown or the running flag. The relay tests at
// the end swap the in-process room for a real relay client on the same clock.
class ArenaCommandTest : public OrvantaTest::GameCommandFixture {
 protected:
  // Answers and errors both come back as plain text, so a refusal is compared the same way as a
  // status. The `during` callback runs after two clock steps, 0.022 s into the command, and not at
  // all if the command answers sooner.
  QString arenaRun(const char* command, const AIJSONValue& arguments = AIJSONValue::object(),
                   const std::function<void()>& during = {}) {
    return text(run("divaderaArena", command, arguments, during));
  }
  // Reads the session directly instead of sending "status", so no command runs and the clock stays
  // put.
  QString firstLine() { return divaderaArenaStatusText(arena()).section(u'\n', 0, 0); }
};

TEST_F(ArenaCommandTest, AFreshSessionReportsItsSettingsFightersAndTheUntrustedNotice) {
  const QString status = arenaRun("status");
  const QStringList lines = status.split(u'\n');
  ASSERT_EQ(lines.size(), 5) << status.toStdString();
  EXPECT_EQ(lines[0], "Divadera: mode computer, stage shrine, hero fox, second hero robot, computers 1, muted false.");
  EXPECT_EQ(lines[1],
            "Running false; finished false; elapsed 0.0; countdown 3.0; remaining 180.0; local player 1; can configure "
            "true; can start true; connected true; host true; ready false; peer ready false.");
  EXPECT_TRUE(lines[2].startsWith("Fighter 1: fox, x ")) << lines[2].toStdString();
  EXPECT_TRUE(lines[3].startsWith("Fighter 2: robot, x ")) << lines[3].toStdString();
  EXPECT_EQ(lines[4], "Notice (untrusted): Choose your fighter. The sky is the limit.");
  // Nothing in this test touched arena() before, so the status command alone was enough to load
  // the session.
  EXPECT_TRUE(model().divaderaArenaHasLoaded());
}

TEST_F(ArenaCommandTest, RefusalsComeBeforeAnyChange) {
  struct Case {
    const char* command;
    AIJSONValue arguments;
    const char* error;
  };
  // The order of checks shows where a case has more than one fault: "Left" with player 1.5 reports
  // the player, not the unknown key or the absent seconds. Names are case-sensitive, so "Local"
  // and "Jump" are refused. Computers 0 fails here because the fresh session is in computer mode,
  // where the range starts at 1.
  const Case cases[] = {
      {"configure", {{"mode", "Local"}}, "Invalid app action: Invalid mode: Local"},
      {"configure", {{"mode", "online"}}, "Invalid app action: Use host/join to enter online mode"},
      {"configure", {{"computers", 0}}, "Invalid app action: CPU count is 0...2 for local or 1...3 for computer mode"},
      {"configure", {{"computers", 2}, {"mode", "sideways"}}, "Invalid app action: Invalid mode: sideways"},
      {"configure", {{"turbo", true}}, "Invalid app action: Unknown fields: turbo"},
      {"configure", {{"muted", 1}}, "Invalid app action: 'muted' must be true or false"},
      {"ready", AIJSONValue::object(), "Readiness requires a connected guest in the lobby"},
      {"join", AIJSONValue::object(), "The app action requires 'invitation'."},
      {"join", {{"invitation", "hello"}}, "Invalid app action: Invalid invitation"},
      {"sparkle", AIJSONValue::object(), "Invalid app action: Unknown Divadera control; use help"},
      {"pulse", {{"keys", {"right"}}}, "Invalid app action: Supply seconds 0.05...3"},
      {"pulse", {{"keys", {"right"}}, {"seconds", 3.01}}, "Invalid app action: seconds must be 0.05...3.0"},
      {"pulse", {{"keys", {"right"}}, {"seconds", 0.049}}, "Invalid app action: seconds must be 0.05...3.0"},
      {"pulse", {{"keys", {"Jump"}}, {"seconds", 1}}, "Invalid app action: Unknown input key"},
      {"pulse", {{"keys", {1}}, {"seconds", 1}}, "Invalid app action: Unknown input key"},
      {"pulse", {{"keys", "left"}, {"seconds", 1}}, "Invalid app action: 'keys' must be an array"},
      {"pulse", {{"seconds", 1}}, "Invalid app action: Supply bounded key names from help"},
      {"pulse",
       {{"keys", {"left", "left", "left", "left", "left", "left", "left", "left", "left", "left"}}, {"seconds", 1}},
       "Invalid app action: Supply bounded key names from help"},
      {"pulse", {{"keys", {"left"}}, {"player", 2}, {"seconds", 1}},
       "Invalid app action: player 1; player 2 only for local two-player mode"},
      {"pulse", {{"keys", {"Left"}}, {"player", 1.5}}, "Invalid app action: 'player' must be an integer"},
      {"pulse", {{"keys", {"left"}}, {"player", "2"}}, "Invalid app action: 'player' must be a finite number"},
  };
  // Taken before the loop and compared after each case, so a change that leaks from one refusal
  // fails at that case, named by the trace.
  const QString before = divaderaArenaStatusText(arena());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + std::string(" ") + c.arguments.dump());
    EXPECT_EQ(arenaRun(c.command, c.arguments), QString::fromUtf8(c.error));
    EXPECT_EQ(divaderaArenaStatusText(arena()), before);
  }
}

TEST_F(ArenaCommandTest, ConfigureRebuildsAPausedMatchAndMutingAloneKeepsItRunning) {
  EXPECT_TRUE(arenaRun("configure", {{"mode", "local"}, {"computers", 0}}).startsWith("Divadera: mode local"));
  // Local mode has two players, so with 0 computers there are exactly two fighters.
  EXPECT_EQ(arena().engine().fighters.size(), 2u);
  // Only the mode is given, yet the count goes from 0 to 1, because 0 is outside the range of
  // computer mode.
  EXPECT_TRUE(arenaRun("configure", {{"mode", "computer"}}).startsWith(
      "Divadera: mode computer, stage shrine, hero fox, second hero robot, computers 1"));
  ASSERT_TRUE(run("divaderaArena", "configure",
                  {{"stage", "foundry"}, {"hero", "golem"}, {"second_hero", "moth"}, {"computers", 3}}));
  EXPECT_EQ(firstLine(), "Divadera: mode computer, stage foundry, hero golem, second hero moth, computers 3, muted false.");
  // One hero plus 3 computers makes four fighters.
  EXPECT_EQ(arena().engine().fighters.size(), 4u);

  EXPECT_TRUE(arenaRun("start").contains("Running true"));
  EXPECT_EQ(arenaRun("configure", {{"stage", "grove"}}), "Pause first; only the host can configure an online match");
  EXPECT_EQ(arenaRun("retry"), "Pause first; only the host can reset the match");
  // Muting is the one configure field tried here that a running match accepts; the stage change
  // above was refused in the same state.
  EXPECT_TRUE(arenaRun("configure", {{"muted", true}}).contains("muted true."));
  EXPECT_TRUE(arena().running());
  EXPECT_TRUE(arenaRun("pause").contains("Running false"));
  EXPECT_TRUE(arenaRun("retry").contains("elapsed 0.0"));
}

TEST_F(ArenaCommandTest, APulseHoldsTheKeysForItsSecondsThenPausesTheMatch) {
  const double start = clock->up;
  std::size_t heldKeys = 0;
  // Counts in the middle of the pulse, at 0.022 s of 0.05 s, since the keys are gone again by the
  // time the reply arrives.
  const auto counting = [&] { heldKeys = arena().aiKeys().size(); };
  const QString reply = arenaRun("pulse", {{"keys", {"right", "jump"}}, {"seconds", 0.05}}, counting);
  EXPECT_TRUE(reply.contains("Running false")) << reply.toStdString();
  EXPECT_EQ(heldKeys, 2u) << "both keys were held while the pulse ran";
  EXPECT_TRUE(arena().aiKeys().empty());
  EXPECT_LT(arena().engine().countdown, 3) << "the match ran";
  EXPECT_GE(clock->up - start, 0.05);
  // With steps of 0.011 s the clock first passes 0.05 at the fifth step, 0.055. The limit of 0.096
  // allows eight steps at most, 0.088, so a pulse that overruns by more fails.
  EXPECT_LT(clock->up - start, 0.05 + 0.034 + 0.012);

  // The longest pulse, with the wall clock stepping an hour ahead meanwhile:
  // the monotonic clock bounds it.
  const double again = clock->up;
  // An empty key list is valid, unlike a missing one, and 3 itself is within the range. Only
  // `wall` jumps; the checks below measure `up`, which the jump leaves alone.
  ASSERT_TRUE(run("divaderaArena", "pulse", {{"keys", AIJSONValue::array()}, {"seconds", 3}},
                  [&] { clock->wall += KestrelwoodCore::TimeInterval(3600); }));
  EXPECT_GE(clock->up - again, 3.0);
  EXPECT_LT(clock->up - again, 3.0 + 0.034 + 0.012);
  EXPECT_FALSE(arena().running());
}

TEST_F(ArenaCommandTest, TheKeyboardOrAPauseTakesOverAndASecondPulseIsRefused) {
  QString second;
  const QString reply = arenaRun("pulse", {{"keys", {"left"}}, {"seconds", 1}}, [&] {
    // This runs inside the first pulse's wait, where nobody moves the clock. The second pulse must
    // therefore be refused at once; one that waited for game time would never return from waitFor.
    second = text(QCoro::waitFor(
        performModuleControl("divaderaArena", "pulse", {{"keys", {"right"}}, {"seconds", 1}}, model(), {})));
    // A non-empty key set passed to tick counts as the user's own input, which ends the pulse.
    arena().tick({2}, clock->uptime());
  });
  EXPECT_EQ(second, "Match unavailable or another AI pulse is running");
  EXPECT_EQ(reply, "Manual input took over the game");
  // Unlike a pulse that runs to its end, one that is taken over must not pause the match.
  EXPECT_TRUE(arena().running()) << "the match stays with the user";
  EXPECT_TRUE(arena().aiKeys().empty());

  arena().stop();
  // Stopping the match in mid-pulse gives the same reply as a key press, but here the match stays
  // paused.
  const QString paused = arenaRun("pulse", {{"keys", {"left"}}, {"seconds", 1}}, [&] { arena().stop(); });
  EXPECT_EQ(paused, "Manual input took over the game");
  EXPECT_FALSE(arena().running());
}

// With no arena surface on screen the started match runs on the session's
// own clock; a pulse, a start or a resume joins a match already running.
TEST_F(ArenaCommandTest, AStartedMatchRunsWithoutAViewAndTakesPulses) {
  // The rest of the test depends on this: with a render owner, a view would step the match instead
  // of the session's own clock.
  ASSERT_FALSE(arena().renderOwner);
  EXPECT_TRUE(arenaRun("start").contains("Running true"));
  clock->advance(1.0);
  EXPECT_LT(arena().engine().countdown, 3) << "the match moved";
  EXPECT_TRUE(arenaRun("resume").contains("Running true"));
  // The match was already running, yet the pulse still pauses it when its time is up.
  const QString pulsed = arenaRun("pulse", {{"keys", {"right"}}, {"seconds", 0.5}});
  EXPECT_TRUE(pulsed.contains("Running false")) << pulsed.toStdString();
  EXPECT_TRUE(arenaRun("start").contains("can start true"));
  const auto started = arena().engine().snapshot();
  clock->advance(1.0);
  // Snapshots are compared because the countdown alone would not show that play resumed after the
  // pulse; the equal pair below proves that a paused match ignores the clock.
  EXPECT_NE(arena().engine().snapshot(), started);
  EXPECT_TRUE(arenaRun("pause").contains("Running false"));
  const auto paused = arena().engine().snapshot();
  clock->advance(1.0);
  EXPECT_EQ(arena().engine().snapshot(), paused);
}

TEST_F(ArenaCommandTest, TheSecondPlayerPulsesOnlyInLocalMode) {
  ASSERT_TRUE(run("divaderaArena", "configure", {{"mode", "local"}}));
  std::set<std::uint16_t> held;
  // A whole number written as 2.0 passes as an integer, while 1.5 is refused in the table above.
  ASSERT_TRUE(run("divaderaArena", "pulse", {{"keys", {"left", "jump"}}, {"player", 2.0}, {"seconds", 0.05}},
                  [&] { held = arena().aiKeys(); }));
  // Exactly two codes are held, one for each name, so nothing of player 1 is pressed along with
  // them.
  EXPECT_EQ(held, (std::set<std::uint16_t>{123, 44}));
}

// Over a real relay client and the loopback relay: a host the relay lets
// into its socket but never says "ready" to is closed at the deadline. Online,
// with the room open and after it closed, the status keeps the offline lines:
// settings, match, one line per fighter and the notice last.
class ArenaRelayCommandTest : public OrvantaTest::GameCommandFixture {
 protected:
  void SetUp() override {
    // The relay starts before any test asks for the model, whose session is built on relay.base().
    // GTEST_SKIP returns from SetUp, so the test body does not run, though TearDown still does.
    if (!relay.start()) GTEST_SKIP() << "openssl could not make a certificate";
    GameCommandFixture::SetUp();
  }
  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    services.makeDivaderaArena = [this]() -> std::unique_ptr<DivaderaSessionControlling> {
      // Session and relay client share the manual clock, so a test can reach the handshake
      // deadline with advance instead of waiting in real time.
      return std::make_unique<DivaderaSession>(clock, std::make_unique<GameRelaySession>(clock, relay.base()));
    };
    auto made = std::make_unique<AppModel>(store(), std::move(services));
    made->installClock(clock);
    return made;
  }
  // The status's lines, checked to hold only the settings, match, fighter
  // and notice lines, whatever the session's state.
  QStringList statusLines() {
    const QString status = text(run("divaderaArena", "status"));
    const QStringList lines = status.split(u'\n');
    const auto fighters = static_cast<qsizetype>(arena().engine().fighters.size());
    // Three fixed lines plus one for each fighter: two fighters give five lines. EXPECT is used
    // because ASSERT needs a function that returns void.
    EXPECT_EQ(lines.size(), fighters + 3) << status.toStdString();
    // EXPECT does not stop the function, so this return keeps the indexing below within the list.
    if (lines.size() != fighters + 3) return lines;
    EXPECT_TRUE(lines[0].startsWith("Divadera: mode ")) << status.toStdString();
    EXPECT_TRUE(lines[1].startsWith("Running ")) << status.toStdString();
    for (qsizetype i = 0; i < fighters; ++i) {
      EXPECT_TRUE(lines[i + 2].startsWith(QStringLiteral("Fighter %1: ").arg(i + 1))) << status.toStdString();
    }
    EXPECT_TRUE(lines.back().startsWith("Notice (untrusted): ")) << status.toStdString();
    return lines;
  }

  OrvantaTest::LoopbackRelay relay;
};

TEST_F(ArenaRelayCommandTest, OnlineTheStatusKeepsItsLines) {
  statusLines();
  // Set before hosting, so that the relay holds back "ready" from the first connection on.
  relay.holdReady = true;
  ASSERT_TRUE(run("divaderaArena", "host"));
  // The socket opens in real time, so this waits on the event loop while the game's clock, and
  // with it the deadline, stands still.
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return arena().team().hasRoom(); }));
  const QStringList open = statusLines();
  ASSERT_FALSE(open.isEmpty());
  EXPECT_TRUE(open[0].startsWith("Divadera: mode online")) << open.join('\n').toStdString();
  EXPECT_TRUE(open[1].contains("; host true;")) << open[1].toStdString();
  // The handshake began earlier, so a full handshakeSeconds from here is certain to pass its
  // deadline.
  clock->advance(GameRelaySession::handshakeSeconds);
  ASSERT_FALSE(arena().team().hasRoom());
  const QStringList ended = statusLines();
  ASSERT_FALSE(ended.isEmpty());
  // Losing the room does not return the session to an offline mode; only the connection flag
  // changes to false.
  EXPECT_TRUE(ended[0].startsWith("Divadera: mode online")) << ended.join('\n').toStdString();
  EXPECT_TRUE(ended[1].contains("; connected false;")) << ended[1].toStdString();
}

}  // namespace
