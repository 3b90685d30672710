/*
 * Runs small hand-built programs through ModuleProgramMachine and reads the variables back to see
 * which rules fired. Events enter through dispatchEvent, with the held keys passed along, or
 * through setInput, which raises an input event when it changes an input's value. Rules then run
 * in order against shared variables that are clamped to their ranges, until a fault stops that
 * dispatch and later ones. The programs go to the machine without a call to validate, so rows can
 * also use operations the format refuses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/created-modules/programs/ModuleProgramMachine.h"
#include "ProgramOperands.h"

using namespace Orvanta;

namespace {

using Operand = ModuleProgram::Operand;
using OrvantaTest::lit;
using OrvantaTest::var;

// The parameters are ordered for short calls and then rearranged into the member order of Rule.
// With the defaults the rule is unconditional.
ModuleProgram::Rule rule(std::string event, std::string target, std::string operation, Operand operand,
                         std::string comparison = "always", Operand lhs = lit(0), Operand rhs = lit(0)) {
  return {std::move(event), std::move(lhs), std::move(comparison), std::move(rhs),
          std::move(target), std::move(operation), std::move(operand)};
}

// The ranges matter to the tests: a is wide enough for plain arithmetic, b clamps at 10 and -10,
// and hits counts firings. Of these variables only a is an input.
ModuleProgram program(std::vector<ModuleProgram::Rule> rules) {
  ModuleProgram p;
  p.mode = "game";
  p.variables = {{"a", "A", 5, -1'000'000, 1'000'000, true},
                 {"b", "", 3, -10, 10, false},
                 {"hits", "", 0, 0, 100, false},
                 {"flag", "", 0, 0, 1, false},
                 {"cx", "", 0, -1000, 2000, false}};
  p.buttons = {{"go", "Go"}};
  // With cx starting at 0 the two boxes are 5 apart on both axes and 10 wide, so they overlap
  // until a rule moves left away.
  p.entities = {{"left", "", "rectangle", var("cx"), lit(0), 10, 10, lit(1), {}, {}, {}},
                {"right", "", "rectangle", lit(5), lit(5), 10, 10, lit(1), {}, {}, {}}};
  p.rules = std::move(rules);
  return p;
}

// Dereferences the lookup without a check, so id must name a declared variable.
double valueOf(const ModuleProgramMachine& m, std::string_view id) { return *m.value(id); }

}  // namespace

TEST(ProgramMachine, OperationsAndComparisonsAsATable) {
  struct Case {
    std::string operation;
    double current;
    double operand;
    double expected;
    std::string_view fault = {};
  };
  // A faulting rule leaves the current value of 5 in place. Modulo keeps the sign of the dividend,
  // so -7 and 3 give -1. Absolute, sine, cosine and squareRoot work on the operand and ignore the
  // current value: absolute of -4 stores 4, whatever was there before.
  const std::vector<Case> cases = {
      {"set", 5, 7, 7},
      {"add", 5, 2, 7},
      {"subtract", 5, 2, 3},
      {"multiply", 5, 2, 10},
      {"divide", 5, 2, 2.5},
      {"divide", 5, 0, 5, divisionByZeroFault},
      {"modulo", -7, 3, -1},
      {"modulo", 5, 0, 5, divisionByZeroFault},
      {"min", 5, 2, 2},
      {"max", 5, 2, 5},
      {"absolute", 5, -4, 4},
      {"sine", 5, 0, 0},
      {"cosine", 5, 0, 1},
      {"squareRoot", 5, 0, 0},
      {"squareRoot", 5, 9, 3},
      {"squareRoot", 5, -1, 5, numericLimitFault},
      {"multiply", 999'999, 999'999, 1'000'000},  // 1e12 stays finite and is clamped
      {"power", 5, 2, 5, unsupportedOperationFault},
  };
  for (const auto& c : cases) {
    auto p = program({rule("button:go", "a", c.operation, lit(c.operand))});
    // Set before the machine is built, so the event starts from the row's value.
    p.variables[0].value = c.current;
    ModuleProgramMachine m(p);
    m.dispatchEvent("button:go", {});
    EXPECT_EQ(valueOf(m, "a"), c.expected) << c.operation << " " << c.operand;
    EXPECT_EQ(m.fault.value_or(""), c.fault) << c.operation;
  }

  struct Comparison {
    std::string name;
    double lhs;
    double rhs;
    bool holds;
  };
  // An unknown comparison such as similar simply does not hold. It raises no fault, whereas an
  // unknown operation does.
  const std::vector<Comparison> comparisons = {
      {"always", 1, 2, true},        {"equal", 2, 2, true},        {"equal", 1, 2, false},
      {"less", 1, 2, true},          {"greater", 1, 2, false},     {"notEqual", 1, 2, true},
      {"lessOrEqual", 2, 2, true},   {"greaterOrEqual", 1, 2, false}, {"similar", 1, 1, false},
  };
  for (const auto& c : comparisons) {
    // b starts at 3, so finding 1 afterwards proves that the rule ran.
    ModuleProgramMachine m(program({rule("button:go", "b", "set", lit(1), c.name, lit(c.lhs), lit(c.rhs))}));
    m.dispatchEvent("button:go", {});
    EXPECT_EQ(valueOf(m, "b") == 1, c.holds) << c.name;
    EXPECT_FALSE(m.fault);
  }
}

TEST(ProgramMachine, RulesRunInOrderAndReadEarlierWrites) {
  // If rules read the values from before the event, the last one would leave 3 + 1 = 4 and not 10.
  ModuleProgramMachine m(program({rule("button:go", "b", "set", var("a")), rule("button:go", "b", "multiply", lit(2)),
                                  rule("button:go", "b", "add", lit(1))}));
  m.dispatchEvent("button:go", {});
  EXPECT_EQ(valueOf(m, "b"), 10) << "(5 * 2 = 10, clamped to 10) + 1 clamped to 10";
  // Here add and multiply leave (3 + 1) * 2 = 8, which the final set overwrites with -20, clamped
  // to -10.
  ModuleProgramMachine reversed(program({rule("button:go", "b", "add", lit(1)), rule("button:go", "b", "multiply", lit(2)),
                                         rule("button:go", "b", "set", lit(-20))}));
  reversed.dispatchEvent("button:go", {});
  EXPECT_EQ(valueOf(reversed, "b"), -10) << "subtracting below the minimum stores the minimum";
}

TEST(ProgramMachine, FaultStopsTheDispatchAndLaterEvents) {
  ModuleProgramMachine m(program({rule("button:go", "b", "add", lit(1)), rule("button:go", "b", "divide", lit(0)),
                                  rule("button:go", "hits", "add", lit(1)), rule("tick", "hits", "add", lit(1))}));
  m.dispatchEvent("button:go", {});
  EXPECT_EQ(m.fault.value_or(""), divisionByZeroFault);
  EXPECT_EQ(valueOf(m, "b"), 4) << "the earlier rule's write stays";
  EXPECT_EQ(valueOf(m, "hits"), 0) << "later rules do not run";
  // Both events have rules that would raise hits, so its staying 0 shows that the fault outlasts
  // the dispatch that caused it.
  m.dispatchEvent("tick", {});
  m.dispatchEvent("button:go", {});
  EXPECT_EQ(valueOf(m, "hits"), 0);
  m.setInput("a", 9);
  EXPECT_EQ(valueOf(m, "a"), 9) << "inputs still store while faulted";
}

TEST(ProgramMachine, KeysFireOnlyOnTicksWhileHeld) {
  ModuleProgramMachine m(program({rule("key:left", "hits", "add", lit(1)), rule("key:space", "hits", "add", lit(10))}));
  // A held key fires again on each tick, not once per press: two ticks with left give 2. The tick
  // without keys and the button event with left held add nothing.
  m.dispatchEvent("tick", {"left"});
  m.dispatchEvent("tick", {"left"});
  m.dispatchEvent("tick", {});
  m.dispatchEvent("button:go", {"left"});
  EXPECT_EQ(valueOf(m, "hits"), 2);
  // Both key rules fire in the same tick: 2 + 1 + 10 = 13.
  m.dispatchEvent("tick", {"left", "space"});
  EXPECT_EQ(valueOf(m, "hits"), 13);
  m.dispatchEvent("input", {"left"});
  EXPECT_EQ(valueOf(m, "hits"), 13);
}

TEST(ProgramMachine, CollisionsAreJudgedBeforeTheTickMovesAnything) {
  // Moving out of the overlap in the same tick still fires the collision.
  ModuleProgramMachine m(program({rule("tick", "cx", "set", lit(500)), rule("collision:left:right", "hits", "add", lit(1)),
                                  rule("collision:left:right", "flag", "set", lit(1))}));
  // Contact is judged while cx is still 0. The tick rule then moves left to 500, yet both
  // collision rules still run, once each.
  m.dispatchEvent("tick", {});
  EXPECT_EQ(valueOf(m, "hits"), 1);
  EXPECT_EQ(valueOf(m, "flag"), 1);
  // This tick starts with cx at 500, far from right at 5, so no collision event is raised.
  m.dispatchEvent("tick", {});
  EXPECT_EQ(valueOf(m, "hits"), 1) << "apart now";
}

TEST(ProgramMachine, CollisionTestsAsATable) {
  struct Case {
    const char* name;
    std::string shapeA, shapeB;
    double ax, bx;
    std::optional<double> za, zb;
    double depth;
    double visibleA;
    bool expected;
  };
  // In the plane, boxes must really overlap: 10 wide and 10 apart is a miss. In z, touching is
  // enough: depth 10 hits at a distance of 10 and misses at 10.5. Unclamped, z values of 5000 and
  // 995 would lie 4005 apart, so the hit in that row depends on clamping.
  const std::vector<Case> cases = {
      {"flat overlap", "rectangle", "ellipse", 0, 5, {}, {}, 10, 1, true},
      {"flat apart", "rectangle", "triangle", 0, 50, {}, {}, 10, 1, false},
      {"edges only touch", "rectangle", "rectangle", 0, 10, {}, {}, 10, 1, false},
      {"invisible never collides", "rectangle", "rectangle", 0, 5, {}, {}, 10, 0, false},
      {"flat and wire never", "rectangle", "wireCube", 0, 5, 0, 0, 10, 1, false},
      {"wire overlap and near", "wireCube", "wireSphere", 0, 5, 0, 10, 10, 1, true},
      {"wire overlap but far in z", "wireCube", "wireSphere", 0, 5, 0, 10.5, 10, 1, false},
      {"wire apart whatever z", "wireCube", "wireSphere", 0, 50, 0, 0, 10, 1, false},
      {"wire z is clamped", "wireCube", "wireSphere", 0, 5, 5000, 995, 10, 1, true},
      {"wire without z", "wireCube", "wireSphere", 0, 5, {}, 0, 10, 1, false},
  };
  for (const auto& c : cases) {
    auto p = program({rule("collision:left:right", "hits", "add", lit(1))});
    auto& a = p.entities[0];
    auto& b = p.entities[1];
    a.shape = c.shapeA;
    b.shape = c.shapeB;
    a.x = lit(c.ax);
    b.x = lit(c.bx);
    // Puts both shapes at the same height, leaving x, z, shape and visibility to decide.
    b.y = lit(0);
    a.visible = lit(c.visibleA);
    // Depth is set together with z, so a row without z leaves both empty.
    if (c.za) a.z = lit(*c.za), a.depth = c.depth;
    if (c.zb) b.z = lit(*c.zb), b.depth = c.depth;
    ModuleProgramMachine m(p);
    // Visibility is combined with the result here, so the row with the hidden shape proves nothing
    // about collides itself. The tick below shows that a hidden entity raises no event.
    EXPECT_EQ(m.collides(p.entities[0], p.entities[1]) && c.visibleA > 0, c.expected) << c.name;
    m.dispatchEvent("tick", {});
    EXPECT_EQ(valueOf(m, "hits"), c.expected ? 1 : 0) << c.name;
  }
}

TEST(ProgramMachine, InputsValuesAndLookups) {
  ModuleProgramMachine m(program({rule("input", "hits", "add", lit(1)), rule("engine:tick", "hits", "add", lit(5))}));
  m.setInput("a", 5);  // equal to the current value: nothing
  EXPECT_EQ(valueOf(m, "hits"), 0);
  // The stored value goes from 5 to the maximum, which counts as a change and fires the input rule
  // once.
  m.setInput("a", 2e6);
  EXPECT_EQ(valueOf(m, "a"), 1'000'000) << "clamped";
  EXPECT_EQ(valueOf(m, "hits"), 1);
  m.setInput("b", 1);  // not an input
  // NaN is dropped before it can be stored or raise an event, as is a write to an unknown id.
  m.setInput("a", std::nan(""));
  m.setInput("nope", 1);
  EXPECT_EQ(valueOf(m, "b"), 3);
  EXPECT_EQ(valueOf(m, "hits"), 1);
  m.setValue("b", 50);
  EXPECT_EQ(valueOf(m, "b"), 10) << "setValue writes any variable, clamped, with no event";
  EXPECT_EQ(valueOf(m, "hits"), 1);
  EXPECT_TRUE(m.hasRules("engine:tick"));
  EXPECT_FALSE(m.hasRules("engine:note"));
  EXPECT_EQ(m.resolve(var("b")), 10);
  // An operand naming an unknown variable falls back to its literal value, here 4.
  EXPECT_EQ(m.resolve({"nope", 4}), 4);
  // The engine:tick rule does not count as a tick rule, despite the ending of its event name.
  EXPECT_EQ(m.tickRules.size(), 0u);
}
