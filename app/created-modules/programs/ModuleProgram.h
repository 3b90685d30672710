#pragma once
// An interactive program: numeric variables, push buttons, drawable entities
// and event rules, held in a recipe component under "program". The program
// grows with the recipe's schema version (camera and wire solids from 6,
// larger collections and engine events from 9), so both checks take it.
//
// decodeFields() checks the raw JSON before typed decoding; validate() is
// the semantic check a program passes before it is installed or its values
// saved. Both stop at the first failure with one fixed message and never
// change the program. Plain values; any thread.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/interfaces/created-modules/ModuleCreatorError.h"
#include "core/JSONCoding.h"

namespace Orvanta {

struct ModuleProgram {
  struct Variable {
    std::string id;
    std::string label;  // empty: internal, not shown
    double value = 0;
    double minimum = 0;
    double maximum = 0;
    bool input = false;
    friend bool operator==(const Variable&, const Variable&) = default;
  };

  struct Button {
    std::string id;
    std::string label;
    friend bool operator==(const Button&, const Button&) = default;
  };

  // An empty `variable` is the literal `value`.
  struct Operand {
    std::string variable;
    double value = 0;
    friend bool operator==(const Operand&, const Operand&) = default;
  };

  struct Entity {
    std::string id;
    std::string label;
    std::string shape;
    Operand x;
    Operand y;
    double width = 0;
    double height = 0;
    Operand visible;
    std::optional<Operand> z;
    std::optional<double> depth;
    std::optional<Operand> rotation;
    bool isWireSolid() const { return shape.starts_with("wire"); }
    friend bool operator==(const Entity&, const Entity&) = default;
  };

  struct Rule {
    std::string event;
    Operand lhs;
    std::string comparison;
    Operand rhs;
    std::string target;
    std::string operation;
    Operand operand;
    friend bool operator==(const Rule&, const Rule&) = default;
  };

  // Angles in radians.
  struct Camera {
    Operand yaw;
    Operand elevation;
    friend bool operator==(const Camera&, const Camera&) = default;
  };

  std::string mode;  // "app" or "game"
  std::vector<Variable> variables;
  std::vector<Button> buttons;
  std::vector<Entity> entities;
  std::vector<Rule> rules;
  std::optional<Camera> camera;

  friend bool operator==(const ModuleProgram&, const ModuleProgram&) = default;

  // The raw JSON's field sets and collections; "Unsupported interactive
  // program fields." or "Invalid program collection.".
  static std::expected<void, ModuleCreatorError> decodeFields(const nlohmann::json& raw, std::int64_t schemaVersion);

  // "Invalid interactive program or exceeded runtime budget." on any
  // semantic failure.
  std::expected<void, ModuleCreatorError> validate(std::int64_t schemaVersion, bool engineEvents) const;

  static bool isValidOperand(std::string_view variable, double value,
                             const std::unordered_set<std::string>& declaredVariables);
  // Any Unicode scalar below U+0020.
  static bool containsControlCharacter(std::string_view text);
  // A lowercase letter, then lowercase letters, digits or "_"; at most 40.
  // Worlds name their vehicles by the same rule.
  static bool isIdentifier(std::string_view id);
};

inline constexpr std::string_view unsupportedProgramFieldsMessage = "Unsupported interactive program fields.";
inline constexpr std::string_view invalidProgramCollectionMessage = "Invalid program collection.";
inline constexpr std::string_view invalidProgramMessage = "Invalid interactive program or exceeded runtime budget.";

// The typed coding with the program's own keys; optional fields are left
// out when absent.
nlohmann::json encodeJSON(const ModuleProgram& program);
std::expected<ModuleProgram, KestrelwoodCore::DecodingError> decodeModuleProgram(const nlohmann::json& value);

}  // namespace Orvanta
