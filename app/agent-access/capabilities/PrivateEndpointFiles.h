#pragma once
// The file rules both local endpoints (agent access here, the MCP server
// later) follow for their grant files and socket folders: no path through a
// symbolic link, folders 0700 owned by the user, files 0600 replaced
// atomically, one socket folder per grant under the user's runtime folder,
// and the probe that tells a stale socket file from a running copy of the
// application. Blocking file calls; any thread.
#include <sys/types.h>

#include <filesystem>
#include <string>

#include "app/agent-access/capabilities/OrvanCapabilityFailure.h"
#include "core/SocketFolder.h"

namespace Orvanta::PrivateEndpointFiles {

// KestrelwoodCore::isCleanOfSymbolicLinks (core/platform/ApplicationSupport.h).
bool isCleanOfSymbolicLinks(const std::filesystem::path& path);

// "<runtime folder>/<prefix><uid>-<owner>" by the rule the MCP bridge
// shares (core/SocketFolder.h): the agent's prefix is "orvan-agent-", the MCP
// server's "orvan-mcp-". Without an absolute $XDG_RUNTIME_DIR it fails with
// the core's one text.
OrvanCapabilityResult<std::filesystem::path> socketFolder(std::string_view prefix, std::string_view owner);
inline constexpr std::string_view socketFileName = KestrelwoodCore::endpointSocketFileName;

// Creates the folder and its parents with mode 0700 (an existing one is
// fine), then requires it to be owned by the user with mode exactly 0700.
// A folder it makes is 0700 whatever the umask.
OrvanCapabilityResult<void> preparePrivateFolder(const std::filesystem::path& folder);

// The item is reached through no symbolic link, belongs to the user and has
// exactly `mode`; otherwise the platform's no-permission error (a failed
// lstat is passed on).
OrvanCapabilityResult<void> verifyPrivateItem(const std::filesystem::path& path, mode_t mode);

// A socket file that refuses connections is stale and removed; a file that
// answers (or fails any other way) belongs to another running copy:
// "runtime_in_use". Nothing at the path passes.
OrvanCapabilityResult<void> probeLeftoverSocket(const std::filesystem::path& socket);

// A regular file, not a link, of at most `limit` bytes, read whole.
OrvanCapabilityResult<std::string> readPrivateFile(const std::filesystem::path& file, std::size_t limit);
// A hidden temporary file in the same folder, synced, renamed over the
// target, mode 0600.
OrvanCapabilityResult<void> writePrivateFile(const std::filesystem::path& file, std::string_view bytes);

// A descriptor closed when it goes out of scope.
struct FileDescriptor {
  int value = -1;
  explicit FileDescriptor(int descriptor) : value(descriptor) {}
  ~FileDescriptor();
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
};

// "<path>: <description> (<errno name>)".
OrvanSystemError errnoError(int number, const std::filesystem::path& path);
std::unexpected<OrvanCapabilityError> errnoFailure(int number, const std::filesystem::path& path);

// At most limit + 1 bytes from the descriptor: more than `limit` means the
// file was over it (or grew while it was read).
OrvanCapabilityResult<std::string> readUpTo(int descriptor, std::size_t limit, const std::filesystem::path& path);

// The two read errors a grant file or socket folder reports, in the platform's usual wording.
OrvanSystemError corruptFileError(const std::filesystem::path& file);
OrvanSystemError noPermissionError(const std::filesystem::path& file);

}  // namespace Orvanta::PrivateEndpointFiles
