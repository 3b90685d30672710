/*
 * Decides for one complete line whether the bridge answers it, forwards it with the grant's token
 * or stays silent. handleMessage checks the JSON-RPC shape, then the handshake, then the size, and
 * only then calls forwardToApplication. The two flags belong to the caller and carry the handshake
 * from line to line: an initialize reply with a result sets initializeAccepted, and a later
 * notifications/initialized sets initialized, which opens the other methods.
 */
#include "mcp-bridge/MCPMessageHandling.h"

#include "mcp-bridge/MCPApplicationClient.h"
#include "core/JSONWriter.h"

namespace OrvantaMCP {
using nlohmann::json;

namespace {

constexpr std::string_view unavailableMessage =
    "Orvanta connection unavailable or timed out. Check access locally and inspect state before retrying an action.";

std::optional<std::string> serialized(const json& value) {
  try {
    return value.dump();
  } catch (const json::exception&) {
    return std::nullopt;  // text that is not UTF-8
  }
}

std::string base64(std::string_view bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap round for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // Without the casts a byte above 0x7F could be negative as a char and spoil the higher bits.
    const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += {alphabet[n >> 18 & 63], alphabet[n >> 12 & 63], alphabet[n >> 6 & 63], alphabet[n & 63]};
  }
  // One byte left gives two letters and two signs of padding: 0x37 splits into 13 and 48, so Nw==.
  if (i + 1 == bytes.size()) {
    const unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    out += {alphabet[n >> 18 & 63], alphabet[n >> 12 & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += {alphabet[n >> 18 & 63], alphabet[n >> 12 & 63], alphabet[n >> 6 & 63], '='};
  }
  return out;
}

std::optional<std::string> withToken(json message, const MCPGrant& grant) {
  // The message is a copy, and a token member the client sent itself is replaced.
  message["token"] = grant.token;
  return serialized(message);
}

}  // namespace

bool isUsableID(const json& id) { return id.is_string() || id.is_number(); }

std::optional<std::string> pendingKey(const json& id) {
  if (!isUsableID(id)) return std::nullopt;
  // The dump keeps a string's quotes, so the number 7 gives Nw== while the string "7" gives Ijci,
  // and the two never collide.
  const auto text = serialized(id);
  if (!text) return std::nullopt;
  return base64(*text);
}

std::optional<std::string> errorResponse(const json& id, int code, std::string_view message) {
  return serialized(json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

// The reply states that no command ran, so it may be used only for a request that has not been
// forwarded.
std::optional<std::string> oversizeResponse(const json& id, std::size_t limitBytes) {
  const std::string message = "MCP request exceeds the " + std::to_string(limitBytes) +
                              "-byte JSON limit. No command was executed. Split the request into smaller calls or "
                              "use compact motifs/patterns for music.";
  return serialized(json{{"jsonrpc", "2.0"},
                         {"id", id},
                         {"error",
                          {{"code", -32004},
                           {"message", message},
                           {"data", {{"limitBytes", limitBytes}, {"commandExecuted", false}}}}}});
}

std::optional<std::string> handleMessage(std::string_view line, const MCPGrant& grant, bool& initialized,
                                         bool& initializeAccepted) {
  const json message = KestrelwoodCore::parseJSON(line).value_or(json());
  // An array of requests ends here too, with the same answer as text that does not parse.
  if (!message.is_object()) return errorResponse(nullptr, -32700, "Parse error");

  const auto idMember = message.find("id");
  const bool isRequest = idMember != message.end();
  const json id = isRequest ? *idMember : json(nullptr);
  const auto version = message.find("jsonrpc");
  const auto methodMember = message.find("method");
  const auto params = message.find("params");
  // The order matters: each iterator is compared with end before it is read. An id that is present
  // but null makes the request invalid and is not treated as a notification.
  if (version == message.end() || *version != "2.0" || methodMember == message.end() ||
      !methodMember->is_string() || (params != message.end() && !params->is_object()) ||
      (isRequest && !isUsableID(id))) {
    return errorResponse(nullptr, -32600, "Invalid request");
  }
  const std::string& method = methodMember->get_ref<const std::string&>();

  if (!isRequest) {
    // Notifications are never answered; only a cancellation after the
    // handshake reaches the application, and its reply is dropped.
    if (method == "notifications/initialized") {
      // Without an accepted initialize before it, this notification changes nothing.
      if (initializeAccepted) initialized = true;
    } else if (method == "notifications/cancelled" && initialized) {
      if (const auto forwarded = withToken(message, grant)) (void)forwardToApplication(*forwarded, grant);
    }
    return std::nullopt;
  }

  // A ping is forwarded even before the handshake.
  if (method != "initialize" && method != "ping" && !initialized) {
    return errorResponse(id, -32002, "Initialize the MCP connection first");
  }
  if (method == "initialize" && initializeAccepted) {
    return errorResponse(id, -32600, "Connection is already initialized");
  }
  const auto forwarded = withToken(message, grant);
  if (!forwarded) return errorResponse(id, -32001, unavailableMessage);
  // Measured with the token inside, as that is the text to be sent.
  if (forwarded->size() > forwardLimit) return oversizeResponse(id, forwardLimit);
  auto reply = forwardToApplication(*forwarded, grant);
  // A connection still turned away after the retries is as unavailable as
  // any other failed exchange.
  if (!reply) return errorResponse(id, -32001, unavailableMessage);
  if (method == "initialize") {
    const auto parsed = KestrelwoodCore::parseJSON(*reply);
    if (!parsed) return errorResponse(id, -32001, unavailableMessage);
    // An error reply leaves the flag unset, so the client may send initialize again.
    if (parsed->is_object() && parsed->contains("result")) initializeAccepted = true;
  }
  // Apart from initialize, replies are passed on as they came, without being parsed here.
  return std::move(*reply);
}

}  // namespace OrvantaMCP
