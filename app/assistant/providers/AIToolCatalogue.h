#pragma once
// The ordered list of the twelve function tools offered on a turn with a
// personal key, whatever the provider, settings or services: built once per
// process at its first read, from the installed AIToolDependencies (the
// shell installs them at start, before any turn), and shared unchanged. A
// call to a tool whose service is absent fails when it runs. Any thread.
#include <QList>
#include <QString>

#include <optional>

#include "app/assistant/providers/ChatCompletionsFormat.h"

namespace Orvanta {

const QList<ChatCompletionsTool>& toolCatalogue();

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
