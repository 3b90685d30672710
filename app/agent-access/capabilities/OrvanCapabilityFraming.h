#pragma once
// The wire forms of the runtime's two callers: the agent socket's JSON-RPC
// replies (every failure code -32000, the failure's code in "data", and only
// a capability failure's own message ever sent) and the in-app replies handed
// to the assistant ({"ok":true,"result":...,"version":2} or
// {"error":{...},"ok":false}, compact with sorted keys). Pure; any thread.
#include <optional>
#include <string>

#include "app/assistant/providers/AIJSONValue.h"
#include "app/agent-access/capabilities/OrvanCapabilityFailure.h"

namespace Orvanta {

// The assistant's runtime module's help: eight paragraphs, 3,622 bytes.
std::string_view capabilityHelpText();

OrvanCapabilityFailure revokedGrantFailure();     // "Invalid or revoked agent grant."
OrvanCapabilityFailure runtimeDisabledFailure();  // the environment switch
OrvanCapabilityFailure paramsNotObjectFailure();  // "params must be an object."

// The answer to a line that is not one JSON object nesting at most 64 deep:
// the socket gives it instead of closing in silence.
AIJSONValue unreadableRequestReply();

// The request's checks before the model is asked: the five known keys, then
// "jsonrpc" "2.0" and the token (compared in constant time). The reply "id"
// is the request's, or null.
OrvanCapabilityResult<void> checkAgentRequest(const AIJSONValue& request, std::string_view grantToken);

// {"jsonrpc":"2.0","id":id,"result":result} or the error object.
AIJSONValue agentSuccessReply(const AIJSONValue& id, AIJSONValue result);
AIJSONValue agentFailureReply(const AIJSONValue& id, const OrvanCapabilityError& error);

// The in-app entry's text for a result or an error; {"ok":false} when the
// text cannot be written. Other errors' descriptions are redacted and cut to
// 500 characters.
std::string inAppSuccessText(const AIJSONValue& result);
std::string inAppFailureText(const OrvanCapabilityError& error);

// Equal length and bytes, in time that does not depend on where they differ.
bool constantTimeEquals(std::string_view left, std::string_view right);

}  // namespace Orvanta
