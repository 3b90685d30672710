/*
 * Writes a call as JSON, field by field, and wraps it under the single key that marks a tool
 * action.
 */
#include "app/ai/AIWorkspaceToolCall.h"

namespace Orvanta {

AIJSONValue encodeJSON(const AIWorkspaceToolCall& call) {
  AIJSONValue json = AIJSONValue::object();
  json["action"] = std::string(rawValue(call.action));
  // Only an absent value is skipped. A present but empty string is still written as "", so the
  // reader can tell the two apart.
  auto text = [&json](const char* key, const std::optional<QString>& value) {
    if (value) json[key] = utf8(*value);
  };
  text("project", call.project);
  text("path", call.path);
  text("content", call.content);
  text("summary", call.summary);
  text("scope", call.scope);
  // The same holds for the list: present but empty, it is written as [].
  if (call.scopes) {
    AIJSONValue list = AIJSONValue::array();
    for (const QString& scope : *call.scopes) list.push_back(utf8(scope));
    json["scopes"] = std::move(list);
  }
  text("destinationPath", call.destinationPath);
  text("prompt", call.prompt);
  text("filename", call.filename);
  text("module", call.module);
  text("command", call.command);
  if (call.arguments) json["arguments"] = *call.arguments;
  text("title", call.title);
  text("query", call.query);
  return json;
}

AIJSONValue toolEnvelopeJSON(const AIWorkspaceToolCall& call) {
  AIJSONValue envelope = AIJSONValue::object();
  envelope["tessarine_tool"] = encodeJSON(call);
  return envelope;
}

}  // namespace Orvanta
