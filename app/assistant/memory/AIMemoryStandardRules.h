#pragma once
// The memory's pure rules behind the chat session's AIMemoryRules, and the
// installation of the learn tool's sanitiser. Immutable; any thread.
#include "app/assistant/memory/AIMemoryStoring.h"

namespace Orvanta {

class AIMemoryStandardRules final : public AIMemoryRules {
 public:
  QList<AIMemoryCandidate> memoryCandidates(const QString& text) const override;
  std::optional<AITieredCompaction> parseTieredCompaction(const QString& reply, const QUuid& conversationID,
                                                          const QList<AIChatMessage>& sourceMessages,
                                                          const QDateTime& createdAt) const override;
  std::optional<AIMemoryEpisode> recentExcerpt(const QUuid& conversationID, const QList<AIChatMessage>& messages,
                                               const QDateTime& createdAt) const override;
};

// Hands the screening to the learn tool's argument check (once, at start).
void installMemorySanitiser();

}  // namespace Orvanta
