#pragma once
// One HTTP exchange of the provider layer, in the provider layer's result
// types, over the platform's bounded exchange (app/platform/http/HTTPExchange.h):
// https only, no retry, no cache, an optional cap on the body. A request with
// a credential header or a body follows redirects within its origin only.
// The request's transfer time-out is the exchange's (none when unset).
// Failures carry fixed texts, never the address. Main thread only; the
// session must outlive the exchange (the reply is aborted when it does not).
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <optional>
#include <stop_token>

#include <qcoro/qcorotask.h>

#include "app/assistant/providers/AIClientError.h"

namespace Orvanta {

struct AIHTTPResponse {
  std::optional<int> statusCode;  // absent: the answer was not HTTP
  QByteArray body;
  QString mimeType;  // of the Content-Type header, without parameters
  QUrl url;          // where the answer came from
  bool bodyTooLarge = false;
};

// POST `body` when given, else GET. A stop request aborts the exchange and
// gives a cancelled transport error; so does a transfer time-out (timedOut).
// With `endsUnsuccessfulAnswersAtHeaders` an answer outside 2xx comes back
// with its status and no body, which is never read.
QCoro::Task<AIClientResult<AIHTTPResponse>> performHTTPExchange(QNetworkAccessManager* session, QNetworkRequest request,
                                                                std::optional<QByteArray> body, std::stop_token stop,
                                                                std::optional<qint64> maximumBodyBytes = std::nullopt,
                                                                bool endsUnsuccessfulAnswersAtHeaders = false);

}  // namespace Orvanta
