#pragma once
// One bounded web exchange over the application's network session, as a
// coroutine: no retry, no cache. Every exchange has a byte cap (checked on
// Content-Length before any body byte and again while the body arrives), a
// transfer time-out (no byte either way for that long), cancellation by a
// stop token, https only unless the caller allows http, no redirect to any
// other scheme, and no credential (a credential header or a request body)
// carried to another origin by a redirect: such a redirect is refused. A
// request set to the manual redirect policy follows no redirect at all.
//
// Safe form: failures are fixed texts per kind. The network layer's own
// error text holds the whole address with its query (where keys travel)
// and never leaves this file; log lines name the host and path only.
//
// Thread: the session's thread (the main thread); the stop token may be
// triggered from any thread. The session must outlive the exchange (the
// reply is aborted when it does not). Never throws.
#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <expected>
#include <optional>
#include <stop_token>
#include <string_view>

#include <qcoro/qcorotask.h>

namespace Orvanta {

enum class HTTPExchangeError {
  schemeNotAllowed,  // refused before any request
  addressNotPublic,  // refused before any request: the host is on a private, loopback, link-local or reserved address
  redirectRefused,
  cancelled,
  timedOut,
  bodyTooLarge,
  hostNotFound,
  connectionFailed,
  secureConnectionFailed,
  connectionLost,  // the answer stopped before its end
  badResponse,     // no readable HTTP answer
};

// Fixed English text of each failure; never holds the address.
std::string_view message(HTTPExchangeError error);

// The kind of a failure of a request made without this exchange (a web
// socket, a reply read directly), so that it reads as an exchange's would.
HTTPExchangeError socketFailureKind(QAbstractSocket::SocketError error);
HTTPExchangeError networkFailureKind(QNetworkReply::NetworkError error);

enum class HTTPSchemes { httpsOnly, httpOrHTTPS };

// Which machines an exchange may reach. A vetted address's host is resolved
// once, refused unless every address is public, and reached at the vetted
// address alone; the exchange then follows its redirects itself, each one
// vetted before it is requested.
enum class HTTPAddresses {
  any,              // the network layer resolves and follows redirects
  publicRedirects,  // the address as given (the user's own, which may be on their network); a redirect to another host vetted
  publicOnly,       // an address taken from fetched data: every hop vetted
};

// The platform's default transfer time-out.
inline constexpr std::chrono::milliseconds platformDefaultTransferTimeout{60'000};
inline constexpr qint64 defaultMaximumBodyBytes = 8 * 1024 * 1024;

struct HTTPExchange {
  QNetworkRequest request;
  std::optional<QByteArray> body;  // POST when given, else GET
  qint64 maximumBodyBytes = defaultMaximumBodyBytes;
  // Restarted by every byte sent or received; none: no limit.
  std::optional<std::chrono::milliseconds> transferTimeout = platformDefaultTransferTimeout;
  HTTPSchemes schemes = HTTPSchemes::httpsOnly;
  // The whole exchange, redirects included; none: no limit.
  std::optional<std::chrono::milliseconds> deadline;
  HTTPAddresses addresses = HTTPAddresses::any;
  // A final answer outside 200...299 ends the exchange at its headers,
  // before its declared length is judged: the response has its status and
  // no body.
  bool endsUnsuccessfulAnswersAtHeaders = false;
};

struct HTTPResponse {
  int statusCode = 0;  // any HTTP status: the caller judges it
  QByteArray body;
  QString mimeType;  // of the Content-Type header, lower case, without parameters
  QUrl url;          // where the answer came from, after redirects
  QList<QPair<QByteArray, QByteArray>> headers;

  // The first header of that name (any letter case); empty when absent.
  QByteArray header(QByteArrayView name) const;
};

struct HTTPExchangeFailure {
  HTTPExchangeError error;
  // What the server had said before the failure (a body over the cap, a
  // refused redirect).
  std::optional<int> statusCode;
  QString mimeType;
  QUrl url;
  int networkCode = 0;  // QNetworkReply::NetworkError, 0 where none was reached
  QUrl location{};      // a refused redirect's Location, as the server gave it

  friend bool operator==(const HTTPExchangeFailure&, const HTTPExchangeFailure&) = default;
};

using HTTPExchangeResult = std::expected<HTTPResponse, HTTPExchangeFailure>;

// Aborts a reply that is still under way. One that has failed already (its
// error set, its finished signal on the way, as when a host is not found)
// is left to end: aborting it would set a second error, which Qt reports
// as an internal problem.
void abortIfRunning(QNetworkReply& reply);

QCoro::Task<HTTPExchangeResult> performExchange(QNetworkAccessManager* session, HTTPExchange exchange,
                                                std::stop_token stop = {});

// The host and path of an address, for log lines: never the query, the
// fragment or a user name.
QString loggableAddress(const QUrl& url);

// The first https request loads the TLS backend and OpenSSL, and the first
// request of all asks the system's proxy configuration: both once per
// process and thread-safe, so a warm-up thread does them before the GUI
// thread's first request would.
void preloadNetworkSetUp();

}  // namespace Orvanta
