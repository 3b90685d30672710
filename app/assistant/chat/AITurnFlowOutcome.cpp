/*
 * Shared building blocks for the flows of a turn: tool events, the failure outcome, transcript
 * notices, and the step that puts a finished tool exchange into the history sent to the model.
 */
#include "app/assistant/chat/AITurnFlowOutcome.h"

#include <QUuid>

#include "app/assistant/providers/OpenAIResponsesFormat.h"
#include "app/assistant/chat/AITurnVisualAttachments.h"
#include "app/platform/settings/RawValueEnum.h"

namespace Orvanta {

AIToolEventFields toolOutcomeEvent(const AIWorkspaceToolCall& call, bool success, const QString& detail) {
  AIToolEventFields event;
  event.kind = success ? AIAgentDiagnosticEventKind::toolResult : AIAgentDiagnosticEventKind::toolError;
  event.action = rawValueString(call.action);
  event.module = call.module;
  event.command = call.command;
  event.detail = detail;
  event.success = success;
  return event;
}

// Replaces the outcome but appends the event, so a success event recorded earlier in the same flow
// stays in front of the error.
void recordFailure(AITurnFlowOutcome& flow, const AIWorkspaceToolCall& call, const QString& description) {
  flow.outcome = AIToolOutcome::failed(description);
  flow.events.append(toolOutcomeEvent(call, false, description));
}

AIChatMessage transcriptNotice(const QString& text, const AIChatAttachment& attachment) {
  AIChatMessage message;
  message.id = QUuid::createUuid();
  message.role = AIChatMessage::Role::assistant;
  message.text = text;
  message.attachments = QList<AIChatAttachment>{attachment};
  message.transcriptOnly = true;
  return message;
}

void appendToolExchange(QList<AIChatMessage>& workingHistory, const AIChatReply& reply,
                        const AITurnFlowOutcome& flow) {
  // The items are added first, so that the image limit below is applied to the whole history, the
  // new images included.
  workingHistory.append(toolOutputItems(reply, flow.outcome.resultText, flow.modelAttachments));
  if (flow.modelAttachments && !flow.modelAttachments->isEmpty()) {
    workingHistory = limitInspectionImages(std::move(workingHistory));
  }
}

}  // namespace Orvanta
