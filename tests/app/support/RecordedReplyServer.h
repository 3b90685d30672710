#pragma once
// The tests' one loopback HTTPS server (the TLS side is LoopbackTLSServer's).
// It records each request (method, target, headers, body) and answers it
// from, in this order: a route matching its method, path and query; the
// queued responses, first come first served; else 404.
//
// A route's reply may come from a reply folder under a suite's `replies/`:
// `status` (the number), `headers` ("Name: value" lines, optional) and
// `body` (optional). Replies stay small; a test makes big bodies itself.
// Each response can be framed and paced to show a network's faults: chunked,
// without a length, a lying Content-Length, a slow body, a dropped body, or
// no answer at all.
//
// Main thread; answers on the event loop of the test.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSslSocket>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "app/support/LoopbackTLSServer.h"

namespace OrvantaTest {

struct RecordedRequest {
  QByteArray method;
  QByteArray path;  // the whole target, query included
  QMap<QByteArray, QByteArray> headers;  // lower-case names
  QByteArray body;
};

enum class BodyFraming {
  contentLength,   // the body's true length
  chunked,         // Transfer-Encoding: chunked, in pieces of `pieceBytes` (64 KiB when 0)
  closeDelimited,  // no length at all: the body ends with the connection
};

struct CannedResponse {
  int status = 200;
  QByteArray contentType = "application/json";
  QByteArray body;
  bool silent = false;    // never answers, for time-outs and cancellation
  QByteArray location{};  // a Location header, for redirects
  // When set, only this many bytes of the body are sent before the
  // connection closes (the framing still promises the whole body).
  std::optional<qsizetype> cutAfter{};
  QList<QPair<QByteArray, QByteArray>> headers{};
  BodyFraming framing = BodyFraming::contentLength;
  // A Content-Length other than the body's true length.
  std::optional<qsizetype> declaredLength{};
  // A slow body: the header goes at once, then each piece of `pieceBytes`
  // (the whole body when 0) after `pause`.
  std::chrono::milliseconds pause{0};
  qsizetype pieceBytes = 0;
};

class RecordedReplyServer : public LoopbackTLSServer {
 public:
  QUrl baseURL() const { return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(serverPort())); }
  // "https://127.0.0.1:<port>", as a service host setting holds it.
  QString origin() const { return baseURL().toString(); }

  // Answers every request whose method and path match; a target with a
  // query matches only requests with the same query items (in any order),
  // one without matches any query.
  void route(const QByteArray& method, const QByteArray& target, CannedResponse response);
  // The same, answered from a reply folder; false (with a test failure)
  // when the folder cannot be read.
  bool routeFolder(const QByteArray& method, const QByteArray& target, const std::filesystem::path& folder);

  // A reply folder read into a response; none when `status` is missing or
  // not a number.
  static std::optional<CannedResponse> readReplyFolder(const std::filesystem::path& folder);
  // tests/app/<suite>/replies in the source tree, as "platform/web".
  static std::filesystem::path repliesOf(std::string_view suite);

  QList<CannedResponse> responses;
  QList<RecordedRequest> requests;
  // Asked before the routes, for replies that depend on the request's body;
  // none passes the request on.
  std::function<std::optional<CannedResponse>(const RecordedRequest&)> answer;

 protected:
  void incomingConnection(qintptr descriptor) override;

 private:
  struct Route {
    QByteArray method;
    QByteArray path;
    std::optional<QList<QPair<QString, QString>>> query;
    CannedResponse response;
  };

  void answerWhenComplete(QSslSocket* socket, QByteArray& buffer);
  CannedResponse responseFor(const RecordedRequest& request);
  static void send(QSslSocket* socket, const CannedResponse& response);

  QList<Route> routes_;
};

}  // namespace OrvantaTest
