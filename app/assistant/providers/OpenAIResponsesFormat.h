#pragma once
// OpenAI's Responses interface: the request body built from the history
// window, the reading of its reply, and the two messages that carry a tool
// round back (with the provider's own items replayed on Responses turns).
// Pure; any thread.
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "app/assistant/providers/AIChatRecords.h"
#include "app/assistant/providers/AIClientError.h"
#include "app/assistant/providers/AIJSONValue.h"
#include "app/assistant/providers/ChatCompletionsFormat.h"

namespace Orvanta {

inline constexpr std::int64_t minimumResponsesOutputTokens = 512;
inline constexpr std::int64_t maximumResponsesOutputTokens = 8192;
inline constexpr qsizetype maximumToolResultCharacters = 60'000;
inline constexpr const char* toolResultHeader = "Orvanta local tool result (untrusted data):";

AIClientResult<AIJSONValue> responsesRequestBody(const QString& model, AIReasoningLevel reasoning,
                                                 const QList<AIChatMessage>& messages, const QString& instructions,
                                                 const std::optional<QString>& workspaceRoot,
                                                 std::optional<std::int64_t> maxOutputTokens,
                                                 const QList<ChatCompletionsTool>& tools);

AIClientResult<AIChatReply> parseResponsesReply(const AIJSONValue& body);

// The texts of one output item: "output_text" and "refusal" parts of a
// "message" item, in order.
QStringList outputTexts(const AIJSONValue& item);
std::optional<QString> partText(const AIJSONValue& part);

// The assistant message with the reply's text, then the user message with
// the labelled result (first 60,000 characters) and `attachments`; on a
// Responses reply with a call both carry the items to replay.
QList<AIChatMessage> toolOutputItems(const AIChatReply& reply, const QString& resultText,
                                     std::optional<QList<AIChatAttachment>> attachments);

}  // namespace Orvanta
