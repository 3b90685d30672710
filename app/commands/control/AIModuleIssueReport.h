#pragma once
// Anonymous local issue reports: a module identifier and two fixed
// categories, never free text, appended after the user approves to
// "Diagnostics/ModuleIssueReports.json" in the AI Workspace (at most 100,
// oldest first). Clearing the chat history removes the Diagnostics folder.
//
// Values; the store reads and writes on the calling thread (the main thread
// for the command). Failures: AIAppControlError with the fixed texts; a file
// fault comes back as `unavailable` with the system's reason, and the old
// file stays as it was.
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/commands/control/AIControlArguments.h"

namespace Orvanta {

struct AIModuleIssueReport {
  enum class Operation { read, playback, edit, configure, presentation, import_export, other };
  enum class Reason { tool_error, unsupported, unavailable, incorrect_result, other };

  QString module;
  Operation operation = Operation::other;
  Reason reason = Reason::other;

  // Exactly "module", "operation" and "reason", each a string of its set.
  static AIAppControlResult<AIModuleIssueReport> fromArguments(const AIControlArguments& arguments);
  // "clock · read · tool_error", the line the confirmation shows.
  QString summaryLine() const;

  friend bool operator==(const AIModuleIssueReport&, const AIModuleIssueReport&) = default;
};

template <>
struct RawValues<AIModuleIssueReport::Operation> {
  static constexpr std::array<std::string_view, 7> values{"read",         "playback",      "edit", "configure",
                                                          "presentation", "import_export", "other"};
};

template <>
struct RawValues<AIModuleIssueReport::Reason> {
  static constexpr std::array<std::string_view, 5> values{"tool_error", "unsupported", "unavailable",
                                                          "incorrect_result", "other"};
};

struct AIModuleIssueStore {
  static constexpr std::size_t maximumReports = 100;
  static constexpr std::uintmax_t maximumFileBytes = 65'536;

  std::filesystem::path rootURL;

  std::filesystem::path fileURL() const { return rootURL / "Diagnostics" / "ModuleIssueReports.json"; }
  // Empty when there is no file.
  AIAppControlResult<QList<AIModuleIssueReport>> loadReports() const;
  // Writes only when approved; returns `approved`.
  AIAppControlResult<bool> append(const AIModuleIssueReport& report, bool approved) const;
};

// The confirmation's question and its informative text (the consent line,
// a blank line, the summary line).
QString issueReportQuestion();
QString issueReportDetails(const AIModuleIssueReport& report);

// Asks the user whether to save the report; true only for an explicit yes.
// The application installs its dialog at start; without one the command
// is refused and nothing is saved.
using AIIssueReportConsent = std::function<QCoro::Task<bool>(AIModuleIssueReport report)>;
void installIssueReportConsent(AIIssueReportConsent consent);

// The command report_failure of assistantSupport.
QCoro::Task<AIAppControlResult<QString>> requestIssueReport(std::filesystem::path workspaceRoot,
                                                            AIControlArguments arguments);

}  // namespace Orvanta
