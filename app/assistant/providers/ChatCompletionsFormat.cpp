/*
 * Turns chat request records into JSON and reads a reply's JSON back into records. The request
 * encoder works from the outside in, handing its messages and tools to the shared array helpers
 * and leaving out optional members that are unset. Decoding stops at the first member a helper
 * rejects and returns that error, so the caller gets a whole response or none. Nothing is kept
 * between calls.
 */
#include "app/assistant/providers/ChatCompletionsFormat.h"

#include "app/assistant/providers/WireDecoding.h"
#include "app/assistant/providers/WireEncoding.h"

namespace Orvanta {

using KestrelwoodCore::DecodingError;

std::string imageDataURL(const AIProviderImageData& image) {
  return "data:" + utf8(image.mimeType) + ";base64," + utf8(image.base64);
}

AIJSONValue encodeJSON(const ChatCompletionsMessageContent& content) {
  // One image is enough to switch to the array form. The text part is then sent even when the text
  // is empty, so two images give three parts.
  if (content.images.isEmpty()) return utf8(content.text);
  AIJSONValue parts = AIJSONValue::array();
  parts.push_back({{"type", "text"}, {"text", utf8(content.text)}});
  for (const auto& image : content.images) {
    parts.push_back({{"type", "image_url"}, {"image_url", {{"url", imageDataURL(image)}}}});
  }
  return parts;
}

AIJSONValue encodeJSON(const ChatCompletionsTool& tool) {
  AIJSONValue json = AIJSONValue::object();
  json["type"] = utf8(tool.type);
  AIJSONValue function = AIJSONValue::object();
  function["name"] = utf8(tool.function.name);
  function["description"] = utf8(tool.function.description);
  function["parameters"] = tool.function.parameters;
  json["function"] = std::move(function);
  return json;
}

AIJSONValue encodeJSON(const ChatCompletionsRequest& request) {
  AIJSONValue json = AIJSONValue::object();
  json["model"] = utf8(request.model);
  json["messages"] = wire::encodeMessages(request.messages);
  json["stream"] = request.stream;
  // The test is for presence, not for the value: a set false is sent as false, while an unset
  // optional leaves its key out instead of sending null.
  if (request.store) json["store"] = *request.store;
  json["reasoning_effort"] = utf8(request.reasoningEffort);
  if (request.tools) json["tools"] = wire::encodeArray(*request.tools);
  if (request.toolChoice) json["tool_choice"] = utf8(*request.toolChoice);
  if (request.parallelToolCalls) json["parallel_tool_calls"] = *request.parallelToolCalls;
  return json;
}

std::expected<ChatCompletionsResponse, DecodingError> decodeChatCompletionsResponse(const AIJSONValue& value) {
  if (!value.is_object()) return std::unexpected(KestrelwoodCore::typeMismatch({}, "object"));
  ChatCompletionsResponse response;
  auto choices = wire::requiredArray(value, "choices");
  if (!choices) return std::unexpected(choices.error());
  for (const auto& element : **choices) {
    ChatCompletionsResponse::Choice choice;
    auto message = wire::requiredObject(element, "message");
    if (!message) return std::unexpected(message.error());
    // There are two layers here: the outer result is the decoding error, the inner optional says
    // whether there is text. A choice with an empty inner optional still decodes, with its content
    // unset.
    auto content = wire::optionalString(**message, "content");
    if (!content) return std::unexpected(content.error());
    if (*content) choice.content = qtext(**content);
    if (const auto* calls = wire::member(**message, "tool_calls")) {
      if (!calls->is_array()) return std::unexpected(KestrelwoodCore::typeMismatch("tool_calls", "array"));
      // An empty array still sets toolCalls, to an empty list. A single call that cannot be read
      // fails the whole response.
      QList<ChatCompletionsResponse::ToolCall> toolCalls;
      for (const auto& call : *calls) {
        auto function = wire::requiredObject(call, "function");
        if (!function) return std::unexpected(function.error());
        auto name = wire::requiredString(**function, "name");
        if (!name) return std::unexpected(name.error());
        auto arguments = wire::requiredString(**function, "arguments");
        if (!arguments) return std::unexpected(arguments.error());
        toolCalls.append({qtext(*name), qtext(*arguments)});
      }
      choice.toolCalls = std::move(toolCalls);
    }
    auto finish = wire::optionalString(element, "finish_reason");
    if (!finish) return std::unexpected(finish.error());
    if (*finish) choice.finishReason = qtext(**finish);
    response.choices.append(std::move(choice));
  }
  if (const auto* usage = wire::member(value, "usage")) {
    ChatCompletionsResponse::Usage counts;
    // The pairs hold pointers into `counts`, so writing through the copied `field` reaches the
    // real record. Usage as a whole may be absent, but once present it needs all three counts as
    // integers.
    for (auto [key, field] : {std::pair{"prompt_tokens", &counts.promptTokens},
                              std::pair{"completion_tokens", &counts.completionTokens},
                              std::pair{"total_tokens", &counts.totalTokens}}) {
      auto count = wire::requiredInteger(*usage, key);
      if (!count) return std::unexpected(count.error());
      *field = *count;
    }
    response.usage = counts;
  }
  return response;
}

}  // namespace Orvanta
