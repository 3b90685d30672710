// The hosted JSON road against a loopback HTTPS server: headers and body
// start, status and body edges, cancellation, and the refusals that send
// nothing (disabled, no address) for every hosted operation.
#include <QNetworkReply>
#include <QTimer>

#include <functional>

#include "app/assistant/hosted/TessarineHostedRequests.h"
#include "app/assistant/hosted/TessarineIvraChat.h"
#include "app/assistant/hosted/TessarineVocabularyRequests.h"
#include "tests/app/assistant/hosted/hosted/HostedFixture.h"

namespace {

using namespace Orvanta;
using OrvantaTest::billingKind;
using OrvantaTest::CannedResponse;
using OrvantaTest::HostedFixture;
using Environment = TessarineBillingEnvironment;
using Kind = TessarineBillingClientError::Kind;

// Its first character is the opening brace, so tests add members by inserting at index 1 with a
// trailing comma.
const QByteArray voiceReply =
    R"({"clientSecret":"ek_1","webSocketURL":"wss://voice.example/rt","expiresAt":"2026-12-21T10:00:00Z","maximumDurationSeconds":600})";

TEST_F(HostedFixture, SendsEnvironmentHeaderAndLowerCaseCredentialFirst) {
  // Each environment reads its own account, so both need a credential. The stored installation ID
  // is in upper case, while the body expected below has it in lower case.
  keychain->store("sandbox-device-credential-v1", OrvantaTest::storedCredentialJSON);
  keychain->store("live-device-credential-v1", OrvantaTest::storedCredentialJSON);
  server.responses = {{200, "application/json", voiceReply}, {201, "application/json", voiceReply}};
  const auto sandbox = run(createVoiceSession(client(Environment::sandbox), AIRealtimeVoiceSelection::openAI, false));
  ASSERT_TRUE(sandbox) << OrvantaTest::failureText(sandbox);
  EXPECT_EQ(sandbox->maximumDurationSeconds, 600);
  const auto live = run(createVoiceSession(client(Environment::live), AIRealtimeVoiceSelection::openAILive, true));
  ASSERT_TRUE(live) << OrvantaTest::failureText(live);  // 201 reads like 200

  // Stops here if a request is missing, as the lines below index both.
  ASSERT_EQ(server.requests.size(), 2);
  const auto& request = server.requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/api/tessarine/ai/voice/session");
  EXPECT_EQ(request.headers.value("content-type"), "application/json");
  EXPECT_EQ(request.headers.value("accept"), "application/json");
  // The sandbox is called "test" on the wire, not by its name in the code; live keeps its name.
  EXPECT_EQ(request.headers.value("x-tessarine-billing-environment"), "test");
  EXPECT_EQ(server.requests[1].headers.value("x-tessarine-billing-environment"), "live");
  // Compares the whole body byte for byte, so the credential must come first and nothing may
  // follow the provider. With false as the last argument there is no purpose field.
  EXPECT_EQ(request.body,
            R"({"installationID":"9f2c1e0a-3b4d-4c5e-8f60-718293a4b5c6","deviceSecret":"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNO_-","provider":"openai"})");
  EXPECT_EQ(body(1)["provider"], "openai-live");
  // Passing true is what adds the purpose to the second body.
  EXPECT_EQ(body(1)["purpose"], "onboarding");
}

// One canned reply with its expected outcome. A server message means a billing error with exactly
// that text.
struct StatusCase {
  const char* name;
  CannedResponse response;
  std::optional<QString> serverMessage;  // else a decoding error
};

// HostedFixture already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class HostedStatus : public HostedFixture, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(HostedStatus, FailingStatusesCarryTheServiceTextOrTheFallback) {
  server.responses = {GetParam().response};
  const auto result = run(createVoiceSession(client(), AIRealtimeVoiceSelection::xAI, false));
  ASSERT_FALSE(result);
  if (GetParam().serverMessage) {
    // Stops on another kind of error and prints its text, which tells more than a failed
    // comparison of messages would.
    ASSERT_EQ(billingKind(result), Kind::server) << OrvantaTest::failureText(result);
    EXPECT_EQ(message(result.error()), *GetParam().serverMessage);
  } else {
    // The decoding error sits two variants deep, inside AIClientError inside the hosted error. The
    // pointer is tested first, as get_if gives null for another alternative.
    const auto* client = std::get_if<AIClientError>(&result.error());
    ASSERT_TRUE(client && std::holds_alternative<KestrelwoodCore::DecodingError>(*client))
        << OrvantaTest::failureText(result);
  }
}

// An error text is passed on only when it is a string: an empty body, an HTML page and an error
// object all give the fallback. The two 200 cases fail later, in decoding, whether a field is
// missing or the body is not JSON at all.
INSTANTIATE_TEST_SUITE_P(
    Edges, HostedStatus,
    ::testing::Values(
        StatusCase{"errorObject", {404, "application/json", R"({"error":"Not found"})"}, QString("Not found")},
        StatusCase{"emptyBody", {500, "", ""}, QString("Orvanta Billing is temporarily unavailable.")},
        StatusCase{"htmlPage", {502, "text/html", "<html>Bad gateway</html>"},
                   QString("Orvanta Billing is temporarily unavailable.")},
        StatusCase{"errorNotAString", {500, "application/json", R"({"error":{"message":"x"}})"},
                   QString("Orvanta Billing is temporarily unavailable.")},
        StatusCase{"okMissingField", {200, "application/json", R"({"clientSecret":"ek_1"})"}, std::nullopt},
        StatusCase{"okNotJSON", {200, "text/plain", "hello"}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostedFixture, ExtraReplyFieldsAreIgnored) {
  QByteArray extra = voiceReply;
  // Index 1 is just after the opening brace, and the trailing comma joins the new member to the
  // existing ones.
  extra.insert(1, R"("unexpected":[1,2],)");
  server.responses = {{200, "application/json", extra}};
  const auto result = run(createVoiceSession(client(), AIRealtimeVoiceSelection::xAI, false));
  ASSERT_TRUE(result) << OrvantaTest::failureText(result);
  EXPECT_EQ(result->clientSecret, "ek_1");
}

// A voice session's reply past its budget is dropped as it arrives; one just under it still reads.
TEST_F(HostedFixture, AVoiceSessionReplyPastItsBudgetIsTooLarge) {
  // Grows the reply to exactly the given total. The inserted member costs 11 bytes before the
  // filler and 2 after it, so the filler is the total less the reply's own length and those 13.
  const auto padded = [](qint64 total) {
    QByteArray reply = voiceReply;
    const QByteArray start = R"("padding":")";
    reply.insert(1, start + QByteArray(total - reply.size() - start.size() - 2, 'x') + "\",");
    return reply;
  };
  // The two replies differ by one byte: budget plus one is refused, and exactly the budget is
  // accepted.
  server.responses = {{200, "application/json", padded(voiceSessionReplyBudget + 1)},
                      {200, "application/json", padded(voiceSessionReplyBudget)}};
  const auto huge = run(createVoiceSession(client(), AIRealtimeVoiceSelection::xAI, false));
  ASSERT_FALSE(huge);
  const auto* tooLarge = std::get_if<AIClientError>(&huge.error());
  ASSERT_TRUE(tooLarge) << OrvantaTest::failureText(huge);
  // The size error is the chat's own value wrapped in AIClientError, not a billing client error.
  EXPECT_EQ(*tooLarge, AIClientError(AIChatError::responseTooLarge));
  const auto fitting = run(createVoiceSession(client(), AIRealtimeVoiceSelection::xAI, false));
  ASSERT_TRUE(fitting) << OrvantaTest::failureText(fitting);
  EXPECT_EQ(fitting->clientSecret, "ek_1");
}

TEST_F(HostedFixture, StopWhileWaitingEndsWithCancellation) {
  using Start = std::function<std::optional<TessarineHostedError>(const TessarineBillingClient&, std::stop_token)>;
  // The operations return different value types. Keeping just the error lets one Start signature
  // serve them all, and a success shows up as nothing.
  const auto failure = [](const auto& result) -> std::optional<TessarineHostedError> {
    if (result) return std::nullopt;
    return result.error();
  };
  const std::pair<const char*, Start> starts[] = {
      {"voice", [&](const TessarineBillingClient& c, std::stop_token stop) {
         return failure(QCoro::waitFor(createVoiceSession(c, AIRealtimeVoiceSelection::xAI, false, stop)));
       }},
      {"chat", [&](const TessarineBillingClient& c, std::stop_token stop) {
         return failure(QCoro::waitFor(sendIvraChat(
             c, "c", {{QUuid::createUuid(), AIChatMessage::Role::user, "Hi", {}, {}}}, std::nullopt, "chat", stop)));
       }},
      {"tracker", [&](const TessarineBillingClient& c, std::stop_token stop) {
         return failure(QCoro::waitFor(searchTracker(c, "q", "t", stop)));
       }},
  };
  for (const auto& [name, start] : starts) {
    server.responses = {{200, "application/json", {}, true}};
    std::stop_source stop;
    // The call below blocks in waitFor, which runs the event loop, so this timer can fire while
    // the request is pending. The lambda holds the source by reference, so the source has to live
    // until then.
    QTimer::singleShot(150, [&stop] { stop.request_stop(); });
    const auto error = start(client(), stop.get_token());
    // A result without an error would mean the request succeeded despite the stop, and there would
    // be nothing to dereference below.
    ASSERT_TRUE(error) << name;
    EXPECT_TRUE(isCancellation(*error)) << name << ": " << message(*error).toStdString();
  }
  // All three requests did reach the server, so the cancellations came after sending and not from
  // a refusal beforehand.
  EXPECT_EQ(server.requests.size(), 3);
}

TEST_F(HostedFixture, StopAsTheReplyArrivesWinsOverTheReply) {
  // Both replies are complete and valid, so without the stop both calls would succeed.
  server.responses = {{200, "application/json", voiceReply},
                      {200, "application/json", R"({"model":"m","recipe":"{}"})"}};
  std::stop_source stop;
  // The session reports the finished reply before the request resumes.
  QObject::connect(&session, &QNetworkAccessManager::finished, [&stop] { stop.request_stop(); });
  const auto voice = run(createVoiceSession(client(), AIRealtimeVoiceSelection::xAI, false, stop.get_token()));
  ASSERT_FALSE(voice);
  EXPECT_TRUE(isCancellation(voice.error())) << OrvantaTest::failureText(voice);

  // A stop source can't be reset. Reusing the first one would hand the creator a token that is
  // already stopped, and the late stop would not be tested.
  std::stop_source creatorStop;
  // Null for the receiver and slot matches everything connected to this signal, which removes the
  // first lambda before the second is connected.
  QObject::disconnect(&session, &QNetworkAccessManager::finished, nullptr, nullptr);
  QObject::connect(&session, &QNetworkAccessManager::finished, [&creatorStop] { creatorStop.request_stop(); });
  const auto recipe = run(createModuleRecipe(client(), "make a clock", std::nullopt, AIReasoningLevel::low,
                                             creatorStop.get_token()));
  ASSERT_FALSE(recipe);
  EXPECT_TRUE(isCancellation(recipe.error())) << OrvantaTest::failureText(recipe);
  // Two recorded requests show that each call was sent before its stop took effect.
  EXPECT_EQ(server.requests.size(), 2);
}

// Every hosted operation, started on a client; only whether it sent and how
// it failed matter here.
using Operation = std::function<std::optional<Kind>(const TessarineBillingClient&)>;

// Runs the task to its end before returning, so the client passed by reference has to last only
// for the call. A success gives nothing and therefore never matches an expected kind.
template <typename T>
std::optional<Kind> kindOf(QCoro::Task<TessarineHostedResult<T>>&& task) {
  return billingKind(QCoro::waitFor(std::move(task)));
}

// Both tests below go through this list, so an operation added here is checked against every
// refusal and the keyring failure. The lambdas run nothing until called, and each call builds its
// own arguments.
const std::vector<std::pair<const char*, Operation>> operations = {
    {"chat", [](const TessarineBillingClient& c) {
       return kindOf(sendIvraChat(c, "context", {{QUuid::createUuid(), AIChatMessage::Role::user, "Hi", {}, {}}},
                                     std::nullopt, "chat"));
     }},
    {"creator", [](const TessarineBillingClient& c) {
       return kindOf(createModuleRecipe(c, "a clock", std::nullopt, AIReasoningLevel::low));
     }},
    {"tracker", [](const TessarineBillingClient& c) { return kindOf(searchTracker(c, "q", "t")); }},
    {"voice", [](const TessarineBillingClient& c) {
       return kindOf(createVoiceSession(c, AIRealtimeVoiceSelection::xAI, false));
     }},
    {"catalog", [](const TessarineBillingClient& c) {
       return kindOf(vocabularyCatalog(c, VocabularyDifficulty::expert, 0));
     }},
    {"audio", [](const TessarineBillingClient& c) {
       return kindOf(vocabularyAudio(c, {"src", 7, "r1", 2}, VocabularySpeechTarget::japaneseSentence));
     }},
};

TEST_F(HostedFixture, DisabledOrUnaddressedServiceSendsNothingAndMakesNoCredential) {
  // The last row uses the port of the running server but plain http, so it is the scheme that
  // makes the address unusable, not a dead port.
  const struct {
    Environment environment;
    QUrl address;
    Kind expected;
  } refusals[] = {
      {Environment::disabled, server.baseURL(), Kind::disabled},
      {Environment::sandbox, QUrl(), Kind::notConfigured},
      {Environment::live, QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort())), Kind::notConfigured},
  };
  for (const auto& refusal : refusals) {
    for (const auto& [name, operation] : operations) {
      // An empty address still counts as given when it becomes the optional parameter. client()
      // therefore passes it on instead of falling back to the server's address.
      EXPECT_EQ(operation(client(refusal.environment, refusal.address)), refusal.expected) << name;
    }
  }
  EXPECT_TRUE(server.requests.isEmpty());
  // The fake counts each read, even one that fails. Zero reads and saves show that the refusal
  // comes before the credential is looked up or made.
  EXPECT_EQ(keychain->reads, 0);
  EXPECT_EQ(keychain->saves, 0);
  EXPECT_EQ(message(TessarineBillingClientError::of(Kind::notConfigured)),
            "Orvanta's hosted service is not configured. Set its HTTPS address first.");
}

TEST_F(HostedFixture, CredentialFailureEndsTheRequestUnsent) {
  // Set once, this makes the fake's reads and saves both fail until it is cleared, so no operation
  // can get a credential.
  keychain->failure = KeychainError::unavailable;
  for (const auto& [name, operation] : operations) {
    // Every operation has to report the keyring as the cause, in the same way, instead of an error
    // of its own.
    EXPECT_EQ(operation(client()), Kind::keychain) << name;
  }
  EXPECT_TRUE(server.requests.isEmpty());
}

}  // namespace
