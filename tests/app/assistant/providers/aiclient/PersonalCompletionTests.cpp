// One completion with the user's own key against a loopback provider: the
// shape each provider gets with and without a schema, the token clamps, the
// order of the checks and the provider's error text.
#include <QUuid>

#include <gtest/gtest.h>

#include "app/assistant/providers/AIChatContext.h"
#include "app/assistant/providers/AIClientError.h"
#include "app/assistant/providers/AIProviderEndpoints.h"
#include "app/assistant/providers/PersonalAICompletion.h"
#include "app/support/RecordedReplyServer.h"
#include "app/support/TestProcesses.h"

using namespace Orvanta;

namespace {

// Runs the personal-key completion over real HTTP: a test queues canned replies on the server,
// calls fetch, then checks either the request the server recorded or the error text that came
// back. SetUp points the provider base URL at the server and TearDown clears that override, so a
// later test does not inherit it. Replies have to be queued before fetch, and lastBody needs a
// request that has already been recorded. Because fetch blocks until the coroutine has finished,
// the recorded request can be inspected on the next line.
class PersonalCompletion : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.start()) {
      // Both macros return from SetUp, so without a running server the override below is not set
      // and the test body does not run. Under CI that counts as a failure, elsewhere as a skip.
      if (OrvantaTest::runsInCI()) FAIL() << "openssl is required under CI";
      GTEST_SKIP() << "openssl could not make a test certificate";
    }
    overrideProviderBaseURLForTesting(server.baseURL());
  }
  void TearDown() override { overrideProviderBaseURLForTesting({}); }

  // The default key, model and system text carry surrounding whitespace. The expectations of
  // "Bearer sk-1" and "m-1" therefore also show that key and model are trimmed before they are
  // sent.
  std::expected<QString, QString> fetch(AIProvider provider, std::int64_t tokens, bool withSchema,
                                        const QString& key = QStringLiteral(" sk-1 "),
                                        const QString& model = QStringLiteral(" m-1 "),
                                        const QString& system = QStringLiteral(" Be brief.\n")) {
    PersonalAIConnection connection{provider, model, AIReasoningLevel::high, key, &session};
    PersonalAICompletionRequest request;
    request.messages = {{QUuid::createUuid(), AIChatMessage::Role::user, QStringLiteral("Hi"), std::nullopt, std::nullopt}};
    request.system = system;
    request.maximumResponseBytes = 131'072;
    request.maximumOutputTokens = tokens;
    if (withSchema) request.schema = AIJSONValue{{"type", "object"}};
    // The wait runs the event loop until the coroutine is done, which keeps the local connection
    // and request alive for the whole call.
    return QCoro::waitFor(fetchProviderCompletion(connection, request));
  }

  // Takes the newest recorded request; calling back() on an empty list is undefined, so a request
  // must have arrived first.
  AIJSONValue lastBody() const {
    return AIJSONValue::parse(server.requests.back().body.toStdString());
  }

  OrvantaTest::RecordedReplyServer server;
  QNetworkAccessManager session;
};

const QByteArray chatReply = R"({"choices":[{"message":{"content":"Hello"},"finish_reason":"stop"}]})";
// The answer is split into "He" and "llo", so reading "Hello" shows that the parts are joined with
// nothing between them.
const QByteArray responsesReply =
    R"({"status":"completed","output":[{"type":"message","content":[{"type":"output_text","text":"He"},{"type":"output_text","text":"llo"}]}]})";
const QByteArray anthropicReply = R"({"stop_reason":"end_turn","content":[{"type":"text","text":"Hello"}]})";

// Provider and schema together choose the endpoint: OpenAI with a schema goes to /v1/responses,
// OpenAI without one to the chat endpoint, and xAI stays on chat even with a schema. The clamp
// depends on that shape: 40'000 becomes 32'768 on Responses but 8'192 on chat, and 100 is raised
// to 256 on both.
TEST_F(PersonalCompletion, EachProviderGetsItsShapeWithClampedTokens) {
  struct Case {
    AIProvider provider;
    bool schema;
    std::int64_t tokens;
    const char* path;
    const char* tokenKey;
    std::int64_t sent;
    QByteArray reply;
  };
  const Case cases[] = {
      {AIProvider::openAI, true, 40'000, "/v1/responses", "max_output_tokens", 32'768, responsesReply},
      {AIProvider::openAI, true, 100, "/v1/responses", "max_output_tokens", 256, responsesReply},
      {AIProvider::openAI, false, 40'000, "/v1/chat/completions", "max_completion_tokens", 8'192, chatReply},
      {AIProvider::xAI, false, 100, "/v1/chat/completions", "max_completion_tokens", 256, chatReply},
      {AIProvider::xAI, true, 9'000, "/v1/chat/completions", "max_completion_tokens", 8'192, chatReply},
      {AIProvider::anthropic, true, 9'000, "/v1/messages", "max_tokens", 8'192, anthropicReply},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.tokens));
    // Assigning replaces the queue, so each row has exactly one reply for its one request. The
    // recorded requests are not cleared here, which is why the checks look at the last one.
    server.responses = {{200, "application/json", c.reply}};
    EXPECT_EQ(fetch(c.provider, c.tokens, c.schema).value_or(QStringLiteral("failed")), "Hello");
    ASSERT_FALSE(server.requests.empty());
    EXPECT_EQ(server.requests.back().path, c.path);
    const AIJSONValue body = lastBody();
    EXPECT_EQ(body[c.tokenKey], c.sent);
    EXPECT_EQ(body["model"], "m-1");
    if (c.provider == AIProvider::openAI && !c.schema) {
      EXPECT_EQ(body["store"], false);
      EXPECT_EQ(body["messages"][0]["role"], "system");
      EXPECT_EQ(server.requests.back().headers.value("authorization"), "Bearer sk-1");
    }
    if (c.provider == AIProvider::xAI) {
      EXPECT_FALSE(body.contains("store"));
      EXPECT_TRUE(body["reasoning_effort"].is_string());
    }
    if (c.schema && c.provider == AIProvider::openAI) {
      EXPECT_EQ(body["text"]["format"]["strict"], true);
      EXPECT_EQ(body["instructions"], " Be brief.\n");
      EXPECT_EQ(body["input"], (AIJSONValue::array({{{"role", "user"}, {"content", "Hi"}}})));
    } else {
      // The chat endpoints frame the caller's text as every chat does: the
      // empty todo list's block, a blank line, the trimmed text.
      const AIJSONValue& system = c.provider == AIProvider::anthropic ? body["system"] : body["messages"][0]["content"];
      EXPECT_EQ(system, (todoListContext({}) + QStringLiteral("\n\nBe brief.")).toStdString());
    }
  }
  // Blank instructions leave the block alone on the chat endpoints.
  for (const AIProvider provider : {AIProvider::anthropic, AIProvider::xAI}) {
    server.responses = {{200, "application/json", provider == AIProvider::anthropic ? anthropicReply : chatReply}};
    ASSERT_TRUE(fetch(provider, 500, false, QStringLiteral("sk-1"), QStringLiteral("m-1"), QStringLiteral(" \n ")));
    const AIJSONValue body = lastBody();
    // Anthropic has a top-level system member; the chat-completions shape carries the same text as
    // the content of its first message.
    const AIJSONValue& system = provider == AIProvider::anthropic ? body["system"] : body["messages"][0]["content"];
    EXPECT_EQ(system, todoListContext({}).toStdString());
  }
}

// Key and model are both blank in the first two calls, so the error returned tells which check
// runs first: the key with a schema, the model without one.
TEST_F(PersonalCompletion, ChecksInEachShapesOrderAndCutsTheProvidersMessage) {
  const std::size_t before = server.requests.size();
  EXPECT_EQ(fetch(AIProvider::openAI, 500, true, QStringLiteral("  "), QStringLiteral(" ")).error(),
            message(AIChatError::missingAPIKey));
  EXPECT_EQ(fetch(AIProvider::openAI, 500, false, QStringLiteral("  "), QStringLiteral(" ")).error(),
            message(AIChatError::missingModel));
  // The default model is valid, so the chat shape gets past its model check and reports the blank
  // key.
  EXPECT_EQ(fetch(AIProvider::xAI, 500, false, QStringLiteral("  ")).error(), message(AIChatError::missingAPIKey));
  // An unchanged count shows that the three refusals happened before anything was sent.
  EXPECT_EQ(server.requests.size(), before);

  const QByteArray longMessage(1'500, 'x');
  server.responses = {{401, "application/json", R"({"error":{"message":")" + longMessage + R"("}})"}};
  const auto refused = fetch(AIProvider::openAI, 500, false);
  ASSERT_FALSE(refused);
  // Of the 1'500 characters the provider sent, the first 1'000 are kept; the 401 is the HTTP
  // status of the reply.
  EXPECT_EQ(refused.error(), message(AIChatError::providerError(401, QString(1'000, u'x'))));
  // The cut counts user-perceived characters: the thousandth, a letter with
  // its combining accent, stays whole.
  server.responses = {{401, "application/json", R"({"error":{"message":")" + QByteArray(999, 'x') + "e\u0301yz\"}}"}};
  const auto accented = fetch(AIProvider::openAI, 500, false);
  ASSERT_FALSE(accented);
  // The message is 999 x, an e with its accent, then y and z. The kept text has 1'000 perceived
  // characters but 1'001 UTF-16 units, so a cut by units would lose the accent.
  EXPECT_EQ(accented.error(), message(AIChatError::providerError(401, QString(999, u'x') + QStringLiteral("e\u0301"))));

  // A 2xx body that is not JSON fails with the parser's own error; JSON of
  // another kind is a reply without its members.
  const auto parserError = decodeAIJSONValue("Service temporarily unavailable");
  // The same text is decoded directly to obtain the expected error, so the parser's wording is not
  // fixed in this test.
  ASSERT_FALSE(parserError);
  server.responses = {{200, "text/plain", "Service temporarily unavailable"}, {200, "application/json", "[1]"}};
  // The two queued replies are used up in order, one for each fetch, so these two calls cannot be
  // swapped.
  EXPECT_EQ(fetch(AIProvider::xAI, 500, false).error(), message(AIClientError(parserError.error())));
  EXPECT_EQ(fetch(AIProvider::xAI, 500, false).error(), message(AIChatError::invalidResponse));
}

}  // namespace
