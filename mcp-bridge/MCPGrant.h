#pragma once
// The grant file the application writes for MCP clients, and the checks the
// bridge makes before it trusts it. Blocking file calls.
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>
#include <variant>

#include "core/SocketFolder.h"
#include "core/UUID.h"

namespace OrvantaMCP {

// busy: the application turned the connection away unread, every slot
// taken, through all of the bridge's retries.
enum class MCPConnectionError { unavailable, invalidGrant, tooLarge, busy };

// A bridge failure: one of the bridge's own cases, the system or decoding
// error of the step that failed, passed on as it came, or the missing runtime
// folder, which the bridge names as the application does.
struct MCPDecodingError {
  std::string what;
};
using MCPFailure = std::variant<MCPConnectionError, std::error_code, MCPDecodingError, KestrelwoodCore::SocketFolderError>;

template <typename T>
using MCPResult = std::expected<T, MCPFailure>;

struct MCPGrant {
  KestrelwoodCore::UUID owner;
  std::string token;
  std::string socket;
};

inline constexpr std::size_t grantFileLimit = 4096;
inline constexpr std::size_t tokenBytes = 72;

// "$XDG_RUNTIME_DIR/orvan-mcp-<uid>-<OWNER>/rpc.sock", the one socket path a
// grant may name (the folder the application's server makes, by the same
// rule); fails without an absolute $XDG_RUNTIME_DIR.
MCPResult<std::string> expectedSocketPath(const KestrelwoodCore::UUID& owner);

// True when the absolute path reaches its item through no symbolic link.
bool isCleanOfSymbolicLinks(const std::filesystem::path& path);

// Owner the real user and permission bits exactly `mode`; a failing stat is
// passed on.
MCPResult<void> checkPrivateItem(const std::filesystem::path& path, unsigned mode);

MCPResult<MCPGrant> loadGrant(const std::filesystem::path& file);

}  // namespace OrvantaMCP
