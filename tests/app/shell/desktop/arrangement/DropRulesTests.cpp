// The pure arrangement rules: where a pointer lands on a drop area, and
// what a drop, a move or a swap makes of both stacks.
#include <gtest/gtest.h>

#include "app/kit/cards/DesktopModuleDrop.h"
#include "app/model/ModuleMenu.h"

using namespace Orvanta;
using Position = DesktopModuleDrop::Position;

namespace {

// Checks the arithmetic and list handling behind drag and drop with plain values, so no widget or
// model is built. Two tables drive the first half: one maps a pointer height to a position within
// a drop area, the other feeds such a position, a dragged card and an optional target into the
// rule that returns new stacks. The later tests call the swap and move rules directly, then follow
// created modules both ways: from a library into the stacks, and from the stacks back into the
// stored document. Refusals come back as an empty optional, which differs from stacks that happen
// to be unchanged.
struct PositionCase {
  double height;
  double y;
  Position expected;
};

class DropPosition : public ::testing::TestWithParam<PositionCase> {};

TEST_P(DropPosition, FollowsTheBandsAndTheMiddle) {
  const auto& c = GetParam();
  // The function takes the pointer first and the height second, the reverse of the field order in
  // the table rows.
  EXPECT_EQ(arrangementDropPosition(c.y, c.height), c.expected) << "h=" << c.height << " y=" << c.y;
}

// Band edges are inclusive and the exact middle belongs to the lower half. With height 100 a
// quarter would be 25, so the cap decides: 24 is still above while 25 is centre, and from the
// bottom 100 - 24 = 76 is below while 75 is centre.
INSTANTIATE_TEST_SUITE_P(Bands, DropPosition,
                         ::testing::Values(
                             // A 40-point area has 10-point bands.
                             PositionCase{40, 10, Position::above}, PositionCase{40, 30, Position::below},
                             PositionCase{40, 19.9, Position::centerAbove}, PositionCase{40, 20, Position::centerBelow},
                             // The band stops at 24 points, not a quarter of 200.
                             PositionCase{200, 24, Position::above}, PositionCase{200, 30, Position::centerAbove},
                             PositionCase{200, 176, Position::below}, PositionCase{200, 175, Position::centerBelow},
                             // The 24-point cap holds for 100 points too.
                             PositionCase{100, 24, Position::above}, PositionCase{100, 25, Position::centerAbove},
                             PositionCase{100, 50, Position::centerBelow}, PositionCase{100, 75, Position::centerBelow},
                             PositionCase{100, 76, Position::below},
                             PositionCase{100, 0, Position::above}, PositionCase{100, 100, Position::below}));

// Both sides are entered even when a list is empty, so an expected result states an emptied stack
// explicitly.
DesktopArrangement stacks(QStringList left, QStringList right) {
  return {{DesktopSide::left, std::move(left)}, {DesktopSide::right, std::move(right)}};
}

struct DropCase {
  const char* name;
  DesktopArrangement before;
  QString dragged;
  // Empty when the drop lands on no card; the dragged card then goes to the end of the stack named
  // by side, whatever the position.
  std::optional<QString> target;
  // The stack that receives the card. A target that is not listed in this stack makes the drop
  // refuse.
  DesktopSide side;
  Position position;
  // Empty means the drop is refused; otherwise it holds both stacks in full, including the one
  // that should not change.
  std::optional<DesktopArrangement> expected;
};

class Dropping : public ::testing::TestWithParam<DropCase> {};

TEST_P(Dropping, GivesTheNewStacksOrNothing) {
  const auto& c = GetParam();
  EXPECT_EQ(DesktopModuleDrop::dropping(c.dragged, c.target, c.side, c.position, c.before), c.expected) << c.name;
}

// Four cards on the left give both direct neighbours and cards two apart, which the centre
// positions treat differently. Changing this order changes the expected stacks of most rows and of
// the direct calls below.
const DesktopArrangement base = stacks({"clock", "moon", "tides", "notepad"}, {"weather"});

// For an insert, the dragged card leaves its stack first and the place is then counted from the
// target. Clock on the lower centre of tides leaves moon, tides, notepad and goes in after tides.
// Tides dropped below moon ends where it began, and that still yields stacks equal to the base,
// not a refusal.
INSTANTIATE_TEST_SUITE_P(
    Table, Dropping,
    ::testing::Values(
        DropCase{"onto itself", base, "moon", "moon", DesktopSide::left, Position::above, std::nullopt},
        // A card listed twice would be duplicated or lost by any move.
        DropCase{"listed in two stacks", stacks({"clock", "moon"}, {"moon"}), "moon", "clock", DesktopSide::left,
                 Position::above, std::nullopt},
        DropCase{"not listed", base, "calculator", "clock", DesktopSide::left, Position::above, std::nullopt},
        DropCase{"target in the other stack only", base, "moon", "weather", DesktopSide::left, Position::above,
                 std::nullopt},
        DropCase{"centre of the neighbour below swaps", base, "clock", "moon", DesktopSide::left,
                 Position::centerAbove, stacks({"moon", "clock", "tides", "notepad"}, {"weather"})},
        DropCase{"centre of the neighbour above swaps", base, "tides", "moon", DesktopSide::left,
                 Position::centerBelow, stacks({"clock", "tides", "moon", "notepad"}, {"weather"})},
        DropCase{"centre two away inserts before", base, "clock", "tides", DesktopSide::left,
                 Position::centerAbove, stacks({"moon", "clock", "tides", "notepad"}, {"weather"})},
        DropCase{"centre two away inserts after", base, "clock", "tides", DesktopSide::left,
                 Position::centerBelow, stacks({"moon", "tides", "clock", "notepad"}, {"weather"})},
        DropCase{"top band of the neighbour inserts, no swap", base, "tides", "moon", DesktopSide::left,
                 Position::below, stacks({"clock", "moon", "tides", "notepad"}, {"weather"})},
        DropCase{"onto a card of the other stack", base, "moon", "weather", DesktopSide::right, Position::below,
                 stacks({"clock", "tides", "notepad"}, {"weather", "moon"})},
        // Neighbours only within a stack: across stacks the centre inserts.
        DropCase{"centre across stacks inserts", stacks({"clock"}, {"weather"}), "clock", "weather",
                 DesktopSide::right, Position::centerAbove, stacks({}, {"clock", "weather"})},
        DropCase{"end of an empty stack", stacks({"clock", "moon"}, {}), "moon", std::nullopt, DesktopSide::right,
                 Position::above, stacks({"clock"}, {"moon"})},
        DropCase{"end of its own stack", base, "clock", std::nullopt, DesktopSide::left, Position::below,
                 stacks({"moon", "tides", "notepad", "clock"}, {"weather"})},
        DropCase{"created entry", stacks({"clock", "created:00000000-0000-4000-8000-000000000001"}, {}),
                 "created:00000000-0000-4000-8000-000000000001", "clock", DesktopSide::left, Position::above,
                 stacks({"created:00000000-0000-4000-8000-000000000001", "clock"}, {})}));

TEST(DesktopModuleDrop, SwapAndMoveRefuseWhatTheyCannotDoCleanly) {
  // Adjacent only within one stack, whichever order.
  EXPECT_TRUE(DesktopModuleDrop::areAdjacent("moon", "clock", base));
  // These two would touch if the stacks were joined end to end: notepad is last on the left and
  // weather first on the right.
  EXPECT_FALSE(DesktopModuleDrop::areAdjacent("notepad", "weather", base));
  // A swap needs no adjacency and works across stacks; each card takes the other's exact place.
  EXPECT_EQ(DesktopModuleDrop::swapping("clock", "weather", base),
            stacks({"weather", "moon", "tides", "notepad"}, {"clock"}));
  EXPECT_EQ(DesktopModuleDrop::swapping("clock", "clock", base), std::nullopt);
  // With clock listed twice there is no single place to trade, so the swap is refused.
  EXPECT_EQ(DesktopModuleDrop::swapping("clock", "moon", stacks({"clock", "moon"}, {"clock"})), std::nullopt);

  // With a target, the card is inserted before it; without one, as in the next call, it is
  // appended to the given side.
  EXPECT_EQ(DesktopModuleDrop::moving("notepad", QString("moon"), DesktopSide::left, base),
            stacks({"clock", "notepad", "moon", "tides"}, {"weather"}));
  EXPECT_EQ(DesktopModuleDrop::moving("clock", std::nullopt, DesktopSide::right, base),
            stacks({"moon", "tides", "notepad"}, {"weather", "clock"}));
  EXPECT_EQ(DesktopModuleDrop::moving("clock", QString("clock"), DesktopSide::left, base), std::nullopt);
  // Weather exists, but on the right, and the target is looked for only in the side passed in.
  EXPECT_EQ(DesktopModuleDrop::moving("clock", QString("weather"), DesktopSide::left, base), std::nullopt);
  EXPECT_EQ(DesktopModuleDrop::removingAll("a", {"a", "b", "a"}), QStringList{"b"});
}

// The number is padded to twelve digits to end the id, so equal numbers give equal ids and 1 gives
// the id spelled out in the drop table.
CreatedModule created(int n, bool visible, std::optional<DesktopSide> side, std::optional<DesktopModule> before) {
  CreatedModule module;
  module.id = QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
  module.recipe.name = QStringLiteral("Made %1").arg(n);
  module.visible = visible;
  module.desktopSide = side;
  module.desktopBefore = before;
  return module;
}

QString idOf(const CreatedModule& module) { return createdModuleIdentifier(module.id); }

TEST(DesktopModuleDrop, MergesCreatedModulesIntoTheirStacks) {
  const auto beforeMoon = created(1, true, DesktopSide::left, DesktopModule::moon);
  // Weather is not among the built-in modules passed for the left, so this one falls to the end of
  // the stack.
  const auto beforeHidden = created(2, true, DesktopSide::left, DesktopModule::weather);
  const auto noSide = created(3, true, std::nullopt, std::nullopt);
  // Its side and anchor would put it ahead of clock, so only the visible flag keeps it out of the
  // expected list.
  const auto invisible = created(4, false, DesktopSide::left, DesktopModule::clock);
  const QList<CreatedModule> library{beforeMoon, beforeHidden, noSide, invisible};

  EXPECT_EQ(DesktopModuleDrop::arrangement(DesktopSide::left, {DesktopModule::clock, DesktopModule::moon}, library),
            (QStringList{"clock", idOf(beforeMoon), "moon", idOf(beforeHidden)}));
  // Without a side a created module stands on the right.
  EXPECT_EQ(DesktopModuleDrop::arrangement(DesktopSide::right, {DesktopModule::tides}, library),
            (QStringList{"tides", idOf(noSide)}));
}

TEST(DesktopModuleDrop, WritesCreatedPlacesBackFromTheStacks) {
  const auto first = created(1, true, DesktopSide::right, std::nullopt);
  const auto second = created(2, true, DesktopSide::right, std::nullopt);
  const auto third = created(3, true, DesktopSide::right, DesktopModule::moon);
  const auto unplaced = created(4, false, DesktopSide::right, DesktopModule::tides);
  // The stored order is the reverse of the stacks, so the indexes checked below hold only if the
  // list is reordered: left stack, right stack, then modules in neither.
  ModuleCreatorDocument document{{unplaced, third, second, first}};

  // The first module stands before two created ones and then the clock;
  // one is listed twice and is placed once, where it first stands.
  DesktopModuleDrop::applyCreatedPlacement(
      stacks({idOf(first), idOf(second), "clock", idOf(second)}, {"moon", idOf(third)}), document);

  ASSERT_EQ(document.installed.size(), 4);
  EXPECT_EQ(document.installed[0].id, first.id);
  EXPECT_EQ(document.installed[0].desktopSide, DesktopSide::left);
  EXPECT_EQ(document.installed[0].desktopBefore, DesktopModule::clock);
  // Its second listing is last on the left, with nothing after it; had that one counted, the
  // anchor would be empty instead of clock.
  EXPECT_EQ(document.installed[1].id, second.id);
  EXPECT_EQ(document.installed[1].desktopBefore, DesktopModule::clock);
  EXPECT_EQ(document.installed[2].id, third.id);
  EXPECT_EQ(document.installed[2].desktopSide, DesktopSide::right);
  EXPECT_EQ(document.installed[2].desktopBefore, std::nullopt);  // last in its stack
  // A module in neither stack keeps every field, including its old side and anchor, and moves
  // behind the placed ones.
  EXPECT_EQ(document.installed[3], unplaced);

  // Showing a module also clears its old anchor, tides, so it stands at the end of its new side.
  DesktopModuleDrop::showCreatedModule(unplaced.id, DesktopSide::left, document);
  EXPECT_TRUE(document.installed[3].visible);
  EXPECT_EQ(document.installed[3].desktopSide, DesktopSide::left);
  EXPECT_EQ(document.installed[3].desktopBefore, std::nullopt);
  const auto unchanged = document;
  // A fresh random id matches no installed module, and the document must then stay equal to the
  // copy taken before.
  DesktopModuleDrop::showCreatedModule(QUuid::createUuid(), DesktopSide::left, document);
  EXPECT_EQ(document, unchanged);
}

}  // namespace
