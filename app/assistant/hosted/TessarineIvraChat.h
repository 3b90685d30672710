#pragma once
// The hosted chat relay: the recent conversation, cut to the relay's text
// budget, with at most two inspection images, sent with a system context;
// the service answers with the text and its token usage.
//
// Thread: main thread; the image files are read on it, synchronously.
// Failures: TessarineHostedError (the transport's, the image rules'
// AIChatError::visualAttachmentUnavailable, a file system error).
#include <QList>
#include <QString>
#include <QUuid>

#include <cstddef>
#include <expected>
#include <optional>
#include <stop_token>

#include <qcoro/qcorotask.h>

#include "app/assistant/providers/AIChatRecords.h"
#include "app/assistant/hosted/TessarineBillingClient.h"
#include "app/assistant/hosted/TessarineBillingClientError.h"

namespace Orvanta {

inline constexpr qsizetype ivraSystemContextCharacters = 30'000;
inline constexpr qsizetype ivraMessagesConsidered = 24;
inline constexpr qsizetype ivraUserMessageCharacters = 8'000;
inline constexpr qsizetype ivraAssistantMessageCharacters = 12'000;
inline constexpr std::size_t ivraContentBudget = 32'000;
inline constexpr std::size_t ivraMessageOverhead = 16;
inline constexpr int ivraImagesPerRequest = 2;
inline constexpr qint64 ivraMaximumImageBytes = 1'048'576;

struct TessarineIvraChatMessage {
  AIChatMessage::Role role = AIChatMessage::Role::user;
  QString content;
  std::optional<QStringList> images;  // data URLs, in attachment order

  friend bool operator==(const TessarineIvraChatMessage&, const TessarineIvraChatMessage&) = default;
};

// Keys role, content, images (when set).
AIJSONValue encodeJSON(const TessarineIvraChatMessage& message);

struct TessarineIvraChatReply {
  QUuid requestID;
  QString model;
  QString text;
  AIChatTokenUsage usage;

  friend bool operator==(const TessarineIvraChatReply&, const TessarineIvraChatReply&) = default;
};

// Every key required; others ignored.
std::expected<TessarineIvraChatReply, KestrelwoodCore::DecodingError> decodeTessarineIvraChatReply(
    const AIJSONValue& value);

// The first 30,000 user-perceived characters.
QString clippedChatText(const QString& text);

// The last 24 messages, newest first into the budget: each clipped (8,000
// characters for the user, 12,000 for the assistant) and costing its UTF-8
// bytes plus 16; older messages that do not fit are left out, the newest is
// always sent, cut at a character boundary to fit. With a workspace root the
// two newest model-input images of user messages go along; an image that is
// not an inspection JPEG or PNG of 1 MiB at most inside the workspace fails
// the whole conversion. Oldest first; an empty history fails with
// invalidResponse.
TessarineHostedResult<QList<TessarineIvraChatMessage>> chatMessages(const QList<AIChatMessage>& history,
                                                                    const std::optional<QString>& workspaceRoot);

// POST "/api/tessarine/ai/chat" (120 s) with installationID, deviceSecret, a
// fresh requestID, the clipped system context, the messages and `purpose`.
QCoro::Task<TessarineHostedResult<TessarineIvraChatReply>> sendIvraChat(TessarineBillingClient client,
                                                                       QString systemContext,
                                                                       QList<AIChatMessage> messages,
                                                                       std::optional<QString> workspaceRoot,
                                                                       QString purpose, std::stop_token stop = {});

}  // namespace Orvanta
