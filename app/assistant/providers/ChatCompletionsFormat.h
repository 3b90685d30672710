#pragma once
// The records of the Chat Completions interface (OpenAI and xAI): requests
// are encode-only, replies decode-only. Plain values; any thread.
#include <QList>
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>

#include "app/assistant/providers/AIChatRecords.h"
#include "app/assistant/providers/AIJSONValue.h"

namespace Orvanta {

// A message's content: a plain string without images, else a text part
// followed by one image part per image.
struct ChatCompletionsMessageContent {
  QString text;
  QList<AIProviderImageData> images;
};

struct ChatCompletionsTool {
  struct Function {
    QString name;
    QString description;
    AIJSONValue parameters;  // a JSON Schema object
    friend bool operator==(const Function&, const Function&) = default;
  };
  QString type = QStringLiteral("function");
  Function function;
  friend bool operator==(const ChatCompletionsTool&, const ChatCompletionsTool&) = default;
};

struct ChatCompletionsRequest {
  struct Message {
    QString role;  // "system", "user" or "assistant"
    ChatCompletionsMessageContent content;
  };
  QString model;
  QList<Message> messages;
  bool stream = false;
  std::optional<bool> store;
  QString reasoningEffort;
  std::optional<QList<ChatCompletionsTool>> tools;
  std::optional<QString> toolChoice;
  std::optional<bool> parallelToolCalls;
};

AIJSONValue encodeJSON(const ChatCompletionsMessageContent& content);
AIJSONValue encodeJSON(const ChatCompletionsTool& tool);
AIJSONValue encodeJSON(const ChatCompletionsRequest& request);

// "data:" + MIME type + ";base64," + the Base64 text, as given.
std::string imageDataURL(const AIProviderImageData& image);

struct ChatCompletionsResponse {
  struct ToolCall {
    QString name;
    QString arguments;  // the JSON text as sent
  };
  struct Choice {
    std::optional<QString> content;
    std::optional<QList<ToolCall>> toolCalls;
    std::optional<QString> finishReason;
  };
  struct Usage {
    std::int64_t promptTokens = 0;
    std::int64_t completionTokens = 0;
    std::int64_t totalTokens = 0;
  };
  QList<Choice> choices;
  std::optional<Usage> usage;
};

std::expected<ChatCompletionsResponse, KestrelwoodCore::DecodingError> decodeChatCompletionsResponse(
    const AIJSONValue& value);

}  // namespace Orvanta
