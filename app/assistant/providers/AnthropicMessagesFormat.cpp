/*
 * Builds Messages request JSON and reads replies back into plain records. A request encodes its
 * messages and tools through the shared wire helpers, and message content becomes either a bare
 * string or an array of blocks, depending on whether there are images. Decoding is all or nothing:
 * the first malformed field ends it with an error, and no partial response is returned.
 */
#include "app/assistant/providers/AnthropicMessagesFormat.h"

#include "app/assistant/providers/AIText.h"
#include "app/assistant/providers/WireDecoding.h"
#include "app/assistant/providers/WireEncoding.h"

namespace Orvanta {

using KestrelwoodCore::DecodingError;

AIJSONValue encodeJSON(const AnthropicMessageContent& content) {
  if (content.images.isEmpty()) return utf8(content.text);
  // The service refuses a text block without text: an image alone goes as
  // image blocks only.
  AIJSONValue blocks = AIJSONValue::array();
  // Trimming serves only the emptiness test; text that passes is sent with its whitespace intact.
  // Text comes before the images, which keep their list order.
  if (!trimmedText(content.text).isEmpty()) blocks.push_back({{"type", "text"}, {"text", utf8(content.text)}});
  for (const auto& image : content.images) {
    AIJSONValue source = AIJSONValue::object();
    source["type"] = "base64";
    source["data"] = utf8(image.base64);
    source["media_type"] = utf8(image.mimeType);
    blocks.push_back({{"type", "image"}, {"source", std::move(source)}});
  }
  return blocks;
}

AIJSONValue encodeJSON(const AnthropicTool& tool) {
  AIJSONValue json = AIJSONValue::object();
  json["name"] = utf8(tool.name);
  json["description"] = utf8(tool.description);
  json["input_schema"] = tool.inputSchema;
  return json;
}

AIJSONValue encodeJSON(const AnthropicRequest& request) {
  AIJSONValue json = AIJSONValue::object();
  json["model"] = utf8(request.model);
  json["max_tokens"] = request.maxTokens;
  json["system"] = utf8(request.system);
  json["messages"] = wire::encodeMessages(request.messages);
  json["output_config"] = {{"effort", utf8(request.effort)}};
  // An absent optional leaves its key out, whereas output_config above is written even when the
  // effort is empty.
  if (request.tools) json["tools"] = wire::encodeArray(*request.tools);
  if (request.toolChoice) json["tool_choice"] = *request.toolChoice;
  return json;
}

QList<AnthropicTool> anthropicTools(const QList<ChatCompletionsTool>& catalogue) {
  QList<AnthropicTool> tools;
  tools.reserve(catalogue.size());
  for (const auto& entry : catalogue) {
    // Filled by position, so this relies on AnthropicTool declaring name, description and
    // inputSchema in that order; swapping the two strings there would still compile.
    tools.append({entry.function.name, entry.function.description, entry.function.parameters});
  }
  return tools;
}

std::expected<AnthropicResponse, DecodingError> decodeAnthropicResponse(const AIJSONValue& value) {
  if (!value.is_object()) return std::unexpected(KestrelwoodCore::typeMismatch({}, "object"));
  AnthropicResponse response;
  auto content = wire::requiredArray(value, "content");
  if (!content) return std::unexpected(content.error());
  // The block type is stored without being checked against a list, so an unfamiliar type does not
  // fail the reply, but a block without a string "type" does.
  for (const auto& element : **content) {
    AnthropicResponse::Content block;
    auto type = wire::requiredString(element, "type");
    if (!type) return std::unexpected(type.error());
    block.type = qtext(*type);
    // Two layers: the outer result carries a decoding error, the inner one says whether the member
    // was there.
    auto text = wire::optionalString(element, "text");
    if (!text) return std::unexpected(text.error());
    if (*text) block.text = qtext(**text);
    auto name = wire::optionalString(element, "name");
    if (!name) return std::unexpected(name.error());
    if (*name) block.name = qtext(**name);
    if (const auto* input = wire::member(element, "input")) {
      if (!input->is_object()) return std::unexpected(KestrelwoodCore::typeMismatch("input", "object"));
      block.input = *input;
    }
    response.content.append(std::move(block));
  }
  // Usage may be missing, but once present it needs both counts; one alone fails the whole reply.
  if (const auto* usage = wire::member(value, "usage")) {
    AnthropicResponse::Usage counts;
    auto input = wire::requiredInteger(*usage, "input_tokens");
    if (!input) return std::unexpected(input.error());
    auto output = wire::requiredInteger(*usage, "output_tokens");
    if (!output) return std::unexpected(output.error());
    counts.inputTokens = *input;
    counts.outputTokens = *output;
    response.usage = counts;
  }
  auto stop = wire::optionalString(value, "stop_reason");
  if (!stop) return std::unexpected(stop.error());
  if (*stop) response.stopReason = qtext(**stop);
  return response;
}

}  // namespace Orvanta
