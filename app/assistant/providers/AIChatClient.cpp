/*
 * Builds the request for one chat turn, sends it, and turns the answer into a single AIChatReply.
 * prepare checks the turn, picks the part of the history to send and writes the body in one of
 * three wire formats; send runs it on a pool thread, makes the exchange and hands a 2xx body to
 * parseReply. parseReply decodes the JSON and picks a parser by provider and, for OpenAI, by the
 * body itself. The two parsers here accept one tool call or else non-blank text. Every step but
 * send is static and keeps nothing on the client.
 */
#include "app/assistant/providers/AIChatClient.h"

#include "app/assistant/providers/AIChatContext.h"
#include "app/assistant/providers/AIHTTPExchange.h"
#include "app/assistant/providers/AIProviderEndpoints.h"
#include "app/assistant/providers/AIToolCallMapping.h"
#include "app/assistant/providers/AIToolCatalogue.h"
#include "app/assistant/providers/AnthropicMessagesFormat.h"
#include "app/assistant/providers/ChatCompletionsFormat.h"
#include "app/assistant/providers/OpenAIResponsesFormat.h"
#include "app/assistant/providers/WireDecoding.h"
#include "app/platform/threads/ThreadPoolWork.h"

namespace Orvanta {

namespace {

QString roleName(AIChatMessage::Role role) {
  return role == AIChatMessage::Role::assistant ? QStringLiteral("assistant") : QStringLiteral("user");
}

// Last step for a reply without a tool call. The text is trimmed first, so a reply of blanks alone
// becomes emptyResponse and not an empty chat message.
AIClientResult<AIChatReply> finished(QString text, std::optional<AIChatTokenUsage> usage) {
  const QString trimmed = trimmedText(text);
  if (trimmed.isEmpty()) return std::unexpected(AIClientError(AIChatError::emptyResponse));
  return AIChatReply{trimmed, usage, std::nullopt, std::nullopt};
}

// A tool call wins over text: when a block holds one, the text blocks beside it are not returned.
AIClientResult<AIChatReply> parseAnthropicReply(const AIJSONValue& body) {
  const auto invalid = std::unexpected(AIClientError(AIChatError::invalidResponse));
  auto response = decodeAnthropicResponse(body);
  if (!response) return std::unexpected(AIClientError(response.error()));
  const auto& stop = response->stopReason;
  // An absent stop reason passes. A reason outside these four, such as max_tokens, fails the
  // reply, so a cut-off answer is not passed on as a whole one. The text of a refusal takes the
  // ordinary path.
  if (stop && *stop != u"end_turn" && *stop != u"stop_sequence" && *stop != u"tool_use" && *stop != u"refusal") {
    return invalid;
  }
  std::optional<AIChatTokenUsage> usage;
  if (response->usage) {
    // The total is summed here, 1200 in and 300 out giving 1500; the Chat Completions parser takes
    // the total from the reply.
    usage = AIChatTokenUsage{response->usage->inputTokens, response->usage->outputTokens,
                             response->usage->inputTokens + response->usage->outputTokens};
  }
  // Holds pointers into response->content, so they are valid only while response is alive and
  // unchanged.
  QList<const AnthropicResponse::Content*> toolUses;
  for (const auto& block : response->content) {
    if (block.type == u"tool_use") toolUses.append(&block);
  }
  if (toolUses.size() > 1) return invalid;
  if (toolUses.size() == 1) {
    const auto& block = *toolUses.front();
    // Stop reason and blocks must agree: a tool_use block needs the reason tool_use or none at
    // all, and both a name and an input.
    if ((stop && *stop != u"tool_use") || !block.name || !block.input) return invalid;
    auto reply = toolCallReply(*block.name, *block.input);
    if (!reply) return reply;
    reply->usage = usage;
    return reply;
  }
  // The reverse case: the reason announces a call but no block holds one. An empty optional
  // compares unequal to the text, so a missing reason goes on.
  if (stop == u"tool_use") return invalid;
  QStringList texts;
  for (const auto& block : response->content) {
    if (block.type == u"text" && block.text) texts.append(*block.text);
  }
  return finished(texts.join(u'\n'), usage);
}

AIClientResult<AIChatReply> parseChatCompletionsReply(const AIJSONValue& body) {
  const auto invalid = std::unexpected(AIClientError(AIChatError::invalidResponse));
  auto response = decodeChatCompletionsResponse(body);
  if (!response) return std::unexpected(AIClientError(response.error()));
  // Exactly one choice is accepted; none or several leave no single answer to return.
  if (response->choices.size() != 1) return invalid;
  const auto& choice = response->choices.front();
  const auto& finish = choice.finishReason;
  // An answer cut at the token limit ends with "length" and is refused here; an absent reason
  // passes.
  if (finish && *finish != u"stop" && *finish != u"tool_calls") return invalid;
  std::optional<AIChatTokenUsage> usage;
  if (response->usage) {
    usage = AIChatTokenUsage{response->usage->promptTokens, response->usage->completionTokens,
                             response->usage->totalTokens};
  }
  // A missing list of calls and an empty one both count as no call.
  const qsizetype callCount = choice.toolCalls ? choice.toolCalls->size() : 0;
  if (callCount > 1) return invalid;
  if (callCount == 1) {
    if (finish && *finish != u"tool_calls") return invalid;
    const auto& call = choice.toolCalls->front();
    auto reply = toolCallReply(call.name, call.arguments);
    if (!reply) return reply;
    reply->usage = usage;
    return reply;
  }
  if (finish == u"tool_calls") return invalid;
  // Missing content reads as empty text, which finished turns into emptyResponse.
  return finished(choice.content.value_or(QString()), usage);
}

}  // namespace

// The limit gives a first start, and the earliest message with responseItems can only move it
// back. With 10 messages and a limit of 4 the start is 6; if the earliest such message is at index
// 5, the start becomes 3, two messages before it. Without a limit the start is 0 and stays there.
qsizetype AIChatClient::historyWindowStart(const QList<AIChatMessage>& messages, std::optional<qsizetype> historyLimit) {
  const qsizetype count = messages.size();
  qsizetype start = 0;
  // A limit of zero or less counts as 1, so the last message is still sent; a limit above the
  // count gives 0.
  if (historyLimit) start = std::max<qsizetype>(count - std::max<qsizetype>(*historyLimit, 1), 0);
  for (qsizetype index = 0; index < count; ++index) {
    if (messages[index].responseItems) {
      start = index < 2 ? 0 : std::min(start, index - 2);
      break;
    }
  }
  return start;
}

// The model " GPT-6-mini " matches after trimming and lower-casing; the same name under another
// provider does not.
bool AIChatClient::usesResponses(AIProvider provider, const QString& model) {
  return provider == AIProvider::openAI && trimmedText(model).toLower().startsWith(QStringLiteral("gpt-6"));
}

// send runs this on a pool thread, so it must not touch the session or other main-thread objects.
// The checks come before any attachment is read, so a turn without a model or key fails early.
AIClientResult<AIPreparedRequest> AIChatClient::prepare(const AIChatTurn& turn) {
  const QString model = trimmedText(turn.model);
  const QString key = trimmedText(turn.apiKey);
  if (model.isEmpty()) return std::unexpected(AIClientError(AIChatError::missingModel));
  if (key.isEmpty()) return std::unexpected(AIClientError(AIChatError::missingAPIKey));
  if (turn.messages.isEmpty()) return std::unexpected(AIClientError(AIChatError::emptyConversation));

  // The Responses branch below replaces this address; the timeout and content type set here hold
  // for all three formats.
  QNetworkRequest request(chatEndpoint(turn.provider));
  request.setTransferTimeout(chatRequestTimeoutMs);
  request.setRawHeader("Content-Type", "application/json");

  const qsizetype start = historyWindowStart(turn.messages, turn.historyLimit);
  const QList<AIChatMessage> window = turn.messages.mid(start);
  const QString systemPrompt =
      turn.carriesTodoList ? todoListContext(turn.todoItems, turn.instructions) : trimmedText(turn.instructions);

  const QList<ChatCompletionsTool>& tools = toolCatalogue();

  AIJSONValue body;
  if (turn.provider == AIProvider::anthropic) {
    request.setRawHeader("x-api-key", key.toUtf8());
    request.setRawHeader("anthropic-version", "2023-06-01");
    auto messages = providerMessages(window, turn.workspaceRoot);
    if (!messages) return std::unexpected(clientError(messages.error()));
    AnthropicRequest anthropic;
    anthropic.model = model;
    anthropic.maxTokens = 8192;
    anthropic.system = systemPrompt;
    for (const auto& message : *messages) {
      // The service refuses empty content; a message with nothing to say is left out.
      if (trimmedText(message.text).isEmpty() && message.images.isEmpty()) continue;
      anthropic.messages.append({roleName(message.role), {message.text, message.images}});
    }
    anthropic.effort = qtext(std::string(rawValue(turn.reasoning)));
    // Derived once, as the catalogue is.
    static const QList<AnthropicTool> anthropicCatalogue = anthropicTools(tools);
    anthropic.tools = anthropicCatalogue;
    // Parallel calls are switched off because the parser refuses a reply with more than one;
    // parallelToolCalls does the same for Chat Completions.
    anthropic.toolChoice = AIJSONValue{{"type", "auto"}, {"disable_parallel_tool_use", true}};
    body = encodeJSON(anthropic);
  } else if (usesResponses(turn.provider, model)) {
    request.setUrl(providerEndpoint(AIProvider::openAI, QStringLiteral("/v1/responses")));
    request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    auto responses = responsesRequestBody(model, turn.reasoning, window, systemPrompt, turn.workspaceRoot,
                                          turn.maxOutputTokens, tools);
    if (!responses) return std::unexpected(responses.error());
    body = std::move(*responses);
  } else {
    request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    auto messages = providerMessages(window, turn.workspaceRoot);
    if (!messages) return std::unexpected(clientError(messages.error()));
    ChatCompletionsRequest completions;
    completions.model = model;
    // The prompt travels as the first message here, where the Anthropic request has a field for
    // it.
    completions.messages.append({QStringLiteral("system"), {systemPrompt, {}}});
    for (const auto& message : *messages) {
      completions.messages.append({roleName(message.role), {message.text, message.images}});
    }
    completions.stream = false;
    if (turn.provider == AIProvider::openAI) {
      // Kept out of the provider's stored conversations.
      completions.store = false;
    }
    completions.reasoningEffort = qtext(std::string(rawValue(turn.reasoning)));
    completions.tools = tools;
    completions.toolChoice = QStringLiteral("auto");
    completions.parallelToolCalls = false;
    body = encodeJSON(completions);
  }
  auto bytes = encodeWireJSON(body);
  if (!bytes) return std::unexpected(AIClientError(bytes.error()));
  return AIPreparedRequest{std::move(request), std::move(*bytes)};
}

// Both parameters are taken by value, so they live in the coroutine frame across every suspension.
QCoro::Task<AIClientResult<AIChatReply>> AIChatClient::send(AIChatTurn turn, std::stop_token stop) const {
  // Preparing reads the image attachments: never on the main thread.
  ThreadPoolWork<AIClientResult<AIPreparedRequest>> preparing{[turn] { return prepare(turn); }};
  auto prepared = co_await preparing;
  if (!prepared) co_return std::unexpected(prepared.error());
  // The preparing work does not get the stop token, so a stop requested meanwhile takes effect
  // here, before anything is sent.
  if (stop.stop_requested()) {
    co_return std::unexpected(AIClientError(AITransportError{AITransportError::Reason::cancelled, 5, {}}));
  }
  // The session may have been destroyed during the preparing step, which leaves the QPointer null.
  // session_ is read through the client after a suspension, so the client has to outlive that
  // step; the code below uses locals and static methods only.
  QPointer<QNetworkAccessManager> session = session_;
  if (!session) {
    co_return std::unexpected(AIClientError(AITransportError{AITransportError::Reason::failed, 0, {}}));
  }
  const AIProvider provider = turn.provider;
  auto exchange =
      performHTTPExchange(session, std::move(prepared->request), std::move(prepared->body), stop, maximumChatReplyBytes);
  auto response = co_await std::move(exchange);
  if (!response) co_return std::unexpected(response.error());
  // Checked before the status, so an oversized error body is reported as responseTooLarge and not
  // as a provider error.
  if (response->bodyTooLarge) co_return std::unexpected(AIClientError(AIChatError::responseTooLarge));
  if (!response->statusCode) co_return std::unexpected(AIClientError(AIChatError::invalidResponse));
  const int status = *response->statusCode;
  if (status < 200 || status > 299) {
    co_return std::unexpected(AIClientError(AIChatError::providerError(status, providerErrorMessage(response->body))));
  }
  co_return parseReply(response->body, provider);
}

AIClientResult<AIChatReply> AIChatClient::parseReply(const QByteArray& body, AIProvider provider) {
  auto json = decodeAIJSONValue(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
  if (!json) return std::unexpected(AIClientError(json.error()));
  return parseDecodedReply(*json, provider);
}

AIClientResult<AIChatReply> AIChatClient::parseDecodedReply(const AIJSONValue& json, AIProvider provider) {
  switch (provider) {
    case AIProvider::anthropic: return parseAnthropicReply(json);
    case AIProvider::openAI:
      // Only an object whose "object" is the string "response" is a Responses reply.
      if (json.is_object() && stringMember(json, "object") == "response") return parseResponsesReply(json);
      return parseChatCompletionsReply(json);
    case AIProvider::xAI: return parseChatCompletionsReply(json);
  }
  // Reached only by a value outside the listed providers. The switch has no default, so a compiler
  // can warn when a new provider is left out.
  return std::unexpected(AIClientError(AIChatError::invalidResponse));
}

// Best effort: a body that is not JSON, or has no such text, gives nullopt and not a second error
// that would hide the HTTP status.
std::optional<QString> AIChatClient::providerErrorMessage(const QByteArray& body) {
  auto json = decodeAIJSONValue(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
  if (!json || !json->is_object()) return std::nullopt;
  const auto error = json->find("error");
  if (error == json->end() || !error->is_object()) return std::nullopt;
  if (const auto text = stringMember(*error, "message")) return qtext(*text);
  return std::nullopt;
}

}  // namespace Orvanta
