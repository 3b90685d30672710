// The chat and image clients end to end against a loopback HTTPS server:
// headers and body as sent, status and body edges, cancellation and the
// transfer time-out, and the capped xAI image download.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <sys/stat.h>
#include <qcoro/qcorotask.h>

#include "app/assistant/providers/AIChatClient.h"
#include "app/assistant/providers/AIHTTPExchange.h"
#include "app/assistant/providers/AIImageGenerationClient.h"
#include "app/assistant/providers/AIProviderEndpoints.h"
#include "app/support/TestProcesses.h"
#include "app/support/RecordedReplyServer.h"
#include "tests/app/assistant/providers/aiformats/TestToolDependencies.h"

namespace {

using namespace Orvanta;
using OrvantaTest::CannedResponse;

// Fixture for tests that run the real clients against a loopback server. A test queues canned
// replies in the order its requests will arrive, sends turns through the shared network session,
// then checks both the decoded result and the requests the server recorded. The provider base URL
// is overridden outside the client objects, so it has to be set once the server runs and cleared
// again afterwards.
class ChatClientExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    OrvantaTest::installTestToolDependencies();
    // Without a working server nothing below makes sense. That is a failure under CI and a skip
    // elsewhere, and both macros return from SetUp before the override is set.
    if (!server.start()) {
      if (OrvantaTest::runsInCI()) FAIL() << "openssl is required under CI";
      GTEST_SKIP() << "openssl could not make a test certificate";
    }
    overrideProviderBaseURLForTesting(server.baseURL());
  }
  // GoogleTest runs this even when SetUp skipped or failed. Clearing the override keeps later
  // tests in the same process from calling a server that is gone.
  void TearDown() override { overrideProviderBaseURLForTesting({}); }

  // Builds the smallest useful turn: one user message and no attachments. The spaces around the
  // key are deliberate, as the header checks expect it to arrive without them.
  AIChatTurn turn(AIProvider provider, const char* model) {
    AIChatTurn t;
    t.provider = provider;
    t.model = QString::fromUtf8(model);
    t.apiKey = QStringLiteral(" sk-secret-123 ");
    t.messages = {{QUuid::createUuid(), AIChatMessage::Role::user, "Hi", std::nullopt, std::nullopt}};
    return t;
  }

  // Blocks until the exchange ends while an event loop keeps running, so network events and
  // timers, such as the one in the cancellation test, still fire. The local client outlives the
  // task for the same reason. A default stop token never requests a stop.
  AIClientResult<AIChatReply> send(const AIChatTurn& t, std::stop_token stop = {}) {
    AIChatClient client(&session);
    return QCoro::waitFor(client.send(t, stop));
  }

  // Members are destroyed in reverse order, so the session goes before the server it talks to.
  // Keep this order.
  OrvantaTest::RecordedReplyServer server;
  QNetworkAccessManager session;
};

TEST_F(ChatClientExchange, SendsEachProvidersHeadersAndBodyAndReadsTheReply) {
  // One reply per provider, each in that provider's own JSON shape. The order must match the three
  // sends below.
  server.responses = {
      {200, "application/json", R"({"content":[{"type":"text","text":"Hello"}],"stop_reason":"end_turn"})"},
      {200, "application/json", R"({"object":"response","status":"completed","output":[{"type":"message","content":[{"type":"output_text","text":"Hi!"}]}]})"},
      {200, "application/json", R"({"choices":[{"message":{"content":"Yo"},"finish_reason":"stop"}]})"},
  };
  const auto anthropic = send(turn(AIProvider::anthropic, "claude-opus-5"));
  ASSERT_TRUE(anthropic.has_value()) << message(anthropic.error()).toStdString();
  EXPECT_EQ(anthropic->text, "Hello");
  const auto responses = send(turn(AIProvider::openAI, "gpt-6.1-sol"));
  ASSERT_TRUE(responses.has_value()) << message(responses.error()).toStdString();
  EXPECT_EQ(responses->text, "Hi!");
  const auto xai = send(turn(AIProvider::xAI, "grok-4.5"));
  ASSERT_TRUE(xai.has_value()) << message(xai.error()).toStdString();
  EXPECT_EQ(xai->text, "Yo");

  // Stops here on a wrong count, since the checks below index requests 0 to 2.
  ASSERT_EQ(server.requests.size(), 3);
  const auto& first = server.requests[0];
  EXPECT_EQ(first.method, "POST");
  EXPECT_EQ(first.path, "/v1/messages");
  // Anthropic takes the bare key in x-api-key and must not get an authorization header as well;
  // the other two take it as a bearer token. In both forms the padding from turn() is gone.
  EXPECT_EQ(first.headers.value("x-api-key"), "sk-secret-123");
  EXPECT_EQ(first.headers.value("anthropic-version"), "2023-06-01");
  EXPECT_EQ(first.headers.value("content-type"), "application/json");
  EXPECT_FALSE(first.headers.contains("authorization"));
  // Parsed rather than compared as text, so the order of the fields in the body does not matter.
  const auto anthropicBody = nlohmann::json::parse(first.body.toStdString());
  EXPECT_EQ(anthropicBody["model"], "claude-opus-5");
  EXPECT_EQ(anthropicBody["messages"][0]["content"], "Hi");
  EXPECT_EQ(server.requests[1].path, "/v1/responses");
  EXPECT_EQ(server.requests[1].headers.value("authorization"), "Bearer sk-secret-123");
  EXPECT_EQ(server.requests[2].path, "/v1/chat/completions");
  EXPECT_EQ(server.requests[2].headers.value("authorization"), "Bearer sk-secret-123");
}

TEST_F(ChatClientExchange, FailedStatusesCarryTheProvidersTextButNeverTheKey) {
  // Three different failures: an error status with a JSON message, an error status with a body
  // that is not JSON, and a 200 whose answer was cut short.
  server.responses = {{401, "application/json", R"({"error":{"message":"Incorrect API key"}})"},
                      {500, "text/html", "<html>oops</html>"},
                      {200, "application/json", R"({"choices":[{"message":{"content":"x"},"finish_reason":"length"}]})"}};
  const auto unauthorised = send(turn(AIProvider::xAI, "grok-4.5"));
  ASSERT_FALSE(unauthorised.has_value());
  // The text comes from error.message in the body and travels together with the status.
  EXPECT_EQ(unauthorised.error(), AIClientError(AIChatError::providerError(401, QStringLiteral("Incorrect API key"))));
  const auto serverError = send(turn(AIProvider::xAI, "grok-4.5"));
  ASSERT_FALSE(serverError.has_value());
  // The HTML body has no error.message to take, so the text names only the status and the page's
  // "oops" does not appear.
  EXPECT_EQ(message(serverError.error()), "The AI provider returned error 500.");
  const auto cut = send(turn(AIProvider::xAI, "grok-4.5"));
  ASSERT_FALSE(cut.has_value());
  // A finish_reason of "length" means the model ran out of tokens. The partial text "x" is refused
  // rather than returned as a whole answer.
  EXPECT_EQ(cut.error(), AIClientError(AIChatError::invalidResponse));
  for (const auto& result : {unauthorised, serverError, cut}) {
    EXPECT_FALSE(message(result.error()).contains("sk-secret"));
  }
}

// A key never follows a redirect to another origin; a download without one
// still may.
TEST_F(ChatClientExchange, RedirectsLeaveTheOriginOnlyWithoutACredential) {
  // A second server on the same machine listens on another port, which is enough to make it
  // another origin.
  OrvantaTest::RecordedReplyServer elsewhere;
  ASSERT_TRUE(elsewhere.start());
  const QByteArray target = elsewhere.baseURL().toString().toUtf8() + "/v1/chat/completions";
  // A 307 asks for the same method and body again, so a client that followed it would repeat the
  // whole POST at the target.
  server.responses = {{307, "text/plain", "moved", false, target}, {307, "text/plain", "moved", false, target}};
  elsewhere.responses = {{200, "application/json", R"({"choices":[{"message":{"content":"Yo"},"finish_reason":"stop"}]})"}};

  const auto xai = send(turn(AIProvider::xAI, "grok-4.5"));
  ASSERT_FALSE(xai.has_value());
  const auto anthropic = send(turn(AIProvider::anthropic, "claude-opus-5"));
  ASSERT_FALSE(anthropic.has_value());
  // Each turn reached the first server once, so it was the redirect that was refused, not the
  // original request.
  EXPECT_EQ(server.requests.size(), 2);
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(elsewhere.requests.isEmpty()) << elsewhere.requests.front().headers.value("authorization").toStdString();

  // Within the origin the redirect is followed, key and all.
  server.responses = {{307, "text/plain", "moved", false, server.baseURL().toString().toUtf8() + "/v2/chat"},
                      {200, "application/json", R"({"choices":[{"message":{"content":"Yo"},"finish_reason":"stop"}]})"}};
  // Only the path differs from the original URL. The redirected request is the latest one
  // recorded, hence back() below.
  const auto followed = send(turn(AIProvider::xAI, "grok-4.5"));
  ASSERT_TRUE(followed.has_value()) << message(followed.error()).toStdString();
  EXPECT_EQ(server.requests.back().path, "/v2/chat");
  EXPECT_EQ(server.requests.back().headers.value("authorization"), "Bearer sk-secret-123");

  // A plain download follows it to another origin.
  elsewhere.responses = {{200, "image/png", "PNG"}};
  server.responses = {{302, "text/plain", "moved", false, elsewhere.baseURL().toString().toUtf8() + "/image.png"}};
  // Calls the exchange directly with no body and no credential header, the case in which leaving
  // the origin is allowed.
  const auto downloaded =
      QCoro::waitFor(performHTTPExchange(&session, QNetworkRequest(server.baseURL().resolved(QUrl("/image"))),
                                         std::nullopt, {}));
  ASSERT_TRUE(downloaded.has_value());
  EXPECT_EQ(downloaded->body, "PNG");
}

TEST_F(ChatClientExchange, AReplyBodyPastTheCapIsRefused) {
  // The content alone is as long as the cap, so the JSON around it pushes the body over.
  const QByteArray huge = R"({"choices":[{"message":{"content":")" + QByteArray(maximumChatReplyBytes, 'x') + R"("}}]})";
  server.responses = {{200, "application/json", huge}};
  const auto result = send(turn(AIProvider::xAI, "grok-4.5"));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), AIClientError(AIChatError::responseTooLarge));
}

// A FIFO or a link where an image attachment should be is refused at once,
// never waited on.
TEST_F(ChatClientExchange, AttachmentsThatAreNotRegularFilesAreRefused) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  ASSERT_TRUE(QDir(root.path()).mkpath("Inspections"));
  const QString fifo = root.filePath("Inspections/pipe.png");
  // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody does
  // here.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // The link needs a real file behind it, so that its refusal is due to being a link and not to a
  // missing target.
  QFile real(root.filePath("Inspections/real.png"));
  ASSERT_TRUE(real.open(QIODevice::WriteOnly));
  real.write("\x89PNG");
  real.close();
  ASSERT_TRUE(QFile::link(real.fileName(), root.filePath("Inspections/link.png")));

  for (const char* name : {"pipe.png", "link.png"}) {
    // A link put in place of a resolved path is refused: here the link itself.
    const QString path = root.filePath(QStringLiteral("Inspections/") + QString::fromUtf8(name));
    // Runs on its own thread so that a blocked open shows up as a time-out here instead of hanging
    // the whole test.
    auto opening = std::async(std::launch::async, [path] { return readAttachmentFile(path, 1024); });
    if (opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      // The future from std::async waits for its thread when destroyed, so returning from FAIL
      // would hang too. Opening the write end lets the blocked reader go on.
      QFile writer(fifo);  // releases a reader stuck in open
      (void)writer.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
      FAIL() << name << " blocked the reader";
    }
    const auto read = opening.get();
    ASSERT_FALSE(read.has_value()) << name;
    EXPECT_EQ(read.error(), AIImageLoadError(AIChatError::visualAttachmentUnavailable)) << name;
  }

  // The same FIFO through the whole client, named by a path relative to the workspace root. The
  // turn must fail before anything is sent, rather than go out without its image.
  AIChatTurn piped = turn(AIProvider::xAI, "grok-4.5");
  piped.workspaceRoot = root.path();
  piped.messages.front().attachments = QList<AIChatAttachment>{
      {QUuid::createUuid(), AIChatAttachment::Kind::image, "Inspections/pipe.png", "pipe.png", "image/png", true}};
  const auto refused = send(piped);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), AIClientError(AIChatError::visualAttachmentUnavailable));
  EXPECT_TRUE(server.requests.isEmpty());
}

// A connection that closes in the middle of the body is a network failure
// with the connection's own message, not a reply that fails to decode.
TEST_F(ChatClientExchange, AConnectionClosedMidReplyIsANetworkFailure) {
  const QByteArray body = R"({"choices":[{"message":{"content":")" + QByteArray(64 * 1024, 'x') + R"("}}]})";
  // The body is 65,576 bytes: 65,536 of content and 40 of JSON around it. The cuts leave no body
  // at all, a stop inside the "message" key, and everything but the last brace.
  for (const qsizetype cut : {qsizetype(0), qsizetype(20), body.size() - 1}) {
    SCOPED_TRACE(cut);
    CannedResponse response{200, "application/json", body};
    response.cutAfter = cut;
    server.responses = {response};
    const auto result = send(turn(AIProvider::xAI, "grok-4.5"));
    ASSERT_FALSE(result.has_value());
    // Must be fatal, because std::get below throws when the error holds another alternative.
    ASSERT_TRUE(std::holds_alternative<AITransportError>(result.error())) << message(result.error()).toStdString();
    const auto& transport = std::get<AITransportError>(result.error());
    EXPECT_EQ(transport.reason, AITransportError::Reason::failed);
    EXPECT_FALSE(transport.description.isEmpty());
    EXPECT_EQ(message(result.error()), transport.description);
    EXPECT_FALSE(message(result.error()).contains(QStringLiteral("JSON")));
  }
}

TEST_F(ChatClientExchange, CancellingAbortsTheExchange) {
  // The true flag makes the server hold back its reply, so only the stop request can end the
  // exchange.
  server.responses = {{200, "application/json", "", true}};
  std::stop_source stop;
  // Fires from the event loop that send() runs while waiting. The 200 ms leave time for the
  // request to be under way.
  QTimer::singleShot(200, [&stop] { stop.request_stop(); });
  const auto result = send(turn(AIProvider::xAI, "grok-4.5"), stop.get_token());
  ASSERT_FALSE(result.has_value());
  ASSERT_TRUE(std::holds_alternative<AITransportError>(result.error()));
  EXPECT_EQ(std::get<AITransportError>(result.error()).reason, AITransportError::Reason::cancelled);
}

TEST_F(ChatClientExchange, ASilentServerTimesOut) {
  server.responses = {{200, "application/json", "", true}};
  QNetworkRequest request(server.baseURL().resolved(QUrl("/v1/chat/completions")));
  // Set on the request itself to keep the test short, which is why it calls the exchange directly.
  // Qt ends a timed-out transfer by aborting it, so the exchange has to tell this apart from a
  // caller's cancellation.
  request.setTransferTimeout(300);
  const auto result = QCoro::waitFor(performHTTPExchange(&session, request, QByteArray("{}"), {}));
  ASSERT_FALSE(result.has_value());
  ASSERT_TRUE(std::holds_alternative<AITransportError>(result.error()));
  EXPECT_EQ(std::get<AITransportError>(result.error()).reason, AITransportError::Reason::timedOut);
}

TEST_F(ChatClientExchange, ImagesFromBase64AndFromACappedDownload) {
  AIImageGenerationClient client(&session);
  const QString url = server.baseURL().toString() + "/files/image.bin";
  // Five replies serve three calls: OpenAI's image comes inside its one reply, while each xAI call
  // takes two, the JSON with the URL and then the download.
  server.responses = {
      {200, "application/json", R"({"data":[{"b64_json":"iVBORw==","revised_prompt":"a cat"}]})"},
      {200, "application/json", QByteArray(R"({"data":[{"url":")") + url.toUtf8() + R"("}]})"},
      {200, "image/webp; charset=binary", "RIFFdata"},
      {200, "application/json", QByteArray(R"({"data":[{"url":")") + url.toUtf8() + R"("}]})"},
      {200, "image/png", QByteArray(maximumGeneratedImageBytes + 1, 'x')},
  };
  const auto openAI = QCoro::waitFor(client.generateImage(AIProvider::openAI, " sk-img ", " a cat\n"));
  ASSERT_TRUE(openAI.has_value()) << message(openAI.error()).toStdString();
  EXPECT_EQ(*openAI, (AIImageGenerationResult{QByteArray::fromBase64("iVBORw=="), "image/png", QStringLiteral("a cat")}));
  EXPECT_EQ(server.requests[0].path, "/v1/images/generations");
  // The prompt went in as " a cat\n" and is sent trimmed. The body is compared byte for byte, so
  // field order counts here.
  EXPECT_EQ(server.requests[0].body, R"({"model":"gpt-image-2","prompt":"a cat"})");
  EXPECT_EQ(server.requests[0].headers.value("authorization"), "Bearer sk-img");

  const auto xai = QCoro::waitFor(client.generateImage(AIProvider::xAI, "sk-img", "a dog"));
  ASSERT_TRUE(xai.has_value()) << message(xai.error()).toStdString();
  EXPECT_EQ(xai->data, "RIFFdata");
  // The parameter after the semicolon in the content type is dropped.
  EXPECT_EQ(xai->mimeType, "image/webp");
  // Request 0 was OpenAI's and request 1 xAI's POST, so request 2 is the download. It must not
  // carry the key, since the URL comes from the reply and may point anywhere.
  EXPECT_EQ(server.requests[2].method, "GET");
  EXPECT_FALSE(server.requests[2].headers.contains("authorization"));

  // The download is one byte over the limit.
  const auto tooLarge = QCoro::waitFor(client.generateImage(AIProvider::xAI, "sk-img", "a dog"));
  ASSERT_FALSE(tooLarge.has_value());
  EXPECT_EQ(tooLarge.error(), AIClientError(AIChatError::generatedImageTooLarge));
}

// The largest image still arrives; a reply past the bound is refused as too
// large an image, however small the image inside it.
TEST_F(ChatClientExchange, AnImageReplyIsBoundedWhileItArrives) {
  AIImageGenerationClient client(&session);
  // Base64 turns every 3 bytes into 4 characters, so this reply is about a third larger than its
  // image. The bound on the reply must leave room for that, or the largest permitted image could
  // not arrive.
  const QByteArray largest = QByteArray(maximumGeneratedImageBytes, 'x');
  server.responses = {
      {200, "application/json", R"({"data":[{"b64_json":")" + largest.toBase64() + R"("}]})"},
      {200, "application/json",
       R"({"data":[{"b64_json":"iVBORw==","revised_prompt":")" + QByteArray(maximumImageReplyBytes, 'p') + R"("}]})"},
  };
  const auto exact = QCoro::waitFor(client.generateImage(AIProvider::openAI, "sk-img", "a cat"));
  ASSERT_TRUE(exact.has_value()) << message(exact.error()).toStdString();
  EXPECT_EQ(exact->data.size(), maximumGeneratedImageBytes);
  const auto over = QCoro::waitFor(client.generateImage(AIProvider::openAI, "sk-img", "a cat"));
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), AIClientError(AIChatError::generatedImageTooLarge));
}

TEST(ImageGenerationChecks, RefuseBeforeAnyRequest) {
  // The first two rows also fix the order of the checks. Anthropic with no key and no prompt
  // reports the provider, and a blank key with an empty prompt reports the key. The last two show
  // that the limit counts UTF-8 bytes: 32,001 letters are one too many, and so are 16,001 two-byte
  // characters, which make 32,002.
  const std::tuple<AIProvider, QString, QString, AIChatError> cases[] = {
      {AIProvider::anthropic, "", "", AIChatError::imageGenerationUnavailable(AIProvider::anthropic)},
      {AIProvider::openAI, "  ", "", AIChatError::missingAPIKey},
      {AIProvider::openAI, "k", "\n\n", AIChatError::emptyImagePrompt},
      {AIProvider::openAI, "k", QString(32'001, u'p'), AIChatError::imagePromptTooLarge},
      {AIProvider::openAI, "k", QString(16'001, QChar(0x00e9)), AIChatError::imagePromptTooLarge},
  };
  for (const auto& [provider, key, prompt, error] : cases) {
    const auto request = AIImageGenerationClient::makeRequest(provider, key, prompt);
    ASSERT_FALSE(request.has_value());
    EXPECT_EQ(request.error(), AIClientError(error)) << message(error).toStdString();
  }
  // Exactly 32,000 bytes is still accepted.
  EXPECT_TRUE(AIImageGenerationClient::makeRequest(AIProvider::openAI, "k", QString(32'000, u'p')).has_value());
}

TEST(ImageGenerationReplies, DecodeStrictly) {
  const auto invalidImage = AIClientError(AIChatError::invalidImageResponse);
  auto decode = [](AIProvider provider, const char* body) { return AIImageGenerationClient::decodeReply(provider, body); };
  EXPECT_EQ(decode(AIProvider::openAI, R"({"data":[]})").error(), invalidImage);
  // A valid second item does not make up for a first one without b64_json.
  EXPECT_EQ(decode(AIProvider::openAI, R"({"data":[{"url":"https://x/a"},{"b64_json":"eA=="}]})").error(), invalidImage);
  // Qt's default base64 decoding skips characters it does not know, so the space has to be refused
  // explicitly.
  EXPECT_EQ(decode(AIProvider::openAI, R"({"data":[{"b64_json":"e A=="}]})").error(), invalidImage);
  EXPECT_EQ(decode(AIProvider::openAI, R"({"data":[{"b64_json":""}]})").error(), invalidImage);
  // The download URL must be https. The next case shows that the scheme's letter case does not
  // matter.
  EXPECT_EQ(decode(AIProvider::xAI, R"({"data":[{"url":"http://x/a"}]})").error(), invalidImage);
  const auto upper = decode(AIProvider::xAI, R"({"data":[{"url":"HTTPS://x/a"}]})");
  ASSERT_TRUE(upper.has_value());
  EXPECT_EQ(upper->downloadURL.host(), "x");
  // The limit applies to the decoded image, not to its longer base64 text: exactly the maximum
  // passes, one byte more is too large.
  const QByteArray exact = QByteArray(maximumGeneratedImageBytes, 'x').toBase64();
  const QByteArray over = QByteArray(maximumGeneratedImageBytes + 1, 'x').toBase64();
  // The joined temporary lives until the end of the full expression, so the pointer stays valid
  // while decode runs.
  EXPECT_TRUE(decode(AIProvider::openAI, QByteArray("{\"data\":[{\"b64_json\":\"" + exact + "\"}]}").constData()));
  EXPECT_EQ(decode(AIProvider::openAI, QByteArray("{\"data\":[{\"b64_json\":\"" + over + "\"}]}").constData()).error(),
            AIClientError(AIChatError::generatedImageTooLarge));
}

}  // namespace
