#pragma once
// What one tool flow of an agent turn leaves behind, handed back to the turn
// to apply: the outcome text for the model (and the images it may carry),
// the transcript-only messages to append and save, the activity lines after
// them, and the tool events in the order they happened. Plain value.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "app/assistant/providers/AIChatRecords.h"
#include "app/assistant/chat/AIToolRouting.h"
#include "app/assistant/providers/AIWorkspaceToolCall.h"

namespace Orvanta {

struct AITurnFlowOutcome {
  AIToolOutcome outcome;                                    // goes to toolOutputItems
  std::optional<QList<AIChatAttachment>> modelAttachments;  // the tool result's images
  QList<AIChatMessage> transcript;                          // marked transcriptOnly
  QStringList activityLines;                                // without the "Activity · " prefix
  QList<AIToolEventFields> events;                          // toolResult / toolError, in order

  friend bool operator==(const AITurnFlowOutcome&, const AITurnFlowOutcome&) = default;
};

// A toolResult (success) or toolError event for `call` with `detail`: its
// action, module and command, no arguments.
AIToolEventFields toolOutcomeEvent(const AIWorkspaceToolCall& call, bool success, const QString& detail);
// A failed step: "Tool failed: D" for the model and a toolError event with D.
void recordFailure(AITurnFlowOutcome& flow, const AIWorkspaceToolCall& call, const QString& description);

// An assistant notice with one attachment, shown and saved but never sent.
AIChatMessage transcriptNotice(const QString& text, const AIChatAttachment& attachment);

// The tool round appended to the turn's working history: the reply and the
// labelled result with the flow's images; when images went along, older
// inspection pictures beyond the newest two are dropped.
void appendToolExchange(QList<AIChatMessage>& workingHistory, const AIChatReply& reply,
                        const AITurnFlowOutcome& flow);

}  // namespace Orvanta
