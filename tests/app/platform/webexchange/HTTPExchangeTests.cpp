// The bounded web exchange against the recorded-reply server: the byte cap
// under every framing, the network's faults, cancellation, redirects, and
// that no error text or log line carries the query.
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <limits>
#include <optional>
#include <stop_token>
#include <thread>

#include "app/platform/http/HTTPExchange.h"
#include "app/support/RecordedReplyServer.h"
#include "app/support/TestProcesses.h"

namespace {

using namespace Orvanta;
using namespace std::chrono_literals;
using OrvantaTest::BodyFraming;
using OrvantaTest::CannedResponse;

// 8 × 1024 × 1024. The rows of the framing test put it in maximumBodyBytes themselves, while the
// declared-length test sets no cap and so leans on the exchange's own default being no larger than
// this.
constexpr qsizetype capBytes = 8'388'608;

// googletest builds a new fixture for each test, so recorded requests, routes and the session's
// connections don't carry over from one test to the next. Within a test they are shared by all its
// cases.
class WebExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.start()) {
      // Without a certificate no test here can run. A developer's machine may skip them, but under
      // CI a skip would look like a pass, so there it fails.
      if (OrvantaTest::runsInCI()) FAIL() << "openssl is required under CI";
      GTEST_SKIP() << "openssl could not make a test certificate";
    }
  }

  // The target is pasted straight onto the origin, so it has to start with a slash and may carry a
  // query. Everything but the request keeps its default until the caller changes it.
  HTTPExchange exchangeFor(const QString& target) const {
    HTTPExchange exchange;
    exchange.request = QNetworkRequest(QUrl(server.origin() + target));
    return exchange;
  }

  // Blocks the test until the exchange ends, but runs an event loop meanwhile, so timers and
  // network events are still handled. The default stop token has no source and can never be
  // triggered.
  HTTPExchangeResult run(HTTPExchange exchange, std::stop_token stop = {}) {
    return QCoro::waitFor(performExchange(&session, std::move(exchange), stop));
  }

  // Turns success into nullopt, so a single comparison with an optional expectation catches both
  // an unexpected failure and an unexpected success.
  static std::optional<HTTPExchangeError> errorOf(const HTTPExchangeResult& result) {
    if (result) return std::nullopt;
    return result.error().error;
  }

  OrvantaTest::RecordedReplyServer server;
  // Declared after the server and so destroyed before it: the session is gone by the time the
  // server is torn down.
  QNetworkAccessManager session;
};

struct BodyCase {
  const char* name;
  qsizetype bodyBytes;
  BodyFraming framing;
  // What the header claims, set apart from bodyBytes so that the two can disagree.
  std::optional<qsizetype> declaredLength;
  std::optional<HTTPExchangeError> expected;  // none: the whole body arrives
  // Read only when the exchange is expected to succeed, so the failing rows leave it at zero.
  qsizetype expectedBytes = 0;
  // The uncapped row passes the maximum less one, so that a cap + 1 computed from it still fits in
  // a qint64.
  qint64 cap = capBytes;
};

// The default cap is 8 MiB: exactly that many bytes arrive, one more is
// refused, however the body is framed.
TEST_F(WebExchange, TheByteCapHoldsUnderEveryFraming) {
  const BodyCase cases[] = {
      {"length, at the cap", capBytes, BodyFraming::contentLength, std::nullopt, std::nullopt, capBytes},
      {"length, one past", capBytes + 1, BodyFraming::contentLength, std::nullopt, HTTPExchangeError::bodyTooLarge},
      {"no length, at the cap", capBytes, BodyFraming::closeDelimited, std::nullopt, std::nullopt, capBytes},
      {"no length, one past", capBytes + 1, BodyFraming::closeDelimited, std::nullopt,
       HTTPExchangeError::bodyTooLarge},
      {"chunked, at the cap", capBytes, BodyFraming::chunked, std::nullopt, std::nullopt, capBytes},
      {"chunked, one past", capBytes + 1, BodyFraming::chunked, std::nullopt, HTTPExchangeError::bodyTooLarge},
      // A length that claims less ends the body there; one that claims more
      // than arrives is a lost connection.
      {"length claims less", capBytes + 1, BodyFraming::contentLength, 100, std::nullopt, 100},
      {"length claims more", 1000, BodyFraming::contentLength, capBytes, HTTPExchangeError::connectionLost},
      // The provider layer's uncapped exchange reads no more than arrives.
      {"no practical cap", 1000, BodyFraming::chunked, std::nullopt, std::nullopt, 1000,
       std::numeric_limits<qint64>::max() - 1},
  };
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.name);
    CannedResponse response{200, "application/octet-stream", QByteArray(c.bodyBytes, 'x')};
    response.framing = c.framing;
    response.declaredLength = c.declaredLength;
    // Pieces of 1 MiB: a body at the cap goes out as eight of them, and one past the cap adds a
    // ninth holding a single byte. The limit is therefore met by adding up pieces, not within one
    // read.
    response.pieceBytes = 1024 * 1024;
    server.responses = {response};
    HTTPExchange exchange = exchangeFor("/body");
    exchange.maximumBodyBytes = c.cap;
    const auto result = run(std::move(exchange));
    EXPECT_EQ(errorOf(result), c.expected);
    // A wrong outcome was already reported above without ending the loop, so the result is tested
    // again here before it is dereferenced.
    if (!c.expected && result) {
      EXPECT_EQ(result->statusCode, 200);
      EXPECT_EQ(result->body.size(), c.expectedBytes);
    }
  }
}

// A declared length past the cap is refused on the header: the exchange
// never waits for a body that would only be thrown away.
TEST_F(WebExchange, ADeclaredLengthPastTheCapIsRefusedBeforeTheBody) {
  CannedResponse response{200, "application/octet-stream", QByteArray(64, 'x')};
  // The header claims 8,388,609 bytes while only 64 exist, so a refusal for size can come from the
  // header alone and not from counting.
  response.declaredLength = capBytes + 1;
  // Far longer than the two-second time-out below, so an exchange that waited for the body would
  // report timedOut instead of bodyTooLarge.
  response.pause = 10s;
  server.responses = {response};
  HTTPExchange exchange = exchangeFor("/body");
  exchange.transferTimeout = 2s;  // a body wait would end here as a time-out
  const auto result = run(std::move(exchange));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().error, HTTPExchangeError::bodyTooLarge);
  // The status had already been read when the length was refused, and the error hands it on.
  EXPECT_EQ(result.error().statusCode, 200);
}

// One way for an answer to arrive badly. With no expected error the whole body must arrive
// unchanged.
struct FaultCase {
  const char* name;
  CannedResponse response;
  std::chrono::milliseconds timeout;
  std::optional<HTTPExchangeError> expected;
};

TEST_F(WebExchange, DroppedSlowAndSilentAnswers) {
  const QByteArray body(4000, 'y');
  auto dropped = CannedResponse{200, "text/plain", body};
  // The connection drops after 10 of the 4000 bytes. The chunked copy below keeps this cut, so the
  // loss is also tried where no total length was announced.
  dropped.cutAfter = 10;
  auto droppedChunked = dropped;
  droppedChunked.framing = BodyFraming::chunked;
  // The time-out counts silence, not the whole transfer: a body that keeps
  // coming is not cut, one that stalls past it is.
  auto trickle = CannedResponse{200, "text/plain", body};
  // With 1000-byte pieces the body takes four, each gap of 100 ms being well inside the one-second
  // time-out of its row.
  trickle.pause = 100ms;
  trickle.pieceBytes = 1000;
  auto stalled = trickle;
  // Same pieces, but a 1500 ms gap against a 400 ms time-out, so the silence between pieces ends
  // the exchange.
  stalled.pause = 1500ms;
  // The last row's true makes the server keep silent, so no status line or header arrives either.
  const FaultCase cases[] = {
      {"dropped mid-body", dropped, 5s, HTTPExchangeError::connectionLost},
      {"dropped mid-chunk", droppedChunked, 5s, HTTPExchangeError::connectionLost},
      {"slow within the time-out", trickle, 1s, std::nullopt},
      {"slow past the time-out", stalled, 400ms, HTTPExchangeError::timedOut},
      {"no answer", CannedResponse{200, "text/plain", "", true}, 400ms, HTTPExchangeError::timedOut},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    server.responses = {c.response};
    HTTPExchange exchange = exchangeFor("/slow");
    exchange.transferTimeout = c.timeout;
    const auto result = run(std::move(exchange));
    EXPECT_EQ(errorOf(result), c.expected);
    if (result) EXPECT_EQ(result->body, body);
  }
}

TEST_F(WebExchange, CancellingBeforeTheStartSendsNothing) {
  std::stop_source stop;
  // Requested before the exchange is even created, so the token is already stopped when
  // performExchange first sees it.
  stop.request_stop();
  const auto result = run(exchangeFor("/never"), stop.get_token());
  EXPECT_EQ(errorOf(result), HTTPExchangeError::cancelled);
  // Without a session (the application going) it is cancelled too.
  const auto unsent = QCoro::waitFor(performExchange(nullptr, exchangeFor("/never"), {}));
  EXPECT_EQ(errorOf(unsent), HTTPExchangeError::cancelled);
  // Lets pending events run first: a request that had slipped out gets its chance to be recorded
  // before the list is checked.
  QCoreApplication::processEvents();
  EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(WebExchange, CancellingMidBodyEndsTheExchangeAtOnce) {
  auto slow = CannedResponse{200, "text/plain", QByteArray(100, 'z')};
  slow.pause = 200ms;
  slow.pieceBytes = 10;  // two seconds of body
  server.responses = {slow};
  std::stop_source stop;
  // The session outlives the task, which holds only this pointer to it.
  QNetworkAccessManager* manager = &session;
  // Stopped from another thread, once the first piece of the body is in.
  std::jthread stopper;
  QElapsedTimer elapsed;
  elapsed.start();
  auto task = performExchange(manager, exchangeFor("/slow"), stop.get_token());
  // Fires inside the event loop that waitFor runs below. By 500 ms, with a piece due every 200 ms,
  // the body is under way but far from its end.
  QTimer::singleShot(500ms, [&stopper, &stop] { stopper = std::jthread([&stop] { stop.request_stop(); }); });
  const auto result = QCoro::waitFor(std::move(task));
  EXPECT_EQ(errorOf(result), HTTPExchangeError::cancelled);
  // The full body needs about two seconds, so ending below 1.5 shows that the stop cut it short.
  EXPECT_LT(elapsed.elapsed(), 1500);
  // The request did go out, unlike in the test above, and was not sent again after the stop.
  EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(WebExchange, AddressesOutsideTheAllowedSchemesAreRefusedUnsent) {
  for (const char* address : {"http://127.0.0.1:9/x", "file:///etc/passwd", "ftp://127.0.0.1/x", "data:,x"}) {
    SCOPED_TRACE(address);
    HTTPExchange exchange;
    exchange.request = QNetworkRequest(QUrl(QString::fromUtf8(address)));
    // The http address is tried under httpsOnly. The others are tried under the wider setting, so
    // they are refused even where plain http would be allowed.
    exchange.schemes = std::string_view(address).starts_with("http:") ? HTTPSchemes::httpsOnly
                                                                       : HTTPSchemes::httpOrHTTPS;
    EXPECT_EQ(errorOf(run(std::move(exchange))), HTTPExchangeError::schemeNotAllowed);
  }
}

TEST_F(WebExchange, RedirectsStayWithinTheSchemesAndKeepCredentialsHome) {
  // A second server on its own port, which makes it another origin although the host is the same.
  OrvantaTest::RecordedReplyServer elsewhere;
  ASSERT_TRUE(elsewhere.start());
  // Points a plain http address at the second server, so following it would mean leaving https.
  const QByteArray plain = "http://127.0.0.1:" + QByteArray::number(elsewhere.serverPort()) + "/plain";
  const QByteArray other = elsewhere.origin().toUtf8() + "/other";
  // In these replies false means the server does answer, and the last field is the address to
  // redirect to.
  server.route("GET", "/to-http", {302, "text/plain", "moved", false, plain});
  server.route("GET", "/to-file", {302, "text/plain", "moved", false, "file:///etc/passwd"});
  server.route("GET", "/to-other", {307, "text/plain", "moved", false, other});
  server.route("GET", "/to-home", {307, "text/plain", "moved", false, "/home"});
  server.route("GET", "/home", {200, "text/plain", "home"});
  elsewhere.route("GET", "/other", {200, "text/plain", "other"});

  EXPECT_EQ(errorOf(run(exchangeFor("/to-http"))), HTTPExchangeError::redirectRefused);
  EXPECT_EQ(errorOf(run(exchangeFor("/to-file"))), HTTPExchangeError::redirectRefused);
  // Each header is a credential in its own right, so each one alone has to stop the redirect to
  // the other origin.
  for (const auto& [name, value] : {std::pair{"Authorization", "Bearer k"}, std::pair{"x-api-key", "k"},
                                    std::pair{"Cookie", "session=k"}}) {
    SCOPED_TRACE(name);
    HTTPExchange exchange = exchangeFor("/to-other");
    exchange.request.setRawHeader(name, value);
    EXPECT_EQ(errorOf(run(std::move(exchange))), HTTPExchangeError::redirectRefused);
  }
  // No credential reached the second server. This has to be checked before the exchange below,
  // which is allowed to go there.
  EXPECT_TRUE(elsewhere.requests.isEmpty());

  // Without a credential the redirect leaves the origin; with one it stays home.
  const auto followed = run(exchangeFor("/to-other"));
  // The streamed message is evaluated only when the assertion fails, so error() is not called on a
  // successful result.
  ASSERT_TRUE(followed) << message(followed.error().error);
  EXPECT_EQ(followed->body, "other");
  // The result carries the address that finally answered, not the one first asked for.
  EXPECT_EQ(followed->url.path(), "/other");
  HTTPExchange keyed = exchangeFor("/to-home");
  keyed.request.setRawHeader("Authorization", "Bearer k");
  const auto home = run(std::move(keyed));
  ASSERT_TRUE(home) << message(home.error().error);
  EXPECT_EQ(home->body, "home");
  // The last recorded request is the redirected one to /home, and it still carries the key. The
  // server's header names are looked up in lower case.
  EXPECT_EQ(server.requests.back().headers.value("authorization"), "Bearer k");
}

// Kept at namespace scope because a Qt message handler is a plain function pointer and cannot
// capture a test's locals.
QStringList capturedWebLog;
QStringList capturedOtherLog;
// Sorts lines by category, so the test can count the exchange's own lines and still search those
// Qt or others write. While installed it replaces the normal output.
void captureWebLog(QtMsgType, const QMessageLogContext& context, const QString& text) {
  const QString category = QString::fromUtf8(context.category);
  (category == u"orvanta.web" ? capturedWebLog : capturedOtherLog).append(category + u' ' + text);
}

// Keys travel in queries (a flight lookup's access key): failures name the
// host and path, never the query.
TEST_F(WebExchange, NoErrorTextOrLogLineHoldsTheQuery) {
  // Four routes for four kinds of failure: NH1 is cut after 5 bytes, NH2 redirects to a file
  // address that repeats the key, NH3 never answers and NH4 sends 2000 bytes against a cap of
  // 1000.
  auto dropped = CannedResponse{200, "text/plain", QByteArray(100, 'x')};
  dropped.cutAfter = 5;
  server.route("GET", "/v1/flights?access_key=SECRET-KEY-42&flight_iata=NH1", dropped);
  server.route("GET", "/v1/flights?access_key=SECRET-KEY-42&flight_iata=NH2",
               {302, "text/plain", "", false, "file:///etc/passwd?access_key=SECRET-KEY-42"});
  server.route("GET", "/v1/flights?access_key=SECRET-KEY-42&flight_iata=NH3", {200, "text/plain", "", true});
  server.route("GET", "/v1/flights?access_key=SECRET-KEY-42&flight_iata=NH4",
               {200, "text/plain", QByteArray(2000, 'x')});

  // Lets the category's info lines through to the handler. The rules hold for the whole process,
  // hence the reset after the loop.
  QLoggingCategory::setFilterRules(QStringLiteral("orvanta.web.info=true"));
  capturedWebLog.clear();
  capturedOtherLog.clear();
  const QtMessageHandler previous = qInstallMessageHandler(captureWebLog);
  QStringList texts;
  for (const char* flight : {"NH1", "NH2", "NH3", "NH4"}) {
    HTTPExchange exchange =
        exchangeFor(QStringLiteral("/v1/flights?access_key=SECRET-KEY-42&flight_iata=") + QString::fromUtf8(flight));
    // Short, since NH3 can end only by running into it.
    exchange.transferTimeout = 300ms;
    exchange.maximumBodyBytes = 1000;
    const auto result = run(std::move(exchange));
    EXPECT_FALSE(result) << flight;
    if (!result) texts.append(QString::fromUtf8(message(result.error().error)));
  }
  // Put back ahead of the assertions, because a failing ASSERT returns from the test at once and
  // would leave the handler installed.
  qInstallMessageHandler(previous);
  QLoggingCategory::setFilterRules({});

  EXPECT_EQ(server.requests.size(), 4);
  // One line in the web category for each failed exchange, no more and no fewer.
  ASSERT_EQ(capturedWebLog.size(), 4) << capturedWebLog.join(u'\n').toStdString();
  for (const QString& line : capturedWebLog + capturedOtherLog + texts) {
    EXPECT_FALSE(line.contains(u"SECRET-KEY-42")) << line.toStdString();
    // The parameter's name must be missing too, so blanking out only its value would not pass.
    EXPECT_FALSE(line.contains(u"access_key")) << line.toStdString();
  }
  // The path follows the host directly, so the logged form leaves out the port as well as the
  // query.
  for (const QString& line : capturedWebLog) EXPECT_TRUE(line.contains(u"127.0.0.1/v1/flights")) << line.toStdString();
}

}  // namespace

namespace {

// Set only while a pass of the test below is capturing. It points at that pass's local list, so it
// must be null again before the list goes away.
QStringList* capturedWarnings = nullptr;

void captureWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtWarningMsg && capturedWarnings) capturedWarnings->append(text);
}

// A reply whose error arrived ahead of its finished signal (a refused
// connection), aborted from its error handler as a teardown or a time-out
// may do: plain abort() sets a second error, which Qt warns about;
// abortIfRunning leaves it to finish with its own error.
TEST(AbortIfRunning, AFailedReplyIsLeftToFinishWithItsOwnError) {
  // Listening briefly makes the system pick a free port. Once closed, nothing accepts there and a
  // connection is refused.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const QUrl address(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
  closed.close();
  // The plain pass is the control: it shows that the warning really appears, which gives meaning
  // to its absence in the second pass.
  for (const bool plain : {true, false}) {
    SCOPED_TRACE(plain ? "abort()" : "abortIfRunning");
    QStringList warnings;
    capturedWarnings = &warnings;
    const auto previous = qInstallMessageHandler(captureWarnings);
    QNetworkAccessManager session;
    QNetworkReply* reply = session.get(QNetworkRequest(address));
    // The reply is also the context object, so the connection ends with it.
    QObject::connect(reply, &QNetworkReply::errorOccurred, reply, [reply, plain] {
      plain ? reply->abort() : abortIfRunning(*reply);
    });
    const bool finished = QTest::qWaitFor([&] { return reply->isFinished(); }, 10'000);
    // Restored before the assertion below can return, since the handler would otherwise go on
    // writing to a list that no longer exists.
    qInstallMessageHandler(previous);
    capturedWarnings = nullptr;
    ASSERT_TRUE(finished);
    const bool warned = warnings.filter(QStringLiteral("must only be called once")).size() > 0;
    EXPECT_EQ(warned, plain) << warnings.join('\n').toStdString();
    // Holds in both passes: the later abort does not replace the first error.
    EXPECT_EQ(reply->error(), QNetworkReply::ConnectionRefusedError);
    // Deleted while its session still exists, as the session goes only at the end of the pass.
    delete reply;
  }
}

}  // namespace
