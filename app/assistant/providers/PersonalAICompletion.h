#pragma once
// One completion request with the user's own provider key and no tools: a
// system text, the messages and, for OpenAI, a JSON schema the answer must
// follow (structured output "module_completion", strict). The reply is the
// answer's text. OpenAI Responses, Anthropic Messages, xAI Chat Completions.
//
// Thread: main thread. Failures: the message to show (provider and
// transport errors, the byte limit, the output limit, a refusal); a stop
// request aborts the exchange.
#include <QList>
#include <QString>

#include <expected>
#include <memory>
#include <optional>
#include <stop_token>

#include <qcoro/qcorotask.h>

#include "app/assistant/providers/AIChatRecords.h"
#include "app/assistant/providers/AIJSONValue.h"
#include "app/assistant/providers/PersonalAIConnection.h"

namespace Orvanta {

enum class PersonalAIReplyError { outputLimit, refused };
QString message(PersonalAIReplyError error);

struct PersonalAICompletionRequest {
  QList<AIChatMessage> messages;
  QString system;  // the chat endpoints get it after the empty todo-list block
  qint64 maximumResponseBytes = 0;
  std::optional<double> timeoutSeconds;
  std::int64_t maximumOutputTokens = 0;
  std::optional<AIJSONValue> schema;
  // Where given, set when the request got no HTTP answer (no connection, a
  // time-out), so a caller that retries such failures tells them apart.
  std::shared_ptr<bool> noAnswer;
  // Where set, a reply that is no HTTP answer or outside 2xx fails with this
  // text in place of the provider's error, without its body being read, and
  // a body over the limit with `bodyTooLargeText` in place of the
  // invalid-response message.
  std::optional<QString> failedStatusText;
  std::optional<QString> bodyTooLargeText;
  // How the chat completions endpoints (OpenAI without a schema, xAI) are
  // asked: with the token limit and xAI's effort for the model, or with no
  // limit and the reasoning level's own name, as the documents ask.
  enum class ChatCompletionsForm { limitedWithModelEffort, unlimitedWithLevelName };
  ChatCompletionsForm chatCompletionsForm = ChatCompletionsForm::limitedWithModelEffort;
  // How the answer is read: only a reply that says it finished, with the
  // output-limit and refusal messages; or, as the documents ask, whatever
  // text the provider's reply decoder finds, trimmed, failing only as an
  // invalid or an empty response.
  enum class ReplyReading { finishedAnswer, decodedText };
  ReplyReading replyReading = ReplyReading::finishedAnswer;
};

QCoro::Task<std::expected<QString, QString>> fetchProviderCompletion(PersonalAIConnection connection,
                                                                     PersonalAICompletionRequest request,
                                                                     std::stop_token stop = {});

// The answer's text of a provider's 2xx body (tests read replies with it).
std::expected<QString, QString> providerCompletionText(AIProvider provider, const QByteArray& body);

}  // namespace Orvanta
