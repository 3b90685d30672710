#pragma once
// The parameters of the assistant's score tool as a JSON Schema value: the
// chat catalogue, the MCP tool list and the voice session hand it out as it
// stands; nothing validates calls against it (the score command does).
// Pure; any thread; a new value on every call.
#include "app/assistant/providers/AIJSONValue.h"

namespace Orvanta {

AIJSONValue synthScoreToolSchema();

}  // namespace Orvanta
