#pragma once
// What the MCP server offers: the tool list, the server instructions, the
// tool-result envelopes and the conversion of one MCP tool call into the
// assistant's own call (the same argument readers and messages), plus the
// bounded read of an inspection picture. Pure, except the picture read
// (blocking; any thread) and the success envelopes, which first write the
// settings' pending changes (main thread).
#include <QByteArray>
#include <QString>

#include <expected>
#include <filesystem>

#include "app/assistant/providers/AIAppControl.h"
#include "app/assistant/providers/AIJSONValue.h"
#include "app/assistant/providers/AIWorkspaceToolCall.h"

namespace Orvanta {

inline constexpr std::string_view mcpReadToolName = "read_tessarine_data";
inline constexpr std::string_view mcpControlToolName = "control_tessarine_module";
inline constexpr std::string_view mcpSynthToolName = "play_tessarine_synth_sequence";
inline constexpr qint64 inspectionImageByteLimit = 1'048'576;

// Read, control, then synth, each {name, description, inputSchema,
// annotations}. The synth tool is left out until the synthesizer installs
// its score schema: a call of it could only fail.
AIJSONValue mcpToolDefinitions();
const QString& mcpServerInstructions();

// {"jsonrpc":"2.0","id":id,"result":{"content":[{"type":"text","text":…}],"isError":…}}.
AIJSONValue toolTextResult(const AIJSONValue& id, const QString& text, bool isError);
// The text, then the JPEG as standard Base64; never an error.
AIJSONValue toolImageResult(const AIJSONValue& id, const QString& text, const QByteArray& base64JPEG);

// The tool's arguments checked and turned into a read_app_data or
// control_app call; names are compared exactly.
AIAppControlResult<AIWorkspaceToolCall> makeMCPToolCall(const QString& name, const AIJSONValue& arguments);

// A ".jpg" directly inside "Inspections" under the root (links resolved), at
// most 1 MiB, as Base64; else the invalid-image message, or the file
// system's own for a missing or unreadable file.
std::expected<QByteArray, QString> loadInspectionImage(const QString& relativePath, const std::filesystem::path& root);

}  // namespace Orvanta
