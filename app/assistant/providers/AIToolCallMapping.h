#pragma once
// Turns a provider's native call of a catalogue tool into the assistant's
// own action, returned as the envelope text {"tessarine_tool": {...}} that
// the chat session parses like a text tool call. Checks only what building
// the action needs; nothing is carried out here. Pure; any thread.
#include <QString>

#include "app/assistant/providers/AIChatRecords.h"
#include "app/assistant/providers/AIClientError.h"
#include "app/assistant/providers/AIJSONValue.h"
#include "app/assistant/providers/AIWorkspaceToolCall.h"

namespace Orvanta {

// The action a call maps to. Unknown names and missing or mistyped members
// fail with invalidResponse; scope, recording, preset and control argument
// errors with AIAppControlError; memory checks with invalidMemory.
AIClientResult<AIWorkspaceToolCall> toolCallAction(const QString& name, const AIJSONValue& arguments);

AIClientResult<QString> toolCallEnvelope(const QString& name, const AIJSONValue& arguments);
// The arguments as JSON text of an object; other text fails with the
// decoder's error.
AIClientResult<QString> toolCallEnvelope(const QString& name, const QString& argumentsJSON);

// The reply of a provider's one tool call: the envelope text, or the error
// that kept the call from being mapped (an unknown name, arguments that do
// not decode or fit the tool), which fails the provider call.
AIClientResult<AIChatReply> toolCallReply(const QString& name, const AIJSONValue& arguments);
AIClientResult<AIChatReply> toolCallReply(const QString& name, const QString& argumentsJSON);

}  // namespace Orvanta
