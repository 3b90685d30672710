// Personal provider keys: what may be stored, how saving and deleting keep
// the provider sets current, and the keyring presence checks of launch.
#include <QSignalSpy>

#include <cstdlib>

#include "tests/app/model/aiselection/AISelectionFixture.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

// Checks the path of a personal key from the typed text to the keyring and the provider sets.
// Validation trims or refuses the text first, the keyring is called next, and the sets change only
// when that call succeeds. The fixture's fake keyring holds secrets and planned failures per item,
// and its log shows which calls were made and in what order. Since makeModel() already reads the
// keyring, what a test plants before it shapes the launch state, and what it plants afterwards
// meets only the later save or delete.
struct KeyCase {
  const char* name;
  QString input;
  std::optional<QString> stored;  // absent: refused with missingAPIKey
};

class KeyValidation : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyValidation, TrimsAndRefuses) {
  const auto& c = GetParam();
  const auto key = validatedAPIKey(c.input);
  if (c.stored) {
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(*key, *c.stored);
  } else {
    ASSERT_FALSE(key.has_value());
    EXPECT_EQ(key.error(), AIChatError::missingAPIKey);
  }
}

// Trimming comes before the checks, so a line feed at the end is harmless while one inside the key
// refuses it. Inner spaces are kept. The limit of 4096 counts UTF-8 bytes, not characters, and is
// itself allowed.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyValidation,
    ::testing::Values(KeyCase{"plain", "sk-abc", QStringLiteral("sk-abc")},
                      KeyCase{"trimmed", " \t sk-abc \n", QStringLiteral("sk-abc")},
                      KeyCase{"unicodeSpaceTrimmed", QString::fromUtf8("\u00a0sk-abc\u2028"), QStringLiteral("sk-abc")},
                      KeyCase{"empty", "", std::nullopt},
                      KeyCase{"blank", " \n\t ", std::nullopt},
                      KeyCase{"innerLineFeed", "sk-a\nbc", std::nullopt},
                      KeyCase{"innerCarriageReturn", "sk-a\rbc", std::nullopt},
                      KeyCase{"innerSpaceKept", "sk a", QStringLiteral("sk a")},
                      KeyCase{"atLimit", QString(4096, u'k'), QString(4096, u'k')},
                      KeyCase{"overLimit", QString(4097, u'k'), std::nullopt},
                      // 2048 two-byte characters are 4096 bytes; one more byte is over.
                      KeyCase{"multiByteAtLimit", QString(2048, QChar(0x00e9)), QString(2048, QChar(0x00e9))},
                      KeyCase{"multiByteOverLimit", QString(2048, QChar(0x00e9)) + u'k', std::nullopt}),
    caseName);

// An AIKeyError holds either a refusal of the input or a failure of the keyring. Only the second
// gets the "Keyring error: " prefix.
TEST(AIKeyErrors, MessagesAreTheFixedTexts) {
  EXPECT_EQ(message(AIKeyError(AIChatError::missingAPIKey)), "Add an API key in Orvanta Settings first.");
  EXPECT_EQ(message(AIKeyError(AIAPIKeyStoreError{KeychainError::accessDenied})),
            "Keyring error: Access to the keyring was denied.");
}

TEST_F(AISelectionFixture, SavingAKeyStoresItTrimmedAndMovesTheProviderToConfigured) {
  auto& model = makeModel();
  // Two providers start out unreadable, so the test can tell that saving removes only the saved
  // one and leaves xAI in place.
  model.setUnreadableAIProviders({AIProvider::anthropic, AIProvider::xAI});
  // The spies are created after the setup write above, so each count of one belongs to the save
  // alone.
  QSignalSpy configured(&model, &AppModel::configuredAIProvidersChanged);
  QSignalSpy unreadable(&model, &AppModel::unreadableAIProvidersChanged);

  ASSERT_TRUE(answer(model.savePersonalAIKeyAsync(QStringLiteral("  sk-ant \n"), AIProvider::anthropic)).has_value());

  EXPECT_EQ(keychain->secrets.at(providerItem(AIProvider::anthropic)), "sk-ant");
  EXPECT_EQ(model.configuredAIProviders(), AIProviderSet{AIProvider::anthropic});
  EXPECT_EQ(model.unreadableAIProviders(), AIProviderSet{AIProvider::xAI});
  EXPECT_EQ(configured.count(), 1);
  EXPECT_EQ(unreadable.count(), 1);
}

TEST_F(AISelectionFixture, FailedSavesChangeNothing) {
  auto& model = makeModel();
  model.setUnreadableAIProviders({AIProvider::openAI});
  // Drops the launch reads from the log, so that an empty log below means the refused save made no
  // keyring call.
  log->clear();

  const auto refused = answer(model.savePersonalAIKeyAsync(QStringLiteral("sk\nopen"), AIProvider::openAI));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), AIKeyError(AIChatError::missingAPIKey));
  EXPECT_TRUE(log->empty()) << "an invalid key never reaches the keyring";

  // This key is valid, so the save gets past validation and fails at the keyring instead. Neither
  // kind of failure may move openAI out of the unreadable set.
  keychain->failures[providerItem(AIProvider::openAI)] = KeychainError::unavailable;
  const auto failed = answer(model.savePersonalAIKeyAsync(QStringLiteral("sk-open"), AIProvider::openAI));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), AIKeyError(AIAPIKeyStoreError{KeychainError::unavailable}));

  EXPECT_TRUE(model.configuredAIProviders().empty());
  EXPECT_EQ(model.unreadableAIProviders(), AIProviderSet{AIProvider::openAI});
}

TEST_F(AISelectionFixture, SavingWithoutAKeyringFails) {
  // Has to come before makeModel(), so that the model is built without a keyring. Saving then
  // reports the same error as a keyring that cannot be reached, rather than succeeding silently.
  keychain = nullptr;
  auto& model = makeModel();
  const auto saved = answer(model.savePersonalAIKeyAsync(QStringLiteral("sk-open"), AIProvider::openAI));
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), AIKeyError(AIAPIKeyStoreError{KeychainError::unavailable}));
  EXPECT_TRUE(model.configuredAIProviders().empty());
}

struct DeleteCase {
  const char* name;
  AIRealtimeVoiceSelection voice;
  AIProvider deleted;
  // True when the selected voice belongs to the provider whose key is deleted.
  bool stopsVoice;
};

class KeyDeletion : public AISelectionFixture, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(KeyDeletion, StopsTheVoiceOfThatProviderBeforeDeleting) {
  const auto& c = GetParam();
  keychain->secrets[providerItem(c.deleted)] = QStringLiteral("sk");
  auto& model = makeModel();
  model.setAIRealtimeVoiceSelection(c.voice);
  // The launch read has already made the provider configured. Adding it here puts it in both sets,
  // so the test shows that a delete clears both.
  model.setUnreadableAIProviders({c.deleted});
  log->clear();

  ASSERT_TRUE(answer(model.deletePersonalAIKeyAsync(c.deleted)).has_value());

  const std::string deletion = "delete " + providerItem(c.deleted);
  const CallLog expected = c.stopsVoice ? CallLog{"voice stop", deletion} : CallLog{deletion};
  // Comparing the whole log fixes the order as well: the voice stops before the key it uses is
  // removed, and there is no other call.
  EXPECT_EQ(*log, expected);
  EXPECT_TRUE(model.configuredAIProviders().empty());
  EXPECT_TRUE(model.unreadableAIProviders().empty());
  EXPECT_FALSE(keychain->secrets.contains(providerItem(c.deleted)));
}

// Both openAI and openAILive voices depend on the openAI key. Deleting openAI's key leaves an xAI
// voice running, and deleting anthropic's key leaves an openAI voice running.
INSTANTIATE_TEST_SUITE_P(
    Deletion, KeyDeletion,
    ::testing::Values(DeleteCase{"openAILiveVoice", AIRealtimeVoiceSelection::openAILive, AIProvider::openAI, true},
                      DeleteCase{"openAIVoice", AIRealtimeVoiceSelection::openAI, AIProvider::openAI, true},
                      DeleteCase{"xAIVoice", AIRealtimeVoiceSelection::xAI, AIProvider::xAI, true},
                      DeleteCase{"otherProvidersVoice", AIRealtimeVoiceSelection::xAI, AIProvider::openAI, false},
                      DeleteCase{"anthropicNeverStops", AIRealtimeVoiceSelection::openAI, AIProvider::anthropic,
                                 false}),
    caseName);

TEST_F(AISelectionFixture, FailedDeletionKeepsTheSetsButTheVoiceStaysStopped) {
  keychain->secrets[providerItem(AIProvider::xAI)] = QStringLiteral("sk-x");
  auto& model = makeModel();
  model.setAIRealtimeVoiceSelection(AIRealtimeVoiceSelection::xAI);
  // Planted after makeModel(), so the launch read still finds the key and xAI is configured.
  // Planted earlier, it would make that read fail too.
  keychain->failures[providerItem(AIProvider::xAI)] = KeychainError::failed;
  log->clear();

  const auto deleted = answer(model.deletePersonalAIKeyAsync(AIProvider::xAI));

  ASSERT_FALSE(deleted.has_value());
  // A delete has no input to refuse, so its error is the store error itself and not the wider
  // AIKeyError that a save returns.
  EXPECT_EQ(deleted.error(), AIAPIKeyStoreError{KeychainError::failed});
  EXPECT_EQ(model.configuredAIProviders(), AIProviderSet{AIProvider::xAI});
  // The voice is stopped before the keyring is asked, and a failed delete does not start it again.
  EXPECT_EQ(count("voice stop"), 1u);
}

TEST_F(AISelectionFixture, LaunchReadsEveryKeyOnce) {
  keychain->secrets[providerItem(AIProvider::openAI)] = QStringLiteral("sk-open");
  keychain->secrets[providerItem(AIProvider::anthropic)] = QString();  // stored but empty
  keychain->failures[providerItem(AIProvider::xAI)] = KeychainError::accessDenied;
  keychain->secrets[FakeKeychainStore::name(AppModel::xAPITokenStore())] = QStringLiteral("bearer");
  keychain->failures[FakeKeychainStore::name(AppModel::aviationstackAPIKeyStore())] = KeychainError::failed;

  auto& model = makeModel();

  // Only openAI has a usable key. The empty anthropic secret counts as no key, so that provider is
  // in neither set, while xAI's denied read makes it unreadable.
  EXPECT_EQ(model.configuredAIProviders(), AIProviderSet{AIProvider::openAI});
  EXPECT_EQ(model.unreadableAIProviders(), AIProviderSet{AIProvider::xAI});
  EXPECT_TRUE(model.hasXAPIToken());
  EXPECT_FALSE(model.hasAviationstackAPIKey()) << "a failed read counts as no key";
  EXPECT_EQ(count("read com.kestrelwood.Tessarine.x-api-token/bearer-token"), 1u);
  EXPECT_EQ(count("read com.kestrelwood.Tessarine.aviationstack-api-key/access-key"), 1u);
  for (auto provider : declaredCases<AIProvider>()) EXPECT_EQ(count("read " + providerItem(provider)), 1u);
}

// A keyring that is unavailable differs from one that denies access. Denied providers become
// unreadable and so count as personal, which would keep requests away from the hosted service.
// Unavailable ones stay out of both sets, and the live environment then answers as openAI.
TEST_F(AISelectionFixture, AnUnreachableKeyringLeavesEveryProviderToTheHostedService) {
  for (auto provider : declaredCases<AIProvider>()) {
    keychain->failures[providerItem(provider)] = KeychainError::unavailable;
  }
  auto& model = makeModel(TessarineBillingEnvironment::live);
  EXPECT_TRUE(model.configuredAIProviders().empty());
  EXPECT_TRUE(model.unreadableAIProviders().empty());
  EXPECT_EQ(model.effectiveAIProvider(), AIProvider::openAI);
}

TEST_F(AISelectionFixture, AudioSelfTestReadsNoKeyring) {
  keychain->secrets[providerItem(AIProvider::openAI)] = QStringLiteral("sk-open");
  keychain->secrets[FakeKeychainStore::name(AppModel::xAPITokenStore())] = QStringLiteral("bearer");
  keychain->secrets[FakeKeychainStore::name(AppModel::aviationstackAPIKeyStore())] = QStringLiteral("key");
  ::setenv("TESSARINE_AUDIO_SELF_TEST_OUTPUT", "/tmp/self-test", 1);
  // The variable has to be set while the model is constructed, since that is when the keyring
  // would be read. It is cleared right afterwards because it belongs to the whole process and
  // would otherwise reach the tests that follow.
  auto& model = makeModel();
  ::unsetenv("TESSARINE_AUDIO_SELF_TEST_OUTPUT");

  EXPECT_TRUE(model.configuredAIProviders().empty());
  EXPECT_FALSE(model.hasXAPIToken());
  EXPECT_FALSE(model.hasAviationstackAPIKey());
  // The flags above would also be false after failed reads, so the log is what proves that the
  // keyring was not asked.
  EXPECT_EQ(std::count_if(log->begin(), log->end(), [](const std::string& call) { return call.starts_with("read"); }),
            0);
}

}  // namespace
}  // namespace OrvantaTest
