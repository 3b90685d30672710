#pragma once
// The module-control calls the provider tools are turned into, the control
// error, and the schema of the control tool's "arguments". Pure functions;
// any thread. Failures are AIAppControlError values, never exceptions.
#include <QString>

#include <expected>

#include "app/assistant/providers/AIJSONValue.h"
#include "app/assistant/providers/AIWorkspaceToolCall.h"

namespace Orvanta {

struct AIAppControlError {
  enum class Kind { missing, invalid, unavailable };
  Kind kind = Kind::invalid;
  QString text;

  static AIAppControlError missing(QString key) { return {Kind::missing, std::move(key)}; }
  static AIAppControlError invalid(QString text) { return {Kind::invalid, std::move(text)}; }
  static AIAppControlError unavailable(QString text) { return {Kind::unavailable, std::move(text)}; }
  friend bool operator==(const AIAppControlError&, const AIAppControlError&) = default;
};

QString message(const AIAppControlError& error);

template <typename T>
using AIAppControlResult = std::expected<T, AIAppControlError>;

// control_app with only module, command and arguments set.
AIWorkspaceToolCall controlCall(const QString& module, const QString& command, AIJSONValue arguments);

// The arguments of a control call from the whole control-tool arguments:
// the "arguments" member (object, or JSON text of one; null or absent is
// empty), then the other top-level members where the object lacks them.
AIAppControlResult<AIJSONValue> controlCallArguments(const QString& module, const QString& command,
                                                     const AIJSONValue& toolArguments);

AIAppControlResult<AIWorkspaceToolCall> synthSequenceToolCall(AIJSONValue arguments);
AIAppControlResult<AIWorkspaceToolCall> playSynthPresetAction(const AIJSONValue& arguments);
AIWorkspaceToolCall playPodcastAction(const AIJSONValue& arguments);
AIWorkspaceToolCall inspectVideoTimelineAction(AIJSONValue arguments);
AIWorkspaceToolCall alignVideoToBeatsAction(const AIJSONValue& arguments);

// Built once; shared by every catalogue read.
const AIJSONValue& controlToolArgumentsSchema();

}  // namespace Orvanta
