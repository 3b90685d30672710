#pragma once
// Turns a text prompt into one image through OpenAI's or xAI's image
// interface with the user's own key. Anthropic has none. The image is held
// in memory and capped at 25 MiB; both replies are capped while they arrive
// (the xAI download is only fetched over https), and the reply is parsed and
// decoded on the thread pool.
//
// Owner: the chat session (a value; the session pointer is not owned).
// Thread: main thread. Failures: AIClientError; nothing is retried.
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <optional>
#include <stop_token>

#include <qcoro/qcorotask.h>

#include "app/assistant/providers/AIClientError.h"
#include "app/assistant/providers/AIHTTPExchange.h"
#include "app/assistant/providers/AIProvider.h"

namespace Orvanta {

inline constexpr int imageRequestTimeoutMs = 180'000;
inline constexpr qint64 maximumImagePromptBytes = 32'000;
inline constexpr qint64 maximumGeneratedImageBytes = 26'214'400;
// The largest image's Base64 text and 1 MiB for the rest of the reply; a
// larger reply is refused as too large an image before it is parsed.
inline constexpr qint64 maximumImageReplyBytes = (maximumGeneratedImageBytes + 2) / 3 * 4 + 1'048'576;

struct AIImageGenerationResult {
  QByteArray data;
  QString mimeType;
  std::optional<QString> revisedPrompt;
  friend bool operator==(const AIImageGenerationResult&, const AIImageGenerationResult&) = default;
};

class AIImageGenerationClient {
 public:
  explicit AIImageGenerationClient(QNetworkAccessManager* session) : session_(session) {}

  QCoro::Task<AIClientResult<AIImageGenerationResult>> generateImage(AIProvider provider, QString apiKey,
                                                                      QString prompt, std::stop_token stop = {}) const;

  struct PreparedRequest {
    QNetworkRequest request;
    QByteArray body;
  };
  static AIClientResult<PreparedRequest> makeRequest(AIProvider provider, const QString& apiKey, const QString& prompt);
  // Not HTTP: invalidResponse; not https: invalidImageResponse; a status
  // outside 200...299: providerError with the body's error text.
  static AIClientResult<void> validate(const AIHTTPResponse& response);
  // The reply body into a result; xAI's needs its download (`downloadURL`).
  struct DecodedReply {
    std::optional<AIImageGenerationResult> result;  // OpenAI
    QUrl downloadURL;                               // xAI
    std::optional<QString> mimeType;
    std::optional<QString> revisedPrompt;
  };
  static AIClientResult<DecodedReply> decodeReply(AIProvider provider, const QByteArray& body);

 private:
  QPointer<QNetworkAccessManager> session_;
};

}  // namespace Orvanta
