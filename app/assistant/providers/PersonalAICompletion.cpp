/*
 * Sends one request to the user's provider and reduces what comes back to the answer's text or a
 * message to show. The provider and the presence of a schema decide whether Responses is used;
 * endpoint, body and the strict reading of the reply all follow that choice and must agree. After
 * the exchange, transport errors, failed statuses and oversized bodies are ruled out before the
 * answer is parsed. The reply is then read strictly, by how it says it ended, or leniently, by
 * whatever text can be found in it.
 */
#include "app/assistant/providers/PersonalAICompletion.h"

#include <algorithm>

#include "app/assistant/providers/AIChatClient.h"
#include "app/assistant/providers/AIChatContext.h"
#include "app/assistant/providers/AIChatError.h"
#include "app/assistant/providers/AIClientError.h"
#include "app/assistant/providers/AIHTTPExchange.h"
#include "app/assistant/providers/AIProviderEndpoints.h"
#include "app/assistant/providers/AIText.h"
#include "app/platform/settings/RawValueEnum.h"
#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

std::unexpected<QString> invalidResponse() { return std::unexpected(message(AIChatError::invalidResponse)); }

std::string roleName(AIChatMessage::Role role) { return role == AIChatMessage::Role::assistant ? "assistant" : "user"; }

// OpenAI with a schema goes to Responses with a strict structured output;
// everything else to the provider's chat endpoint.
bool usesResponses(const PersonalAIConnection& connection, const PersonalAICompletionRequest& request) {
  return connection.provider == AIProvider::openAI && request.schema.has_value();
}

// Forces the limit into the range from 256 to `ceiling`: the request's default of 0 goes out as
// 256, and 50,000 with a ceiling of 8,192 goes out as 8,192.
std::int64_t clampedTokens(std::int64_t limit, std::int64_t ceiling) { return std::clamp<std::int64_t>(limit, 256, ceiling); }

// Sends role and text alone; a message's attachments and replay items are not carried over.
// roleName turns a role other than assistant into "user".
AIJSONValue chatMessages(const PersonalAICompletionRequest& request) {
  AIJSONValue messages = AIJSONValue::array();
  for (const auto& message : request.messages)
    messages.push_back({{"role", roleName(message.role)}, {"content", utf8(message.text)}});
  return messages;
}

AIJSONValue requestBody(const PersonalAIConnection& connection, const PersonalAICompletionRequest& request) {
  AIJSONValue body;
  body["model"] = utf8(connection.model.trimmed());
  const std::string effort(rawValue(connection.reasoning));
  if (usesResponses(connection, request)) {
    // Responses gets the system text as given, unlike the framed text the chat endpoints get
    // below.
    body["instructions"] = utf8(request.system);
    body["input"] = chatMessages(request);
    body["reasoning"] = {{"effort", effort}};
    body["max_output_tokens"] = clampedTokens(request.maximumOutputTokens, 32'768);
    body["store"] = false;
    body["stream"] = false;
    // The schema can be dereferenced without a test because usesResponses is true only when there
    // is one.
    body["text"] = {{"format",
                     {{"type", "json_schema"}, {"name", "module_completion"}, {"strict", true}, {"schema", *request.schema}}}};
    return body;
  }
  // Framed as every chat's system text: the (empty) todo-list block, then
  // the trimmed instructions.
  const std::string system = utf8(todoListContext({}, request.system));
  // Anthropic takes the system text as a member of its own, while Chat Completions takes it as the
  // first message of the list.
  if (connection.provider == AIProvider::anthropic) {
    body["max_tokens"] = clampedTokens(request.maximumOutputTokens, 8'192);
    body["system"] = system;
    body["messages"] = chatMessages(request);
    body["output_config"] = {{"effort", effort}};
    return body;
  }
  AIJSONValue messages = AIJSONValue::array();
  messages.push_back({{"role", "system"}, {"content", system}});
  for (auto& message : chatMessages(request)) messages.push_back(std::move(message));
  body["messages"] = std::move(messages);
  const bool levelName =
      request.chatCompletionsForm == PersonalAICompletionRequest::ChatCompletionsForm::unlimitedWithLevelName;
  // Leaving the key out is what makes this form unlimited; sending 0 would be clamped to 256.
  if (!levelName) body["max_completion_tokens"] = clampedTokens(request.maximumOutputTokens, 8'192);
  body["stream"] = false;
  if (connection.provider == AIProvider::openAI) body["store"] = false;
  body["reasoning_effort"] = effort;
  return body;
}

// The value must be a string, since the conversion fails on other kinds; completionText tests this
// with isString first.
QString text(const AIJSONValue& value) { return QString::fromStdString(value.get<std::string>()); }

}  // namespace

QString message(PersonalAIReplyError error) {
  switch (error) {
    case PersonalAIReplyError::outputLimit:
      return QStringLiteral("Generation reached its output limit before finishing. Try a smaller request or lower "
                            "Module Creator effort. Your provider may charge for this attempt.");
    case PersonalAIReplyError::refused:
      return QStringLiteral("The AI provider declined this request. Try rephrasing your description.");
  }
  return {};
}

namespace {

// The layout a reply is expected in. It is separate from the provider because OpenAI uses two of
// them: `responses` with a schema, `chatCompletions` without.
enum class CompletionShape { responses, anthropic, chatCompletions };

std::unexpected<QString> replyError(PersonalAIReplyError error) { return std::unexpected(message(error)); }

// A reply that is text alone, no tool call or call to continue.
bool isPlainAnswer(const AIChatReply& reply) {
  return !reply.responseOutput && !reply.responseCallID;
}

// A finished chat-endpoint reply read as every chat reply is; a tool call
// (none was offered) is no answer.
std::expected<QString, QString> decodedChatText(AIProvider provider, const QByteArray& body) {
  const auto reply = AIChatClient::parseReply(body, provider);
  if (!reply) return std::unexpected(message(reply.error()));
  if (!isPlainAnswer(*reply)) return invalidResponse();
  return reply->text;
}

// Only a reply that says it finished is an answer; one cut off, filtered or
// of an unknown state is a failure, never text to show.
std::expected<QString, QString> completionText(CompletionShape shape, AIProvider provider, const QByteArray& body) {
  // The view borrows the body's bytes without copying them, so the body has to outlive the parse.
  auto parsed = decodeAIJSONValue(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
  // Not JSON: the parser's own error; JSON of another kind has no members.
  if (!parsed) return std::unexpected(message(AIClientError(parsed.error())));
  // This has to come before the member lookups below, which expect an object.
  if (!parsed->is_object()) return invalidResponse();
  const AIJSONValue& reply = *parsed;
  const auto isString = [](const AIJSONValue& object, const char* key) {
    return object.is_object() && object.contains(key) && object[key].is_string();
  };
  switch (shape) {
    case CompletionShape::responses: {
      const auto status = stringMember(reply, "status");
      // The two known reasons get their own message; an incomplete reply for another reason, or
      // for none, is invalid. Partial text is not returned in any of these cases.
      if (status == "incomplete") {
        const auto details = reply.value("incomplete_details", AIJSONValue::object());
        const auto reason = details.is_object() ? stringMember(details, "reason") : std::nullopt;
        if (reason == "max_output_tokens") return replyError(PersonalAIReplyError::outputLimit);
        if (reason == "content_filter") return replyError(PersonalAIReplyError::refused);
        return invalidResponse();
      }
      if (status != "completed") return invalidResponse();
      QString answer;
      // A reply without "output" leaves nothing to loop over and ends as the empty response below.
      for (const auto& item : reply.value("output", AIJSONValue::array())) {
        if (!item.is_object() || stringMember(item, "type") != "message") continue;
        for (const auto& part : item.value("content", AIJSONValue::array())) {
          // A refusal in any part ends the reading at once and drops the text gathered so far.
          if (stringMember(part, "type") == "refusal") return replyError(PersonalAIReplyError::refused);
          // Parts are joined with nothing between them, so "Hel" and "lo" give "Hello". A
          // separator could break a JSON answer that is split over parts.
          if (stringMember(part, "type") == "output_text" && isString(part, "text")) answer += text(part["text"]);
        }
      }
      // Trimming serves the blank test alone; the answer is returned with its own white space.
      if (trimmedText(answer).isEmpty()) return std::unexpected(message(AIChatError::emptyResponse));
      return answer;
    }
    case CompletionShape::anthropic: {
      const auto stop = stringMember(reply, "stop_reason");
      if (stop == "max_tokens") return replyError(PersonalAIReplyError::outputLimit);
      // An absent stop reason compares unequal too, so it is as invalid as a stop for a tool call.
      if (stop != "end_turn") return invalidResponse();
      // This pass has checked only how the reply ended; the chat decoder parses the body again to
      // get the text.
      return decodedChatText(AIProvider::anthropic, body);
    }
    case CompletionShape::chatCompletions: {
      const auto choices = reply.value("choices", AIJSONValue::array());
      // The emptiness test protects the access to choices[0]. The finish reason is judged on that
      // first choice alone.
      if (!choices.is_array() || choices.empty() || !choices[0].is_object()) return invalidResponse();
      const auto& choice = choices[0];
      const auto finish = stringMember(choice, "finish_reason");
      if (finish == "length") return replyError(PersonalAIReplyError::outputLimit);
      if (finish != "stop") return invalidResponse();
      return decodedChatText(provider, body);
    }
  }
  return invalidResponse();
}

// Whether the reply asks for a tool: such a reply carries no answer text.
bool callsATool(AIProvider provider, const AIJSONValue& reply) {
  if (provider == AIProvider::anthropic) {
    for (const auto& block : reply.value("content", AIJSONValue::array())) {
      if (block.is_object() && stringMember(block, "type") == "tool_use") return true;
    }
    return false;
  }
  for (const auto& choice : reply.value("choices", AIJSONValue::array())) {
    if (!choice.is_object()) continue;
    const auto message = choice.value("message", AIJSONValue::object());
    // A "tool_calls" member that is null or an empty array counts as no call, so a reply that
    // merely names the member is still read for text.
    const auto calls = message.is_object() ? message.value("tool_calls", AIJSONValue::array()) : AIJSONValue::array();
    if (calls.is_array() && !calls.empty()) return true;
  }
  return false;
}

// The provider's reply decoder's text, trimmed; a reply it cannot read, or
// one that is a tool call, is invalid.
std::expected<QString, QString> decodedReplyText(AIProvider provider, const QByteArray& body) {
  auto parsed = decodeAIJSONValue(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
  // The order matters: the parsed value may be used only once parsing has succeeded, and
  // callsATool needs an object for its lookups. A body that is not JSON gives the invalid response
  // here, not the parser's message.
  if (!parsed || !parsed->is_object() || callsATool(provider, *parsed)) return invalidResponse();
  const QString empty = message(AIChatError::emptyResponse);
  const auto reply = AIChatClient::parseDecodedReply(*parsed, provider);
  // The decoder's own refusal of blank text stays the empty response.
  if (!reply) return std::unexpected(message(reply.error()) == empty ? empty : message(AIChatError::invalidResponse));
  if (!isPlainAnswer(*reply)) return invalidResponse();
  // Unlike completionText, this reading returns the trimmed text itself.
  const QString text = trimmedText(reply->text);
  if (text.isEmpty()) return std::unexpected(empty);
  return text;
}

}  // namespace

std::expected<QString, QString> providerCompletionText(AIProvider provider, const QByteArray& body) {
  switch (provider) {
    // With no request to consult, OpenAI bodies are taken as Responses replies. One in the Chat
    // Completions layout has no top-level "status" and so comes out as invalid.
    case AIProvider::openAI: return completionText(CompletionShape::responses, provider, body);
    case AIProvider::anthropic: return completionText(CompletionShape::anthropic, provider, body);
    case AIProvider::xAI: return completionText(CompletionShape::chatCompletions, provider, body);
  }
  return invalidResponse();
}

// The parameters are taken by value so that the coroutine owns them while it is suspended;
// references could dangle before the exchange ends.
QCoro::Task<std::expected<QString, QString>> fetchProviderCompletion(PersonalAIConnection connection,
                                                                     PersonalAICompletionRequest request,
                                                                     std::stop_token stop) {
  const QString key = connection.apiKey.trimmed();
  const bool responses = usesResponses(connection, request);
  // Each shape checks in its own order.
  const bool noKey = key.isEmpty();
  const bool noModel = connection.model.trimmed().isEmpty();
  // With both key and model missing, a Responses request reports the key and a chat request
  // reports the model. Merging these tests would change which message is shown.
  if (responses && noKey) co_return std::unexpected(message(AIChatError::missingAPIKey));
  if (noModel) co_return std::unexpected(message(AIChatError::missingModel));
  if (noKey) co_return std::unexpected(message(AIChatError::missingAPIKey));
  if (request.messages.isEmpty()) co_return std::unexpected(message(AIChatError::emptyConversation));
  QNetworkRequest http(responses ? providerEndpoint(AIProvider::openAI, QStringLiteral("/v1/responses"))
                                 : chatEndpoint(connection.provider));
  http.setTransferTimeout(120'000);
  http.setRawHeader("Content-Type", "application/json");
  if (connection.provider == AIProvider::anthropic) {
    http.setRawHeader("x-api-key", key.toUtf8());
    http.setRawHeader("anthropic-version", "2023-06-01");
  } else {
    http.setRawHeader("Authorization", "Bearer " + key.toUtf8());
  }
  // Replaces the 120-second default set above, so it must come after it. 1.5 seconds becomes 1500
  // milliseconds; a fraction of a millisecond is dropped.
  if (request.timeoutSeconds) http.setTransferTimeout(static_cast<int>(*request.timeoutSeconds * 1000));
  auto bytes = encodeWireJSON(requestBody(connection, request));
  // A body that cannot be encoded ends here, before anything is sent.
  if (!bytes) co_return std::unexpected(message(AIClientError(bytes.error())));
  // A failed status answered with a fixed text needs none of the body.
  auto exchange = performHTTPExchange(connection.session, std::move(http), std::move(*bytes), stop,
                                      request.maximumResponseBytes, request.failedStatusText.has_value());
  auto response = co_await exchange;
  if (!response) {
    // The flag is set to true and nowhere back to false, so the caller has to start it at false.
    // Errors of another kind leave it as it was.
    if (request.noAnswer && std::holds_alternative<AITransportError>(response.error())) *request.noAnswer = true;
    co_return std::unexpected(message(response.error()));
  }
  const bool failedStatus =
      !response->statusCode || *response->statusCode < 200 || *response->statusCode > 299;
  // This comes first, so the fixed text wins even when the body was also too large. A response
  // without a status code counts as failed here.
  if (failedStatus && request.failedStatusText) co_return std::unexpected(*request.failedStatusText);
  if (response->bodyTooLarge && request.bodyTooLargeText) co_return std::unexpected(*request.bodyTooLargeText);
  // Size is judged before the status, so an error reply with an oversized body gives the invalid
  // response, not the provider's own message.
  if (response->bodyTooLarge) co_return invalidResponse();
  if (!response->statusCode) co_return invalidResponse();
  const int status = *response->statusCode;
  if (status < 200 || status > 299) {
    auto providerMessage = AIChatClient::providerErrorMessage(response->body);
    // Keeps the first 1000 characters, so that a long error from the provider cannot flood the
    // message shown.
    if (providerMessage) *providerMessage = graphemePrefix(*providerMessage, 1000);
    co_return std::unexpected(message(AIChatError::providerError(status, std::move(providerMessage))));
  }
  if (request.replyReading == PersonalAICompletionRequest::ReplyReading::decodedText) {
    co_return decodedReplyText(connection.provider, response->body);
  }
  // Built from the same `responses` flag that chose the endpoint. OpenAI without a schema
  // therefore falls through to `chatCompletions`, the layout it was asked in.
  const CompletionShape shape = responses ? CompletionShape::responses
                                : connection.provider == AIProvider::anthropic ? CompletionShape::anthropic
                                                                               : CompletionShape::chatCompletions;
  co_return completionText(shape, connection.provider, response->body);
}

}  // namespace Orvanta
