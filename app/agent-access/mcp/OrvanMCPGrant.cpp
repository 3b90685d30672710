/*
 * Creates, encodes, reads back and checks the grant. The owner UUID is the root of it: the socket
 * path is derived from it both when a grant is made and when one is checked. Reading runs in
 * layers, from the file's ownership and mode through its JSON to the decoded fields, and the first
 * layer to fail supplies the error. A grant that has been read is only well formed; checkMCPGrant
 * must still confirm its token length and socket.
 */
#include "app/agent-access/mcp/OrvanMCPGrant.h"

#include <sys/stat.h>
#include <unistd.h>

#include "app/agent-access/capabilities/OrvanCapabilityJSON.h"
#include "app/agent-access/capabilities/PrivateEndpointFiles.h"
#include "core/UUID.h"

namespace Orvanta {

namespace fs = std::filesystem;
using KestrelwoodCore::UUID;

OrvanCapabilityResult<OrvanMCPGrant> makeMCPGrant() {
  OrvanMCPGrant grant;
  grant.owner = UUID::random().uuidString();
  // Each UUID text has 36 characters, so the two together give the 72 bytes that checkMCPGrant
  // demands.
  grant.token = UUID::random().uuidString() + UUID::random().uuidString();
  auto socket = mcpSocketPath(grant.owner);
  if (!socket) return std::unexpected(socket.error());
  grant.socket = std::move(*socket);
  return grant;
}

OrvanCapabilityResult<std::string> mcpSocketPath(std::string_view owner) {
  auto folder = PrivateEndpointFiles::socketFolder(KestrelwoodCore::mcpSocketFolderPrefix, owner);
  if (!folder) return std::unexpected(folder.error());
  return (*folder / PrivateEndpointFiles::socketFileName).string();
}

std::string mcpOwnerLabel(std::string_view owner) { return "mcp-" + std::string(owner); }

fs::path mcpGrantFolder(const fs::path& workspaceRoot) { return workspaceRoot / "MCP"; }
fs::path mcpGrantFilePath(const fs::path& workspaceRoot) { return mcpGrantFolder(workspaceRoot) / "grant.json"; }

std::string encodeMCPGrantFile(const OrvanMCPGrant& grant) {
  AIJSONValue json = AIJSONValue::object();
  json["owner"] = grant.owner;
  json["token"] = grant.token;
  json["socket"] = grant.socket;
  // Texts only: the writer cannot fail on them.
  return capabilityJSON(json).value_or(std::string());
}

std::expected<OrvanMCPGrant, KestrelwoodCore::DecodingError> decodeMCPGrant(const AIJSONValue& json) {
  using KestrelwoodCore::keyNotFound;
  using KestrelwoodCore::typeMismatch;
  if (!json.is_object()) return std::unexpected(typeMismatch("", "object"));
  for (const auto* key : {"owner", "token", "socket"}) {
    if (!json.contains(key)) return std::unexpected(keyNotFound(key));
    if (!json[key].is_string()) return std::unexpected(typeMismatch(key, "string"));
  }
  // Parsing and writing the UUID again brings its letters to one case, so an owner typed in
  // another case still yields the same socket path and label. Token and socket are taken over as
  // they stand.
  const auto owner = UUID::parse(json["owner"].get<std::string>());
  if (!owner) return std::unexpected(KestrelwoodCore::dataCorrupted("owner", "Attempted to decode UUID from invalid UUID string."));
  return OrvanMCPGrant{owner->uuidString(), json["token"].get<std::string>(), json["socket"].get<std::string>()};
}

// The mode must match exactly, not merely be strict enough: with 0600 expected, both 0640 and 0400
// are refused.
OrvanCapabilityResult<void> verifyPrivateItem(const fs::path& path, mode_t mode) {
  const auto refused = [&] {
    return std::unexpected<OrvanCapabilityError>(PrivateEndpointFiles::noPermissionError(path));
  };
  if (!PrivateEndpointFiles::isCleanOfSymbolicLinks(path)) return refused();
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return PrivateEndpointFiles::errnoFailure(errno, path);
  if (status.st_uid != ::getuid() || (status.st_mode & 07777) != mode) return refused();
  return {};
}

OrvanCapabilityResult<OrvanMCPGrant> readMCPGrantFile(const fs::path& file) {
  // The item is checked before its content is read, so a file with the wrong owner or mode never
  // reaches the JSON decoder.
  if (auto checked = verifyPrivateItem(file, 0600); !checked) return std::unexpected(checked.error());
  auto bytes = PrivateEndpointFiles::readPrivateFile(file, mcpGrantFileByteLimit);
  if (!bytes) return std::unexpected(bytes.error());
  const auto json = decodeAIJSONObject(*bytes);
  if (!json) return std::unexpected<OrvanCapabilityError>(OrvanSystemError{json.error().message()});
  auto grant = decodeMCPGrant(*json);
  if (!grant) return std::unexpected<OrvanCapabilityError>(OrvanSystemError{grant.error().message()});
  return std::move(*grant);
}

// Recomputes the socket path from the owner and compares the text, so a file cannot direct the
// endpoint to another path, even one that exists.
OrvanCapabilityResult<void> checkMCPGrant(const OrvanMCPGrant& grant, const fs::path& file) {
  const auto socket = mcpSocketPath(grant.owner);
  if (!socket) return std::unexpected(socket.error());
  if (grant.token.size() != mcpTokenBytes || grant.socket != *socket) {
    return std::unexpected<OrvanCapabilityError>(PrivateEndpointFiles::corruptFileError(file));
  }
  return {};
}

}  // namespace Orvanta
