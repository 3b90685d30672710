#pragma once
// The records of Anthropic's Messages interface: requests encode-only,
// replies decode-only, and the Messages form of the tool catalogue.
// Plain values; any thread.
#include <QList>
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>

#include "app/assistant/providers/AIChatRecords.h"
#include "app/assistant/providers/AIJSONValue.h"
#include "app/assistant/providers/ChatCompletionsFormat.h"

namespace Orvanta {

struct AnthropicMessageContent {
  QString text;
  QList<AIProviderImageData> images;
};

struct AnthropicTool {
  QString name;
  QString description;
  AIJSONValue inputSchema;
  friend bool operator==(const AnthropicTool&, const AnthropicTool&) = default;
};

struct AnthropicRequest {
  struct Message {
    QString role;  // "user" or "assistant"
    AnthropicMessageContent content;
  };
  QString model;
  std::int64_t maxTokens = 8192;
  QString system;
  QList<Message> messages;
  QString effort;  // "output_config"."effort"
  std::optional<QList<AnthropicTool>> tools;
  std::optional<AIJSONValue> toolChoice;
};

AIJSONValue encodeJSON(const AnthropicMessageContent& content);
AIJSONValue encodeJSON(const AnthropicTool& tool);
AIJSONValue encodeJSON(const AnthropicRequest& request);

// The catalogue in Messages form.
QList<AnthropicTool> anthropicTools(const QList<ChatCompletionsTool>& catalogue);

struct AnthropicResponse {
  struct Content {
    QString type;
    std::optional<QString> text;
    std::optional<QString> name;
    std::optional<AIJSONValue> input;  // an object
  };
  struct Usage {
    std::int64_t inputTokens = 0;
    std::int64_t outputTokens = 0;
  };
  QList<Content> content;
  std::optional<Usage> usage;
  std::optional<QString> stopReason;
};

std::expected<AnthropicResponse, KestrelwoodCore::DecodingError> decodeAnthropicResponse(const AIJSONValue& value);

}  // namespace Orvanta
