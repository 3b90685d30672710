// Which AI connection the vocabulary study uses: the catalogue switch wins
// over stored keys, then the user's key, then the hosted service.
#include <cstdlib>

#include "tests/app/model/aiselection/AISelectionFixture.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

// Each test arranges the keychain, the model's settings and the environment, then waits for the
// model's asynchronous answer. Three outcomes are kept apart: a connection, no connection, and a
// failure to find out.
const VocabularyStudyConnection hosted{AIProvider::openAI, QStringLiteral("gpt-5.6-ivra"), QString()};

// The connection, or none for no connection and for a failure.
std::optional<VocabularyStudyConnection> connection(AppModel& model) {
  // A failure is reported here as a test failure, so a test that expects one calls answer()
  // itself.
  auto result = answer(model.vocabularyStudyConnectionAsync());
  EXPECT_TRUE(result.has_value());
  return result ? *result : std::nullopt;
}

class VocabularyConnectionTest : public AISelectionFixture {
 protected:
  // The variable belongs to the whole process; clearing it in the destructor keeps it from the
  // next test even when this one stops early.
  ~VocabularyConnectionTest() override { ::unsetenv("TESSARINE_VOCABULARY_ENABLED"); }
};

TEST_F(VocabularyConnectionTest, CatalogueSwitchWinsOverPersonalKeys) {
  keychain->secrets[providerItem(AIProvider::anthropic)] = QStringLiteral("sk-ant");
  auto& model = makeModel();
  model.setUsesPersonalAIKeys(true);
  model.setAIProvider(AIProvider::anthropic);
  model.refreshAIProviderKeys();

  ::setenv("TESSARINE_VOCABULARY_ENABLED", "true", 1);
  EXPECT_EQ(connection(model), hosted);

  // Only the exact word switches it on.
  ::setenv("TESSARINE_VOCABULARY_ENABLED", "TRUE", 1);
  // The same model now answers differently without being rebuilt, so the switch is read at each
  // request.
  EXPECT_EQ(connection(model), (VocabularyStudyConnection{AIProvider::anthropic, QStringLiteral("claude-sonnet-5"),
                                                   QStringLiteral("sk-ant")}));
}

TEST_F(VocabularyConnectionTest, WithoutAPersonalKeyTheHostedServiceOrNothing) {
  auto& disabled = makeModel(TessarineBillingEnvironment::disabled);
  disabled.setUsesPersonalAIKeys(false);
  EXPECT_EQ(connection(disabled), std::nullopt);

  auto& enabled = makeModel(TessarineBillingEnvironment::live);
  enabled.setUsesPersonalAIKeys(false);
  EXPECT_EQ(connection(enabled), hosted);
}

TEST_F(VocabularyConnectionTest, AnUnreadableKeyPassesItsFailureOn) {
  keychain->secrets[providerItem(AIProvider::openAI)] = QStringLiteral("sk-open");
  auto& model = makeModel(TessarineBillingEnvironment::live);
  model.setUsesPersonalAIKeys(true);
  model.setAIProvider(AIProvider::openAI);
  model.refreshAIProviderKeys();
  // Set after the refresh, so the model has already seen the key and meets the failure only when
  // asked for the connection. Billing is live, yet the hosted service does not step in for the
  // unreadable key.
  keychain->failures[providerItem(AIProvider::openAI)] = KeychainError::accessDenied;
  EXPECT_FALSE(answer(model.vocabularyStudyConnectionAsync()).has_value());
}

}  // namespace
}  // namespace OrvantaTest
