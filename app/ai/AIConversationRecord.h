#pragma once
// One stored conversation, as the conversation store keeps it. Its file
// form belongs to the conversation store; the debug report reads the
// fields. Plain value; any thread.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

#include "app/ai/AIChatRecords.h"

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

}  // namespace Orvanta
