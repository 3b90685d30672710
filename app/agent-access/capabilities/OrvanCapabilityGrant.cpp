/*
 * Creates the local agent's grant and moves it to and from its private file. The socket path is
 * derived from the owner, which lets reading recompute it and compare it with the stored one.
 * Decoding checks only the shape of the JSON; readCapabilityGrant adds the checks on the file, the
 * owner, the token length and the capability ids. Reading and writing both refuse paths that go
 * through symbolic links.
 */
#include "app/agent-access/capabilities/OrvanCapabilityGrant.h"

#include <sys/stat.h>

#include "app/agent-access/capabilities/OrvanCapabilities.h"
#include "app/agent-access/capabilities/OrvanCapabilityJSON.h"
#include "app/agent-access/capabilities/PrivateEndpointFiles.h"
#include "core/UUID.h"

namespace Orvanta {

namespace fs = std::filesystem;
using KestrelwoodCore::UUID;

OrvanCapabilityResult<OrvanCapabilityGrant> makeCapabilityGrant(std::set<std::string> capabilities) {
  OrvanCapabilityGrant grant;
  grant.owner = UUID::random().uuidString();
  // Each UUID text has 36 characters, so the token has 36 + 36 = 72, the exact length
  // readCapabilityGrant demands. Changing this form would make it reject newly written files.
  grant.token = UUID::random().uuidString() + UUID::random().uuidString();
  auto socket = agentSocketPath(grant.owner);
  if (!socket) return std::unexpected(socket.error());
  grant.socket = std::move(*socket);
  grant.capabilities = std::move(capabilities);
  return grant;
}

// The same owner must give the same path on each call, because a stored grant is compared with a
// freshly derived one.
OrvanCapabilityResult<std::string> agentSocketPath(std::string_view owner) {
  auto folder = PrivateEndpointFiles::socketFolder(KestrelwoodCore::agentSocketFolderPrefix, owner);
  if (!folder) return std::unexpected(folder.error());
  return (*folder / PrivateEndpointFiles::socketFileName).string();
}

fs::path grantFolder(const fs::path& workspaceRoot) { return workspaceRoot / "Agent Access"; }
fs::path grantFilePath(const fs::path& workspaceRoot) { return grantFolder(workspaceRoot) / "grant.json"; }

AIJSONValue encodeJSON(const OrvanCapabilityGrant& grant) {
  AIJSONValue json = AIJSONValue::object();
  json["owner"] = grant.owner;
  json["token"] = grant.token;
  json["socket"] = grant.socket;
  // The set is written as an array in sorted order, so equal grants give equal JSON.
  json["capabilities"] = grant.capabilities;
  return json;
}

// Each key is tested for presence and type before its value is taken, and the first problem is
// returned: an empty object reports "owner" as missing. Unknown keys are ignored, repeated
// capabilities collapse in the set, and an empty array is accepted.
std::expected<OrvanCapabilityGrant, KestrelwoodCore::DecodingError> decodeCapabilityGrant(const AIJSONValue& json) {
  using KestrelwoodCore::keyNotFound;
  using KestrelwoodCore::typeMismatch;
  if (!json.is_object()) return std::unexpected(typeMismatch("", "object"));
  OrvanCapabilityGrant grant;
  for (const auto* key : {"owner", "token", "socket"}) {
    if (!json.contains(key)) return std::unexpected(keyNotFound(key));
    if (!json[key].is_string()) return std::unexpected(typeMismatch(key, "string"));
  }
  if (!json.contains("capabilities")) return std::unexpected(keyNotFound("capabilities"));
  if (!json["capabilities"].is_array()) return std::unexpected(typeMismatch("capabilities", "array"));
  for (const auto& id : json["capabilities"]) {
    if (!id.is_string()) return std::unexpected(typeMismatch("capabilities", "string"));
    grant.capabilities.insert(id.get<std::string>());
  }
  grant.owner = json["owner"].get<std::string>();
  grant.token = json["token"].get<std::string>();
  grant.socket = json["socket"].get<std::string>();
  return grant;
}

OrvanCapabilityResult<OrvanCapabilityGrant> readCapabilityGrant(const fs::path& workspaceRoot) {
  const fs::path file = grantFilePath(workspaceRoot);
  const auto corrupt = [&] {
    return std::unexpected<OrvanCapabilityError>(PrivateEndpointFiles::corruptFileError(file));
  };
  if (!PrivateEndpointFiles::isCleanOfSymbolicLinks(file)) return corrupt();
  // The token is a secret: a grant others could read, or could have swapped
  // in through a folder open to them, is not one this user made.
  if (auto folder = PrivateEndpointFiles::verifyPrivateItem(grantFolder(workspaceRoot), 0700); !folder) {
    return std::unexpected(folder.error());
  }
  // Ownership and mode are verified before the file is opened for its contents, so nothing is
  // parsed from a file that fails them.
  if (auto item = PrivateEndpointFiles::verifyPrivateItem(file, 0600); !item) return std::unexpected(item.error());
  auto bytes = PrivateEndpointFiles::readPrivateFile(file, grantFileByteLimit);
  if (!bytes) return std::unexpected(bytes.error());
  const auto json = decodeAIJSONObject(*bytes);
  if (!json) return std::unexpected<OrvanCapabilityError>(OrvanSystemError{json.error().message()});
  auto grant = decodeCapabilityGrant(*json);
  if (!grant) return std::unexpected<OrvanCapabilityError>(OrvanSystemError{grant.error().message()});
  const auto socket = agentSocketPath(grant->owner);
  if (!socket) return std::unexpected(socket.error());
  // The shape was right, but these values must also fit together. A stored socket path that
  // differs from the one derived for this owner is treated as corruption, not followed.
  if (!UUID::parse(grant->owner) || grant->token.size() != 72 || grant->socket != *socket) {
    return corrupt();
  }
  // One unknown id refuses the whole grant; it is not dropped from the set.
  for (const auto& id : grant->capabilities) {
    if (auto known = OrvanCapabilities::definition(id); !known) return std::unexpected(known.error());
  }
  return std::move(*grant);
}

OrvanCapabilityResult<void> writeCapabilityGrant(const fs::path& workspaceRoot, const OrvanCapabilityGrant& grant) {
  // Tested before the folder is prepared, so that no folder is created or changed through a link.
  if (!PrivateEndpointFiles::isCleanOfSymbolicLinks(grantFolder(workspaceRoot))) {
    return capabilityFailure("storage_path", "Agent access storage cannot use symbolic links.");
  }
  if (auto folder = PrivateEndpointFiles::preparePrivateFolder(grantFolder(workspaceRoot)); !folder) return folder;
  const auto bytes = capabilityJSON(encodeJSON(grant));
  return PrivateEndpointFiles::writePrivateFile(grantFilePath(workspaceRoot), *bytes);  // texts only: always writable
}

}  // namespace Orvanta
