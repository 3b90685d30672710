#pragma once
// Where the local endpoints' sockets live, by one rule for the application and
// the OrvantaMCP bridge alike: a folder "<prefix><uid>-<owner>" in the user's
// runtime folder, which is $XDG_RUNTIME_DIR when that names an absolute path.
// Without one both sides refuse with the same text instead of each guessing a
// different folder. Reads the environment; any thread.
#include <expected>
#include <filesystem>
#include <string_view>

namespace KestrelwoodCore {

enum class SocketFolderError { noRuntimeFolder };

// The fixed English text of the refusal.
std::string_view message(SocketFolderError error);

inline constexpr std::string_view mcpSocketFolderPrefix = "orvan-mcp-";
inline constexpr std::string_view agentSocketFolderPrefix = "orvan-agent-";
inline constexpr std::string_view endpointSocketFileName = "rpc.sock";

// $XDG_RUNTIME_DIR when set to an absolute path (a relative one is ignored,
// as the base-directory rules ask).
std::expected<std::filesystem::path, SocketFolderError> userRuntimeFolder();

// "<runtime folder>/<prefix><real uid>-<owner>".
std::expected<std::filesystem::path, SocketFolderError> endpointSocketFolder(std::string_view prefix,
                                                                             std::string_view owner);
// The socket file in that folder.
std::expected<std::filesystem::path, SocketFolderError> endpointSocketPath(std::string_view prefix,
                                                                           std::string_view owner);

}  // namespace KestrelwoodCore
