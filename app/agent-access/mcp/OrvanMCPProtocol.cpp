/*
 * Builds the JSON-RPC response objects, checks a request's outer shape and answers the initialize
 * handshake. These are pure functions over JSON values; choosing the error code and sending the
 * response are left to the caller.
 */
#include "app/agent-access/mcp/OrvanMCPProtocol.h"

#include <algorithm>

#include "app/agent-access/mcp/OrvanMCPTools.h"

namespace Orvanta {

AIJSONValue mcpErrorResponse(const AIJSONValue& id, int code, std::string_view message) {
  return AIJSONValue{{"jsonrpc", "2.0"}, {"id", id}, {"error", AIJSONValue{{"code", code}, {"message", message}}}};
}

AIJSONValue mcpSuccessResponse(const AIJSONValue& id, AIJSONValue result) {
  return AIJSONValue{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

// A missing id is accepted, as notifications have none, and so is a null one; an id that is a
// boolean, array or object is refused. Missing params pass, but an array does not.
bool isValidMCPEnvelope(const AIJSONValue& request) {
  const auto version = request.find("jsonrpc");
  const auto method = request.find("method");
  const auto params = request.find("params");
  const auto id = request.find("id");
  return version != request.end() && *version == "2.0" && method != request.end() && method->is_string() &&
         (params == request.end() || params->is_object()) &&
         (id == request.end() || id->is_string() || id->is_number() || id->is_null());
}

std::optional<AIJSONValue> mcpInitializeResult(const AIJSONValue& params) {
  const auto version = params.find("protocolVersion");
  const auto client = params.find("clientInfo");
  const auto capabilities = params.find("capabilities");
  if (version == params.end() || !version->is_string() || client == params.end() || !client->is_object() ||
      capabilities == params.end() || !capabilities->is_object()) {
    return std::nullopt;
  }
  const auto& requested = version->get_ref<const std::string&>();
  // An unknown version is not an error: the reply offers the first supported one instead, and the
  // client decides whether to go on. Only missing or mistyped fields give nullopt.
  const bool known = std::ranges::find(supportedMCPProtocolVersions, requested) != supportedMCPProtocolVersions.end();
  return AIJSONValue{
      {"protocolVersion", known ? std::string_view(requested) : supportedMCPProtocolVersions.front()},
      {"capabilities", AIJSONValue{{"tools", AIJSONValue{{"listChanged", false}}}}},
      {"serverInfo", AIJSONValue{{"name", "Orvanta"}, {"version", "1.0.0"}}},
      {"instructions", utf8(mcpServerInstructions())}};
}

}  // namespace Orvanta
