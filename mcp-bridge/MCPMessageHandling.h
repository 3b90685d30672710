#pragma once
// What the bridge does with one complete input line: the JSON-RPC checks, the
// handshake gate, the token added to what it forwards, and the error objects
// it answers on its own account.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "mcp-bridge/MCPGrant.h"

namespace OrvantaMCP {

inline constexpr std::size_t forwardLimit = 65'535;
inline constexpr std::size_t inputLineLimit = 65'000;

// A string or a number (not a Boolean).
bool isUsableID(const nlohmann::json& id);
// Base64 of the id's compact JSON; none for an unusable id.
std::optional<std::string> pendingKey(const nlohmann::json& id);

std::optional<std::string> errorResponse(const nlohmann::json& id, int code, std::string_view message);
std::optional<std::string> oversizeResponse(const nlohmann::json& id, std::size_t limitBytes);

// The reply line (without its newline), or none when nothing is due.
std::optional<std::string> handleMessage(std::string_view line, const MCPGrant& grant, bool& initialized,
                                         bool& initializeAccepted);

}  // namespace OrvantaMCP
