#pragma once
// The stored outcome of one local check of a recipe (or of a recipe kept for
// repair): the recipe, how the check stands, the stage it reached and the
// build that ran it. It never holds logs or error texts.
// Plain value; any thread.
#include <QString>

#include <array>
#include <expected>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/platform/settings/RawValueEnum.h"
#include "core/JSONCoding.h"

namespace Orvanta {

struct ModuleLocalTestReport {
  enum class Status { running, passed, failed, interrupted };

  ModuleRecipe recipe;
  Status status = Status::running;
  QString stage;
  QString hostBuild;

  // The diagnostic sentence the repair request quotes.
  QString summary() const;
  // Exactly this recipe passed on the running build.
  bool hasPassed(const ModuleRecipe& other) const;
  // The application's version, "development" without one.
  static QString currentHostBuild();

  friend bool operator==(const ModuleLocalTestReport&, const ModuleLocalTestReport&) = default;
};

template <>
struct RawValues<ModuleLocalTestReport::Status> {
  static constexpr std::array<std::string_view, 4> values{"running", "passed", "failed", "interrupted"};
};

namespace ModuleLocalTestStage {
inline constexpr const char* validation = "validation";
inline constexpr const char* storageAndInteractions = "storage and interactions";
inline constexpr const char* nativeRendering = "native rendering";
inline constexpr const char* runtimeSession = "runtime session";
inline constexpr const char* complete = "complete";
}  // namespace ModuleLocalTestStage

// One of the five stage names a stored report may hold.
bool isStoredLocalTestStage(const QString& stage);

nlohmann::ordered_json encodeJSON(const ModuleLocalTestReport& report);
// All four keys required; a status outside the four raw values fails.
std::expected<ModuleLocalTestReport, KestrelwoodCore::DecodingError> decodeModuleLocalTestReport(
    const nlohmann::json& value);

}  // namespace Orvanta
