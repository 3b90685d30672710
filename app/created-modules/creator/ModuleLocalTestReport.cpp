/*
 * Turns a local check's outcome into JSON, back again, and into a readable sentence, and decides
 * whether an earlier pass still counts. The build text stored in a report is later compared with
 * currentHostBuild, so a pass lapses when the application version changes.
 */
#include "app/created-modules/creator/ModuleLocalTestReport.h"

#include <QCoreApplication>

#include "app/created-modules/creator/ModuleRecipeCoding.h"

namespace Orvanta {

using KestrelwoodCore::DecodingError;
using Json = nlohmann::json;

QString ModuleLocalTestReport::summary() const {
  return QStringLiteral("Local module check: ") + rawValueString(status) + QStringLiteral(". Stage: ") + stage +
         QStringLiteral(". App build: ") + hostBuild +
         QStringLiteral(". An interrupted check does not prove the module caused a crash. No raw system logs were "
                        "collected.");
}

// The whole recipe is compared, so any difference in it calls for a new check. The stage is not
// considered.
bool ModuleLocalTestReport::hasPassed(const ModuleRecipe& other) const {
  return status == Status::passed && recipe == other && hostBuild == currentHostBuild();
}

QString ModuleLocalTestReport::currentHostBuild() {
  const QString version = QCoreApplication::applicationVersion();
  // Builds without a version share this text, so a pass from one of them still counts in another.
  return version.isEmpty() ? QStringLiteral("development") : version;
}

bool isStoredLocalTestStage(const QString& stage) {
  namespace S = ModuleLocalTestStage;
  // The match is exact and case-sensitive. The decoder below does not call this, so a caller that
  // cares about the stage name must test it separately.
  for (const char* name : {S::validation, S::storageAndInteractions, S::nativeRendering, S::runtimeSession, S::complete})
    if (stage == QLatin1StringView(name)) return true;
  return false;
}

nlohmann::ordered_json encodeJSON(const ModuleLocalTestReport& report) {
  return nlohmann::ordered_json{{"recipe", encodeJSON(report.recipe)},
                                {"status", std::string(rawValue(report.status))},
                                {"stage", report.stage.toStdString()},
                                {"hostBuild", report.hostBuild.toStdString()}};
}

std::expected<ModuleLocalTestReport, DecodingError> decodeModuleLocalTestReport(const Json& value) {
  if (!value.is_object()) return std::unexpected(KestrelwoodCore::typeMismatch("", "a Dictionary"));
  // Presence is settled first because indexing a const JSON object with a missing key is not
  // allowed. A null passes this test, so a null status is reported as a type mismatch, not as
  // missing.
  for (const char* key : {"recipe", "status", "stage", "hostBuild"})
    if (!value.contains(key)) return std::unexpected(KestrelwoodCore::keyNotFound(key));
  auto recipe = decodeModuleRecipe(value["recipe"]);
  if (!recipe) return std::unexpected(nestedDecodingError(recipe.error(), "recipe"));
  // Tested before the reads below, since get would throw on a value that is not a string.
  for (const char* key : {"status", "stage", "hostBuild"})
    if (!value[key].is_string()) return std::unexpected(KestrelwoodCore::typeMismatch(key, "a String"));
  const auto status = fromRawValue<ModuleLocalTestReport::Status>(value["status"].get<std::string>());
  if (!status)
    return std::unexpected(KestrelwoodCore::dataCorrupted("status", "Cannot initialize Status from invalid String value."));
  return ModuleLocalTestReport{std::move(*recipe), *status, QString::fromStdString(value["stage"].get<std::string>()),
                               QString::fromStdString(value["hostBuild"].get<std::string>())};
}

}  // namespace Orvanta
