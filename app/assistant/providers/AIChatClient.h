#pragma once
// Sends one turn of a conversation to the chosen provider with the user's
// own key and turns the answer into one AIChatReply: Messages for
// Anthropic, Responses for OpenAI, Chat Completions for xAI. Offers the
// tools whose services are there; accepts one tool call, and fails with the
// error of a call that cannot be mapped.
//
// Owner: the chat session (a value; the session pointer is not owned).
// Thread: main thread. Failures: AIClientError; nothing is retried, and
// no error text holds the key.
#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>
#include <stop_token>

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorotask.h>

#include "app/assistant/providers/AIChatRecords.h"
#include "app/assistant/providers/AIClientError.h"
#include "app/assistant/providers/AIProvider.h"
#include "app/assistant/providers/AIToolCatalogue.h"
#include "app/interfaces/info/DesktopTodoItem.h"

namespace Orvanta {

inline constexpr int chatRequestTimeoutMs = 120'000;
// A reply body past this is dropped while it arrives (a text answer, or a
// tool call with its reasoning items, is far smaller).
inline constexpr qint64 maximumChatReplyBytes = 8'388'608;

struct AIChatTurn {
  AIProvider provider = AIProvider::openAI;
  QString model;
  AIReasoningLevel reasoning = AIReasoningLevel::low;
  QString apiKey;
  QList<AIChatMessage> messages;
  QList<DesktopTodoItem> todoItems;
  // Off for the requests made on the user's behalf unseen (memory
  // maintenance, compaction): their system text is the instructions alone,
  // never a todo-list block that does not hold the user's todo list.
  bool carriesTodoList = true;
  QString instructions;
  std::optional<qsizetype> historyLimit;
  std::optional<QString> workspaceRoot;
  std::optional<std::int64_t> maxOutputTokens;
};

// A built request: where it goes, its headers, and the body bytes.
struct AIPreparedRequest {
  QNetworkRequest request;
  QByteArray body;
};

class AIChatClient {
 public:
  explicit AIChatClient(QNetworkAccessManager* session) : session_(session) {}

  QCoro::Task<AIClientResult<AIChatReply>> send(AIChatTurn turn, std::stop_token stop = {}) const;

  // Steps before the exchange: checks, window, prompt, body. Nothing is sent.
  static AIClientResult<AIPreparedRequest> prepare(const AIChatTurn& turn);
  // The index of the first message sent.
  static qsizetype historyWindowStart(const QList<AIChatMessage>& messages, std::optional<qsizetype> historyLimit);
  // OpenAI's "gpt-6" models, by their trimmed lower-cased identifier.
  static bool usesResponses(AIProvider provider, const QString& model);

  static AIClientResult<AIChatReply> parseReply(const QByteArray& body, AIProvider provider);
  // The same over a body already decoded.
  static AIClientResult<AIChatReply> parseDecodedReply(const nlohmann::ordered_json& body, AIProvider provider);
  // "error"."message" of a failed reply's body, when there is one.
  static std::optional<QString> providerErrorMessage(const QByteArray& body);

 private:
  QPointer<QNetworkAccessManager> session_;
};

}  // namespace Orvanta
