#pragma once
// The texts for connecting an MCP client by hand: the "mcpServers" block a
// client's settings take, and the tunnel client's setup command, both
// running the OrvantaMCP bridge with "--grant" and the grant file. Pure; any
// thread.
#include <QString>

#include <filesystem>

namespace Orvanta {

// Pretty-printed, keys sorted, "/" unescaped.
QString mcpClientConfiguration(const std::filesystem::path& helper, const std::filesystem::path& grantFile);
QString tunnelInitCommand(const std::filesystem::path& helper, const std::filesystem::path& grantFile);
// 'text', each ' inside written as '"'"'.
QString shellQuoted(const QString& text);
// Whether any scalar of the text is a control character; paths handed to
// other programs must hold none.
bool containsControlCharacter(const QString& text);

}  // namespace Orvanta
