/*
 * Runs a program: it holds one current value per variable and changes those values when events
 * fire rules. The constructor resolves event names and collision pairs to indices once, so
 * `program` and its collections must keep their order afterwards. dispatchEvent() picks the rules
 * and run() applies them in program order, each seeing what the earlier ones wrote. The first
 * fault ends the event and blocks later ones, while values already written stay.
 */
#include "app/created-modules/programs/ModuleProgramMachine.h"

#include <algorithm>
#include <cmath>

namespace Orvanta {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

// Taking the text's end as a last colon lets one loop handle the final part: for "collision:a:b"
// the third round ends at 13, and start becomes 14, past the size, which stops the loop.
std::vector<std::string_view> splitDroppingEmpty(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto colon = std::min(text.find(':', start), text.size());
    if (colon > start) parts.push_back(text.substr(start, colon - start));
    start = colon + 1;
  }
  return parts;
}

// The flat overlap test; rectangles that only share an edge do not meet.
bool rectanglesIntersect(double ax, double ay, double aw, double ah, double bx, double by, double bw, double bh) {
  return ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah;
}

}  // namespace

// A rule's index goes into `events` under its exact name and, for ticks, keys and collisions, also
// into `tickRules`. Both lists keep program order, which decides whose write comes last.
ModuleProgramMachine::ModuleProgramMachine(ModuleProgram programValue) : program(std::move(programValue)) {
  const auto& rules = program.rules;
  for (int i = 0; i < int(rules.size()); ++i) {
    const auto& event = rules[std::size_t(i)].event;
    events[event].push_back(i);
    if (event == "tick" || startsWith(event, "key:") || startsWith(event, "collision:")) tickRules.push_back(i);
  }
  for (int i = 0; i < int(program.entities.size()); ++i) entityIndices.try_emplace(program.entities[std::size_t(i)].id, i);
  values.reserve(program.variables.size());
  for (int i = 0; i < int(program.variables.size()); ++i) {
    indices.try_emplace(program.variables[std::size_t(i)].id, i);
    values.push_back(program.variables[std::size_t(i)].value);
  }

  // Each distinct collision event is judged once per tick.
  std::unordered_map<std::string_view, int> slotOfEvent;
  // `tickRuleCollision_` runs parallel to `tickRules`, so every tick rule adds exactly one entry,
  // with -1 for those that are no collision. Rules on "collision:a:b", "tick" and "collision:a:b"
  // give 0, -1, 0 and a single check.
  for (int rule : tickRules) {
    const auto& event = rules[std::size_t(rule)].event;
    if (!startsWith(event, "collision:")) {
      tickRuleCollision_.push_back(-1);
      continue;
    }
    const auto [slot, added] = slotOfEvent.try_emplace(event, int(collisionChecks_.size()));
    if (added) {
      CollisionCheck check{event, std::nullopt};
      const auto parts = splitDroppingEmpty(event);
      // If the event does not name two known entities, the pair stays empty and the check reports
      // no hit.
      if (parts.size() == 3) {
        const auto a = entityIndices.find(parts[1]);
        const auto b = entityIndices.find(parts[2]);
        if (a != entityIndices.end() && b != entityIndices.end()) check.entities = std::pair(a->second, b->second);
      }
      collisionChecks_.push_back(std::move(check));
    }
    tickRuleCollision_.push_back(slot->second);
  }
  snapshot_.assign(collisionChecks_.size(), 0);
}

int ModuleProgramMachine::indexOf(std::string_view variable) const {
  const auto found = indices.find(variable);
  return found == indices.end() ? -1 : found->second;
}

std::optional<double> ModuleProgramMachine::value(std::string_view variable) const {
  const int index = indexOf(variable);
  if (index < 0) return std::nullopt;
  return values[std::size_t(index)];
}

// An unknown variable falls back to the operand's own number instead of raising a fault.
double ModuleProgramMachine::resolve(const ModuleProgram::Operand& operand) const {
  if (operand.variable.empty()) return operand.value;
  const int index = indexOf(operand.variable);
  return index < 0 ? operand.value : values[std::size_t(index)];
}

bool ModuleProgramMachine::hasRules(std::string_view event) const { return events.contains(event); }

// Tests position and size only; visibility is the caller's part. Positions are clamped first, so
// an x of 3000 counts as 2000, while widths and heights are taken as declared.
bool ModuleProgramMachine::collides(const ModuleProgram::Entity& a, const ModuleProgram::Entity& b) const {
  if (a.isWireSolid() != b.isWireSolid()) return false;
  const auto place = [this](const ModuleProgram::Operand& o) { return std::clamp(resolve(o), -1000.0, 2000.0); };
  if (!rectanglesIntersect(place(a.x), place(a.y), a.width, a.height, place(b.x), place(b.y), b.width, b.height))
    return false;
  if (!a.isWireSolid()) return true;
  if (!a.z || !a.depth || !b.z || !b.depth) return false;
  const double za = std::clamp(resolve(*a.z), -1000.0, 1000.0);
  const double zb = std::clamp(resolve(*b.z), -1000.0, 1000.0);
  // Unlike x and y, z is the middle of the solid, and touching counts: at z 0 and 10 with depths
  // of 10 each, the distance 10 equals half the sum and the solids meet.
  return std::abs(za - zb) <= (*a.depth + *b.depth) / 2;
}

void ModuleProgramMachine::dispatchEvent(std::string_view event, const ModuleProgramKeys& keys) {
  if (fault) return;
  if (event == "tick") {
    // Collisions are judged on the values before any rule of the tick runs.
    for (std::size_t i = 0; i < collisionChecks_.size(); ++i) {
      const auto& check = collisionChecks_[i];
      bool hit = false;
      if (check.entities) {
        const auto& a = program.entities[std::size_t(check.entities->first)];
        const auto& b = program.entities[std::size_t(check.entities->second)];
        hit = resolve(a.visible) > 0 && resolve(b.visible) > 0 && collides(a, b);
      }
      snapshot_[i] = hit;
    }
    // Reads the stored collision results, so a rule that moves an entity cannot change which
    // collision rules fire in the same tick. The values that later rules compute with do change at
    // once.
    for (std::size_t i = 0; i < tickRules.size() && !fault; ++i) {
      const int rule = tickRules[i];
      const std::string_view ruleEvent = program.rules[std::size_t(rule)].event;
      // Once ticks and collisions are ruled out, only "key:" events remain in `tickRules`, which
      // is why cutting four characters leaves the key's name: "key:left" becomes "left".
      bool fires = false;
      if (ruleEvent == "tick") fires = true;
      else if (tickRuleCollision_[i] >= 0) fires = snapshot_[std::size_t(tickRuleCollision_[i])] != 0;
      else fires = keys.contains(ruleEvent.substr(4));
      if (fires) run(rule);
    }
    return;
  }
  const auto found = events.find(event);
  if (found == events.end()) return;
  for (int rule : found->second) {
    if (fault) return;
    run(rule);
  }
}

// Applies one rule if its comparison holds. An unknown target or comparison makes the rule do
// nothing, but an unknown operation is a fault.
void ModuleProgramMachine::run(int ruleIndex) {
  const auto& rule = program.rules[std::size_t(ruleIndex)];
  const int target = indexOf(rule.target);
  if (target < 0) return;
  const double lhs = resolve(rule.lhs);
  const double rhs = resolve(rule.rhs);
  const std::string_view comparison = rule.comparison;
  bool holds = false;
  if (comparison == "always") holds = true;
  else if (comparison == "equal") holds = lhs == rhs;
  else if (comparison == "less") holds = lhs < rhs;
  else if (comparison == "greater") holds = lhs > rhs;
  else if (comparison == "notEqual") holds = lhs != rhs;
  else if (comparison == "lessOrEqual") holds = lhs <= rhs;
  else if (comparison == "greaterOrEqual") holds = lhs >= rhs;
  if (!holds) return;

  // `o` is the operand and `c` the target's current value. Absolute, sine, cosine and square root
  // use `o` alone: with c = 5 and o = -2, "add" gives 3 and "absolute" gives 2.
  const double o = resolve(rule.operand);
  const double c = values[std::size_t(target)];
  const std::string_view operation = rule.operation;
  double result = 0;
  if (operation == "set") result = o;
  else if (operation == "add") result = c + o;
  else if (operation == "subtract") result = c - o;
  else if (operation == "multiply") result = c * o;
  else if (operation == "divide" || operation == "modulo") {
    if (o == 0) {
      fault = std::string(divisionByZeroFault);
      return;
    }
    // The remainder takes the sign of the current value: -7 modulo 3 gives -1, not 2.
    result = operation == "divide" ? c / o : std::fmod(c, o);
  } else if (operation == "min") result = std::min(o, c);
  else if (operation == "max") result = std::max(o, c);
  else if (operation == "absolute") result = std::abs(o);
  else if (operation == "sine") result = std::sin(o);
  else if (operation == "cosine") result = std::cos(o);
  else if (operation == "squareRoot") {
    if (o < 0) {
      fault = std::string(numericLimitFault);
      return;
    }
    result = std::sqrt(o);
  } else {
    fault = std::string(unsupportedOperationFault);
    return;
  }
  // Only a result that is not finite is a fault. A finite one outside the variable's range is
  // clamped below: 95 plus 10 with a maximum of 100 stores 100.
  if (!std::isfinite(result)) {
    fault = std::string(numericLimitFault);
    return;
  }
  const auto& variable = program.variables[std::size_t(target)];
  values[std::size_t(target)] = std::min(std::max(result, variable.minimum), variable.maximum);
}

// Ignores variables not marked as input. The comparison uses the clamped value, so entering 15 for
// a variable already at its maximum of 10 fires no rules.
void ModuleProgramMachine::setInput(std::string_view variable, double value) {
  const int index = indexOf(variable);
  if (!std::isfinite(value) || index < 0 || !program.variables[std::size_t(index)].input) return;
  const auto& declared = program.variables[std::size_t(index)];
  const double clamped = std::min(std::max(value, declared.minimum), declared.maximum);
  if (clamped == values[std::size_t(index)]) return;
  // Stored before the dispatch, so that "input" rules read the new value. After a fault the value
  // is still stored, but no rule runs.
  values[std::size_t(index)] = clamped;
  dispatchEvent("input", {});
}

// Sets any declared variable, input or not, and fires no event, so rules see the value only when a
// later event runs them.
void ModuleProgramMachine::setValue(std::string_view variable, double value) {
  const int index = indexOf(variable);
  if (!std::isfinite(value) || index < 0) return;
  const auto& declared = program.variables[std::size_t(index)];
  values[std::size_t(index)] = std::min(std::max(value, declared.minimum), declared.maximum);
}

}  // namespace Orvanta
