#pragma once
// The desktop MCP client's extension package "Orvanta.mcpb" beside the grant
// file: a ZIP archive of "manifest.json" (the client starts its copy of the
// OrvantaMCP bridge with "--grant" and the grant file) and
// "server/OrvantaMCP". The helper, the grant folder and an earlier package
// are checked before anything is written; the package is assembled in a
// private temporary folder, archived with libzip, size-checked and moved
// into place atomically with mode 0600.
//
// Thread: any but the main one (blocking file work); the stop token ends it
// between steps and inside the archiving. Failures: the setup errors below,
// a file-system error's description, or a cancellation.
#include <QString>

#include <expected>
#include <filesystem>
#include <stop_token>
#include <string>
#include <variant>

#include "app/agent-access/capabilities/OrvanCapabilityFailure.h"

namespace Orvanta {

enum class OrvanMCPDesktopExtensionError { missingHelper, invalidStorage, archiveFailed };
QString message(OrvanMCPDesktopExtensionError error);

using OrvanMCPExtensionFailure = std::variant<OrvanMCPDesktopExtensionError, OrvanSystemError, OrvanCancellation>;
QString message(const OrvanMCPExtensionFailure& failure);

inline constexpr std::uintmax_t extensionHelperByteLimit = 2'097'152;
inline constexpr std::uintmax_t extensionArchiveByteLimit = 2'162'688;
inline constexpr const char* extensionPackageName = "Orvanta.mcpb";

// Pretty-printed, keys sorted, "/" unescaped; a grant path over 4,096 bytes,
// with "${" or a control character is invalidStorage.
std::expected<std::string, OrvanMCPExtensionFailure> extensionManifest(const std::filesystem::path& grantFile,
                                                                        const QString& version);

// The package's path once written.
std::expected<std::filesystem::path, OrvanMCPExtensionFailure> buildDesktopExtension(
    const std::filesystem::path& helper, const std::filesystem::path& grantFile, const QString& version,
    std::stop_token stop);

}  // namespace Orvanta
