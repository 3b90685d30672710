/*
 * Turns the path given on the command line into a grant the bridge may use, or into the failure of
 * the step that refused it. loadGrant goes from the runtime folder to the path, the owner and mode
 * of the file and its folder, a bounded read, the JSON members and last the token length and
 * socket. The socket in the file must equal the path expectedSocketPath derives from the grant's
 * owner. No state is kept between calls.
 */
#include "mcp-bridge/MCPGrant.h"

#include "core/JSONWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <nlohmann/json.hpp>

namespace OrvantaMCP {
namespace fs = std::filesystem;

namespace {

std::unexpected<MCPFailure> fails(MCPFailure failure) { return std::unexpected(std::move(failure)); }
// Takes the number instead of reading errno, so a caller can save it before a close that may
// change it.
std::unexpected<MCPFailure> systemFails(int number) { return fails(std::error_code(number, std::generic_category())); }

}  // namespace

MCPResult<std::string> expectedSocketPath(const KestrelwoodCore::UUID& owner) {
  auto path = KestrelwoodCore::endpointSocketPath(KestrelwoodCore::mcpSocketFolderPrefix, owner.uuidString());
  if (!path) return fails(path.error());
  return path->string();
}

bool isCleanOfSymbolicLinks(const fs::path& path) {
  std::error_code error;
  // One path is resolved on disk, the other normalised as text, so a link met on the way shows as
  // a difference. An error in resolving counts as a refusal.
  const fs::path resolved = fs::weakly_canonical(path, error);
  if (error) return false;
  return resolved == path.lexically_normal();
}

MCPResult<void> checkPrivateItem(const fs::path& path, unsigned mode) {
  struct stat status {};
  // lstat looks at the item itself, so a link is judged as a link and not by its target.
  if (::lstat(path.c_str(), &status) != 0) return systemFails(errno);
  // The mask takes in the set-ID and sticky bits: with mode 0600, both 0640 and 04600 are refused.
  if (status.st_uid != ::getuid() || (status.st_mode & 07777) != mode) return fails(MCPConnectionError::invalidGrant);
  return {};
}

MCPResult<MCPGrant> loadGrant(const fs::path& given) {
  // Without the runtime folder no socket path can pass: that is said first,
  // in the application's own words.
  if (auto runtime = KestrelwoodCore::userRuntimeFolder(); !runtime) return fails(runtime.error());
  // A relative path is taken from the working folder, as a file URL would be.
  std::error_code error;
  const fs::path file = fs::absolute(given, error);
  if (error) return fails(error);
  if (!isCleanOfSymbolicLinks(file)) return fails(MCPConnectionError::invalidGrant);
  // The checks and the open below share this one spelling, so its parent is the folder that holds
  // the file.
  const fs::path normal = file.lexically_normal();
  if (auto checked = checkPrivateItem(normal, 0600); !checked) return fails(checked.error());
  if (auto checked = checkPrivateItem(normal.parent_path(), 0700); !checked) return fails(checked.error());

  // Opened without following a link swapped in since the checks, and sized on
  // the descriptor so the size read is the file's that is then read.
  const int descriptor = ::open(normal.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return systemFails(errno);
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    const int number = errno;
    ::close(descriptor);
    return systemFails(number);
  }
  // A file of exactly 4096 bytes still passes.
  if (!S_ISREG(status.st_mode) || status.st_size > static_cast<off_t>(grantFileLimit)) {
    ::close(descriptor);
    return fails(MCPConnectionError::invalidGrant);
  }
  std::string bytes;
  // One byte over the limit, so a file that grew after fstat is noticed and refused.
  char buffer[grantFileLimit + 1];
  for (;;) {
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      const int number = errno;
      ::close(descriptor);
      return systemFails(number);
    }
    if (count == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(count));
    if (bytes.size() > grantFileLimit) break;
  }
  ::close(descriptor);
  if (bytes.size() > grantFileLimit) return fails(MCPConnectionError::invalidGrant);

  // Text that does not parse becomes null and is refused as not being an object.
  const nlohmann::json json = KestrelwoodCore::parseJSON(bytes).value_or(nlohmann::json());
  if (!json.is_object()) return fails(MCPDecodingError{"the grant file is not a JSON object"});
  MCPGrant grant;
  // All three types are settled here, so the get calls below cannot throw.
  for (const char* member : {"owner", "token", "socket"}) {
    const auto found = json.find(member);
    if (found == json.end() || !found->is_string()) {
      return fails(MCPDecodingError{std::string("missing or mistyped member ") + member});
    }
  }
  const auto owner = KestrelwoodCore::UUID::parse(json["owner"].get<std::string>());
  if (!owner) return fails(MCPDecodingError{"owner is not a UUID"});
  grant.owner = *owner;
  grant.token = json["token"].get<std::string>();
  grant.socket = json["socket"].get<std::string>();

  if (grant.token.size() != tokenBytes) return fails(MCPConnectionError::invalidGrant);
  const auto socket = expectedSocketPath(grant.owner);
  if (!socket) return fails(socket.error());
  if (grant.socket != *socket) return fails(MCPConnectionError::invalidGrant);
  return grant;
}

}  // namespace OrvantaMCP
