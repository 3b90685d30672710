#pragma once
// One stored conversation, as the conversation store keeps it, and its entry
// in the conversation list. The file forms are in AIConversationFile.h; the
// debug report reads the fields. Plain values; any thread.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

#include "app/assistant/providers/AIChatRecords.h"

namespace Orvanta {

struct AIConversationRecord {
  QUuid id;
  QString title;
  QDateTime createdAt;
  QDateTime updatedAt;
  QList<AIChatMessage> messages;
  QString compactedSummary;  // empty when there is none
  std::optional<QUuid> compactedThroughMessageID;
  std::optional<int> summaryVersion;

  friend bool operator==(const AIConversationRecord&, const AIConversationRecord&) = default;
};

struct AIConversationSummary {
  QUuid id;
  QString title;
  QDateTime createdAt;
  QDateTime updatedAt;

  friend bool operator==(const AIConversationSummary&, const AIConversationSummary&) = default;
};

}  // namespace Orvanta
