/*
 * Carries a chat with tools over the Responses interface in both directions. The history becomes
 * one request body, the reply is read as either a single tool call or joined text, and a call's
 * outcome becomes two messages for the next request. Those messages hold the provider's own output
 * items and the call's ID, which the request builder puts back into the input unchanged. The
 * exchange rests on one call per reply: the request turns parallel calls off, and the reader
 * rejects a reply with more than one.
 */
#include "app/assistant/providers/OpenAIResponsesFormat.h"

#include <algorithm>

#include "app/assistant/providers/AIChatContext.h"
#include "app/assistant/providers/AIToolCallMapping.h"
#include "app/assistant/providers/AIToolCatalogue.h"
#include "app/assistant/providers/ChatCompletionsFormat.h"
#include "app/assistant/providers/WireDecoding.h"
#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

namespace {

AIJSONValue userItem(const QString& text, const QList<AIProviderImageData>& images) {
  AIJSONValue parts = AIJSONValue::array();
  parts.push_back({{"type", "input_text"}, {"text", utf8(text)}});
  for (const auto& image : images) parts.push_back({{"type", "input_image"}, {"image_url", imageDataURL(image)}});
  AIJSONValue item = AIJSONValue::object();
  item["role"] = "user";
  item["content"] = std::move(parts);
  return item;
}

}  // namespace

AIClientResult<AIJSONValue> responsesRequestBody(const QString& model, AIReasoningLevel reasoning,
                                                 const QList<AIChatMessage>& messages, const QString& instructions,
                                                 const std::optional<QString>& workspaceRoot,
                                                 std::optional<std::int64_t> maxOutputTokens,
                                                 const QList<ChatCompletionsTool>& catalogue) {
  // Every image is loaded before any item is built, so a bad one sends nothing.
  QList<QList<AIProviderImageData>> images;
  for (const auto& message : messages) {
    auto loaded = providerImages(message, workspaceRoot);
    if (!loaded) return std::unexpected(clientError(loaded.error()));
    // One list is added per message, even an empty one, so that images[index] below belongs to
    // messages[index].
    images.append(std::move(*loaded));
  }
  AIJSONValue input = AIJSONValue::array();
  for (qsizetype index = 0; index < messages.size(); ++index) {
    const AIChatMessage& message = messages[index];
    bool imagesFollow = false;
    // Stored items win over role and text. The message's own text is not sent beside them; for a
    // tool result it is already inside the function_call_output item.
    if (message.responseItems) {
      for (const auto& item : *message.responseItems) input.push_back(item);
      imagesFollow = true;
    } else if (message.role == AIChatMessage::Role::user) {
      input.push_back(userItem(message.text, images[index]));
    } else {
      input.push_back({{"role", "assistant"}, {"content", utf8(message.text)}});
      imagesFollow = true;
    }
    // Replayed items go back as they are and the assistant's content is a plain string, so images
    // of such messages follow in an extra user item. A tool result with two images becomes its
    // function_call_output, then one user item with the fixed text and two image parts.
    if (imagesFollow && !images[index].isEmpty()) {
      input.push_back(userItem(QString::fromUtf8(toolOutputImageText), images[index]));
    }
  }
  AIJSONValue tools = AIJSONValue::array();
  for (const auto& tool : catalogue) tools.push_back(responsesToolJSON(tool));

  AIJSONValue body = AIJSONValue::object();
  body["model"] = utf8(model);
  body["instructions"] = utf8(instructions);
  body["input"] = std::move(input);
  body["reasoning"] = {{"effort", std::string(rawValue(reasoning))}};
  body["tools"] = std::move(tools);
  body["tool_choice"] = "auto";
  body["parallel_tool_calls"] = false;
  body["store"] = false;
  body["stream"] = false;
  // With "store" false the provider keeps no reply to refer back to. The encrypted reasoning is
  // therefore requested, so that it arrives among the output items that the next request replays.
  body["include"] = AIJSONValue::array({"reasoning.encrypted_content"});
  if (maxOutputTokens) {
    // A limit of 100 is sent as 512 and one of 20,000 as 8192; without a limit the key is left
    // out.
    body["max_output_tokens"] =
        std::clamp(*maxOutputTokens, minimumResponsesOutputTokens, maximumResponsesOutputTokens);
  }
  return body;
}

std::optional<QString> partText(const AIJSONValue& part) {
  const auto type = stringMember(part, "type");
  if (type == "output_text") {
    if (const auto text = stringMember(part, "text")) return qtext(*text);
  } else if (type == "refusal") {
    if (const auto refusal = stringMember(part, "refusal")) return qtext(*refusal);
  }
  return std::nullopt;
}

QStringList outputTexts(const AIJSONValue& item) {
  QStringList texts;
  if (stringMember(item, "type") != "message") return texts;
  const auto content = item.find("content");
  if (content == item.end() || !content->is_array()) return texts;
  for (const auto& part : *content) {
    if (auto text = partText(part)) texts.append(std::move(*text));
  }
  return texts;
}

AIClientResult<AIChatReply> parseResponsesReply(const AIJSONValue& body) {
  const auto invalid = std::unexpected(AIClientError(AIChatError::invalidResponse));
  auto status = wire::requiredString(body, "status");
  if (!status) return std::unexpected(AIClientError(status.error()));
  auto output = wire::requiredArray(body, "output");
  if (!output) return std::unexpected(AIClientError(output.error()));
  // Usage is read before the status is judged, so malformed counts give their decoding error even
  // for a reply that did not complete.
  std::optional<AIChatTokenUsage> usage;
  if (const auto* counts = wire::member(body, "usage")) {
    AIChatTokenUsage read;
    for (auto [key, field] : {std::pair{"input_tokens", &read.inputTokens}, std::pair{"output_tokens", &read.outputTokens},
                              std::pair{"total_tokens", &read.totalTokens}}) {
      auto count = wire::requiredInteger(*counts, key);
      if (!count) return std::unexpected(AIClientError(count.error()));
      *field = *count;
    }
    usage = read;
  }
  if (*status != "completed") return invalid;

  const AIJSONValue& items = **output;
  std::vector<const AIJSONValue*> calls;
  for (const auto& item : items) {
    if (stringMember(item, "type") == "function_call") calls.push_back(&item);
  }
  if (calls.size() > 1) return invalid;
  // A call takes precedence over text: message items beside it are not searched for text here, but
  // they stay in responseOutput.
  if (calls.size() == 1) {
    const AIJSONValue& call = *calls.front();
    const auto name = stringMember(call, "name");
    if (!name) return invalid;
    const auto callID = stringMember(call, "call_id");
    // The next request links the tool's result to the call by this ID, so an empty one is refused
    // like a missing one.
    if (!callID || callID->empty()) return invalid;
    // The call's own status may be absent, but if it is there it must be "completed".
    if (call.contains("status") && stringMember(call, "status") != "completed") return invalid;
    const auto arguments = stringMember(call, "arguments");
    if (!arguments) return invalid;
    auto reply = toolCallReply(qtext(*name), qtext(*arguments));
    if (!reply) return reply;
    reply->usage = usage;
    // The whole output is kept, not just the call, so that the items around it are replayed with
    // it in their original order.
    reply->responseOutput = QList<AIJSONValue>(items.begin(), items.end());
    reply->responseCallID = qtext(*callID);
    return reply;
  }
  QStringList texts;
  for (const auto& item : items) texts.append(outputTexts(item));
  // Parts "A" and "B" give "A", a line break, then "B", whether they come from one item or two.
  // Text that is blank after trimming counts as empty.
  const QString text = trimmedText(texts.join(u'\n'));
  if (text.isEmpty()) return std::unexpected(AIClientError(AIChatError::emptyResponse));
  return AIChatReply{text, usage, std::nullopt, std::nullopt};
}

QList<AIChatMessage> toolOutputItems(const AIChatReply& reply, const QString& resultText,
                                     std::optional<QList<AIChatAttachment>> attachments) {
  // Both halves are needed to replay a call. If either is missing, the two messages carry plain
  // text alone.
  const bool replays = reply.responseOutput && reply.responseCallID;
  AIChatMessage assistant{QUuid::createUuid(), AIChatMessage::Role::assistant, reply.text, std::nullopt, std::nullopt};
  if (replays) assistant.responseItems = *reply.responseOutput;
  // The limit applies to the result alone; the header and line break come on top of it. The same
  // labelled text serves as the message's text and as the replayed output.
  const QString text = QString::fromUtf8(toolResultHeader) + u'\n' + graphemePrefix(resultText, maximumToolResultCharacters);
  AIChatMessage user{QUuid::createUuid(), AIChatMessage::Role::user, text, std::move(attachments), std::nullopt};
  if (replays) {
    AIJSONValue item = AIJSONValue::object();
    item["type"] = "function_call_output";
    // This repeats the ID of the call held in the assistant message, so the two messages must stay
    // together and in this order.
    item["call_id"] = utf8(*reply.responseCallID);
    item["output"] = utf8(text);
    user.responseItems = QList<AIJSONValue>{item};
  }
  return {assistant, user};
}

}  // namespace Orvanta
