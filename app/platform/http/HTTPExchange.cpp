/*
 * Performs one HTTP request as a coroutine, with limits on scheme, time, body size and redirects,
 * and returns either a response or a classified failure. performExchange() chooses the path: with
 * any address allowed it runs exchangeOnce() and lets Qt carry out approved redirects, otherwise
 * it follows redirects itself, vetting hosts and pinning the request to the address found. Within
 * exchangeOnce(), timers, the stop token and the reply's signals all end the request through
 * shared abort state, which is read once the reply has finished. An HTTP error status is a
 * response, not a failure.
 */
#include "app/platform/http/HTTPExchange.h"

#include "app/platform/http/HTTPExchangeAddresses.h"

#include <QLoggingCategory>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <memory>

namespace Orvanta {

namespace {

Q_LOGGING_CATEGORY(webLog, "orvanta.web")

// Resumes once the reply has finished (QCoro's own awaiters trip UBSan in
// Qt 6.4's headers). Queued: an abort from inside a handler (the time-out's
// timer, a read) finishes the reply at once, and the frame that owns that
// handler must not end beneath it.
struct ExchangeReplyFinished {
  QNetworkReply* reply;
  // A reply that has already finished will not emit the signal again, so waiting for it would hang
  // the coroutine.
  bool await_ready() const { return reply->isFinished(); }
  void await_suspend(std::coroutine_handle<> handle) {
    // Single shot because a coroutine handle may be resumed only once per suspension. With the
    // reply as context, a reply that is deleted first drops the resumption.
    QObject::connect(reply, &QNetworkReply::finished, reply, [handle]() { handle.resume(); },
                     static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
  }
  void await_resume() const {}
};

// Set from the stop callback's queued call, which may outlive the exchange.
struct ExchangeAbort {
  // The first reason stays: a cancel that follows a time-out does not replace it.
  std::optional<HTTPExchangeError> reason;
  // Ended at the headers of an unsuccessful answer; no failure.
  bool atHeaders = false;
};

bool schemeAllowed(const QUrl& url, HTTPSchemes schemes) {
  const QString scheme = url.scheme().toLower();
  return scheme == u"https" || (schemes == HTTPSchemes::httpOrHTTPS && scheme == u"http");
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
  // A missing port is filled in by scheme, so an https address without a port and one with port
  // 443 are the same origin.
  const auto port = [](const QUrl& url) { return url.port(url.scheme().toLower() == u"http" ? 80 : 443); };
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

// A credential header, or a body (where the hosted requests carry theirs and
// a 307 would send it again).
bool carriesCredential(const QNetworkRequest& request, bool hasBody) {
  // Every body counts, even an empty one, so such a request follows redirects only within its
  // origin.
  if (hasBody) return true;
  for (const QByteArray& name : request.rawHeaderList()) {
    const QByteArray lower = name.toLower();
    if (lower == "authorization" || lower == "proxy-authorization" || lower == "cookie" || lower.contains("api-key") ||
        lower.contains("apikey") || lower.contains("token")) {
      return true;
    }
  }
  return false;
}

QString mimeTypeOfReply(const QNetworkReply& reply) {
  const QString header = reply.header(QNetworkRequest::ContentTypeHeader).toString();
  // Keeps the part before the parameters: "Text/HTML; charset=utf-8" becomes "text/html".
  return header.section(u';', 0, 0).trimmed().toLower();
}

HTTPExchangeError kindOf(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::HostNotFoundError: return HTTPExchangeError::hostNotFound;
    case QNetworkReply::SslHandshakeFailedError: return HTTPExchangeError::secureConnectionFailed;
    case QNetworkReply::TimeoutError: return HTTPExchangeError::timedOut;
    case QNetworkReply::OperationCanceledError: return HTTPExchangeError::cancelled;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError: return HTTPExchangeError::redirectRefused;
    // Addresses are checked before the request: only a redirect reaches a
    // scheme the network layer does not speak.
    case QNetworkReply::ProtocolUnknownError: return HTTPExchangeError::redirectRefused;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProtocolFailure: return HTTPExchangeError::connectionLost;
    // Leaves the switch for the range test below, which must come second because several codes
    // handled above lie in the same range.
    default: break;
  }
  // The rest of the connection and proxy range: nothing reached the server.
  if (error > QNetworkReply::NoError && error <= QNetworkReply::UnknownProxyError) {
    return HTTPExchangeError::connectionFailed;
  }
  return HTTPExchangeError::badResponse;
}

// The network broke the exchange even where a status had arrived: the body
// is then only part of the answer.
bool brokeTheConnection(QNetworkReply::NetworkError error) {
  // ProtocolFailure lies outside the range and is named apart. The error Qt sets for a status such
  // as 404 is outside it as well, so that answer keeps its body and counts as complete.
  return (error > QNetworkReply::NoError && error <= QNetworkReply::UnknownProxyError) ||
         error == QNetworkReply::ProtocolFailure;
}

bool isRedirect(const QNetworkReply& reply, int status) {
  // A 304 is not a redirect, and a 3xx without Location leads nowhere, so both are treated as
  // ordinary answers.
  return status >= 300 && status < 400 && status != 304 && reply.hasRawHeader("Location");
}

}  // namespace

std::string_view message(HTTPExchangeError error) {
  switch (error) {
    case HTTPExchangeError::schemeNotAllowed: return "The address is not a secure web address.";
    case HTTPExchangeError::addressNotPublic: return "The address does not lead to a public web server.";
    case HTTPExchangeError::redirectRefused:
      return "The server redirected the request to an address it may not follow.";
    case HTTPExchangeError::cancelled: return "The request was cancelled.";
    case HTTPExchangeError::timedOut: return "The request timed out.";
    case HTTPExchangeError::bodyTooLarge: return "The server's answer is too large.";
    case HTTPExchangeError::hostNotFound: return "The server could not be found.";
    case HTTPExchangeError::connectionFailed: return "The network connection failed.";
    case HTTPExchangeError::secureConnectionFailed: return "A secure connection to the server could not be made.";
    case HTTPExchangeError::connectionLost: return "The network connection was lost before the answer was complete.";
    case HTTPExchangeError::badResponse: return "The server's answer could not be read.";
  }
  // Reached only by a value outside the enumerators.
  return "The network connection failed.";
}

HTTPExchangeError socketFailureKind(QAbstractSocket::SocketError error) {
  switch (error) {
    case QAbstractSocket::HostNotFoundError: return HTTPExchangeError::hostNotFound;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError: return HTTPExchangeError::secureConnectionFailed;
    case QAbstractSocket::SocketTimeoutError: return HTTPExchangeError::timedOut;
    case QAbstractSocket::RemoteHostClosedError: return HTTPExchangeError::connectionLost;
    default: return HTTPExchangeError::connectionFailed;
  }
}

HTTPExchangeError networkFailureKind(QNetworkReply::NetworkError error) { return kindOf(error); }

// The first match wins when a name is repeated, and a missing header gives an empty array.
QByteArray HTTPResponse::header(QByteArrayView name) const {
  for (const auto& [key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return {};
}

// Leaves out the query, fragment, user name and password, which may hold secrets, so they do not
// reach the log.
QString loggableAddress(const QUrl& url) { return url.host() + url.path(); }

void abortIfRunning(QNetworkReply& reply) {
  // A reply that already carries an error is on its way to finishing and is not aborted again.
  if (!reply.isFinished() && reply.error() == QNetworkReply::NoError) reply.abort();
}

namespace {

// `followsRedirects`: the caller follows a 3xx itself, so it is no failure to log here.
QCoro::Task<HTTPExchangeResult> exchangeOnce(QNetworkAccessManager* session, HTTPExchange exchange, std::stop_token stop,
                                             bool followsRedirects = false) {
  // Moved out of the exchange, which leaves its request empty: from here on only this local one is
  // valid.
  QNetworkRequest request = std::move(exchange.request);
  const QUrl address = request.url();
  const char* method = exchange.body ? "POST" : "GET";
  const auto fail = [&](HTTPExchangeFailure failure) {
    qCInfo(webLog).noquote() << method << loggableAddress(address) << "failed:" << message(failure.error).data();
    return std::unexpected(std::move(failure));
  };
  // Checked before the session, so a bad address is reported as such even while the application is
  // closing.
  if (!schemeAllowed(address, exchange.schemes) || address.host().isEmpty()) {
    co_return fail({HTTPExchangeError::schemeNotAllowed, std::nullopt, {}, address});
  }
  // No session: the application is going.
  if (!session || stop.stop_requested()) co_return fail({HTTPExchangeError::cancelled, std::nullopt, {}, address});

  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  // A caller that follows no redirect asked for the manual policy: its 3xx
  // answer then ends the exchange as a refused redirect.
  const QVariant policy = request.attribute(QNetworkRequest::RedirectPolicyAttribute);
  if (!policy.isValid() || policy.toInt() != QNetworkRequest::ManualRedirectPolicy) {
    // Under this policy Qt holds every redirect until redirectAllowed is emitted, which the
    // redirected handler below does after its checks.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  }
  // The exchange keeps its own time-out, which knows it was the one that fired.
  request.setTransferTimeout(0);
  const bool credential = carriesCredential(request, exchange.body.has_value());

  // A body, even an empty one, makes the request a POST.
  QPointer<QNetworkReply> reply = exchange.body ? session->post(request, *exchange.body) : session->get(request);
  // The reply starts as a child of the session. Without that parent, destroying the session does
  // not delete it beneath this frame, and the owner below is alone in charge.
  reply->setParent(nullptr);
  // Dropped with the exchange: nothing of it may reach a destroyed frame.
  const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply.data(), [](QNetworkReply* r) {
    // Disconnected before the abort, because abort() can emit finished at once. Deletion is
    // deferred, since this may run inside one of the reply's own handlers.
    QObject::disconnect(r, nullptr, nullptr, nullptr);
    abortIfRunning(*r);
    r->deleteLater();
  });
  auto aborted = std::make_shared<ExchangeAbort>();
  const auto abortAs = [reply, aborted](HTTPExchangeError reason) {
    if (aborted->reason) return;
    // Recorded before the abort, since handlers that run inside abort() look at the reason.
    aborted->reason = reason;
    if (reply) abortIfRunning(*reply);
  };

  // Declared after the owner, so it is destroyed first. Its destructor waits for a callback
  // running on another thread, so the reply still exists while that callback uses it.
  const std::stop_callback onStop(stop, [reply, abortAs]() {
    // Queued: the request may come from another thread, or from inside
    // another reply's handler.
    QMetaObject::invokeMethod(
        reply.data(), [abortAs]() { abortAs(HTTPExchangeError::cancelled); }, Qt::QueuedConnection);
  });

  // Limits the whole request and is not restarted, unlike the idle timer below, which measures
  // silence. A slow but steady download can pass the idle limit and still run into this one.
  QTimer overall;
  overall.setSingleShot(true);
  if (exchange.deadline) {
    overall.setInterval(*exchange.deadline);
    QObject::connect(&overall, &QTimer::timeout, reply, [abortAs]() { abortAs(HTTPExchangeError::timedOut); });
    overall.start();
  }
  QTimer idle;
  idle.setSingleShot(true);
  if (exchange.transferTimeout) {
    idle.setInterval(*exchange.transferTimeout);
    QObject::connect(&idle, &QTimer::timeout, reply, [abortAs]() { abortAs(HTTPExchangeError::timedOut); });
    idle.start();
  }
  const auto activity = [&idle, timed = exchange.transferTimeout.has_value()]() {
    // Without a limit the timer has interval zero, and starting it would report a time-out almost
    // at once.
    if (timed) idle.start();
  };
  QObject::connect(reply, &QNetworkReply::uploadProgress, reply, activity);
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, activity);

  const qint64 cap = exchange.maximumBodyBytes;
  // A declared length over the cap is refused before any body byte.
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                   [reply, abortAs, aborted, cap, activity, atHeaders = exchange.endsUnsuccessfulAnswersAtHeaders]() {
    activity();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // These are the headers of a hop on the way. Neither their status nor their length may end the
    // exchange.
    if (isRedirect(*reply, status)) return;
    if (atHeaders && !aborted->reason && (status < 200 || status > 299)) {
      // Set before the abort, so that the cancel error it leaves on the reply is later read as a
      // finished answer.
      aborted->atHeaders = true;
      abortIfRunning(*reply);
      return;
    }
    bool known = false;
    const qlonglong declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    // A missing or unreadable length passes here, and the count of received bytes enforces the cap
    // instead.
    if (known && declared > cap) abortAs(HTTPExchangeError::bodyTooLarge);
  });

  // Read as the bytes arrive, never more than one past the cap.
  QByteArray received;
  // The one extra byte tells a full body from one that is too large. With a cap of 100, 90 bytes
  // held and 50 waiting, it reads 11, reaches 101 and aborts; a body of exactly 100 passes.
  const auto take = [&received, reply, abortAs, cap]() {
    if (received.size() <= cap) {
      received.append(reply->read(std::min<qint64>(cap + 1 - received.size(), reply->bytesAvailable())));
    }
    if (received.size() > cap) abortAs(HTTPExchangeError::bodyTooLarge);
  };
  // Bytes that arrive after an abort are left unread.
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [take, aborted]() {
    if (!aborted->reason && !aborted->atHeaders) take();
  });

  // Captured by reference in the handler below, which is valid because the reply is disconnected
  // before this frame goes.
  QUrl current = address;
  QObject::connect(reply, &QNetworkReply::redirected, reply,
                   [reply, abortAs, activity, &current, credential, schemes = exchange.schemes](const QUrl& target) {
                     activity();
                     // The origin is compared with the previous hop, not with the first address.
                     // Without a credential another origin is allowed, provided its scheme is.
                     if (!schemeAllowed(target, schemes) || (credential && !sameOrigin(current, target))) {
                       abortAs(HTTPExchangeError::redirectRefused);
                       return;
                     }
                     current = target;
                     // The request goes on only after this signal, so a refused target is not
                     // contacted.
                     emit reply->redirectAllowed();
                   });

  ExchangeReplyFinished finished{reply};
  co_await finished;
  idle.stop();
  overall.stop();
  // From here on no handler can change the abort state or the received bytes, and the code below
  // reads both without interference.
  QObject::disconnect(reply, nullptr, nullptr, nullptr);
  // Collects bytes that came with the end of the reply. This can itself set bodyTooLarge, so the
  // reason is examined only afterwards.
  if (!aborted->reason && !aborted->atHeaders) take();

  const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // Absent means that no HTTP answer arrived at all, which differs from an answer with an error
  // status.
  const std::optional<int> status = statusAttribute.isValid() ? std::optional(statusAttribute.toInt()) : std::nullopt;
  const QNetworkReply::NetworkError error = reply->error();
  // Begins as badResponse; the branches below replace the kind where they know better. Their order
  // matters, because an abort of ours also leaves a network error on the reply.
  HTTPExchangeFailure failure{HTTPExchangeError::badResponse, status, mimeTypeOfReply(*reply), reply->url(),
                              static_cast<int>(error)};
  // The body stays empty here, even if some bytes had already arrived.
  if (aborted->atHeaders && !aborted->reason && status) {
    HTTPResponse response;
    response.statusCode = *status;
    response.mimeType = std::move(failure.mimeType);
    response.url = reply->url();
    for (const auto& [name, value] : reply->rawHeaderPairs()) response.headers.append({name, value});
    co_return response;
  }
  if (aborted->reason) {
    failure.error = *aborted->reason;
    // The status is kept for a body over the cap, where the server did answer. For a time-out or a
    // cancel it would suggest an answer that was not completed.
    if (failure.error != HTTPExchangeError::bodyTooLarge) failure.statusCode = std::nullopt;
    co_return fail(std::move(failure));
  }
  // A redirect that ends the exchange was one the network layer would not
  // follow (to a scheme it does not speak).
  if (status && isRedirect(*reply, *status)) {
    failure.error = HTTPExchangeError::redirectRefused;
    failure.location = QUrl::fromEncoded(reply->rawHeader("Location"));
    // The location goes back to performExchange(), which decides on the next hop; without one
    // there is nothing to follow and the failure is logged.
    if (followsRedirects && !failure.location.isEmpty()) co_return std::unexpected(std::move(failure));
    co_return fail(std::move(failure));
  }
  // A status may have arrived before the connection broke. It is dropped, so that part of a body
  // does not pass for the whole answer.
  if (brokeTheConnection(error) || (!status && error != QNetworkReply::NoError)) {
    failure.error = kindOf(error);
    failure.statusCode = std::nullopt;
    co_return fail(std::move(failure));
  }
  if (!status) co_return fail(std::move(failure));

  HTTPResponse response;
  // Any status may arrive here, 404 and 500 included; the caller must look at it.
  response.statusCode = *status;
  response.body = std::move(received);
  response.mimeType = std::move(failure.mimeType);
  response.url = reply->url();
  for (const auto& [name, value] : reply->rawHeaderPairs()) response.headers.append({name, value});
  co_return response;
}

}  // namespace

namespace {

constexpr int maximumVettedRedirects = 10;

// The request reaches the vetted address while the server still sees the
// name: in Host, and in the TLS name and certificate check. HTTP/2 would
// name the address in its authority instead.
void pinTo(QNetworkRequest& request, const QUrl& url, const QHostAddress& address) {
  // A host that is already a literal address has no name to preserve, so the request stays as it
  // is.
  if (!QHostAddress(url.host()).isNull()) return;
  QUrl pinned = url;
  pinned.setHost(address.toString());
  request.setUrl(pinned);
  QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
  // Only an explicit port is added: a host on port 8443 is sent with ":8443", one on the default
  // port by name alone.
  if (url.port() != -1) host += ':' + QByteArray::number(url.port());
  request.setRawHeader("Host", host);
  // The URL now holds an address, so the certificate has to be checked against the name given
  // here.
  request.setPeerVerifyName(url.host());
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
}

}  // namespace

QCoro::Task<HTTPExchangeResult> performExchange(QNetworkAccessManager* session, HTTPExchange exchange,
                                                std::stop_token stop) {
  if (exchange.addresses == HTTPAddresses::any) {
    auto once = exchangeOnce(session, std::move(exchange), stop);
    co_return co_await std::move(once);
  }
  // The session may go while a host is being resolved.
  const QPointer<QNetworkAccessManager> guardedSession(session);
  const QUrl given = exchange.request.url();
  const QVariant policy = exchange.request.attribute(QNetworkRequest::RedirectPolicyAttribute);
  // Read from the caller's request, because the copy for each hop is set to the manual policy
  // below.
  const bool followsRedirects = !policy.isValid() || policy.toInt() != QNetworkRequest::ManualRedirectPolicy;
  const bool credential = carriesCredential(exchange.request, exchange.body.has_value());
  const auto started = std::chrono::steady_clock::now();
  const char* method = exchange.body ? "POST" : "GET";
  const auto refuse = [method](HTTPExchangeError error, const QUrl& url) {
    qCInfo(webLog).noquote() << method << loggableAddress(url) << "refused:" << message(error).data();
    return std::unexpected(HTTPExchangeFailure{error, std::nullopt, {}, url});
  };
  QUrl current = given;
  // Round 0 is the caller's address and each later round a redirect target. The same failed check
  // is therefore reported as a bad address at first and as a refused redirect afterwards.
  for (int hop = 0;; ++hop) {
    const HTTPExchangeError refusal = hop == 0 ? HTTPExchangeError::addressNotPublic : HTTPExchangeError::redirectRefused;
    if (!schemeAllowed(current, exchange.schemes) || current.host().isEmpty()) {
      co_return refuse(hop == 0 ? HTTPExchangeError::schemeNotAllowed : refusal, current);
    }
    // A copy, since the next hop needs the original headers and body, and pinning and the reduced
    // deadline must not carry over.
    HTTPExchange each = exchange;
    each.request.setUrl(current);
    // Makes every 3xx come back here, so that its target can be vetted before anything is sent to
    // it.
    each.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const bool sameHostAsGiven = current.host().compare(given.host(), Qt::CaseInsensitive) == 0;
    // Unless publicOnly is asked for, the host the caller named is used without vetting, also when
    // a redirect returns to it; other hosts are vetted.
    if (exchange.addresses == HTTPAddresses::publicOnly || !sameHostAsGiven) {
      auto vetting = vetPublicHost(current.host());
      const auto addresses = co_await std::move(vetting);
      // The vetting does not receive the stop token, so a stop requested meanwhile is noticed
      // here.
      if (stop.stop_requested()) co_return refuse(HTTPExchangeError::cancelled, current);
      if (!addresses) co_return refuse(refusal, current);
      // The connection goes to the address that was vetted, so a second name lookup cannot lead it
      // elsewhere. A successful vetting must hold at least one address.
      pinTo(each.request, current, addresses->front());
    }
    if (exchange.deadline) {
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
      if (spent >= *exchange.deadline) co_return refuse(HTTPExchangeError::timedOut, current);
      // The deadline spans all hops and their vetting: of 10 seconds with 4 spent, the next
      // request gets 6. The idle limit starts anew with every hop.
      each.deadline = *exchange.deadline - spent;
    }
    // If the session has gone meanwhile, a null pointer is passed and exchangeOnce() reports the
    // exchange as cancelled.
    auto once = exchangeOnce(guardedSession.data(), std::move(each), stop, followsRedirects);
    HTTPExchangeResult result = co_await std::move(once);
    if (result) {
      // The reply's own URL may name the pinned address, so the caller is given the one with the
      // host name.
      result->url = current;
      co_return result;
    }
    HTTPExchangeFailure failure = std::move(result.error());
    failure.url = current;
    // Location may be relative, and is resolved against the hop that sent it, by name and not by
    // pinned address.
    const QUrl target = current.resolved(failure.location);
    // Only a refused redirect that has a location, for a caller who follows them, leads to another
    // round.
    if (failure.error != HTTPExchangeError::redirectRefused || failure.location.isEmpty() || !followsRedirects) {
      co_return std::unexpected(std::move(failure));
    }
    // Ten redirects are followed, which makes eleven requests; at hop 10 the sum is 11 and the
    // next one is refused.
    if (hop + 1 > maximumVettedRedirects || (credential && !sameOrigin(current, target))) {
      co_return refuse(HTTPExchangeError::redirectRefused, target);
    }
    // The new target's scheme and host are checked at the top of the next round.
    current = target;
  }
}

// The results are dropped: the calls are made for the TLS and proxy set-up that they do on first
// use, which a later request would otherwise wait for.
void preloadNetworkSetUp() {
  QSslSocket::supportsSsl();
  QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(QUrl(QStringLiteral("https://localhost/"))));
}

}  // namespace Orvanta
