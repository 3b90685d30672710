#include "app/ai/providers/AIHTTPExchange.h"

#include <QNetworkReply>
#include <QPointer>

#include <coroutine>
#include <memory>

namespace Orvanta {

namespace {

// Resumes once the reply has finished (QCoro's own awaiters trip UBSan in
// Qt 6.4's headers).
struct ReplyFinished {
  QNetworkReply* reply;
  bool await_ready() const { return reply->isFinished(); }
  void await_suspend(std::coroutine_handle<> handle) {
    QObject::connect(reply, &QNetworkReply::finished, reply, [handle]() { handle.resume(); },
                     Qt::SingleShotConnection);
  }
  void await_resume() const {}
};

QString mimeTypeOf(const QNetworkReply& reply) {
  const QString header = reply.header(QNetworkRequest::ContentTypeHeader).toString();
  return header.section(u';', 0, 0).trimmed().toLower();
}

// The connection broke after the status line: the body is only part of the
// answer, so it is the network's failure, never a reply to decode. A refused
// redirect is still the server's answer.
bool cutOff(QNetworkReply::NetworkError error) {
  const bool connectionLost = error > QNetworkReply::NoError && error <= QNetworkReply::UnknownProxyError &&
                              error != QNetworkReply::TooManyRedirectsError &&
                              error != QNetworkReply::InsecureRedirectError;
  return connectionLost || error == QNetworkReply::ProtocolFailure;
}

}  // namespace

QCoro::Task<AIClientResult<AIHTTPResponse>> performHTTPExchange(QNetworkAccessManager* session, QNetworkRequest request,
                                                                std::optional<QByteArray> body, std::stop_token stop,
                                                                std::optional<qint64> maximumBodyBytes) {
  if (stop.stop_requested()) {
    co_return std::unexpected(AIClientError(AITransportError{AITransportError::Reason::cancelled, 5, {}}));
  }
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  // A request that carries a credential (a key header, or a body, where the
  // hosted requests put theirs) may be redirected only within its origin.
  const bool carriesCredential =
      body || request.hasRawHeader("Authorization") || request.hasRawHeader("x-api-key");
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, carriesCredential
                                                                     ? QNetworkRequest::SameOriginRedirectPolicy
                                                                     : QNetworkRequest::NoLessSafeRedirectPolicy);
  QPointer<QNetworkReply> reply = body ? session->post(request, *body) : session->get(request);
  reply->setParent(nullptr);
  // Dropped with the exchange: nothing of it may reach a destroyed frame.
  const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply.data(), [](QNetworkReply* r) {
    QObject::disconnect(r, nullptr, nullptr, nullptr);
    if (!r->isFinished()) r->abort();
    r->deleteLater();
  });

  auto cancelled = std::make_shared<bool>(false);
  const std::stop_callback onStop(stop, [reply, cancelled]() {
    // Queued: the request may come from inside another reply's handler.
    QMetaObject::invokeMethod(
        reply.data(),
        [reply, cancelled]() {
          *cancelled = true;
          if (reply) reply->abort();
        },
        Qt::QueuedConnection);
  });

  // Reading as the bytes arrive keeps a capped body from growing past its cap.
  QByteArray received;
  bool tooLarge = false;
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, &received, &tooLarge, maximumBodyBytes]() {
    if (tooLarge) return;
    received.append(reply->readAll());
    if (maximumBodyBytes && received.size() > *maximumBodyBytes) {
      tooLarge = true;
      received.clear();
      reply->abort();
    }
  });

  ReplyFinished finished{reply};
  co_await finished;
  QObject::disconnect(reply, &QNetworkReply::readyRead, reply, nullptr);

  AIHTTPResponse response;
  response.url = reply->url();
  response.mimeType = mimeTypeOf(*reply);
  if (tooLarge) {
    response.bodyTooLarge = true;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) response.statusCode = status.toInt();
    co_return response;
  }
  received.append(reply->readAll());
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const QNetworkReply::NetworkError error = reply->error();
  // An HTTP status with an error other than an abort is still the
  // provider's answer (401, 500, ...); without a status, or cut off, the
  // exchange failed.
  const bool aborted = error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError;
  if ((!status.isValid() && error != QNetworkReply::NoError) || aborted || cutOff(error)) {
    AITransportError transport{AITransportError::Reason::failed, static_cast<int>(error), reply->errorString()};
    if (*cancelled || stop.stop_requested()) {
      transport.reason = AITransportError::Reason::cancelled;
    } else if (aborted) {
      transport.reason = AITransportError::Reason::timedOut;
    }
    co_return std::unexpected(AIClientError(transport));
  }
  if (status.isValid()) response.statusCode = status.toInt();
  response.body = std::move(received);
  co_return response;
}

}  // namespace Orvanta
