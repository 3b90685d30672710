// The one transfer against a loopback HTTPS server: what each response
// check takes and refuses, the byte limits before and while the body
// arrives, MP3 files, the budget of two, stops, proxies from the
// environment, and connections pinned to vetted addresses.
#include <QFile>
#include <QTcpServer>

#include <sys/stat.h>

#include "tests/app/created-modules/trackers/connections/TransferFixture.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;
namespace Transfer = ModuleConnectionTransfer;

// Each test queues canned answers on the fixture's loopback server, either runs a transfer to its
// end or leaves one open, and compares the result with the requests the server recorded. Tests
// that hold a transfer open wait on the server's request list or on the audio folder first, so
// that the stop lands in a known phase. The active count and the audio folder are asked for
// without naming a transfer, so a slot or file left behind by one transfer shows up in the checks
// that expect zero or an empty folder.
class ConnectionTransfer : public TransferFixture {};

TEST_F(ConnectionTransfer, JSONResponsesAreCheckedBeforeTheirBody) {
  // Spaces are enough here: the transfer hands over the bytes as they came and does not parse
  // them, so a body of blanks passes as JSON.
  const QByteArray exactLimit(Transfer::jsonLimitBytes, ' ');
  struct Case {
    const char* name;
    CannedResponse response;
    const char* failure;  // empty: the body arrives whole
  };
  // The two bodies of limit + 1 bytes fail differently. An announced length is refused before the
  // body with the status message, while a chunked body has no length up front and is counted as it
  // arrives, which gives the limit message. A Location header alone makes no redirect either: the
  // 304 carries one and still fails on its status.
  const Case cases[] = {
      {"json", {.contentType = "application/json", .body = R"({"a":1})"}, ""},
      {"problem+json", {.contentType = "application/problem+json; charset=utf-8", .body = "{}"}, ""},
      {"204 of any type", {.status = 204, .contentType = "text/plain"}, ""},
      {"html", {.contentType = "text/html", .body = "<p>"}, Transfer::jsonTypeMessage},
      {"text/json", {.contentType = "text/json", .body = "{}"}, Transfer::jsonTypeMessage},
      {"redirect", {.status = 302, .contentType = "text/html", .location = "https://127.0.0.1:1/x"},
       Transfer::redirectMessage},
      {"not modified", {.status = 304, .location = "https://127.0.0.1:1/x"}, Transfer::statusMessage},
      {"300 leading nowhere", {.status = 300, .contentType = "text/html", .body = "<p>"}, Transfer::statusMessage},
      {"authentication challenge", {.status = 401, .headers = {{"WWW-Authenticate", "Basic realm=x"}}},
       Transfer::statusMessage},
      {"server error", {.status = 500, .body = "{}"}, Transfer::statusMessage},
      {"announced past the limit", {.body = QByteArray(Transfer::jsonLimitBytes + 1, ' ')}, Transfer::statusMessage},
      {"chunked at the limit", {.body = exactLimit, .framing = BodyFraming::chunked}, ""},
      {"chunked past the limit", {.body = exactLimit + " ", .framing = BodyFraming::chunked}, Transfer::limitMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The answers are replaced for each case, but the recorded requests add up, so the first one
    // checked after the loop belongs to the "json" case.
    server.responses = {c.response};
    const auto result = transferToEnd(ModuleTransferBody::json, get());
    if (*c.failure) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().kind, ModuleConnectionFailure::Kind::invalid);
      EXPECT_EQ(result.error().message, QString::fromLatin1(c.failure));
    } else {
      ASSERT_TRUE(result) << failureText(result).toStdString();
      EXPECT_EQ(result->json, c.response.body);
    }
  }
  // A request goes out as built, with nothing of the transfer's own.
  ASSERT_FALSE(server.requests.isEmpty());
  const auto& first = server.requests.first();
  EXPECT_EQ(first.method, "GET");
  EXPECT_EQ(first.headers.value("accept"), "application/json");
  EXPECT_FALSE(first.headers.contains("cookie"));
  EXPECT_FALSE(first.headers.contains("authorization"));
  // Refused and successful transfers alike must give their slot back. With a budget of two, a
  // leaked slot would soon turn later cases into budget failures.
  EXPECT_EQ(Transfer::activeCount(), 0);
}

TEST_F(ConnectionTransfer, PostsTheBodyAsBuilt) {
  server.responses = {{.status = 204}};
  auto request = get(QStringLiteral("/action"));
  request.method = "POST";
  // The headers are appended, so those that get() put in stay in the request.
  request.headers += {{"Content-Type", "application/json"}, {"Authorization", "Bearer abc"}};
  request.body = R"({"run":true})";
  ASSERT_TRUE(transferToEnd(ModuleTransferBody::json, request));
  ASSERT_EQ(server.requests.size(), 1);
  EXPECT_EQ(server.requests[0].method, "POST");
  EXPECT_EQ(server.requests[0].body, request.body);
  EXPECT_EQ(server.requests[0].headers.value("authorization"), "Bearer abc");
  // With an Expect header a client may hold its body back until the server sends an interim
  // answer.
  EXPECT_FALSE(server.requests[0].headers.contains("expect"));
}

TEST_F(ConnectionTransfer, AudioArrivesInAPrivateFileAndTypesAreChecked) {
  // The 70,003 bytes leave in pieces of 8192, so nine pieces have to be put together in the right
  // order to equal the original.
  const QByteArray mp3 = QByteArray("ID3") + QByteArray(70'000, '\x11');
  server.responses = {{.contentType = "audio/mpeg", .body = mp3, .framing = BodyFraming::chunked, .pieceBytes = 8192}};
  const auto result = transferToEnd(ModuleTransferBody::audio, get(QStringLiteral("/song.mp3")));
  ASSERT_TRUE(result) << failureText(result).toStdString();
  const auto file = result->audioFile;
  EXPECT_TRUE(Transfer::isAudioFileName(file.filename().string())) << file;
  EXPECT_EQ(file.parent_path(), *Transfer::audioFolder());
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The mask drops the file type bits and keeps the permissions: 0600 lets only the owner read and
  // write the file, 0700 lets only the owner enter the folder.
  EXPECT_EQ(info.st_mode & 0777, 0600);
  ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700);
  QFile written(QString::fromStdString(file.string()));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), mp3);
  // A delivered file is the caller's to remove. Left here, it would fail the empty-folder check at
  // the end.
  std::filesystem::remove(file);

  for (const QByteArray type : {"application/octet-stream", "audio/mp3"}) {
    server.responses = {{.contentType = type, .body = "ID3"}};
    const auto other = transferToEnd(ModuleTransferBody::audio, get());
    ASSERT_TRUE(other) << type.toStdString();
    std::filesystem::remove(other->audioFile);
  }
  server.responses = {{.contentType = "audio/ogg", .body = "OggS"}};
  EXPECT_EQ(failureText(transferToEnd(ModuleTransferBody::audio, get())), Transfer::audioTypeMessage);
  EXPECT_TRUE(audioFiles().empty());
}

TEST_F(ConnectionTransfer, AThirdRequestIsRefusedAtOnceAndStopsFreeTheirSlots) {
  server.responses = {{.silent = true}, {.silent = true}};
  auto first = startTransfer(ModuleTransferBody::json, get());
  auto second = startTransfer(ModuleTransferBody::json, get());
  // Both requests have to reach the server first, so that the two slots are held by transfers that
  // are really under way.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 2; }, 10000));
  EXPECT_EQ(Transfer::activeCount(), 2);
  auto third = startTransfer(ModuleTransferBody::json, get());
  // No event loop runs between the start and this check, so the refusal has to be there when
  // startTransfer returns.
  ASSERT_TRUE(third->result->has_value()) << "refused before any wait";
  EXPECT_EQ(failureText(**third->result), Transfer::budgetMessage);

  first->stop.request_stop();
  second->stop.request_stop();
  ASSERT_TRUE(first->wait(3000) && second->wait(3000));
  EXPECT_TRUE((*first->result)->error().isCancellation());
  EXPECT_TRUE((*second->result)->error().isCancellation());
  EXPECT_EQ(Transfer::activeCount(), 0);

  server.responses = {{.body = "1"}};
  EXPECT_TRUE(transferToEnd(ModuleTransferBody::json, get()));
}

// The exit's stop: one transfer waits in its TLS handshake (a listener that
// never accepts), one for an answer that never comes; both end, cancelled,
// and their workers are joined well within the bound.
TEST_F(ConnectionTransfer, TheExitStopEndsEveryTransferAndJoinsItsWorker) {
  QTcpServer mute;
  ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));
  // The system still completes the TCP connection from the listen backlog, so the client gets as
  // far as sending its TLS greeting and then hears nothing.
  mute.pauseAccepting();
  server.responses = {{.silent = true}};
  ModuleConnectionRequest handshake;
  handshake.url = QUrl(QStringLiteral("https://127.0.0.1:%1/value").arg(mute.serverPort()));
  auto shaking = startTransfer(ModuleTransferBody::json, handshake);
  auto waiting = startTransfer(ModuleTransferBody::json, get());
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 1; }, 10000));
  // Only the other transfer can reach the recording server, hence one request above. This one must
  // still be open, or the stop would have nothing to end.
  EXPECT_FALSE(shaking->result->has_value());

  EXPECT_TRUE(Transfer::stopAll(std::chrono::seconds(10))) << "a worker was still running";
  ASSERT_TRUE(shaking->wait(3000) && waiting->wait(3000));
  EXPECT_TRUE((*shaking->result)->error().isCancellation());
  EXPECT_TRUE((*waiting->result)->error().isCancellation());
  EXPECT_EQ(Transfer::activeCount(), 0);
}

TEST_F(ConnectionTransfer, StopsBeforeTheStartAndInMidBodyLeaveNoFile) {
  auto early = std::make_unique<RunningTransfer>();
  early->stop.request_stop();
  // Put together by hand because startTransfer would begin the transfer before a stop could be
  // asked for. Here the token is already stopped when the coroutine starts.
  early->task.emplace(keepTransferResult(early->result, ModuleTransferBody::audio, get(), early->stop.get_token()));
  ASSERT_TRUE(early->wait(1000));
  EXPECT_TRUE((*early->result)->error().isCancellation());
  EXPECT_TRUE(server.requests.isEmpty());

  // 400,000 bytes in pieces of 16,384 make 25 pieces. With 100 ms between them the body takes over
  // two seconds, so the stop comes while it is still arriving.
  server.responses = {{.contentType = "audio/mpeg",
                       .body = QByteArray(400'000, 'x'),
                       .pause = std::chrono::milliseconds(100),
                       .pieceBytes = 16'384}};
  auto running = startTransfer(ModuleTransferBody::audio, get());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !audioFiles().empty(); }, 10000)) << "the body never started";
  running->stop.request_stop();
  ASSERT_TRUE(running->wait(3000));
  EXPECT_TRUE((*running->result)->error().isCancellation());
  EXPECT_TRUE(audioFiles().empty());

  // A body cut short takes its file along too.
  server.responses = {{.contentType = "audio/mpeg", .body = "ID3", .cutAfter = 2}};
  EXPECT_FALSE(transferToEnd(ModuleTransferBody::audio, get()));
  EXPECT_TRUE(audioFiles().empty());
  EXPECT_EQ(Transfer::activeCount(), 0);
}

TEST_F(ConnectionTransfer, ProxiesFromTheEnvironmentAreIgnored) {
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
    ::setenv(name, "http://127.0.0.1:9", 1);
  server.responses = {{.body = "true"}};
  const auto result = transferToEnd(ModuleTransferBody::json, get());
  // Unset before the first ASSERT, since a failing one leaves the test and the variables would
  // stay set for the tests after it.
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) ::unsetenv(name);
  ASSERT_TRUE(result) << failureText(result).toStdString();
  EXPECT_EQ(result->json, "true");
}

TEST_F(ConnectionTransfer, APinnedHostConnectsOnlyToItsVettedAddresses) {
  RecordedReplyServer vetted, other;
  if (!vetted.start(QHostAddress(QStringLiteral("127.0.0.2")), QStringLiteral("tracker.test")) ||
      !other.start(QHostAddress(QStringLiteral("127.0.0.3"))))
    GTEST_SKIP() << "no loopback addresses beyond 127.0.0.1";
  // Trust both certificates at once.
  QTemporaryDir folder;
  const QString bundle = folder.filePath(QStringLiteral("bundle.pem"));
  {
    // Leaving this block closes the files and so flushes the bundle before the transfer reads it.
    QFile out(bundle), a(vetted.certificatePath()), b(other.certificatePath());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    out.write(a.readAll() + "\n" + b.readAll());
  }
  Transfer::setCertificateAuthorityFile(bundle.toStdString());

  vetted.responses = {{.body = R"({"v":2})"}};
  ModuleConnectionRequest request;
  // The .test domain is reserved and has no public addresses, so the pinned address is what leads
  // to the server.
  request.url = QUrl(QStringLiteral("https://tracker.test:%1/feed").arg(vetted.serverPort()));
  request.pinnedAddresses = {QStringLiteral("127.0.0.2")};
  const auto result = transferToEnd(ModuleTransferBody::json, request);
  ASSERT_TRUE(result) << failureText(result).toStdString();
  ASSERT_EQ(vetted.requests.size(), 1);
  // Pinning changes where the socket goes, not what is asked for: the Host header keeps the name
  // and port of the URL.
  EXPECT_EQ(vetted.requests[0].headers.value("host"), QStringLiteral("tracker.test:%1").arg(vetted.serverPort()).toUtf8());

  // An address the host was not vetted with never gets a socket.
  other.responses = {{.body = "{}"}};
  ModuleConnectionRequest elsewhere;
  elsewhere.url = QUrl(QStringLiteral("https://127.0.0.3:%1/feed").arg(other.serverPort()));
  elsewhere.pinnedAddresses = {QStringLiteral("127.0.0.2")};
  const auto refused = transferToEnd(ModuleTransferBody::json, elsewhere);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ModuleConnectionFailure::Kind::platform);
  // Runs the event loop for a moment, so that a connection made by mistake would be recorded
  // before the list is checked.
  QTest::qWait(50);
  EXPECT_TRUE(other.requests.isEmpty());
}

}  // namespace
}  // namespace OrvantaTest
