#pragma once
// The MCP endpoint's grant: its owner identity (which names the socket's
// folder and the owner label "mcp-<OWNER>" of MCP work in the capability
// runtime), the token every request carries and the socket path; and its
// private file "MCP/grant.json" under the AI Workspace folder, which the
// OrvantaMCP bridge reads. The token is never logged or shown. Pure values
// and blocking file calls; any thread.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/assistant/providers/AIJSONValue.h"
#include "app/agent-access/capabilities/OrvanCapabilityFailure.h"

namespace Orvanta {

struct OrvanMCPGrant {
  std::string owner;   // upper-case UUID text
  std::string token;   // two upper-case UUID texts, 72 bytes
  std::string socket;  // mcpSocketPath(owner)
  friend bool operator==(const OrvanMCPGrant&, const OrvanMCPGrant&) = default;
};

inline constexpr std::size_t mcpGrantFileByteLimit = 4096;
inline constexpr std::size_t mcpTokenBytes = 72;

// A fresh owner and token from the system's random source; fails only
// without a runtime folder for the socket.
OrvanCapabilityResult<OrvanMCPGrant> makeMCPGrant();
// "<runtime folder>/orvan-mcp-<uid>-<OWNER>/rpc.sock", the one path a grant
// may name; the bridge checks it by the same rule.
OrvanCapabilityResult<std::string> mcpSocketPath(std::string_view owner);
// The label under which the capability runtime keeps MCP work.
std::string mcpOwnerLabel(std::string_view owner);
std::filesystem::path mcpGrantFolder(const std::filesystem::path& workspaceRoot);
std::filesystem::path mcpGrantFilePath(const std::filesystem::path& workspaceRoot);

// {"owner":…,"token":…,"socket":…} in that order; compact, "/" as "\/".
std::string encodeMCPGrantFile(const OrvanMCPGrant& grant);
std::expected<OrvanMCPGrant, KestrelwoodCore::DecodingError> decodeMCPGrant(const AIJSONValue& json);

// The item is reached through no symbolic link, belongs to the real user and
// has exactly `mode`; a failing stat is passed on, the rest is "no permission".
OrvanCapabilityResult<void> verifyPrivateItem(const std::filesystem::path& path, mode_t mode);

// The private-item check with 0600, at most 4,096 bytes, then the JSON
// decoded; start adds the token and socket checks (checkMCPGrant).
OrvanCapabilityResult<OrvanMCPGrant> readMCPGrantFile(const std::filesystem::path& file);
// A 72-byte token and this user's socket path for the owner; else "corrupt
// file" (or the runtime folder's refusal).
OrvanCapabilityResult<void> checkMCPGrant(const OrvanMCPGrant& grant, const std::filesystem::path& file);

}  // namespace Orvanta
