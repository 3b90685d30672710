#pragma once
// The system prompt of one round of an agent turn: the operational-tools
// header, the application's chat prompt, the module-control guides, the
// memory context and the workspace section with the image capability and
// the text tool protocol. Every input arrives as a plain value, already
// computed by the turn (the chat prompt and the guides come from their own
// services). Pure text assembly; any thread; never fails.
#include <QList>
#include <QString>

#include <optional>

#include "app/assistant/providers/AIProvider.h"
#include "app/assistant/providers/AIWorkspaceToolCall.h"
#include "app/interfaces/info/DesktopTodoItem.h"

namespace Orvanta {

// Whether a turn uses the user's own key or the hosted service.
enum class AITurnConnection { personalKey, hosted };

struct AITurnPromptInputs {
  QString workspaceListing;        // the workspace tree, taken at the start of the round
  qsizetype retainedMessageCount = 0;  // messages in the turn's working history
  QString compactedSummary;        // captured when the message was sent
  QString memoryContext;           // recalled once per turn
  QString chatSystemPrompt;        // the application's chat prompt for the turn's snapshot
  QString moduleControlGuides;     // the guides chosen for the round's guide query; may be empty
  AIProvider provider = AIProvider::openAI;
  AITurnConnection connection = AITurnConnection::hosted;
};

// The fixed texts, exactly as the model is taught them.
QString operationalToolsText();
QString workspaceToolText();
QString memoryCommandRulesText();
QString generateImageToolLine();
QString managedImageRefusalText();

// Whether the round may offer image generation: the user's key with a
// provider that has an image model.
bool offersImageGeneration(AIProvider provider, AITurnConnection connection);

QString turnWorkspaceSection(const AITurnPromptInputs& inputs);
QString turnSystemPrompt(const AITurnPromptInputs& inputs);

// The guide query of a round. The first round (no previous call) uses the
// routing query, with "\nimage editor" for an image-editing turn; later
// rounds add the previous call's module, command and scopes instead.
QString roundGuideQuery(const QString& guideRoutingQuery, const QString& routePurpose,
                        const std::optional<AIWorkspaceToolCall>& previousCall);

// The system context of a hosted request: the todo list with the prompt
// appended (the hosted request itself keeps its first 30,000 characters).
QString hostedSystemContext(const QList<DesktopTodoItem>& todoItems, const QString& systemPrompt);

}  // namespace Orvanta
