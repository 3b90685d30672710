// The arena session offline: the roster of a new match, the frame clock's
// steps, the assistant's keys, the result, and the cues of new effects.
#include <gtest/gtest.h>

#include <cmath>

#include "app/games/arena-session/DivaderaSession.h"
#include "app/support/ManualClock.h"
#include "tests/app/games/GameTestApplication.h"
#include "tests/app/games/rally-session/rallysession/RallyRoom.h"

namespace {

using namespace Orvanta;
using namespace Orvanta::Arena;
using H = DivaderaHero;
using OrvantaTest::ManualClock;
using OrvantaTest::RallyRoom;

struct Played {
  std::string name;
  float intensity;
  friend bool operator==(const Played&, const Played&) = default;
};

// Writes into a log and a counter owned by the fixture, because the session owns the player and
// the tests read the records from outside it. Both references must outlive the player. They do,
// since a session is a local of the test body and goes before the fixture's members.
class RecordingPlayer final : public DivaderaCuePlayer {
 public:
  explicit RecordingPlayer(std::vector<Played>& log, int& stops) : log_(log), stops_(stops) {}
  void play(std::string_view name, bool variant, float intensity, float pan) override {
    // These two checks run for each cue of each test that lets sound through: arena cues use the
    // plain variant and sit in the centre.
    EXPECT_FALSE(variant);
    EXPECT_EQ(pan, 0.0f);
    // The name arrives as a view, so it is copied into a string that stays valid after the call.
    log_.push_back({std::string(name), intensity});
  }
  void stop() override { ++stops_; }

 private:
  std::vector<Played>& log_;
  int& stops_;
};

class ArenaSessionTest : public ::testing::Test {
 protected:
  // Builds a session on the fixture's clock and a host link. The factory counts its calls in
  // playersMade, which lets a test tell that a player is made late, once or not at all. It
  // captures this, so the session must not outlive the fixture.
  std::unique_ptr<DivaderaSession> make() {
    return std::make_unique<DivaderaSession>(clock, room.link("host", true), [this] {
      ++playersMade;
      return std::make_unique<RecordingPlayer>(played, stops);
    });
  }
  // Reads the fighters from the engine rather than the session's hero settings, so a test sees the
  // roster the match really has.
  std::vector<H> heroes(const DivaderaSession& session) {
    std::vector<H> list;
    for (const auto& f : session.engine().fighters) list.push_back(f.hero);
    return list;
  }

  std::vector<Played> played;
  int stops = 0;
  int playersMade = 0;
  RallyRoom room;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

TEST_F(ArenaSessionTest, StartsIdleOnTheShrineAndConfiguresItsRelay) {
  auto session = make();
  EXPECT_EQ(session->notice(), QStringLiteral("Choose your fighter. The sky is the limit."));
  EXPECT_EQ(session->mode(), DivaderaMode::computer);
  EXPECT_EQ(heroes(*session), (std::vector<H>{H::fox, H::robot}));
  EXPECT_EQ(session->engine().stage, DivaderaStage::shrine);
  EXPECT_TRUE(session->canStart());
  EXPECT_TRUE(session->canPlay());
  EXPECT_FALSE(session->isGuest());
}

TEST_F(ArenaSessionTest, TheRosterFollowsModeHeroesAndComputers) {
  struct Case {
    DivaderaMode mode;
    H hero, second;
    int computers;
    std::vector<H> expected;
  };
  // In computer mode the second hero is the first opponent, present even with 0 computers. Further
  // places go to heroes not yet in the match: fox and robot with 3 computers add moth and golem.
  // Asking for 9 still gives four fighters, and golem chosen twice stays twice. In local mode the
  // computers come on top of the two players, so 2 of them make four.
  const std::vector<Case> cases{
      {DivaderaMode::computer, H::fox, H::robot, 0, {H::fox, H::robot}},
      {DivaderaMode::computer, H::fox, H::robot, 1, {H::fox, H::robot}},
      {DivaderaMode::computer, H::fox, H::robot, 3, {H::fox, H::robot, H::moth, H::golem}},
      {DivaderaMode::computer, H::golem, H::golem, 9, {H::golem, H::golem, H::fox, H::moth}},
      {DivaderaMode::local, H::moth, H::moth, 2, {H::moth, H::moth, H::fox, H::robot}},
      {DivaderaMode::local, H::fox, H::robot, 0, {H::fox, H::robot}},
  };
  auto session = make();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << rawValue(c.mode) << " " << c.computers);
    session->choose(c.mode);
    session->setHero(c.hero);
    session->setSecondHero(c.second);
    session->setComputers(c.computers);
    // Read after the setters, so that the check below counts the one step of newMatch alone.
    const int revision = session->revision();
    session->newMatch();
    EXPECT_EQ(heroes(*session), c.expected);
    EXPECT_EQ(session->revision(), revision + 1);
    EXPECT_EQ(session->notice(), QStringLiteral("Three stocks · three minutes · last fighter standing"));
  }
  // Choosing sets the computers of the mode.
  session->choose(DivaderaMode::local);
  EXPECT_EQ(session->computers(), 0);
  session->choose(DivaderaMode::computer);
  EXPECT_EQ(session->computers(), 1);
}

TEST_F(ArenaSessionTest, TheFrameClockRunsFixedStepsCappedAtTwelve) {
  auto session = make();
  // The expected counts fit a step of 1/120 s: 1/30 s makes 4 steps and the cap of 0.1 s makes 12.
  // Each check gives the total so far, taken off a countdown of 3.
  const double step = DivaderaEngine::stepLength;
  const auto countdown = [&] { return session->engine().countdown; };
  session->tick({}, 10);
  EXPECT_EQ(countdown(), 3);  // not running: nothing happens
  session->start();
  EXPECT_TRUE(session->running());
  EXPECT_EQ(session->notice(), QStringLiteral("Click the arena to focus · P to pause"));
  session->tick({}, 10);  // first tick: 1/30 s
  EXPECT_NEAR(countdown(), 3 - 4 * step, 1e-12);
  // Half a second has passed, but only 0.1 s is run: 12 steps on top of 4 make 16.
  session->tick({}, 10.5);  // capped at 0.1 s
  EXPECT_NEAR(countdown(), 3 - 16 * step, 1e-12);
  // Going back runs no step, yet it moves the reference time to 10.4. Were it still 10.5, the tick
  // at 10.4 plus 1.01 steps would count as earlier too and the 17th step would not come.
  session->tick({}, 10.4);  // earlier: nothing
  EXPECT_NEAR(countdown(), 3 - 16 * step, 1e-12);
  // Half a step is too short to run but is carried over. The next tick adds 0.51 of a step, and
  // the sum of 1.01 runs one. The extra hundredth keeps rounding from losing that step.
  session->tick({}, 10.4 + step / 2);
  EXPECT_NEAR(countdown(), 3 - 16 * step, 1e-12);
  session->tick({}, 10.4 + step * 1.01);
  EXPECT_NEAR(countdown(), 3 - 17 * step, 1e-12);
  // A pause keeps the match; a resumed match starts with a fresh frame.
  session->stop();
  EXPECT_FALSE(session->running());
  session->tick({}, 20);
  EXPECT_NEAR(countdown(), 3 - 17 * step, 1e-12);
  session->start();
  // The ten seconds since the last tick are not made up. The first tick after a start counts as
  // 1/30 s again, so 17 steps become 21.
  session->tick({}, 30);
  EXPECT_NEAR(countdown(), 3 - 21 * step, 1e-12);
}

TEST_F(ArenaSessionTest, RevisionIsPublishedAboutThirtyTimesASecondWhileRunning) {
  auto session = make();
  session->start();
  // Taken after start, so a change made by starting is not counted. The 60 ticks then span one
  // second at 60 a second, and half of them publish.
  const auto before = session->revision();
  for (int i = 0; i < 60; ++i) session->tick({}, 100 + i / 60.0);
  EXPECT_EQ(session->revision() - before, 30);
}

TEST_F(ArenaSessionTest, TheUsersKeysTakeOverFromTheAssistant) {
  auto session = make();
  session->start();
  // Holding takes the keys for a new owner.
  const auto generation = session->holdAIKeys({2});
  EXPECT_EQ(session->aiInputGeneration(), generation);
  session->tick({}, 1);
  EXPECT_EQ(session->aiKeys(), DivaderaSession::Keys{2});
  EXPECT_EQ(session->aiInputGeneration(), generation);
  // A tick with no user keys left the held keys alone; one real key clears them and raises the
  // generation. An owner can compare its number to see that it lost the keys. From g, this makes
  // g+1, the new hold g+2 and the stop g+3.
  session->tick({49}, 1.05);
  EXPECT_TRUE(session->aiKeys().empty());
  EXPECT_EQ(session->aiInputGeneration(), generation + 1);
  EXPECT_EQ(session->holdAIKeys({2}), generation + 2);
  session->stop();  // a stop drops them too
  EXPECT_TRUE(session->aiKeys().empty());
  EXPECT_EQ(session->aiInputGeneration(), generation + 3);
}

TEST_F(ArenaSessionTest, KeySetsMakeInputs) {
  // Opposite directions held together cancel out to 0.
  EXPECT_EQ(keyboardInput({0, 2}, DivaderaKeySet::first).axis, 0);
  EXPECT_EQ(keyboardInput({2}, DivaderaKeySet::first).axis, 1);
  EXPECT_EQ(keyboardInput({123}, DivaderaKeySet::second).axis, -1);
  EXPECT_EQ(keyboardInput({123}, DivaderaKeySet::first).axis, 0);
  const auto first = keyboardInput({49, 38, 40, 37, 15, 1, 13}, DivaderaKeySet::first);
  EXPECT_TRUE(first.jump && first.attack && first.special && first.shield && first.roll && first.down && first.up);
  const auto second = keyboardInput({44, 45, 46, 43, 47, 125, 126}, DivaderaKeySet::second);
  EXPECT_TRUE(second.jump && second.attack && second.special && second.shield && second.roll && second.down &&
              second.up);
  EXPECT_FALSE(second.attackAim || second.specialAim);
  // A key of the other set leaves the input equal to a default one.
  EXPECT_EQ(keyboardInput({49}, DivaderaKeySet::second), DivaderaInput{});
}

TEST_F(ArenaSessionTest, ResultTextNamesTheHero) {
  auto session = make();
  session->setHero(H::golem);
  session->newMatch();
  EXPECT_EQ(session->resultText(0), QStringLiteral("Moss wins!"));
  EXPECT_EQ(session->resultText(1), QStringLiteral("Bolt wins!"));
  // The default match has two fighters, so index 2 names nobody and the text is empty.
  EXPECT_TRUE(session->resultText(2).isEmpty());
}

// Computer fighters play every stage to its end; the idle player is beaten
// or time runs out, and the session words the result and stops.
TEST_F(ArenaSessionTest, ComputerMatchesOnEveryStageEndWithAResult) {
  auto session = make();
  session->setMuted(true);
  for (DivaderaStage stage : allDivaderaStages) {
    SCOPED_TRACE(rawValue(stage));
    session->setStage(stage);
    session->setComputers(3);
    session->newMatch();
    session->start();
    double now = 1000;
    // Each tick advances by the 0.1 s cap, so no time is lost to it. 2000 ticks give about 200 s,
    // enough for the countdown of 3 and a three-minute match; the bound keeps a match that does
    // not end from hanging the test.
    for (int i = 0; i < 2000 && session->running(); ++i) session->tick({}, now += 0.1);
    ASSERT_TRUE(session->engine().finished);
    EXPECT_FALSE(session->running());
    const auto& engine = session->engine();
    // An engine that finished without a winner means a draw.
    EXPECT_EQ(session->notice(), engine.winner ? session->resultText(*engine.winner) : QStringLiteral("A perfect draw!"));
    session->start();  // refused once finished
    EXPECT_FALSE(session->running());
  }
  EXPECT_EQ(playersMade, 0);  // muted throughout: no player was made
}

TEST(ArenaCues, TheTableOfEffectKinds) {
  using K = DivaderaEffectKind;
  struct Case {
    K kind;
    double power;
    std::optional<DivaderaCue> cue;
  };
  // Landing depends on power: 0.6 is silent, 1.0 gives 0.14 and 2.5 gives 0.25. A power that is
  // not a number is silent too, and a dash makes no sound even at 5.
  const std::vector<Case> cases{
      {K::hit, 1, DivaderaCue{"bump", 0.7f}},      {K::jump, 1, DivaderaCue{"recover", 0.24f}},
      {K::knockout, 1, DivaderaCue{"fall", 0.6f}}, {K::pickup, 1, DivaderaCue{"salvage", 0.5f}},
      {K::shield, 1, DivaderaCue{"light", 0.35f}}, {K::cast, 1, DivaderaCue{"boost", 0.18f}},
      {K::counter, 1, DivaderaCue{"light", 0.65f}}, {K::impact, 1, DivaderaCue{"bump", 0.9f}},
      {K::landing, 0.6, std::nullopt},             {K::landing, 1.0, DivaderaCue{"light", 0.14f}},
      {K::landing, 2.5, DivaderaCue{"light", 0.25f}}, {K::landing, NAN, std::nullopt},
      {K::dash, 5, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << rawValue(c.kind) << " " << c.power);
    DivaderaEffect effect;
    effect.kind = c.kind;
    effect.power = c.power;
    EXPECT_EQ(cueFor(effect), c.cue);
  }
}

TEST(ArenaCues, OnlyTheThreeNewestOfTheNewSound) {
  std::vector<DivaderaEffect> effects;
  for (int id = 9; id <= 15; ++id) effects.push_back({.id = id});
  // Ids 11 to 15 are newer than 10, but only 13, 14 and 15 sound. The newest is still 15, so 11
  // and 12 are passed over for good.
  const auto fresh = newEffects(effects, 10);
  EXPECT_EQ(fresh.newest, 15);
  ASSERT_EQ(fresh.sounded.size(), 3u);
  EXPECT_EQ(fresh.sounded[0].id, 13);
  EXPECT_EQ(fresh.sounded[2].id, 15);
  const auto none = newEffects(effects, 15);
  EXPECT_FALSE(none.any);
  EXPECT_EQ(none.newest, 15);
}

// Effects passing while muted are never played later; the player is made
// on the first cue and stopped by every stop.
TEST_F(ArenaSessionTest, CuesFollowNewEffectsAndTheMuteSwitch) {
  auto session = make();
  session->setComputers(3);
  session->newMatch();
  session->setMuted(true);
  session->start();
  double now = 50;
  while (session->lastEffect() < 3 && now < 200) session->tick({}, now += 0.1);
  ASSERT_GE(session->lastEffect(), 3);
  EXPECT_TRUE(played.empty());
  EXPECT_EQ(playersMade, 0);
  // Every effect id the engine holds has been considered.
  for (const auto& effect : session->engine().effects) EXPECT_LE(effect.id, session->lastEffect());
  session->setMuted(false);
  // The last id considered while muted. The first cue heard must come from a later one, or muted
  // effects would be played late.
  const auto mutedUpTo = session->lastEffect();
  while (played.empty() && now < 400) session->tick({}, now += 0.1);
  ASSERT_FALSE(played.empty());
  EXPECT_EQ(playersMade, 1);
  EXPECT_GT(session->lastEffect(), mutedUpTo);
  session->stop();
  // Exactly one: nothing before this stop reached the player.
  EXPECT_EQ(stops, 1);
  session->start();
  while (played.size() < 8 && now < 600) session->tick({}, now += 0.1);
  EXPECT_EQ(playersMade, 1);  // made once
  // A new match starts the ids again; it is refused while the match runs.
  session->newMatch();
  EXPECT_GT(session->lastEffect(), 0);
  session->stop();
  session->newMatch();
  // Back to 0 with the new match. Kept at its old value, it would silence the new effects until
  // their ids had passed it.
  EXPECT_EQ(session->lastEffect(), 0);
}

}  // namespace
