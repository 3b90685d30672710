#pragma once
// What a turn does with a provider reply: the final answer, or the one tool
// call it carries and which flow runs it; the two calls the session answers
// by itself, the activity line of a module command, the fields of the
// tool-call diagnostic event, the outcome text of a failing tool, and the
// recording flag a recorder command leaves behind. Pure; any thread.
#include <QString>

#include <optional>

#include "app/assistant/providers/AIAgentDiagnosticEvent.h"
#include "app/assistant/providers/AIChatRecords.h"
#include "app/assistant/providers/AIJSONValue.h"
#include "app/assistant/chat/AITurnPrompt.h"
#include "app/assistant/providers/AIWorkspaceToolCall.h"

namespace Orvanta {

enum class AIToolRoute {
  workspaceService,    // the file actions, on the workspace service
  imageGeneration,     // with the user's key
  answeredBySession,   // image generation on the hosted connection, compaction requests
  appData,             // read_app_data through the app-action performer
  appControl,          // control_app through the performer, after its activity line
  memoryAction,        // the five user-memory actions
};

AIToolRoute toolRoute(AIWorkspaceToolCall::Action action, AITurnConnection connection);

// The tool-event fields a flow sets; the turn adds time, ids, source and
// (on the tool call) provider and model.
struct AIToolEventFields {
  AIAgentDiagnosticEventKind kind = AIAgentDiagnosticEventKind::toolCall;
  QString action;  // the action's raw name
  std::optional<QString> module;
  std::optional<QString> command;
  std::optional<AIJSONValue> arguments;
  std::optional<QString> detail;
  std::optional<bool> success;
  friend bool operator==(const AIToolEventFields&, const AIToolEventFields&) = default;
};

// Written when a reply carries a call: detail is the scope, else the path,
// else the project.
AIToolEventFields toolCallEventFields(const AIWorkspaceToolCall& call);

struct AIToolOutcome {
  QString resultText;
  bool success = true;

  static AIToolOutcome succeeded(QString resultText) { return {std::move(resultText), true}; }
  // "Tool failed: " and the error's localized description.
  static AIToolOutcome failed(const QString& description);
  friend bool operator==(const AIToolOutcome&, const AIToolOutcome&) = default;
};

inline constexpr const char* hostedImageGenerationUnavailableText =
    "Image generation is unavailable in the managed AI text connection.";
inline constexpr const char* compactionManagedText =
    "Conversation compaction is managed automatically by Orvanta. Continue with the user's request.";

// The outcome and its event for a call the session answers itself.
struct AISessionToolAnswer {
  AIToolOutcome outcome;
  AIToolEventFields event;
  friend bool operator==(const AISessionToolAnswer&, const AISessionToolAnswer&) = default;
};

// Present exactly when toolRoute(...) is answeredBySession.
std::optional<AISessionToolAnswer> sessionToolAnswer(const AIWorkspaceToolCall& call, AITurnConnection connection);

// A reply that asks for a tool, with everything decided before it runs.
struct AIToolRequest {
  AIWorkspaceToolCall call;
  AIToolRoute route = AIToolRoute::workspaceService;
  AIToolEventFields toolCallEvent;
  std::optional<AISessionToolAnswer> sessionAnswer;  // for answeredBySession
  std::optional<QString> activityLine;               // for appControl, then one yield
  friend bool operator==(const AIToolRequest&, const AIToolRequest&) = default;
};

// Nothing when the reply is the final answer: no envelope, or one that does
// not decode (two envelopes, an unknown action); its whole text is then the
// assistant's message. A tool reply's text is never shown.
std::optional<AIToolRequest> interpretReply(const AIChatReply& reply, AITurnConnection connection);

// "Set Tempo in synthesizer…" for module synthesizer, command set_tempo;
// "Action in Orvanta…" without either. Without the "Activity · " prefix.
QString moduleCommandActivityLine(const AIWorkspaceToolCall& call);

// The assistant-started recording flag after a successful app action:
// audioRecorder start sets it, stop clears it (exact, case-sensitive);
// everything else keeps it.
bool recordingFlagAfterAppAction(bool startedRecording, const AIWorkspaceToolCall& call);
// control_app {module "audioRecorder", command "stop"} and nothing else: how
// an early ending stops a recording the assistant left running.
AIWorkspaceToolCall recorderStopCall();

}  // namespace Orvanta
