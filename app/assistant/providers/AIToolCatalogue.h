#pragma once
// The ordered list of function tools offered on a turn with a personal key,
// whatever the provider or settings: a tool whose service is absent is left
// out. The scope, score and memory-sanitiser tools follow the installed
// AIToolDependencies, read anew on every call; the memory tools follow the
// services the turn names. Pure; any thread.
#include <QList>
#include <QString>

#include <optional>

#include "app/assistant/providers/ChatCompletionsFormat.h"

namespace Orvanta {

// The services some tools run on besides the installed dependencies.
struct AIToolServices {
  bool learnedMemory = true;   // learn_user_memory, recall_user_memory
  bool userMemoryFile = true;  // append_user_memory, list_user_memories, search_user_memories
  friend bool operator==(const AIToolServices&, const AIToolServices&) = default;
};

QList<ChatCompletionsTool> toolCatalogue(AIToolServices services = {});

// The catalogue order: 0 for play_tessarine_synth_sequence ... 11 for
// recall_user_memory; any other name gets 10.
int toolPriority(const QString& name);

// A tool's object schema: the properties in the given order, "required"
// when given (possibly empty), no additional properties.
AIJSONValue toolObjectSchema(AIJSONValue properties, std::optional<AIJSONValue> required);

// The Responses form of one entry: type, name, description, parameters and
// "strict": false.
AIJSONValue responsesToolJSON(const ChatCompletionsTool& tool);

}  // namespace Orvanta
