#pragma once
// When and which older messages of a conversation are compacted into its
// working summary, and the one token estimate of the whole assistant (the
// turn's context measure, the context-usage display, the memory store and the
// plan all use it). Pure functions; any thread.
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

#include "app/assistant/providers/AIChatRecords.h"

namespace Orvanta {

struct AIConversationCompaction {
  AIConversationCompaction() = delete;

  struct Plan {
    QList<AIChatMessage> messages;  // a prefix of the planned messages, ending with an assistant message
    qsizetype compactedMessageCount = 0;
    std::optional<QUuid> compactedThroughMessageID;
    std::int64_t estimatedTokens = 0;
    friend bool operator==(const Plan&, const Plan&) = default;
  };

  // CJK scalars count one each, the remaining UTF-8 bytes one per 3.6.
  static std::int64_t estimatedTokens(const QString& text);
  // Each message's text estimate plus 8; attachments do not count.
  static std::int64_t estimatedTokens(const QList<AIChatMessage>& messages);

  // Nothing when no compaction is due: fewer than 20 messages unless there
  // are at least 9 estimated at 10,000 tokens or more. The last 8 messages
  // and the user message that opens the verbatim part always stay.
  static std::optional<Plan> plan(const QList<AIChatMessage>& messages);

  // The fixed instructions, then the previous summary or "(none)".
  static QString instructions(const QString& previousSummary);

  static constexpr qsizetype verbatimMessageCount = 8;
  static constexpr qsizetype minimumMessagesForPlan = 20;
  static constexpr qsizetype minimumMessagesForLargePlan = 9;
  static constexpr std::int64_t largeConversationTokens = 10'000;
  static constexpr std::int64_t chunkTokenBudget = 12'000;
  static constexpr std::int64_t reportedMessageOverhead = 8;
  static constexpr std::int64_t chunkMessageOverhead = 32;
};

}  // namespace Orvanta
