// The move table: the air remapping, rows that share rules and the labels.
#include <gtest/gtest.h>

#include "app/games/arena-engine/DivaderaMoves.h"

using namespace Orvanta::Arena;

// Pins the move table through lookup, which turns a move, an air flag and a hero into one row.
// Single rows are checked by value, whole columns by sweeping the moves and heroes, and the label
// and grouping helpers by example. A plain ground move asked for in the air yields its air row,
// while specials, air moves and the hammer keep their own. The tests share no state and can run in
// any order.
TEST(DivaderaMoveTable, LooksUpRowsWithTheAirRemapping) {
  struct Case {
    DivaderaMove move;
    bool airborne;
    DivaderaHero hero;
    std::string_view name;
    // In these rows control follows the hero and not the move: 0.36 for the fox, 0.16 for the
    // golem, 0.46 for the moth and 0.24 for the robot.
    double landing, impulseY, rise, control;
  };
  // The fox's side move is "Blazing tail" with landing 0 on the ground, but "Twin fang kick" with
  // landing 0.1 in the air. The back air has to be asked for by its own value, since an airborne
  // side never leads to it; air moves are found even with the flag false.
  const Case cases[] = {
      {DivaderaMove::side, true, DivaderaHero::fox, "Twin fang kick", 0.1, 0, 0, 0.36},
      {DivaderaMove::side, false, DivaderaHero::fox, "Blazing tail", 0, 0, 0, 0.36},
      {DivaderaMove::down, true, DivaderaHero::golem, "Granite spike", 0.24, -7, 0, 0.16},
      {DivaderaMove::down, false, DivaderaHero::golem, "Quake stomp", 0, 0, 0, 0.16},
      {DivaderaMove::upSpecial, true, DivaderaHero::moth, "Lunar cyclone", 0, 0, 19, 0.46},
      {DivaderaMove::upSpecial, false, DivaderaHero::moth, "Lunar cyclone", 0, 0, 19, 0.46},
      {DivaderaMove::downAir, false, DivaderaHero::robot, "Rocket heel", 0.2, -6, 0, 0.24},
      {DivaderaMove::backAir, false, DivaderaHero::fox, "Reverse tail lash", 0.1, 0, 0, 0.36},
      {DivaderaMove::neutral, true, DivaderaHero::moth, "Moonwheel", 0.1, 0, 0, 0.46},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    const auto& spec = DivaderaMoveSpec::lookup(c.move, c.airborne, c.hero);
    EXPECT_EQ(spec.name, c.name);
    EXPECT_DOUBLE_EQ(spec.landing, c.landing);
    EXPECT_DOUBLE_EQ(spec.impulseY, c.impulseY);
    EXPECT_DOUBLE_EQ(spec.rise, c.rise);
    EXPECT_DOUBLE_EQ(spec.control, c.control);
  }
}

TEST(DivaderaMoveTable, TheHammerIsOneRowForEveryHero) {
  for (auto hero : allDivaderaHeroes)
    for (bool airborne : {false, true}) {
      // Both flags are tried because the hammer must escape the air remapping, and its control of
      // 0.18 replaces the hero's own.
      const auto& spec = DivaderaMoveSpec::lookup(DivaderaMove::hammer, airborne, hero);
      EXPECT_EQ(spec.name, "Comet hammer");
      EXPECT_DOUBLE_EQ(spec.duration, 0.66);
      EXPECT_DOUBLE_EQ(spec.damage, 24);
      EXPECT_DOUBLE_EQ(spec.control, 0.18);
      EXPECT_DOUBLE_EQ(spec.launchY, 0.8);
    }
}

TEST(DivaderaMoveTable, NineRowsHaveNoBodyHitAndDerivedColumnsFollowTheMove) {
  int without = 0;
  for (auto move : allDivaderaMoves)
    for (auto hero : allDivaderaHeroes) {
      // The flag stays false so that each move reads its own row; with true, ground moves would
      // land on air rows and those would be counted twice.
      const auto& spec = DivaderaMoveSpec::lookup(move, false, hero);
      // Zero damage marks a row without a body hit. The count is over pairs of move and hero, not
      // over moves.
      if (spec.damage == 0) ++without;
      const bool upward = move == DivaderaMove::up || move == DivaderaMove::upSpecial || move == DivaderaMove::upAir;
      EXPECT_DOUBLE_EQ(spec.launchX, upward ? 0.3 : 1);
      // Air rows are left out because their active time varies, as the moth's 0.3 below shows.
      if (!isAir(move)) EXPECT_DOUBLE_EQ(spec.active, 0.14);
    }
  EXPECT_EQ(without, 9);
  const auto& mirror = DivaderaMoveSpec::lookup(DivaderaMove::downSpecial, false, DivaderaHero::fox);
  EXPECT_EQ(mirror.action, DivaderaMoveSpec::Action::counter);
  EXPECT_DOUBLE_EQ(mirror.reach, 2.5);
  // The same hero's down move has a different height on the ground (1.05) and in the air (2.8), so
  // the two rows can't stand in for each other.
  EXPECT_DOUBLE_EQ(DivaderaMoveSpec::lookup(DivaderaMove::down, false, DivaderaHero::fox).height, 1.05);
  EXPECT_DOUBLE_EQ(DivaderaMoveSpec::lookup(DivaderaMove::downAir, false, DivaderaHero::fox).height, 2.8);
  EXPECT_DOUBLE_EQ(DivaderaMoveSpec::lookup(DivaderaMove::neutralAir, false, DivaderaHero::moth).active, 0.3);
  EXPECT_EQ(DivaderaMoveSpec::lookup(DivaderaMove::sideSpecial, false, DivaderaHero::robot).shot, DivaderaShot::fist);
}

TEST(DivaderaMoveTable, LabelsAndGroups) {
  // Labels don't mirror the enum names: down reads "Crouching", which leaves "Down" to the down
  // special. They aren't unique keys either, as the hammer shows "Side".
  EXPECT_EQ(label(DivaderaMove::down), "Crouching");
  EXPECT_EQ(label(DivaderaMove::downSpecial), "Down");
  EXPECT_EQ(label(DivaderaMove::hammer), "Side");
  EXPECT_EQ(label(DivaderaMove::neutralSpecial), "Neutral");
  EXPECT_EQ(label(DivaderaMove::backAir), "Back air");
  // The hammer belongs to neither group, so code that splits moves into air and special must
  // expect it to fall through both.
  EXPECT_FALSE(isAir(DivaderaMove::hammer));
  EXPECT_FALSE(isSpecial(DivaderaMove::hammer));
  for (auto move : {DivaderaMove::neutral, DivaderaMove::side, DivaderaMove::up, DivaderaMove::down})
    EXPECT_FALSE(isAir(move));
  EXPECT_TRUE(isAir(DivaderaMove::downAir));
  EXPECT_TRUE(isSpecial(DivaderaMove::upSpecial));
}
