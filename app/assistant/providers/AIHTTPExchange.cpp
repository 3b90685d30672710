/*
 * Copies a request's settings into the platform's HTTPExchange, awaits it and sorts the outcome
 * into the provider layer's types. A body over the cap and an answer that is not HTTP come back as
 * responses, marked by bodyTooLarge or a missing status, so the caller picks the error. Other
 * failures become an AITransportError.
 */
#include "app/assistant/providers/AIHTTPExchange.h"

#include <QNetworkReply>

#include <chrono>
#include <limits>

#include "app/platform/http/HTTPExchange.h"

namespace Orvanta {

QCoro::Task<AIClientResult<AIHTTPResponse>> performHTTPExchange(QNetworkAccessManager* session, QNetworkRequest request,
                                                                std::optional<QByteArray> body, std::stop_token stop,
                                                                std::optional<qint64> maximumBodyBytes,
                                                                bool endsUnsuccessfulAnswersAtHeaders) {
  HTTPExchange exchange;
  exchange.endsUnsuccessfulAnswersAtHeaders = endsUnsuccessfulAnswersAtHeaders;
  // The callers' time-outs ride on the request; none there is none at all,
  // as a reply may take minutes to be written.
  const int timeoutMs = request.transferTimeout();
  exchange.transferTimeout =
      timeoutMs > 0 ? std::optional(std::chrono::milliseconds(timeoutMs)) : std::nullopt;
  exchange.maximumBodyBytes = maximumBodyBytes.value_or(std::numeric_limits<qint64>::max() - 1);
  // Moved only now, because the time-out had to be read from the request first.
  exchange.request = std::move(request);
  exchange.body = std::move(body);
  auto performed = performExchange(session, std::move(exchange), stop);
  HTTPExchangeResult result = co_await std::move(performed);
  if (result) {
    co_return AIHTTPResponse{result->statusCode, std::move(result->body), std::move(result->mimeType),
                             std::move(result->url), false};
  }
  const HTTPExchangeFailure& failure = result.error();
  switch (failure.error) {
    case HTTPExchangeError::bodyTooLarge:
      // The status and address are kept although the body is dropped, so a caller can still judge
      // them before it looks at bodyTooLarge.
      co_return AIHTTPResponse{failure.statusCode, {}, failure.mimeType, failure.url, true};
    case HTTPExchangeError::badResponse:
      // An answer that is not HTTP: the callers judge a missing status.
      if (failure.networkCode == QNetworkReply::NoError) {
        co_return AIHTTPResponse{std::nullopt, {}, failure.mimeType, failure.url, false};
      }
      break;
    default: break;
  }
  // Starts as a plain failure with the network code and the platform's text. A cancel or a
  // time-out replaces it whole, with an empty description, as message() words those two by their
  // reason.
  AITransportError transport{AITransportError::Reason::failed, failure.networkCode,
                             QString::fromUtf8(message(failure.error))};
  if (failure.error == HTTPExchangeError::cancelled) {
    transport = {AITransportError::Reason::cancelled, QNetworkReply::OperationCanceledError, {}};
  } else if (failure.error == HTTPExchangeError::timedOut) {
    transport = {AITransportError::Reason::timedOut, QNetworkReply::TimeoutError, {}};
  }
  co_return std::unexpected(AIClientError(transport));
}

}  // namespace Orvanta
