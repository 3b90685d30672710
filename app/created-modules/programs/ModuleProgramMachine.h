#pragma once
// The interpreter of a validated interactive program: the current value of
// every variable, the rules that an event runs, clamping, collision tests,
// and a fault that stops it on numeric trouble. A plain value without timer,
// thread or view; its owner confines it to one thread.
//
// Nothing throws: a numeric error sets `fault` to one of the fixed texts and
// leaves every value finite and within its range. Once faulted the machine
// ignores events until its owner builds a new one.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/created-modules/programs/ModuleProgram.h"

namespace Orvanta {

// Maps by id, looked up with string views without a copy.
struct ModuleProgramIDHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <typename T>
using ModuleProgramIDMap = std::unordered_map<std::string, T, ModuleProgramIDHash, std::equal_to<>>;

// Held keys of a tick: names out of "left", "right", "up", "down", "space".
using ModuleProgramKeys = std::set<std::string, std::less<>>;

inline constexpr std::string_view divisionByZeroFault = "Division by zero. Reset to continue.";
inline constexpr std::string_view numericLimitFault = "Numeric limit reached. Reset to continue.";
inline constexpr std::string_view unsupportedOperationFault = "Unsupported operation.";

struct ModuleProgramMachine {
  explicit ModuleProgramMachine(ModuleProgram program);

  ModuleProgram program;
  std::vector<double> values;
  ModuleProgramIDMap<int> indices;
  ModuleProgramIDMap<std::vector<int>> events;
  std::vector<int> tickRules;
  ModuleProgramIDMap<int> entityIndices;
  std::optional<std::string> fault;

  void dispatchEvent(std::string_view event, const ModuleProgramKeys& keys);
  // Only declared input variables, only finite values, clamped; an "input"
  // event follows a real change.
  void setInput(std::string_view variable, double value);
  // Any declared variable, clamped, no event.
  void setValue(std::string_view variable, double value);
  bool hasRules(std::string_view event) const;
  double resolve(const ModuleProgram::Operand& operand) const;
  bool collides(const ModuleProgram::Entity& a, const ModuleProgram::Entity& b) const;

  // The value of a variable by id; none when undeclared.
  std::optional<double> value(std::string_view variable) const;

 private:
  // A distinct collision event of the tick rules and its two entities
  // (none when the event does not name two declared entities).
  struct CollisionCheck {
    std::string event;
    std::optional<std::pair<int, int>> entities;
  };
  std::vector<CollisionCheck> collisionChecks_;
  // For each tick rule, its slot in collisionChecks_ (-1: not a collision).
  std::vector<int> tickRuleCollision_;
  std::vector<char> snapshot_;

  void run(int rule);
  int indexOf(std::string_view variable) const;
};

}  // namespace Orvanta
