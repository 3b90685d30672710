#pragma once
// The JSON-RPC 2.0 forms of the MCP endpoint that do not depend on its
// state: error responses, the envelope check, the initialize result and the
// protocol versions it speaks. Pure; any thread.
#include <array>
#include <string_view>

#include "app/assistant/providers/AIJSONValue.h"

namespace Orvanta {

// Newest first; an unknown requested version is answered with the first.
inline constexpr std::array<std::string_view, 4> supportedMCPProtocolVersions{"2025-11-25", "2025-06-18",
                                                                              "2025-03-26", "2024-11-05"};

// {"jsonrpc":"2.0","id":id,"error":{"code":code,"message":message}}
AIJSONValue mcpErrorResponse(const AIJSONValue& id, int code, std::string_view message);
// {"jsonrpc":"2.0","id":id,"result":result}
AIJSONValue mcpSuccessResponse(const AIJSONValue& id, AIJSONValue result);

// "jsonrpc" "2.0", a string "method", "params" an object when present and an
// id that is a string, a number or null.
bool isValidMCPEnvelope(const AIJSONValue& request);

// The initialize result for the parameters, or nothing when "protocolVersion",
// "clientInfo" or "capabilities" is missing or of the wrong kind.
std::optional<AIJSONValue> mcpInitializeResult(const AIJSONValue& params);

}  // namespace Orvanta
