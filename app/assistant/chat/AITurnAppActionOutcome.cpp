/*
 * Translates the answer of an app or memory action into a turn's outcome, tool event and activity
 * lines. Both functions only build values; the caller's recording flag is the one thing changed in
 * place.
 */
#include "app/assistant/chat/AITurnAppActionOutcome.h"

#include <QObject>

#include "app/assistant/chat/AIToolRouting.h"

namespace Orvanta {

QString moduleCommandSummary(const AIWorkspaceToolCall& call) {
  QString line = moduleCommandActivityLine(call);
  // Drops the closing ellipsis, so the summary can stand inside a sentence.
  if (line.endsWith(QChar(0x2026))) line.chop(1);
  return line;
}

AITurnFlowOutcome appActionOutcome(const AIWorkspaceToolCall& call, const AIAppActionResult& result, bool& recording) {
  AITurnFlowOutcome flow;
  const bool control = call.action == AIWorkspaceToolCall::Action::controlApp;
  if (result) {
    flow.outcome = AIToolOutcome::succeeded(*result);
    flow.events.append(toolOutcomeEvent(call, true, *result));
    // A failed stop does not get here, so the flag stays true and the recording still counts as
    // running.
    recording = recordingFlagAfterAppAction(recording, call);
    if (control) flow.activityLines.append(QObject::tr("Completed: %1.").arg(moduleCommandSummary(call)));
  } else {
    recordFailure(flow, call, result.error().description);
    // Only module commands get an activity line; reading app data ends without one.
    if (control) {
      flow.activityLines.append(
          QObject::tr("Could not complete %1: %2").arg(moduleCommandSummary(call), result.error().description));
    }
  }
  return flow;
}

AITurnFlowOutcome memoryActionOutcome(const AIWorkspaceToolCall& call, const AIAppActionResult& result) {
  AITurnFlowOutcome flow;
  if (result) {
    flow.outcome = AIToolOutcome::succeeded(*result);
    flow.events.append(toolOutcomeEvent(call, true, *result));
  } else {
    recordFailure(flow, call, result.error().description);
  }
  return flow;
}

}  // namespace Orvanta
