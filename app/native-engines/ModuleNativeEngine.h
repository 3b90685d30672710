#pragma once
// A created module's native engine: an instrument the synthesizer plays or a
// race the rally runs, declared in a recipe component's "native" section
// (schema version 9). The section comes from the assistant or the store, so
// `checkFields` (exact key sets, collection budgets) runs on the raw JSON
// before decoding and `validate` decides whether a decoded definition may
// run; both stop at the first failure and change nothing.
//
// Plain values; any thread. The parameter tables are built once, on first
// use, and read-only afterwards.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/interfaces/created-modules/ModuleCreatorError.h"
#include "app/interfaces/created-modules/ModuleRecipeSectionChecks.h"
#include "app/created-modules/programs/ModuleProgram.h"
#include "app/games/rally-engine/RallyRecords.h"
#include "app/interfaces/synth/SynthesizerStatus.h"
#include "core/JSONCoding.h"

namespace Orvanta {

struct ModuleNativeEngine {
  struct Parameter {
    std::string id;
    double value = 0;
    friend bool operator==(const Parameter&, const Parameter&) = default;
  };
  struct Control {
    std::string id;
    std::string label;
    std::string parameter;
    friend bool operator==(const Control&, const Control&) = default;
  };
  struct Button {
    std::string id;
    std::string label;
    std::string action;  // "play", "pause", "reset", "event" or "note"
    double value = 0;    // the MIDI note of a "note" button, else 0
    friend bool operator==(const Button&, const Button&) = default;
  };
  struct Binding {
    std::string variable;
    std::string parameter;
    friend bool operator==(const Binding&, const Binding&) = default;
  };
  struct Effect {
    std::string kind;
    double mix = 0;
    double amount = 0;
    double character = 0;
    friend bool operator==(const Effect&, const Effect&) = default;
  };
  struct Note {
    double beat = 0;
    double duration = 0;
    std::int64_t note = 0;
    std::int64_t velocity = 0;
    friend bool operator==(const Note&, const Note&) = default;
  };
  struct ParameterRange {
    double minimum = 0;
    double maximum = 0;
    double initial = 0;
  };
  using ParameterTable = std::map<std::string, ParameterRange, std::less<>>;

  std::string kind;    // "instrument" or "racing"
  std::string preset;  // a sound category or a rally stage
  std::int64_t seed = 0;
  std::vector<Parameter> parameters;
  std::vector<Control> controls;
  std::vector<Button> buttons;
  std::vector<Binding> bindings;
  std::vector<Effect> effects;
  std::vector<Note> sequence;
  std::optional<ModuleProgram> behavior;

  friend bool operator==(const ModuleNativeEngine&, const ModuleNativeEngine&) = default;

  static const ParameterTable& racingTable();
  static const ParameterTable& instrumentTable();
  static const std::set<std::string, std::less<>>& reservedVariables();
  static const std::set<std::string, std::less<>>& engineEvents();
  // The ids of the twelve vehicle parameters, each a `RallySetup` field.
  static const std::map<std::string, double Rally::RallySetup::*, std::less<>>& vehicleFields();

  // "Unsupported native engine fields." or "Native engine collection exceeds
  // its budget.", or the behavior program's own field error.
  static std::expected<void, ModuleCreatorError> checkFields(const nlohmann::json& raw);

  const ParameterTable& table() const { return kind == "racing" ? racingTable() : instrumentTable(); }
  // The listed value, else the kind's initial, else 0.
  double value(std::string_view parameter) const;
  // "Invalid native engine or exceeded engine budget.", "Unknown engine
  // binding." or the behavior program's own error.
  std::expected<void, ModuleCreatorError> validate() const;
  // The vehicle of a racing engine: the rally's default setup with the
  // twelve vehicle parameters set.
  Rally::RallySetup rallySetup() const;
  // The sound of an instrument engine: the synthesizer's generator run on the
  // preset, seed, character and movement, then the listed envelope and filter
  // parameters and the definition's effects (with new ids) laid over it.
  // For a validated definition (the seed is not negative).
  SynthParameters soundParameters() const;
};

inline constexpr std::string_view unsupportedNativeFieldsMessage = "Unsupported native engine fields.";
inline constexpr std::string_view nativeBudgetMessage = "Native engine collection exceeds its budget.";
inline constexpr std::string_view invalidNativeMessage = "Invalid native engine or exceeded engine budget.";
inline constexpr std::string_view unknownBindingMessage = "Unknown engine binding.";

// All ten keys, `behavior` as null when absent, so the result passes
// `checkFields` again.
nlohmann::json encodeJSON(const ModuleNativeEngine& engine);
std::expected<ModuleNativeEngine, KestrelwoodCore::DecodingError> decodeModuleNativeEngine(const nlohmann::json& value);

// The recipe's "native" section check, as the creator's validator calls it.
ModuleRecipeSectionCheck moduleNativeEngineSectionCheck();
void installModuleEngineChecks(ModuleRecipeSectionChecks& checks);

// The creator's local test of a `native` section: a racing engine's vehicles
// driven 120 steps at full throttle must stay finite, an instrument's sound
// design must be playable, and the behavior must take every engine event and
// button without a fault. The failure, none when it passed.
std::optional<ModuleCreatorError> checkNativeEngineLocally(const nlohmann::json& definition);

}  // namespace Orvanta
