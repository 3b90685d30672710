// The match engine: setup and flow, movement and landing, hits, items and
// projectiles, and the body pose the hits are swept with.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/games/arena-engine/DivaderaEngine.h"
#include "app/games/arena-engine/DivaderaPose.h"

using namespace Orvanta::Arena;

namespace {

// The tests write times as multiples of this step. It is 1/120 s: the 3 s countdown is still
// running after 359 steps and over by 361, so 0.3 s is 36 steps.
constexpr double dt = DivaderaEngine::stepLength;

// Skips the countdown, during which step holds the fighters still, so a test's first step already
// moves and hits. The rest of the state stays as the constructor left it, start positions
// included, which is why most tests go on to call stand.
DivaderaEngine running(std::vector<DivaderaHero> heroes = {DivaderaHero::fox, DivaderaHero::robot},
                       DivaderaStage stage = DivaderaStage::shrine) {
  DivaderaEngine engine(stage, heroes);
  engine.countdown = 0;
  return engine;
}

// Puts fighter i standing on the floor at x, out of the others' way.
void stand(DivaderaEngine& engine, int i, double x, double y = 0) {
  // Sets just position, speed and footing. Stun, moves, cooldowns, items and shield keep their
  // values, so a test that reuses an engine has to reset those itself. The y given must be the
  // height of a floor or platform at that x, since nothing here looks for ground.
  auto& f = engine.fighters[i];
  f.x = x;
  f.y = y;
  f.vx = f.vy = 0;
  f.grounded = true;
}

// The same inputs go into each step, so a button set here is held throughout and counts as one
// press. To press again, a test first needs a step with the button up. The empty default leaves
// the fighters on neutral input.
void steps(DivaderaEngine& engine, int count, std::vector<DivaderaInput> inputs = {}) {
  for (int n = 0; n < count; ++n) engine.step(inputs, dt);
}

}  // namespace

TEST(DivaderaMatch, SetupCorrectsTheRosterAndPlacesTheSlots) {
  // One hero is too few for a match. The roster is replaced as a whole, not filled up: the golem
  // is gone and the fox and robot pair stands in its place.
  const DivaderaHero one[] = {DivaderaHero::golem};
  DivaderaEngine lone(DivaderaStage::shrine, one);
  ASSERT_EQ(lone.fighters.size(), 2u);
  EXPECT_EQ(lone.fighters[0].hero, DivaderaHero::fox);
  EXPECT_EQ(lone.fighters[1].hero, DivaderaHero::robot);
  // Five heroes are cut to the first four, so the last slot is the robot and the fox is dropped.
  // The same hero may appear twice.
  const DivaderaHero five[] = {DivaderaHero::moth, DivaderaHero::moth, DivaderaHero::golem, DivaderaHero::robot,
                               DivaderaHero::fox};
  DivaderaEngine crowd(DivaderaStage::grove, five);
  ASSERT_EQ(crowd.fighters.size(), 4u);
  EXPECT_EQ(crowd.fighters[3].hero, DivaderaHero::robot);
  EXPECT_EQ(crowd.fighters[2].x, -5);
  EXPECT_EQ(crowd.fighters[2].y, 6);
  EXPECT_EQ(crowd.fighters[3].x, 5);
  EXPECT_EQ(crowd.fighters[3].facing, -1);
  // The match second at which the first item is due, counted on elapsed, which stands still during
  // the countdown.
  EXPECT_EQ(crowd.nextItem, 6);
  EXPECT_EQ(crowd.countdown, 3);
  EXPECT_EQ(crowd.remaining, 180);
}

TEST(DivaderaMatch, CountdownHoldsTheFightersAndBadStepsChangeNothing) {
  DivaderaEngine engine(DivaderaStage::shrine, std::vector{DivaderaHero::fox, DivaderaHero::moth});
  const auto start = engine.fighters;
  // 359 steps are 2.99 s of the 3 s countdown, so a sliver must remain. Comparing whole fighters
  // shows that gravity and their timers are held too, not just their positions.
  steps(engine, 359);
  EXPECT_EQ(engine.fighters, start);
  EXPECT_EQ(engine.elapsed, 0);
  EXPECT_EQ(engine.remaining, 180);
  EXPECT_GT(engine.countdown, 0);
  // The 361 steps in all pass 3 s by one step, so a remainder left by rounding in the repeated
  // subtraction cannot matter. The countdown must then read exactly 0.
  steps(engine, 2);
  EXPECT_EQ(engine.countdown, 0);
  const auto before = engine.snapshot();
  // Too long, zero, negative, not a number and infinite: such a step is refused whole, not
  // shortened, so clocks, fighters and lists all stay equal in the snapshot.
  for (double bad : {0.05, 0.0, -dt, std::numeric_limits<double>::quiet_NaN(), double(INFINITY)}) {
    engine.step({}, bad);
    EXPECT_EQ(engine.snapshot(), before) << bad;
  }
  const double elapsed = engine.elapsed;
  // 1/30 s is still accepted while 0.05 s was refused, and it is added to elapsed in full as one
  // step.
  engine.step({}, 1.0 / 30);
  EXPECT_EQ(engine.elapsed, elapsed + 1.0 / 30);
}

TEST(DivaderaMatch, AnAxisOutOfRangeIsTheNeutralInputForEveryButton) {
  for (double axis : {1.5, std::numeric_limits<double>::quiet_NaN()}) {
    auto engine = running();
    stand(engine, 0, -2);
    // Copied after stand, so both engines enter the step in the same state and any difference can
    // come only from the input.
    auto reference = engine;
    // A bad axis is not clamped to 1. It voids the whole input, so the jump and attack given with
    // it must not act either.
    DivaderaInput bad{.axis = axis, .jump = true, .attack = true};
    engine.step(std::vector{bad}, dt);
    reference.step({}, dt);
    EXPECT_EQ(engine.fighters[0], reference.fighters[0]);
  }
}

TEST(DivaderaMatch, BlastZonesKnockOutAndRespawnProtects) {
  auto engine = running();
  stand(engine, 1, 5);
  // 23 itself is still inside the side limit, so all 3 stocks are kept. The same fighter at 23.001
  // loses one, is put back to 23 for the wait, and its effect is drawn further in at 22.
  engine.fighters[0].x = 23;
  engine.fighters[0].y = 10;
  engine.fighters[0].vy = 0;
  engine.step({}, dt);
  EXPECT_EQ(engine.fighters[0].stocks, 3);
  engine.fighters[0].x = 23.001;
  engine.step({}, dt);
  EXPECT_EQ(engine.fighters[0].stocks, 2);
  EXPECT_EQ(engine.fighters[0].x, 23);
  EXPECT_EQ(engine.effects.back().kind, DivaderaEffectKind::knockout);
  EXPECT_EQ(engine.effects.back().x, 22);
  // The two calls bracket the wait: after 155 steps (1.292 s) the fighter is still out, after 157
  // (1.308 s) it is back above the stage with 2 s of protection.
  steps(engine, 155);
  EXPECT_EQ(engine.fighters[0].x, 23);
  steps(engine, 2);
  EXPECT_EQ(engine.fighters[0].x, -3);
  EXPECT_EQ(engine.fighters[0].y, 8);
  EXPECT_EQ(engine.fighters[0].invincible, 2.0);
}

TEST(DivaderaMatch, TheLastTwoOutTogetherIsADraw) {
  auto engine = running();
  for (auto& f : engine.fighters) {
    f.stocks = 1;
    // At speed 20 one step falls at least 0.16, from -11.99 to below -12.15, so both fighters
    // cross the lower limit in the same step. The engine must judge them together; settling the
    // match after the first would name a winner.
    f.y = -11.99;
    f.vy = -20;
  }
  engine.step({}, dt);
  EXPECT_TRUE(engine.finished);
  EXPECT_FALSE(engine.winner);
  // Once finished, the match is frozen: a further step leaves the whole snapshot as it is.
  const auto after = engine.snapshot();
  engine.step({}, dt);
  EXPECT_EQ(engine.snapshot(), after);
}

TEST(DivaderaMatch, TimeUpRanksByStocksThenDamage) {
  struct Case {
    int stocks0, stocks1;
    double damage0, damage1;
    std::optional<int> winner;
  };
  // Stocks decide first, so 3 stocks with 150 damage beat 2 stocks with none. On equal stocks the
  // lower damage wins, but a difference as small as 0.004 counts as equal and gives a draw.
  const Case cases[] = {
      {2, 2, 10.004, 10.0, std::nullopt},
      {2, 2, 10.0, 12.0, 0},
      {2, 2, 12.0, 10.0, 1},
      {2, 3, 0, 150, 1},
  };
  for (const auto& c : cases) {
    auto engine = running();
    stand(engine, 0, -3);
    stand(engine, 1, 3);
    engine.fighters[0].stocks = c.stocks0;
    engine.fighters[1].stocks = c.stocks1;
    engine.fighters[0].damage = c.damage0;
    engine.fighters[1].damage = c.damage1;
    // Half a step of time is left, so the single step below runs the clock out and ranks the
    // fighters as they were set.
    engine.remaining = dt / 2;
    engine.step({}, dt);
    EXPECT_TRUE(engine.finished);
    EXPECT_EQ(engine.winner, c.winner) << c.damage0 << " " << c.damage1;
  }
}

TEST(DivaderaMatch, EffectAndProjectileListsAreBounded) {
  auto engine = running();
  // 33 effects into room for 32: the oldest goes, so the ids run from 2 to 33 and the newest stays
  // at the back, where other tests look for it.
  for (int n = 0; n < 33; ++n) engine.addEffect(DivaderaEffectKind::jump, 0, 0, 0, 0, 1);
  ASSERT_EQ(engine.effects.size(), 32u);
  EXPECT_EQ(engine.effects.front().id, 2);
  EXPECT_EQ(engine.effects.back().id, 33);
  for (int n = 0; n < 13; ++n) engine.addProjectile(DivaderaShot::pulse, 0, 0, 5, 1, 0);
  EXPECT_EQ(engine.projectiles.size(), 12u);
  // Leaves exactly one free place, so a move that fires several shots meets the limit partway.
  engine.projectiles.resize(11);
  stand(engine, 0, 0);
  engine.fighters[0].move = DivaderaMove::neutralSpecial;
  // attack holds the time left of a move, not the time passed. With 0.56 s in all, 0.42 left means
  // the move is 0.14 s in.
  engine.fighters[0].attack = 0.56 - 0.14;
  engine.fireMove(0);
  EXPECT_EQ(engine.projectiles.size(), 12u);  // one foxfire of three
  EXPECT_EQ(engine.effects.back().kind, DivaderaEffectKind::cast);
}

TEST(DivaderaHits, ProjectileHitNumbers) {
  auto engine = running();
  stand(engine, 0, -2);
  stand(engine, 1, 2);
  // The hero is changed in place from the default robot; the numbers below are those of a hit on a
  // fox.
  engine.fighters[1].hero = DivaderaHero::fox;
  engine.fighters[1].vx = 1;
  engine.applyHit(1, 10, 0, false, 1, 0.65, 0, 0, true);
  const auto& v = engine.fighters[1];
  // Values that come out of arithmetic are compared to within a few units in the last place.
  // Values the engine assigns outright, such as the pauses, are compared exactly.
  EXPECT_DOUBLE_EQ(v.damage, 10);
  EXPECT_DOUBLE_EQ(v.vx, 7.95 + 0.22);
  // The upward speed is 0.65 × 7.95 + 3 = 5.1675 + 3, where 0.65 is the vertical direction given
  // to applyHit and 7.95 the launch speed seen in vx.
  EXPECT_DOUBLE_EQ(v.vy, 8.1675);
  EXPECT_DOUBLE_EQ(v.stun, 0.2472);
  EXPECT_EQ(v.hitPause, 0.04);
  EXPECT_FALSE(v.grounded);
  EXPECT_EQ(engine.fighters[0].hitPause, 0.035);
  EXPECT_EQ(engine.effects.back().kind, DivaderaEffectKind::hit);
  EXPECT_EQ(engine.effects.back().player, 0);
}

TEST(DivaderaHits, ShieldsArmourSpikesAndCaps) {
  {
    auto engine = running();
    stand(engine, 0, -1);
    stand(engine, 1, 1);
    engine.fighters[1].shielding = true;
    engine.fighters[1].shield = 60;
    engine.applyHit(1, 20, 0, true, 1, 0.5, 0, 0, false);
    const auto& v = engine.fighters[1];
    // A blocked hit of 20 costs the shield 44, so 60 falls to 16. The fighter is pushed and
    // briefly held in shieldStun, but takes no damage and no stun.
    EXPECT_DOUBLE_EQ(v.shield, 16);
    EXPECT_DOUBLE_EQ(v.vx, 4.8);
    EXPECT_DOUBLE_EQ(v.shieldStun, 0.135);
    EXPECT_DOUBLE_EQ(v.hitPause, 0.055);
    EXPECT_DOUBLE_EQ(engine.fighters[0].hitPause, 0.055);
    // Blocking pushes the attacker too, at 1.9, against the direction of the hit.
    EXPECT_DOUBLE_EQ(engine.fighters[0].vx, -(1 + 2.8) * 0.5);
    EXPECT_EQ(v.damage, 0);
    EXPECT_EQ(v.stun, 0);
    // 40 is less than the 44 this hit costs, so the shield breaks: it drops and leaves its holder
    // stunned for 1.2 s, the same stun as after holding it until it is empty.
    engine.fighters[1].shield = 40;
    engine.applyHit(1, 20, 0, true, 1, 0.5, 0, 0, false);
    EXPECT_EQ(engine.fighters[1].stun, 1.2);
    EXPECT_FALSE(engine.fighters[1].shielding);
  }
  {
    auto engine = running({DivaderaHero::fox, DivaderaHero::golem});
    stand(engine, 1, 1);
    engine.fighters[1].move = DivaderaMove::downSpecial;
    // With 0.5 s left the golem's move is in its armoured part. The hit of 20 is cut to 9 and
    // still causes a hit pause, but speed, footing and the move's clock carry on untouched.
    engine.fighters[1].attack = 0.5;
    engine.fighters[1].vx = 2;
    engine.applyHit(1, 20, 0, true, 1, 0.5, 0, 0, false);
    EXPECT_DOUBLE_EQ(engine.fighters[1].damage, 9);
    EXPECT_EQ(engine.fighters[1].vx, 2);
    EXPECT_EQ(engine.fighters[1].attack, 0.5);
    EXPECT_TRUE(engine.fighters[1].grounded);
    EXPECT_EQ(engine.fighters[1].hitPause, 0.065);
  }
  {
    auto engine = running();
    stand(engine, 1, 1);
    // 990 + 30 would be 1020, so the damage stops at 999. At that much damage the launch also
    // meets its cap, which the vx of -36 shows.
    engine.fighters[1].damage = 990;
    engine.applyHit(1, 30, 0, false, -1, -1.2, 0, 0, true);
    const auto& v = engine.fighters[1];
    EXPECT_EQ(v.damage, 999);
    EXPECT_EQ(v.vy, 12);  // a grounded spike bounces up
    EXPECT_EQ(v.vx, -36);
    // The second hit points the other way. Had it landed, vx would have changed sign, so the
    // unchanged -36 shows that invincibility drops the whole hit.
    engine.fighters[1].invincible = 0.5;
    engine.applyHit(1, 30, 0, false, 1, 1, 0, 0, true);
    EXPECT_EQ(engine.fighters[1].vx, -36);
  }
}

TEST(DivaderaHits, TheFoxCounterWindow) {
  struct Case {
    double moment;
    bool countered;
  };
  // The moments are seconds into the counter: 0.05 is too early, 0.0600001 is just inside the
  // window, and at 0.52 it has closed although the move lasts 0.75 s. Outside the window the fox
  // takes the 10; inside, the attacker takes 19.
  for (const Case c : {Case{0.05, false}, Case{0.0600001, true}, Case{0.52, false}}) {
    auto engine = running({DivaderaHero::fox, DivaderaHero::robot});
    stand(engine, 0, -1);
    stand(engine, 1, 1);
    auto& fox = engine.fighters[0];
    fox.move = DivaderaMove::downSpecial;
    fox.attack = 0.75 - c.moment;
    engine.applyHit(0, 10, 1, true, -1, 0.5, 0, 0, false);
    EXPECT_EQ(engine.fighters[0].damage, c.countered ? 0 : 10) << c.moment;
    EXPECT_EQ(engine.fighters[1].damage, c.countered ? 19 : 0) << c.moment;
    if (!c.countered) continue;
    EXPECT_EQ(engine.fighters[0].invincible, 0.15);
    // The 0.15 s of protection is cleared by hand. Otherwise it would stop the second hit, and the
    // test could not tell whether the counter had been used up.
    engine.fighters[0].invincible = 0;
    engine.applyHit(0, 10, 1, true, -1, 0.5, 0, 0, false);
    EXPECT_EQ(engine.fighters[0].damage, 10);  // one answer per counter
  }
  auto far = running({DivaderaHero::fox, DivaderaHero::robot});
  stand(far, 0, -3);
  stand(far, 1, 1);
  far.fighters[0].move = DivaderaMove::downSpecial;
  far.fighters[0].attack = 0.5;
  // A projectile's hit with its owner 4 away: the counter still spares the fox, but nothing is
  // dealt back.
  far.applyHit(0, 10, 1, false, -1, 0.5, 0, 0, true);
  EXPECT_EQ(far.fighters[0].damage, 0);
  EXPECT_EQ(far.fighters[1].damage, 0);
}

TEST(DivaderaHits, AMeleeMoveHitsEachFighterOnce) {
  auto engine = running({DivaderaHero::robot, DivaderaHero::fox});
  stand(engine, 0, 0);
  stand(engine, 1, 1.6);
  // The button stays down through all the steps, so only the first of them is a press. Damage is
  // read before and after each step, so a swing that landed again while the fighters overlap would
  // raise the count.
  DivaderaInput jab{.attack = true};
  engine.step(std::vector{jab}, dt);
  ASSERT_EQ(engine.fighters[0].move, DivaderaMove::neutral);
  int hits = 0;
  for (int n = 0; n < 60; ++n) {
    const double before = engine.fighters[1].damage;
    engine.step(std::vector{jab}, dt);
    if (engine.fighters[1].damage > before) ++hits;
  }
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(engine.fighters[1].damage, 10);
}

TEST(DivaderaMovement, LandingIsCaughtWithinTheMargin) {
  struct Case {
    double x;
    bool caught;
  };
  // The floor still catches at 9.2499 but no longer at 9.25, so the limit itself is outside. The
  // other two cases check the left side and the middle.
  for (const Case c : {Case{9.2499, true}, Case{9.25, false}, Case{-9.24, true}, Case{0, true}}) {
    auto engine = running();
    stand(engine, 1, -3);
    auto& f = engine.fighters[0];
    f.x = c.x;
    f.y = 0.01;
    // One step at this speed falls at least 0.025, from 0.01 above the floor to below it. Landing
    // must therefore notice the crossing and set y to exactly 0.
    f.vy = -3;
    f.grounded = false;
    engine.step({}, dt);
    EXPECT_EQ(engine.fighters[0].y == 0, c.caught) << c.x;
  }
}

TEST(DivaderaMovement, RollsShieldsAndJumps) {
  {
    auto engine = running();
    stand(engine, 0, -2);
    stand(engine, 1, 8);
    // The shield refills for the step before the roll asks for more than 15.
    engine.fighters[0].shield = 15 - 18 * dt - 0.01;
    // The step first refills 18 × dt = 0.15, which brings the shield to 14.99, just short of the
    // price, so no roll starts.
    engine.step(std::vector{DivaderaInput{.roll = true}}, dt);
    EXPECT_EQ(engine.fighters[0].roll, 0);
    engine.fighters[0].shield = 16;
    // Lets the button go, since a held roll is not a new press. This step refills the shield as
    // well, hence two refills below: 16 + 0.3 - 15 = 1.3, written as 1 + 36 * dt.
    engine.step(std::vector{DivaderaInput{}}, dt);
    engine.step(std::vector{DivaderaInput{.roll = true}}, dt);
    EXPECT_NEAR(engine.fighters[0].shield, 1 + 36 * dt, 1e-9);
    EXPECT_EQ(engine.fighters[0].invincible, 0.3);
    steps(engine, 50);
    EXPECT_NEAR(engine.fighters[0].x, -2 + 5.04, 0.15);
  }
  {
    auto engine = running();
    stand(engine, 0, -2);
    stand(engine, 1, 8);
    int held = 0;
    // The count of 1000 ends the loop if the shield does not break. At 26 a second a full 100
    // lasts 3.85 s, about 462 steps, and the tolerance of 0.02 s allows some two steps either way.
    while (engine.fighters[0].stun == 0 && held < 1000) {
      engine.step(std::vector{DivaderaInput{.shield = true}}, dt);
      ++held;
    }
    EXPECT_EQ(engine.fighters[0].stun, 1.2);
    EXPECT_NEAR(held * dt, 100.0 / 26, 0.02);
  }
  {
    // Off the edge: a full jump inside the grace time, then a lower air jump.
    auto engine = running();
    stand(engine, 1, -8);
    auto& f = engine.fighters[0];
    // The floor ends at 9.25. At speed 8 a step covers 0.067, so the first step already carries
    // the fighter over the edge without a jump.
    stand(engine, 0, 9.24);
    f.vx = 8;
    engine.step(std::vector{DivaderaInput{.axis = 1}}, dt);
    engine.step(std::vector{DivaderaInput{.axis = 1}}, dt);
    ASSERT_FALSE(engine.fighters[0].grounded);
    engine.step(std::vector{DivaderaInput{.axis = 1, .jump = true}}, dt);
    EXPECT_EQ(engine.fighters[0].jumps, 1);
    // The jump sets 12.5 and the same step then takes off gravity, 29 * dt = 0.24, leaving 12.26.
    // Counting it as jump 1 keeps the air jump for later.
    EXPECT_NEAR(engine.fighters[0].vy, 12.5 - 29 * dt, 1e-9);
    // Holding jump for 0.25 s must not spend the air jump. The step after it lets the button go so
    // that the next one is a fresh press, at 0.94 × 12.5 = 11.75 before gravity.
    steps(engine, 30, {DivaderaInput{.axis = 1, .jump = true}});
    engine.step(std::vector{DivaderaInput{.axis = 1}}, dt);
    engine.step(std::vector{DivaderaInput{.axis = 1, .jump = true}}, dt);
    EXPECT_EQ(engine.fighters[0].jumps, 2);
    EXPECT_NEAR(engine.fighters[0].vy, 0.94 * 12.5 - 29 * dt, 1e-9);
  }
  {
    // Down and jump drops through a raised platform, but jumps on the floor.
    auto engine = running();
    stand(engine, 1, -8);
    stand(engine, 0, 5, 3.2);
    engine.step(std::vector{DivaderaInput{.jump = true, .down = true}}, dt);
    EXPECT_GT(engine.fighters[0].drop, 0);
    EXPECT_LT(engine.fighters[0].y, 3.1);
    stand(engine, 0, 0);
    // Both buttons were down in the drop above, so they must be let go for one step before jump
    // counts as pressed again.
    engine.step(std::vector{DivaderaInput{}}, dt);
    engine.step(std::vector{DivaderaInput{.jump = true, .down = true}}, dt);
    EXPECT_GT(engine.fighters[0].vy, 5);
  }
}

TEST(DivaderaMovement, LandingLagScalesWithTheMoveLeft) {
  // Robot forward air: duration 0.54, startup 0.16, active 0.14, recovery 0.24.
  struct Case {
    double left;
    double ratio;
  };
  // The ratio is the time left over the recovery time, kept between 0.35 and 1. 0.18 / 0.24 is
  // 0.75; 0.03 / 0.24 is 0.125 and is raised to 0.35; 0.3 is more than the whole recovery and is
  // cut to 1.
  for (const Case c : {Case{0.18, 0.75}, Case{0.03, 0.35}, Case{0.3, 1}}) {
    auto engine = running({DivaderaHero::robot, DivaderaHero::fox});
    stand(engine, 1, -8);
    auto& f = engine.fighters[0];
    f.x = 0;
    f.y = 0.01;
    f.vy = -3;
    f.grounded = false;
    f.move = DivaderaMove::forwardAir;
    f.attackAir = true;
    f.fired = true;
    // The step takes dt off the move before it handles the landing, so one dt is added to have
    // exactly c.left remaining at that point.
    f.attack = c.left + dt;
    engine.step({}, dt);
    EXPECT_NEAR(engine.fighters[0].landingLag, 0.14 * c.ratio, 1e-9) << c.left;
    EXPECT_EQ(engine.fighters[0].attack, 0);
  }
}

TEST(DivaderaMovement, APressDuringHitPauseStaysPending) {
  auto engine = running();
  stand(engine, 0, -2);
  stand(engine, 1, 8);
  // 0.05 s is six steps. The press made during the pause is kept at its full 0.12 s, and since the
  // button then stays down, the later jump can come only from that kept press.
  engine.fighters[0].hitPause = 0.05;
  engine.step(std::vector{DivaderaInput{.jump = true}}, dt);
  EXPECT_EQ(engine.fighters[0].jumpBuffer, 0.12);
  steps(engine, 8, {DivaderaInput{.jump = true}});
  EXPECT_GT(engine.fighters[0].vy, 0);
  EXPECT_EQ(engine.fighters[0].jumps, 1);
}

TEST(DivaderaMoves, ChoiceFacingAndItems) {
  auto engine = running();
  stand(engine, 1, 8);
  // The reference stays valid through the test because the fighter list is not resized after
  // setup.
  auto& f = engine.fighters[0];
  f.x = 0;
  f.y = 4;
  f.grounded = false;
  // In the air, aiming behind picks the back attack and keeps the facing. The same aim on the
  // ground turns the fighter round and gives the side attack.
  engine.startAttack(0, DivaderaAim::left, false);
  EXPECT_EQ(f.move, DivaderaMove::backAir);
  EXPECT_EQ(f.facing, 1);
  stand(engine, 0, 0);
  // Cleared so that the 0.54 read below can come only from the side move, not from the back air
  // before it.
  f.cooldown = 0;
  engine.startAttack(0, DivaderaAim::left, false);
  EXPECT_EQ(f.move, DivaderaMove::side);
  EXPECT_EQ(f.facing, -1);
  EXPECT_TRUE(std::fabs(f.cooldown - 0.54) < 1e-12);

  // No step runs between these calls, so the earlier move is still under way; startAttack takes
  // the new one all the same. Holding back an attack that comes too soon is not its task.
  f.item = DivaderaItemKind::star;
  engine.startAttack(0, DivaderaAim::up, false);
  ASSERT_EQ(engine.projectiles.size(), 1u);
  EXPECT_EQ(engine.projectiles[0].vy, 18);
  EXPECT_EQ(engine.projectiles[0].x, 0);
  EXPECT_EQ(engine.projectiles[0].y, 0.9);
  EXPECT_FALSE(f.item);

  f.item = DivaderaItemKind::hammer;
  // A special ignores the item in hand. The plain attack after it turns the hammer into the hammer
  // move and uses it up.
  engine.startAttack(0, DivaderaAim::neutral, true);
  EXPECT_EQ(f.move, DivaderaMove::neutralSpecial);
  EXPECT_EQ(f.item, DivaderaItemKind::hammer);
  engine.startAttack(0, DivaderaAim::neutral, false);
  EXPECT_EQ(f.move, DivaderaMove::hammer);
  EXPECT_FALSE(f.item);

  // The upward special is spent until recovered is cleared, so the call leaves the previous move
  // in place.
  f.recovered = true;
  engine.startAttack(0, DivaderaAim::up, true);
  EXPECT_EQ(f.move, DivaderaMove::hammer);  // refused

  f.hero = DivaderaHero::moth;
  // The jump sideways would carry the moth past the edge of the field; it is stopped at 22, inside
  // the limit of 23, so the move cannot knock out its own user.
  f.x = 20;
  f.facing = 1;
  f.move = DivaderaMove::sideSpecial;
  f.attack = 0.6 - 0.12;
  engine.fireMove(0);
  EXPECT_EQ(f.x, 22);
}

TEST(DivaderaItems, ScheduleAndPickups) {
  auto engine = running();
  stand(engine, 0, -8);
  stand(engine, 1, 8);
  // One step brings the clock to 6, when the first item is due. The next is then set for 14, 8 s
  // later.
  engine.elapsed = 6 - dt;
  engine.step({}, dt);
  ASSERT_EQ(engine.items.size(), 1u);
  EXPECT_EQ(engine.nextItem, 14);
  EXPECT_EQ(engine.items[0].kind, DivaderaItemKind::star);  // serial 1
  EXPECT_EQ(engine.items[0].x, 0);                          // platform 0
  EXPECT_DOUBLE_EQ(engine.items[0].y, 0.55);

  // A hammer holder leaves the star; the next fighter takes it.
  engine.fighters[0].item = DivaderaItemKind::hammer;
  stand(engine, 0, 0.1);
  engine.step({}, dt);
  EXPECT_EQ(engine.items.size(), 1u);
  stand(engine, 1, -0.1);
  engine.fighters[1].stun = 0.5;
  engine.step({}, dt);
  EXPECT_EQ(engine.items.size(), 1u);  // stunned fighters take nothing
  engine.fighters[1].stun = 0;
  engine.step({}, dt);
  EXPECT_TRUE(engine.items.empty());
  EXPECT_EQ(engine.fighters[1].item, DivaderaItemKind::star);

  // The fighters stand 0.1 to either side of the heart, so distance does not decide. Fighter 0
  // still holds the hammer, which kept it from the star but does not keep it from a heart.
  engine.items.push_back({50, DivaderaItemKind::heart, 0, 0.55, 10});
  engine.fighters[0].damage = 20;
  engine.fighters[1].damage = 20;
  engine.step({}, dt);
  EXPECT_EQ(engine.fighters[0].damage, 0);  // the lower index takes it
  EXPECT_EQ(engine.fighters[1].damage, 20);
}

TEST(DivaderaProjectiles, FistsPierceAndMinesWait) {
  {
    auto engine = running({DivaderaHero::robot, DivaderaHero::fox, DivaderaHero::moth});
    stand(engine, 0, -8);
    stand(engine, 1, -5);
    stand(engine, 2, -3);
    // At 16 a second, 30 steps cover 4, from -6 to -2 and so past both fighters. Each hit sets the
    // bit of the fighter's index, 1 and 2 here, which stops a second hit while the fist flies on
    // through the same body.
    engine.addProjectile(DivaderaShot::fist, 0, -6, 1, 16, 0);
    steps(engine, 30);
    EXPECT_EQ(engine.fighters[1].damage, 15);
    EXPECT_EQ(engine.fighters[2].damage, 15);
    ASSERT_EQ(engine.projectiles.size(), 1u);
    EXPECT_EQ(engine.projectiles[0].hitMask, 0b110);
  }
  {
    auto engine = running({DivaderaHero::robot, DivaderaHero::fox, DivaderaHero::moth});
    stand(engine, 0, -8);
    stand(engine, 1, 2);
    stand(engine, 2, -2.5);
    engine.addProjectile(DivaderaShot::mine, 0, 0, 0.25, 0, 0);
    // 47 steps are 0.392 s and 49 are 0.408 s. Both fighters are near from the start, but the mine
    // waits until it is armed, then hits both and pushes each away from itself.
    steps(engine, 47);  // just under 0.4 s
    EXPECT_EQ(engine.projectiles.size(), 1u);
    steps(engine, 2);
    EXPECT_TRUE(engine.projectiles.empty());
    EXPECT_EQ(engine.fighters[1].damage, 21);
    EXPECT_EQ(engine.fighters[2].damage, 21);
    EXPECT_GT(engine.fighters[1].vx, 0);
    EXPECT_LT(engine.fighters[2].vx, 0);
    EXPECT_EQ(engine.effects.back().kind, DivaderaEffectKind::impact);
  }
  {
    // A resting mine nobody comes near goes when its life is spent, and its
    // last state is still plausible.
    auto engine = running();
    stand(engine, 0, -8);
    stand(engine, 1, 8);
    engine.addProjectile(DivaderaShot::mine, 0, 0, 0.25, 0, 0);
    // Checked at each step because the last state before removal is the delicate one: the life
    // left is then almost nothing. The bound of 620 steps, 5.2 s, ends the loop should the mine
    // stay.
    for (int n = 0; n < 620 && !engine.projectiles.empty(); ++n) {
      engine.step({}, dt);
      ASSERT_TRUE(engine.snapshot().isPlausible()) << n;
    }
    EXPECT_TRUE(engine.projectiles.empty());
  }
  {
    auto engine = running({DivaderaHero::golem, DivaderaHero::fox}, DivaderaStage::foundry);
    stand(engine, 0, -5);
    stand(engine, 1, 8, 5.4);
    // A root needs floor under it. At 12 a second it would get from -3 to 1 in these 40 steps, but
    // the foundry's floor ends before that.
    engine.addProjectile(DivaderaShot::root, 0, -3, 0.5, 12, 0);
    steps(engine, 40);
    EXPECT_TRUE(engine.projectiles.empty());  // ran off the floor into the gap
    // One step moves the pulse by 0.21, from 24.9 to 25.11, which is beyond the range where
    // projectiles are kept.
    engine.addProjectile(DivaderaShot::pulse, 0, 24.9, 3, 25, 0);
    engine.step({}, dt);
    EXPECT_TRUE(engine.projectiles.empty());
  }
}

TEST(DivaderaPose, RestingMirroredAndTurning) {
  DivaderaFighter f;
  f.grounded = true;
  const auto p = DivaderaPose::make(f, 0, true);
  EXPECT_EQ(p.center, (DivaderaPoint{0, 0.8}));
  EXPECT_EQ(p.lean, 0);
  EXPECT_NEAR(p.leftShoulder.x, -0.48, 1e-12);
  EXPECT_NEAR(p.rightShoulder.y, 0.98, 1e-12);
  EXPECT_NEAR(p.rightHip.x, 0.23, 1e-12);
  EXPECT_NEAR(p.rightHip.y, 0.48, 1e-12);
  EXPECT_EQ(p.leftHand, (DivaderaPoint{-0.52, 0.43}));
  EXPECT_EQ(p.rightFoot, (DivaderaPoint{0.46, 0.11}));
  EXPECT_NEAR(p.tailBase.y, 0.65, 1e-12);
  EXPECT_NEAR(p.weaponHead.y, 0.43 + 0.88, 1e-12);
  EXPECT_FALSE(p.volume1);

  // Turning round negates x, so the hand at -0.52 is now at 0.52; heights stay as they were.
  f.facing = -1;
  const auto m = DivaderaPose::make(f, 0, true);
  EXPECT_EQ(m.leftHand.x, 0.52);
  EXPECT_EQ(m.rightFoot.x, -0.46);

  f.facing = 1;
  f.crouching = true;
  EXPECT_NEAR(DivaderaPose::make(f, 0, true).center.y, 0.44, 1e-12);
  EXPECT_NEAR(DivaderaPose::make(f, 0, true).leftHand.y, 0.2, 1e-12);

  DivaderaFighter spin;
  spin.grounded = false;
  spin.move = DivaderaMove::neutralAir;
  spin.attackAir = true;
  // At 0.22 s the spin has carried the right hand to the left of the centre, 1.58 out, where at
  // rest it hangs 0.52 to the right.
  const auto s = DivaderaPose::make(spin, 0.22, false);
  EXPECT_NEAR(s.rightHand.x - s.center.x, -1.58, 1e-9);
  EXPECT_NEAR(s.rightHand.y - s.center.y, -0.3, 1e-9);
  ASSERT_TRUE(s.volume3);

  DivaderaFighter roll;
  roll.grounded = true;
  // With 0.21 s left the roll is half a turn round, so the body is upside down and the shoulder
  // lies below the centre.
  roll.roll = 0.21;
  const auto r = DivaderaPose::make(roll, 0, true);
  EXPECT_NEAR(r.lean, std::numbers::pi, 1e-12);
  EXPECT_LT(r.leftShoulder.y, r.center.y);

  // At the start of a move the wind-up weight makes it the resting pose.
  DivaderaFighter start;
  start.grounded = true;
  start.move = DivaderaMove::side;
  start.hero = DivaderaHero::golem;
  // The whole duration left means no time has passed. The hit volume is already there at that
  // moment, so its presence alone does not mean the move can hit yet.
  start.attack = DivaderaMoveSpec::lookup(DivaderaMove::side, false, DivaderaHero::golem).duration;
  const auto a = DivaderaPose::make(start, 0, true);
  const auto rest = DivaderaPose::make(DivaderaFighter{.grounded = true}, 0, true);
  EXPECT_NEAR(a.rightHand.x, rest.rightHand.x, 1e-12);
  EXPECT_NEAR(a.center.y, rest.center.y, 1e-12);
  EXPECT_TRUE(a.volume1);

  DivaderaFighter held;
  held.grounded = true;
  held.move = DivaderaMove::hammer;
  EXPECT_EQ(DivaderaPose::make(held, 0, true).weaponHead, (DivaderaPoint{0.52, 1.32}));
}

// The golem's slam drops its centre, but the body volume stays around the
// centre the stance gave it.
TEST(DivaderaPose, GolemSlamVolumeStandsAroundTheStanceCentre) {
  DivaderaFighter slam;
  slam.grounded = true;
  slam.hero = DivaderaHero::golem;
  slam.move = DivaderaMove::downSpecial;
  const auto spec = DivaderaMoveSpec::lookup(DivaderaMove::downSpecial, false, DivaderaHero::golem);
  // The middle of the active window, given as time since the move began: all of the startup plus
  // half of the active time.
  const auto p = DivaderaPose::make(slam, spec.startup + 0.5 * spec.active, false);
  const double e = 1.1;  // halfway through the active window: full reach plus the overshoot
  ASSERT_NEAR(p.center.x, 0.16 * e, 1e-12);
  // Undoes the slam's drop, 0.22 × 1.1 = 0.242, to get back the height the stance gave the centre.
  // The volume must be measured from there, not from the lowered centre.
  const double stanceY = p.center.y + 0.22 * e;
  ASSERT_TRUE(p.volume1);
  EXPECT_NEAR(p.volume1->x1, p.center.x, 1e-12);
  EXPECT_NEAR(p.volume1->x2, p.center.x, 1e-12);
  EXPECT_NEAR(p.volume1->y1, stanceY - 0.35, 1e-12);
  EXPECT_NEAR(p.volume1->y2, stanceY + 0.35, 1e-12);
  EXPECT_EQ(p.volume1->radius, 0.7);
}

TEST(DivaderaComputer, StandsStillChasesTheNearestAndRecovers) {
  auto engine = running({DivaderaHero::fox, DivaderaHero::moth, DivaderaHero::robot});
  stand(engine, 0, 0);
  stand(engine, 1, -4);
  stand(engine, 2, 4);
  engine.fighters[1].respawn = 1;
  engine.fighters[2].respawn = 1;
  // With every opponent waiting to respawn there is no target, so the input is neutral. An index
  // without a fighter, like 7 below, gives the same instead of reading past the list.
  EXPECT_EQ(engine.computerInput(0), DivaderaInput{});
  EXPECT_EQ(engine.computerInput(7), DivaderaInput{});
  engine.fighters[1].respawn = 0;
  engine.fighters[2].respawn = 0;
  EXPECT_EQ(engine.computerInput(0).axis, -1);  // equal distance: the lower index
  // At a distance of 1 the target is close enough, and the computer stops walking instead of
  // pushing into it.
  engine.fighters[1].x = -1;
  EXPECT_EQ(engine.computerInput(0).axis, 0);

  auto off = running();
  stand(off, 1, 0);
  auto& f = off.fighters[0];
  f.x = -12;
  f.y = -2;
  f.vy = -3;
  f.grounded = false;
  const auto back = off.computerInput(0);
  EXPECT_EQ(back.axis, 1);
  EXPECT_TRUE(back.jump);
  // With both jumps spent, the upward special is the way back left to it.
  f.jumps = 2;
  const auto rise = off.computerInput(0);
  EXPECT_TRUE(rise.special);
  EXPECT_TRUE(rise.up);

  // Nobody left to chase (the other respawning or out): neutral, off the stage too.
  f.jumps = 0;
  // The jumps are free again and the fighter is still off the stage, so a computer with a target
  // would steer back and jump as before. Without one it does nothing.
  off.fighters[1].respawn = 1;
  EXPECT_EQ(off.computerInput(0), DivaderaInput{});
  off.fighters[1].respawn = 0;
  // An opponent with no stocks is no target either, even though its respawn time is 0.
  off.fighters[1].stocks = 0;
  EXPECT_EQ(off.computerInput(0), DivaderaInput{});
}
