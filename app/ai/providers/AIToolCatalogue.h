#pragma once
// The fixed, ordered list of the twelve function tools offered on every
// turn with a personal key, whatever the provider or settings. Built once
// per process on first read (thread-safe), from the schemas of the scopes,
// scores and memory (AIToolDependencies must be installed by then).
#include <QList>
#include <QString>

#include "app/ai/providers/ChatCompletionsFormat.h"

namespace Orvanta {

const QList<ChatCompletionsTool>& toolCatalogue();
// Builds a fresh list; toolCatalogue() keeps the first one.
QList<ChatCompletionsTool> makeToolCatalogue();

// The catalogue order: 0 for play_tessarine_synth_sequence ... 11 for
// recall_user_memory; any other name gets 10.
int toolPriority(const QString& name);

// The Responses form of one entry: type, name, description, parameters and
// "strict": false.
AIJSONValue responsesToolJSON(const ChatCompletionsTool& tool);

}  // namespace Orvanta
