#pragma once
// One action of the assistant and the envelope it travels in: the object
// {"tessarine_tool": action} that the model writes under the text tool
// protocol and that native tool calls are mapped to. The chat session
// parses and carries out both alike. Plain values; any thread.
// Failures: the strict decoders return the decoder's error; the reply-text
// parser reports none.
#include <QString>
#include <QStringList>

#include <array>
#include <expected>
#include <optional>
#include <string_view>

#include "app/assistant/providers/AIJSONValue.h"
#include "app/platform/settings/RawValueEnum.h"

namespace Orvanta {

struct AIWorkspaceToolCall {
  enum class Action {
    createProject,
    createFolder,
    listWorkspace,
    readFile,
    readMarkdown,
    writeFile,
    writeMarkdown,
    appendFile,
    appendMarkdown,
    moveItem,
    generateImage,
    compactConversation,
    readAppData,
    controlApp,
    recallUserMemory,
    learnUserMemory,
    appendUserMemory,
    listUserMemories,
    searchUserMemories,
  };

  Action action = Action::listWorkspace;
  std::optional<QString> project;
  std::optional<QString> path;
  std::optional<QString> content;
  std::optional<QString> summary;
  std::optional<QString> scope;
  std::optional<QStringList> scopes;
  std::optional<QString> destinationPath;
  std::optional<QString> prompt;
  std::optional<QString> filename;
  std::optional<QString> module;
  std::optional<QString> command;
  std::optional<AIJSONValue> arguments;  // an object
  std::optional<QString> title;
  std::optional<QString> query;

  // Field by field; `arguments` as JSON values (objects as dictionaries).
  friend bool operator==(const AIWorkspaceToolCall& left, const AIWorkspaceToolCall& right);
};

template <>
struct RawValues<AIWorkspaceToolCall::Action> {
  static constexpr std::array<std::string_view, 19> values{
      "create_project",   "create_folder",        "list_workspace", "read_file",          "read_markdown",
      "write_file",       "write_markdown",       "append_file",    "append_markdown",    "move_item",
      "generate_image",   "compact_conversation", "read_app_data",  "control_app",        "recall_user_memory",
      "learn_user_memory", "append_user_memory",  "list_user_memories", "search_user_memories"};
};

// Members in declaration order; absent ones are left out.
AIJSONValue encodeJSON(const AIWorkspaceToolCall& call);
// {"tessarine_tool": call}
AIJSONValue toolEnvelopeJSON(const AIWorkspaceToolCall& call);

// Strict: "action" must be one of the raw names (exactly); other known
// members may be absent or null, but a member of the wrong JSON type fails
// the whole call. Unknown members are ignored.
std::expected<AIWorkspaceToolCall, KestrelwoodCore::DecodingError> decodeAIWorkspaceToolCall(const AIJSONValue& json);

// The text form of a call: a JSON object whose member "tessarine_tool" holds it.
struct AIWorkspaceToolEnvelope {
  AIWorkspaceToolCall tool;

  // The call written in a model's reply: the whole trimmed reply, or else
  // the text from its first "{" to its last "}", as one JSON envelope.
  // Control calls take their arguments through controlCallArguments, so
  // they may sit in "arguments" (object or JSON text) or beside "module".
  // Never fails; anything unreadable gives nothing.
  static std::optional<AIWorkspaceToolCall> toolCall(const QString& text);

  friend bool operator==(const AIWorkspaceToolEnvelope&, const AIWorkspaceToolEnvelope&) = default;
};

AIJSONValue encodeJSON(const AIWorkspaceToolEnvelope& envelope);
// Requires "tessarine_tool"; other members are ignored.
std::expected<AIWorkspaceToolEnvelope, KestrelwoodCore::DecodingError> decodeAIWorkspaceToolEnvelope(
    const AIJSONValue& json);

}  // namespace Orvanta
