// Connections built from the AI settings: the personal connection, the
// module creator's draft route and the documents assistant's connection;
// and the settings handed to the voice and the chat session.
#include "tests/app/model/aiselection/AISelectionFixture.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;
using Env = TessarineBillingEnvironment;

// An active provider's connection carries its own model and level, and another provider with a
// stored key can still be asked for. OpenAI is selected here, so the Anthropic connection comes
// back without the level set for Anthropic.
TEST_F(AISelectionFixture, PersonalConnectionCarriesTheProvidersModelAndLevel) {
  keychain->secrets[providerItem(AIProvider::openAI)] = QStringLiteral("sk-open");
  keychain->secrets[providerItem(AIProvider::anthropic)] = QStringLiteral("sk-ant");
  auto& model = makeModel();
  model.setAIProvider(AIProvider::openAI);
  model.setOpenAIModel(QStringLiteral(" gpt-custom "));
  model.setOpenAIReasoningLevel(AIReasoningLevel::high);
  // Storing max makes the low expected further down meaningful: the Anthropic level was set and
  // then passed over because OpenAI is selected.
  model.setAnthropicReasoningLevel(AIReasoningLevel::max);

  const auto active = answer(model.personalAIConnectionAsync(AIProvider::openAI));
  // Two layers are checked before the double dereference: the outer value says the request did not
  // fail, the inner one that a personal connection exists.
  ASSERT_TRUE(active.has_value() && active->has_value());
  EXPECT_EQ((*active)->provider, AIProvider::openAI);
  // The padding around the name is expected back intact, so trimming anywhere on the way would
  // fail here.
  EXPECT_EQ((*active)->model, " gpt-custom ");
  EXPECT_EQ((*active)->reasoning, AIReasoningLevel::high);
  EXPECT_EQ((*active)->apiKey, "sk-open");
  EXPECT_NE((*active)->session, nullptr);

  const auto other = answer(model.personalAIConnectionAsync(AIProvider::anthropic));
  ASSERT_TRUE(other.has_value() && other->has_value());
  EXPECT_EQ((*other)->model, "claude-sonnet-5");
  EXPECT_EQ((*other)->reasoning, AIReasoningLevel::low) << "not the active provider";
}

TEST_F(AISelectionFixture, PersonalConnectionIsNoneWhenTheHostedServiceServes) {
  keychain->secrets[providerItem(AIProvider::openAI)] = QStringLiteral("sk-open");
  auto& model = makeModel();
  model.setUsesPersonalAIKeys(false);
  // Clearing comes after the model is built and switched, so the emptiness check below covers just
  // the connection request.
  log->clear();

  const auto connection = answer(model.personalAIConnectionAsync(AIProvider::openAI));
  ASSERT_TRUE(connection.has_value());
  EXPECT_FALSE(connection->has_value());
  EXPECT_TRUE(log->empty()) << "no key is read for a hosted request";

  model.setUsesPersonalAIKeys(true);
  // Personal keys are on again, but nothing is stored for xAI. The fake keyring reports that as a
  // successful read without a value, and the result is again a success holding no connection
  // rather than an error.
  const auto withoutKey = answer(model.personalAIConnectionAsync(AIProvider::xAI));
  ASSERT_TRUE(withoutKey.has_value());
  EXPECT_FALSE(withoutKey->has_value());
}

// An absent key gave an empty success in the previous test, whereas these two cases are errors: a
// stored but empty key becomes missingAPIKey, and a failed read keeps its KeychainError inside an
// AIAPIKeyStoreError.
TEST_F(AISelectionFixture, PersonalConnectionFailures) {
  auto& model = makeModel();
  model.setConfiguredAIProviders({AIProvider::openAI, AIProvider::xAI});
  // The fake looks into its maps on each call, so entries added after the model is built still
  // count.
  keychain->secrets[providerItem(AIProvider::openAI)] = QString();
  keychain->failures[providerItem(AIProvider::xAI)] = KeychainError::accessDenied;

  const auto empty = answer(model.personalAIConnectionAsync(AIProvider::openAI));
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error(), AIKeyError(AIChatError::missingAPIKey));

  const auto unreadable = answer(model.personalAIConnectionAsync(AIProvider::xAI));
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_EQ(unreadable.error(), AIKeyError(AIAPIKeyStoreError{KeychainError::accessDenied}));
}

// creatorLevel is what the test assigns and sent is what must arrive. They differ where the level
// is not passed on for that provider: max becomes low for OpenAI but stays max for Anthropic.
struct DraftCase {
  const char* name;
  AIProvider provider;
  AIReasoningLevel creatorLevel;
  const char* model;
  AIReasoningLevel sent;
};

class ModuleCreatorDraft : public AISelectionFixture, public ::testing::WithParamInterface<DraftCase> {};

TEST_P(ModuleCreatorDraft, PersonalDraftModelAndLevel) {
  const auto& c = GetParam();
  keychain->secrets[providerItem(c.provider)] = QStringLiteral("sk");
  auto& model = makeModel();
  model.setAIProvider(c.provider);
  model.setModuleCreatorReasoningLevel(c.creatorLevel);

  const auto route = answer(model.moduleCreatorDraftRouteAsync());
  ASSERT_TRUE(route.has_value() && route->connection.has_value());
  EXPECT_EQ(route->connection->model, QString::fromUtf8(c.model));
  EXPECT_EQ(route->connection->reasoning, c.sent);
  // The level appears on the route as well as in its connection, and both must hold the adjusted
  // value.
  EXPECT_EQ(route->reasoning, c.sent);
}

using enum AIProvider;
using enum AIReasoningLevel;

// A level that is not passed on drops to low, not to the nearest one below: xAI takes high as
// high, yet xhigh arrives as low. The first field becomes part of the test's name, so it must be
// unique and limited to characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Drafts, ModuleCreatorDraft,
                         ::testing::Values(DraftCase{"openAIMax", openAI, max, "gpt-6-astra", low},
                                           DraftCase{"openAIXhigh", openAI, xhigh, "gpt-6-astra", xhigh},
                                           DraftCase{"anthropicMax", anthropic, max, "claude-sonnet-5", max},
                                           DraftCase{"xAIMax", xAI, max, "grok-4.5", low},
                                           DraftCase{"xAIXhigh", xAI, xhigh, "grok-4.5", low},
                                           DraftCase{"xAIHigh", xAI, high, "grok-4.5", high}),
                         caseName);

// The stored OpenAI key must not matter once personal keys are off. The level also goes through
// unadjusted: max stays max here, while a personal OpenAI draft turns it into low.
TEST_F(AISelectionFixture, ModuleCreatorDraftGoesHostedWithPersonalKeysOff) {
  keychain->secrets[providerItem(AIProvider::openAI)] = QStringLiteral("sk");
  auto& model = makeModel(Env::live);
  model.setUsesPersonalAIKeys(false);
  model.setModuleCreatorReasoningLevel(AIReasoningLevel::max);

  const auto route = answer(model.moduleCreatorDraftRouteAsync());
  ASSERT_TRUE(route.has_value());
  EXPECT_FALSE(route->connection.has_value());
  EXPECT_EQ(route->reasoning, AIReasoningLevel::max);
}

// The expected connection also steers the setup, because the test picks the selected provider from
// it.
struct DocumentCase {
  const char* name;
  bool usesPersonalAIKeys;
  Env hosted;
  bool initialAnalysis;
  std::optional<DocumentAIConnection> expected;  // absent: missingAPIKey
};

class DocumentConnection : public AISelectionFixture, public ::testing::WithParamInterface<DocumentCase> {};

// A key is stored for Anthropic only; the selected provider is OpenAI
// unless the case's expected connection names another.
TEST_P(DocumentConnection, HostedOrPersonal) {
  const auto& c = GetParam();
  keychain->secrets[providerItem(AIProvider::anthropic)] = QStringLiteral("sk-ant");
  auto& model = makeModel(c.hosted);
  model.setUsesPersonalAIKeys(c.usesPersonalAIKeys);
  // Hosted expectations carry no apiKey, so they run with OpenAI selected, which has no stored
  // key. Just the personal case has one and therefore selects Anthropic.
  model.setAIProvider(c.expected && c.expected->apiKey ? c.expected->provider : AIProvider::openAI);
  model.setAnthropicReasoningLevel(AIReasoningLevel::xhigh);

  const auto connection = answer(model.documentAIConnectionAsync(c.initialAnalysis));
  if (!c.expected) {
    ASSERT_FALSE(connection.has_value());
    EXPECT_EQ(connection.error(), AIChatError::missingAPIKey);
    // Leaving here keeps the comparison below from dereferencing an absent expectation.
    return;
  }
  ASSERT_TRUE(connection.has_value());
  EXPECT_EQ(*connection, *c.expected);
}

// A hosted connection is expected to be OpenAI at low with no key, plus a billing client for the
// given environment, whatever level the test set for Anthropic.
DocumentAIConnection hosted(const char* model, Env environment) {
  return {openAI, QString::fromUtf8(model), low, std::nullopt, TessarineBillingClient{{environment}}};
}

// With personal keys on but none stored for the selected provider, the request goes to the hosted
// service, or fails with missingAPIKey if that is disabled. The initial analysis flag picks the
// hosted model: true gives gpt-5.6-bexal, false gives gpt-5.6-ivra. The personal case expects
// xhigh, the Anthropic level set in the test.
INSTANTIATE_TEST_SUITE_P(
    Documents, DocumentConnection,
    ::testing::Values(
        DocumentCase{"hostedInitialAnalysis", false, Env::live, true, hosted("gpt-5.6-bexal", Env::live)},
        DocumentCase{"hostedLater", false, Env::sandbox, false, hosted("gpt-5.6-ivra", Env::sandbox)},
        DocumentCase{"otherProvidersKeyHosted", true, Env::live, false, hosted("gpt-5.6-ivra", Env::live)},
        DocumentCase{"otherProvidersKeyDisabled", true, Env::disabled, false, std::nullopt},
        DocumentCase{"personalKeysOffDisabled", false, Env::disabled, true, std::nullopt},
        DocumentCase{"personal", true, Env::live, true,
                     DocumentAIConnection{anthropic, QStringLiteral("claude-sonnet-5"), xhigh,
                                          QStringLiteral("sk-ant"), std::nullopt}}),
    caseName);

// The hosted service is live, yet an empty or unreadable key does not fall back to it, unlike a
// key that was never stored. Both causes end in the same error, so the KeychainError is not
// visible to the caller.
TEST_F(AISelectionFixture, DocumentConnectionReportsKeyringFailuresAsTheMissingKey) {
  auto& model = makeModel(Env::live);
  model.setConfiguredAIProviders({AIProvider::openAI, AIProvider::xAI});
  keychain->secrets[providerItem(AIProvider::openAI)] = QString();
  keychain->failures[providerItem(AIProvider::xAI)] = KeychainError::failed;

  for (auto provider : {AIProvider::openAI, AIProvider::xAI}) {
    model.setAIProvider(provider);
    const auto connection = answer(model.documentAIConnectionAsync(false));
    ASSERT_FALSE(connection.has_value());
    EXPECT_EQ(connection.error(), AIChatError::missingAPIKey);
  }
}

TEST_F(AISelectionFixture, VoiceAndChatSessionGetTheirSettingsAtLaunchAndOnEveryAssignment) {
  // This must be written before the model is built, since the test expects the stored value to
  // reach the chat session during construction.
  store().set(QStringLiteral("keepsAILocalHistory"), false);
  auto& model = makeModel();
  // Counting single entries leaves room for other calls logged while the model is built; the exact
  // comparison comes after the log is cleared.
  EXPECT_EQ(count("history off"), 1u);
  EXPECT_EQ(count("voice timeout 180"), 1u);
  log->clear();

  model.setAutomaticallyEndsIdleVoiceMode(false);
  model.setAutomaticallyEndsIdleVoiceMode(true);
  // Re-assigning the current value persists it again and tells the session,
  // which decides that nothing changed.
  store().removeObject(QStringLiteral("keepsAILocalHistory"));
  // The model still holds false although the stored entry is gone, so this assignment changes
  // nothing in the model but must write the entry again.
  model.setKeepsAILocalHistory(false);

  EXPECT_EQ(*log, (CallLog{"voice timeout none", "voice timeout 180", "history off"}));
  // Checking for presence separates a rewritten false from an entry that is simply absent.
  EXPECT_TRUE(store().hasStoredValue(QStringLiteral("keepsAILocalHistory")));
  EXPECT_FALSE(store().boolValue(QStringLiteral("keepsAILocalHistory")));
}

}  // namespace
}  // namespace OrvantaTest
