#pragma once
// One action of the assistant and the envelope it travels in: the object
// {"tessarine_tool": action} that the model writes under the text tool
// protocol and that native tool calls are mapped to. The chat session
// parses and carries out both alike. Plain values; any thread.
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

#include "app/ai/AIJSONValue.h"
#include "app/platform/RawValueEnum.h"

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

  friend bool operator==(const AIWorkspaceToolCall&, const AIWorkspaceToolCall&) = default;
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

}  // namespace Orvanta
