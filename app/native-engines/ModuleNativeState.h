#pragma once
// A native engine's saved state: its parameters, its behavior's values, the
// instrument's sound or the race's two vehicles and stage, bound to the
// definition it was saved from by a digest. The library stores it under the
// component's id (`CreatedModule::engineStates`); every consumer validates it
// against the definition first. The digest is a stored contract: SHA-256 of
// the definition's coding written compactly with sorted keys (core's
// writeJSON), in lowercase hex.
//
// Plain values; any thread.
#include <QByteArray>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/interfaces/created-modules/ModuleCreatorError.h"
#include "app/native-engines/ModuleNativeEngine.h"
#include "core/JSONCoding.h"

namespace Orvanta {

struct ModuleNativeState {
  static constexpr qsizetype byteBudget = 32'768;

  std::string sourceDigest;
  std::vector<ModuleNativeEngine::Parameter> parameters;
  std::vector<double> values;       // one per behavior variable, in order
  std::optional<QByteArray> sound;  // instrument: the synthesizer's parameters as JSON
  std::optional<QByteArray> vehicle;  // racing: the two setups as a JSON array
  std::optional<std::string> preset;  // racing: the stage's raw name

  friend bool operator==(const ModuleNativeState&, const ModuleNativeState&) = default;

  // Fails only when the definition holds a number JSON cannot.
  static std::expected<std::string, ModuleCreatorError> digest(const ModuleNativeEngine& definition);
  // The first problem found; nothing is changed.
  std::expected<void, ModuleCreatorError> validate(const ModuleNativeEngine& definition) const;
};

inline constexpr std::string_view stateMismatchMessage = "Native saved state does not match its definition.";

nlohmann::json encodeJSON(const ModuleNativeState& state);
std::expected<ModuleNativeState, KestrelwoodCore::DecodingError> decodeModuleNativeState(const nlohmann::json& value);

// The library's check of a stored state against its component's `native`
// section: both decoded, then validated.
std::optional<ModuleCreatorError> checkNativeSavedState(const nlohmann::json& state, const nlohmann::json& definition);

}  // namespace Orvanta
