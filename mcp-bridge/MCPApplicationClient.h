#pragma once
// One exchange with the application's MCP socket: connect, check the peer is
// this user, send one line, read one line back, close. A connection the
// application turns away unread (every slot busy) is tried again for about
// two seconds, then fails as busy. No state; any thread.
#include <span>
#include <string>
#include <string_view>

#include "mcp-bridge/MCPGrant.h"

namespace OrvantaMCP {

inline constexpr std::size_t replyLimit = 2'097'152;

// The reply without its newline.
MCPResult<std::string> forwardToApplication(std::string_view message, const MCPGrant& grant);

MCPResult<void> sendAll(std::span<const char> bytes, int descriptor);

}  // namespace OrvantaMCP
