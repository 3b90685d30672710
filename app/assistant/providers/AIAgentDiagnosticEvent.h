#pragma once
// One step of an agent turn as the diagnostics log keeps it, and its line
// form (sorted keys, ISO 8601 whole seconds, absent fields left out).
// Plain value; any thread.
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <array>
#include <cstdint>
#include <expected>
#include <optional>

#include "app/assistant/providers/AIJSONValue.h"
#include "app/platform/settings/RawValueEnum.h"

namespace Orvanta {

enum class AIAgentDiagnosticEventKind {
  turnStarted,
  providerRequest,
  providerResponse,
  assistantMessage,
  toolCall,
  toolProgress,
  toolResult,
  toolError,
  permissionResult,
  cancelled,
  sessionError,
};

template <>
struct RawValues<AIAgentDiagnosticEventKind> {
  static constexpr std::array<std::string_view, 11> values{
      "turn_started", "provider_request", "provider_response", "assistant_message", "tool_call", "tool_progress",
      "tool_result",  "tool_error",       "permission_result", "cancelled",         "session_error"};
};

struct AIAgentDiagnosticEvent {
  QUuid id;
  int schema = 1;
  QDateTime timestamp;
  QUuid conversationID;
  std::optional<QUuid> turnID;
  std::optional<QUuid> messageID;
  QString source;
  AIAgentDiagnosticEventKind kind = AIAgentDiagnosticEventKind::turnStarted;
  std::optional<QString> provider;
  std::optional<QString> model;
  std::optional<QString> action;
  std::optional<QString> module;
  std::optional<QString> command;
  std::optional<AIJSONValue> arguments;  // an object
  std::optional<QString> detail;
  std::optional<bool> success;
  std::optional<std::int64_t> durationMilliseconds;

  friend bool operator==(const AIAgentDiagnosticEvent&, const AIAgentDiagnosticEvent&) = default;
};

AIJSONValue encodeJSON(const AIAgentDiagnosticEvent& event);
std::expected<AIAgentDiagnosticEvent, KestrelwoodCore::DecodingError> decodeAIAgentDiagnosticEvent(
    const AIJSONValue& value);

// Upper-case, 36 characters.
QString uuidQString(const QUuid& id);
// "2026-12-21T10:02:24Z" / with milliseconds "2026-12-21T10:02:24.000Z".
QString internetDateTime(const QDateTime& date, bool withMilliseconds);

}  // namespace Orvanta
