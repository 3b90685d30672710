/*
 * Keeps a short local list of issue reports, each made of a module id, an operation and a reason,
 * in one JSON file. requestIssueReport leads the way: it checks the arguments, asks the user
 * through the installed consent and passes the answer to the store. The store reads the whole
 * list, adds the report, drops the oldest ones beyond the limit and writes the list back. A
 * consent has to be installed beforehand, otherwise every well-formed request is refused.
 */
#include "app/commands/control/AIModuleIssueReport.h"

#include <QCoreApplication>

#include <set>
#include <system_error>

#include "app/common/DesktopModule.h"
#include "core/AtomicFile.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

QString text(const char* english) { return QCoreApplication::translate("Orvanta", english); }

AIAppControlError invalidReport() {
  return AIAppControlError::invalid(QStringLiteral(
      "Issue reports require only an allowed module, operation category, and reason category. No free text is "
      "accepted."));
}

// `what` is the verb of the sentence, "read" or "saved". Both places are filled by one arg() call,
// so a percent sign in the system's message is not mistaken for a placeholder.
AIAppControlError fileError(const char* what, const std::error_code& error) {
  return AIAppControlError::unavailable(QStringLiteral("The issue report file could not be %1: %2")
                                            .arg(QString::fromUtf8(what), QString::fromStdString(error.message())));
}

// Two ids are accepted in addition to the raw values of the desktop modules. The comparison is
// exact, including case.
bool isAllowedModule(const QString& module) {
  if (module == QLatin1String("unknown") || module == QLatin1String("wallpaper")) return true;
  for (const DesktopModule kind : desktopModuleAllCases()) {
    if (rawValueString(kind) == module) return true;
  }
  return false;
}

// A missing key, a value that is not a string and a string that names no case all give nullopt, so
// callers need only one check.
template <typename E>
std::optional<E> stringValue(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return fromRawValue<E>(found->get_ref<const std::string&>());
}

// The keys must stay the same as those decoded() looks for, or files already saved would be
// reported as damaged.
nlohmann::json encoded(const AIModuleIssueReport& report) {
  return {{"module", report.module.toStdString()},
          {"operation", std::string(rawValue(report.operation))},
          {"reason", std::string(rawValue(report.reason))}};
}

// Unlike fromArguments, this accepts any string as the module and ignores additional keys, so a
// stored report stays readable after its module has left the allowed list.
std::optional<AIModuleIssueReport> decoded(const nlohmann::json& object) {
  if (!object.is_object()) return std::nullopt;
  const auto module = object.find("module");
  const auto operation = stringValue<AIModuleIssueReport::Operation>(object, "operation");
  const auto reason = stringValue<AIModuleIssueReport::Reason>(object, "reason");
  if (module == object.end() || !module->is_string() || !operation || !reason) return std::nullopt;
  return AIModuleIssueReport{QString::fromStdString(module->get<std::string>()), *operation, *reason};
}

// Empty until installIssueReportConsent is called; requestIssueReport tests for that.
AIIssueReportConsent& installedConsent() {
  static AIIssueReportConsent consent;
  return consent;
}

}  // namespace

AIAppControlResult<AIModuleIssueReport> AIModuleIssueReport::fromArguments(const AIControlArguments& arguments) {
  // Exactly three entries, together with the three keys required below, leaves no room for another
  // key, so additional text is rejected and not silently dropped.
  if (!arguments.is_object() || arguments.size() != 3) return std::unexpected(invalidReport());
  const auto module = arguments.find("module");
  if (module == arguments.end() || !module->is_string()) return std::unexpected(invalidReport());
  const QString moduleID = QString::fromStdString(module->get<std::string>());
  const auto operation = stringValue<Operation>(arguments, "operation");
  const auto reason = stringValue<Reason>(arguments, "reason");
  if (!isAllowedModule(moduleID) || !operation || !reason) return std::unexpected(invalidReport());
  return AIModuleIssueReport{moduleID, *operation, *reason};
}

QString AIModuleIssueReport::summaryLine() const {
  return module + QStringLiteral(" \u00B7 ") + rawValueString(operation) + QStringLiteral(" \u00B7 ") +
         rawValueString(reason);
}

AIAppControlResult<QList<AIModuleIssueReport>> AIModuleIssueStore::loadReports() const {
  std::error_code error;
  // symlink_status does not follow links, so a link whose target is gone is not mistaken for a
  // missing file, which would count as an empty list.
  const auto status = std::filesystem::symlink_status(fileURL(), error);
  if (status.type() == std::filesystem::file_type::not_found) return QList<AIModuleIssueReport>{};
  if (status.type() == std::filesystem::file_type::regular) {
    // The size is checked before the content is loaded into memory. If the size cannot be
    // determined, the read below reports the failure.
    if (const auto size = std::filesystem::file_size(fileURL(), error); !error && size > maximumFileBytes) {
      return std::unexpected(
          AIAppControlError::unavailable(QStringLiteral("The issue report file exceeds its size limit.")));
    }
  }
  const auto bytes = KestrelwoodCore::readRegularFile(fileURL());
  if (!bytes) return std::unexpected(fileError("read", bytes.error()));
  const auto json = KestrelwoodCore::parseJSON(*bytes);
  if (!json || !json->is_array()) {
    return std::unexpected(AIAppControlError::unavailable(QStringLiteral("The issue report file is damaged.")));
  }
  QList<AIModuleIssueReport> reports;
  // One unreadable element fails the whole load. append() then stops as well, so it does not
  // overwrite a damaged file with a shortened list.
  for (const auto& element : *json) {
    const auto report = decoded(element);
    if (!report) {
      return std::unexpected(AIAppControlError::unavailable(QStringLiteral("The issue report file is damaged.")));
    }
    reports.append(*report);
  }
  return reports;
}

// false means that the user declined, and the file is not even read in that case; failures come
// back as errors.
AIAppControlResult<bool> AIModuleIssueStore::append(const AIModuleIssueReport& report, bool approved) const {
  if (!approved) return false;
  auto reports = loadReports();
  if (!reports) return std::unexpected(reports.error());
  reports->append(report);
  // New reports go to the end, so the oldest are at the front. With two reports too many, the
  // first two are removed.
  if (reports->size() > static_cast<qsizetype>(maximumReports)) {
    reports->remove(0, reports->size() - static_cast<qsizetype>(maximumReports));
  }
  nlohmann::json list = nlohmann::json::array();
  for (const auto& each : *reports) list.push_back(encoded(each));
  // Encoding comes before the folder and the file are touched, so a failure here leaves the disk
  // as it was.
  const auto written = KestrelwoodCore::writeJSON(
      list, {KestrelwoodCore::JSONKeyOrder::sorted, KestrelwoodCore::JSONLayout::prettyPrinted});
  if (!written) return std::unexpected(AIAppControlError::unavailable(QStringLiteral("The issue report could not be encoded.")));
  if (const auto folder = KestrelwoodCore::createDirectories(fileURL().parent_path()); !folder) {
    return std::unexpected(fileError("saved", folder.error()));
  }
  if (const auto saved = KestrelwoodCore::writeFileAtomically(fileURL(), *written); !saved) {
    return std::unexpected(fileError("saved", saved.error()));
  }
  return true;
}

QString issueReportQuestion() { return text("Save anonymous issue report?"); }

// Ends with the summary line, which shows all three values that encoded() writes, so the user sees
// the full content of the report before agreeing.
QString issueReportDetails(const AIModuleIssueReport& report) {
  return text("Only the categories below will be saved on this computer for later review. No conversation, personal "
              "content, or identifiers are included. Nothing is uploaded. Reset AI Chat history to delete these "
              "reports.") +
         QStringLiteral("\n\n") + report.summaryLine();
}

void installIssueReportConsent(AIIssueReportConsent consent) { installedConsent() = std::move(consent); }

// Both parameters are taken by value because the coroutine is suspended while the user decides,
// and references could outlive what they refer to.
QCoro::Task<AIAppControlResult<QString>> requestIssueReport(std::filesystem::path workspaceRoot,
                                                            AIControlArguments arguments) {
  const auto report = AIModuleIssueReport::fromArguments(arguments);
  if (!report) co_return std::unexpected(report.error());
  // Works on a copy, so installing another consent during the wait does not destroy the function
  // whose task is still running.
  const AIIssueReportConsent consent = installedConsent();
  if (!consent) {
    co_return std::unexpected(
        AIAppControlError::unavailable(QStringLiteral("Issue reports need the application's confirmation.")));
  }
  auto asked = consent(*report);
  const bool approved = co_await asked;
  const AIModuleIssueStore store{std::move(workspaceRoot)};
  // Also called after a refusal: append() then returns false, which leads to the declined reply
  // below.
  const auto appended = store.append(*report, approved);
  if (!appended) co_return std::unexpected(appended.error());
  if (*appended) co_return QStringLiteral("Anonymous local issue report saved. Nothing was uploaded.");
  co_return QStringLiteral("Issue report declined. Nothing was saved. Do not offer again for this incident.");
}

}  // namespace Orvanta
