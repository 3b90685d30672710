#pragma once
// The local agent's grant: its owner identity, the secret token it sends
// with every request, its socket path and the capabilities it may use; also
// the JSON form of the private grant file "Agent Access/grant.json" under
// the AI Workspace folder. The token is never logged or shown. Pure values
// and blocking file calls; any thread.
#include <filesystem>
#include <set>
#include <string>

#include "app/assistant/providers/AIJSONValue.h"
#include "app/agent-access/capabilities/OrvanCapabilityFailure.h"
#include "core/JSONCoding.h"

namespace Orvanta {

struct OrvanCapabilityGrant {
  std::string owner;   // upper-case UUID text
  std::string token;   // two UUID texts, 72 bytes
  std::string socket;  // the socket folder for the owner + "/rpc.sock"
  std::set<std::string> capabilities;
  friend bool operator==(const OrvanCapabilityGrant&, const OrvanCapabilityGrant&) = default;
};

inline constexpr std::size_t grantFileByteLimit = 16384;

// A fresh owner and token from the system's random source; fails only
// without a runtime folder for the socket.
OrvanCapabilityResult<OrvanCapabilityGrant> makeCapabilityGrant(std::set<std::string> capabilities);
// "<runtime folder>/orvan-agent-<uid>-<owner>/rpc.sock".
OrvanCapabilityResult<std::string> agentSocketPath(std::string_view owner);
std::filesystem::path grantFolder(const std::filesystem::path& workspaceRoot);
std::filesystem::path grantFilePath(const std::filesystem::path& workspaceRoot);

AIJSONValue encodeJSON(const OrvanCapabilityGrant& grant);
std::expected<OrvanCapabilityGrant, KestrelwoodCore::DecodingError> decodeCapabilityGrant(const AIJSONValue& json);

// Start's file checks in order: a clean path, a 0700 folder and a 0600 file
// of this user, at most 16,384 bytes, a readable grant whose owner, token
// and socket path are what this user's grant must hold, and capabilities
// the catalogue knows.
OrvanCapabilityResult<OrvanCapabilityGrant> readCapabilityGrant(const std::filesystem::path& workspaceRoot);
// The Agent Access folder (0700) and the file (0600), replaced atomically.
OrvanCapabilityResult<void> writeCapabilityGrant(const std::filesystem::path& workspaceRoot,
                                                 const OrvanCapabilityGrant& grant);

}  // namespace Orvanta
