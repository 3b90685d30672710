#pragma once
// What a turn does with the answer of an app action (read_app_data,
// control_app) or a memory action: the tool event, the completion or
// failure activity line of a module command, and the assistant-started
// recording flag after a successful app action. Pure; any thread.
#include <QString>

#include "app/assistant/chat/AIAppActionPerformer.h"
#include "app/assistant/chat/AITurnFlowOutcome.h"
#include "app/assistant/providers/AIWorkspaceToolCall.h"

namespace Orvanta {

// "Import Authorized in videoEditor" (no ellipsis).
QString moduleCommandSummary(const AIWorkspaceToolCall& call);

// `recording` is updated only by a successful app action.
AITurnFlowOutcome appActionOutcome(const AIWorkspaceToolCall& call, const AIAppActionResult& result, bool& recording);
AITurnFlowOutcome memoryActionOutcome(const AIWorkspaceToolCall& call, const AIAppActionResult& result);

}  // namespace Orvanta
