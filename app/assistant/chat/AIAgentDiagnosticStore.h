#pragma once
// The agent diagnostics: a sanitised JSON Lines log of every step of an
// agent turn ("Diagnostics/AgentEvents.jsonl" under the AI Workspace, one
// previous generation at 2,000,000 bytes), read back per conversation, and
// markdown debug reports of one conversation (the newest twelve kept).
// Nothing secret reaches the disk: texts are redacted and cut, arguments
// bounded; the folder is 0700 and its files 0600.
//
// Owner: the chat session (a value over a root folder; no state in memory).
// Thread: main thread for the file operations; redact() from any thread.
// Failures: the file system's std::error_code (encoding: invalid_argument).
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <expected>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/assistant/providers/AIAgentDiagnosticEvent.h"
#include "app/assistant/workspace/AIConversationRecord.h"

namespace Orvanta {

inline constexpr std::uintmax_t diagnosticLogRotationBytes = 2'000'000;
inline constexpr int retainedDebugReports = 12;

class AIAgentDiagnosticStore {
 public:
  explicit AIAgentDiagnosticStore(std::filesystem::path rootURL) : rootURL_(std::move(rootURL)) {}

  const std::filesystem::path& rootURL() const { return rootURL_; }
  std::filesystem::path directoryURL() const { return rootURL_ / "Diagnostics"; }
  std::filesystem::path logURL() const { return directoryURL() / "AgentEvents.jsonl"; }
  std::filesystem::path previousLogURL() const { return directoryURL() / "AgentEvents.previous.jsonl"; }
  std::filesystem::path reportsURL() const { return directoryURL() / "Reports"; }

  std::expected<void, std::error_code> record(const AIAgentDiagnosticEvent& event) const;
  // Both generations, earliest first; undecodable lines are skipped.
  std::expected<QList<AIAgentDiagnosticEvent>, std::error_code> events(std::optional<QUuid> conversationID) const;
  // Deletes the "Diagnostics" folder with the logs and the reports.
  std::expected<void, std::error_code> removeAll() const;

  std::expected<std::filesystem::path, std::error_code> writeDebugReport(const AIConversationRecord& record) const;
  static QString debugReportMarkdown(const AIConversationRecord& record, const QList<AIAgentDiagnosticEvent>& events);
  static QString reportTimestamp(const QDateTime& date);
  std::expected<void, std::error_code> pruneReports() const;

  // Home folder to "~"; credentials, keys and bearer tokens to markers. A
  // text the rules cannot finish within their matching budget comes back as
  // "[REDACTED]" alone.
  static QString redact(const QString& text);
  // The copy that is written: schema 1, texts redacted and cut, arguments
  // bounded, no negative duration.
  static AIAgentDiagnosticEvent sanitized(const AIAgentDiagnosticEvent& event);
  static AIJSONValue sanitizedObject(const AIJSONValue& object, int depth);
  // The first `limit` characters, a line feed and "[TRUNCATED]" when longer.
  static QString truncated(const QString& text, qsizetype limit);
  // redact() over the whole text, then truncated().
  static QString redactedPrefix(const QString& text, qsizetype limit);

 private:
  std::expected<void, std::error_code> ensureDirectory() const;
  std::expected<void, std::error_code> rotateIfNeeded() const;

  std::filesystem::path rootURL_;
};

}  // namespace Orvanta
