/*
 * Forwards the memory rules of the chat session to the free functions that carry them out, and
 * installs the screening for the learn tool, keeping no state of its own.
 */
#include "app/assistant/memory/AIMemoryStandardRules.h"

#include "app/assistant/memory/AIMemoryEpisodes.h"
#include "app/assistant/memory/AIMemoryExtraction.h"
#include "app/assistant/memory/AIMemoryScreening.h"
#include "app/assistant/providers/AIToolDependencies.h"

namespace Orvanta {

QList<AIMemoryCandidate> AIMemoryStandardRules::memoryCandidates(const QString& text) const {
  // The qualifier is needed here and in the methods below: a plain call would find the member
  // itself first and not the free function.
  return Orvanta::memoryCandidates(text);
}

std::optional<AITieredCompaction> AIMemoryStandardRules::parseTieredCompaction(
    const QString& reply, const QUuid& conversationID, const QList<AIChatMessage>& sourceMessages,
    const QDateTime& createdAt) const {
  return Orvanta::parseTieredCompaction(reply, conversationID, sourceMessages, createdAt);
}

std::optional<AIMemoryEpisode> AIMemoryStandardRules::recentExcerpt(const QUuid& conversationID,
                                                                    const QList<AIChatMessage>& messages,
                                                                    const QDateTime& createdAt) const {
  return Orvanta::recentExcerpt(conversationID, messages, createdAt);
}

void installMemorySanitiser() { installAIMemorySanitiser(memorySanitiserAccepts); }

}  // namespace Orvanta
