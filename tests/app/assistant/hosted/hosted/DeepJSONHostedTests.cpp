// The hosted service's replies nested 100,000 deep, on every reply road (the
// JSON transport, the streamed creator and tracker, the chat relay, the
// vocabulary), as answers and as error bodies, and in the stored credential:
// each gives its road's own refusal and nothing is replaced.
#include <functional>

#include "app/assistant/hosted/TessarineHostedRequests.h"
#include "app/assistant/hosted/TessarineIvraChat.h"
#include "app/assistant/hosted/TessarineVocabularyRequests.h"
#include "app/support/DeepJSONText.h"
#include "tests/app/assistant/hosted/hosted/HostedFixture.h"

namespace {

using namespace Orvanta;
using OrvantaTest::failureText;
using OrvantaTest::HostedFixture;

const std::string notValidHostedJSON = "The value of the data is corrupted: The given data was not valid JSON.";

TEST_F(HostedFixture, RepliesNestedTooDeepAreRefusedByTheirRoad) {
  keychain->store("sandbox-device-credential-v1", OrvantaTest::storedCredentialJSON);
  const QByteArray deepAnswer = QByteArray::fromStdString(OrvantaTest::withDeeplyNestedJSON(R"({"text":)", "}"));
  const QByteArray deepError = QByteArray::fromStdString(OrvantaTest::withDeeplyNestedJSON(R"({"error":)", "}"));
  const QList<AIChatMessage> history = {{QUuid::createUuid(), AIChatMessage::Role::user, QStringLiteral("Hi"),
                                         std::nullopt, std::nullopt}};
  const struct {
    const char* road;
    int status;
    QByteArray body;
    std::function<std::string()> asking;
    std::string expected;
  } rows[] = {
      // The voice session's budget, too, is far below the deep body, answer or error.
      {"voice session", 200, deepAnswer,
       [&] { return failureText(run(createVoiceSession(client(), AIRealtimeVoiceSelection::xAI, false))); },
       message(AIClientError(AIChatError::responseTooLarge)).toStdString()},
      {"voice session error", 500, deepError,
       [&] { return failureText(run(createVoiceSession(client(), AIRealtimeVoiceSelection::xAI, false))); },
       message(AIClientError(AIChatError::responseTooLarge)).toStdString()},
      {"creator", 200, deepAnswer,
       [&] { return failureText(run(createModuleRecipe(client(), "a clock", std::nullopt, AIReasoningLevel::low))); },
       notValidHostedJSON},
      {"creator error", 500, deepError,
       [&] { return failureText(run(createModuleRecipe(client(), "a clock", std::nullopt, AIReasoningLevel::low))); },
       "Module Creator is temporarily unavailable."},
      // Its budget is far below the deep body: refused before it is read.
      {"tracker", 200, deepAnswer, [&] { return failureText(run(searchTracker(client(), "btc", "tracker-1"))); },
       "Search response exceeds its budget."},
      {"chat relay", 200, deepAnswer,
       [&] { return failureText(run(sendIvraChat(client(), "context", history, std::nullopt, "chat"))); },
       notValidHostedJSON},
      {"vocabulary catalogue", 200, deepAnswer,
       [&] { return failureText(run(vocabularyCatalog(client(), VocabularyDifficulty::beginner, 0))); },
       notValidHostedJSON},
  };
  for (const auto& row : rows) {
    server.responses = {{row.status, "application/json", row.body}};
    EXPECT_EQ(row.asking(), row.expected) << row.road;
  }

  // The credential in the keyring: refused, kept for support, nothing made.
  const QString deepCredential =
      QString::fromStdString(OrvantaTest::withDeeplyNestedJSON(R"({"installationID":)", "}"));
  keychain->store("live-device-credential-v1", deepCredential);
  const auto identity = run(store(TessarineBillingEnvironment::live)->loadOrCreateDeviceIdentityAsync());
  ASSERT_FALSE(identity);
  EXPECT_EQ(identity.error().kind, TessarineBillingClientError::Kind::invalidStoredCredential);
  EXPECT_EQ(keychain->stored("live-device-credential-v1"), deepCredential);
  EXPECT_EQ(keychain->saves, 0);
}

}  // namespace
