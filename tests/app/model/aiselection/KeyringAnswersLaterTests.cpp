// The model awaits the keyring: with a keyring that answers from the event
// loop, construction and key writes return at once and the state follows
// when the answers arrive.
#include <optional>

#include "tests/app/model/aiselection/AISelectionFixture.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

// Takes the result of a finished task.
template <typename T>
QCoro::Task<void> takeResult(QCoro::Task<T> task, std::optional<T>& into) {
  // The result is moved out of the task into the caller's optional, which must outlive this
  // coroutine. A QCoro task starts running when called, so with a finished task the optional is
  // already filled when takeResult() returns, and callers check it on the next line.
  into = co_await std::move(task);
}

// The event loop until it runs dry, for anything that would still follow.
void drainEventLoop() { EXPECT_TRUE(waitForPostedEvents()); }

// Runs the model against a keyring whose answers need the event loop. A test makes the model,
// checks what holds before any answer, then runs the loop until a condition is met. Waiting for
// reads() to reach launchReads keeps the launch reads from mixing with the write under test.
class KeyringAnswersLater : public AISelectionFixture {
 protected:
  // Set before a test body calls makeModel(), so the launch reads are deferred too.
  KeyringAnswersLater() { keychain->answersLater = true; }

  std::size_t reads() const {
    return static_cast<std::size_t>(
        std::count_if(log->begin(), log->end(), [](const std::string& call) { return call.starts_with("read"); }));
  }
  // Every provider key and both tokens.
  static constexpr std::size_t launchReads = 5;
};

TEST_F(KeyringAnswersLater, LaunchStateFollowsOnceTheReadsComplete) {
  keychain->secrets[providerItem(AIProvider::anthropic)] = QStringLiteral("sk-ant");
  // A refused read puts the provider in the unreadable set, while a provider with no stored secret
  // ends up in neither set.
  keychain->failures[providerItem(AIProvider::xAI)] = KeychainError::accessDenied;
  keychain->secrets[FakeKeychainStore::name(AppModel::xAPITokenStore())] = QStringLiteral("bearer");
  keychain->secrets[FakeKeychainStore::name(AppModel::aviationstackAPIKeyStore())] = QStringLiteral("key");

  auto& model = makeModel();
  // Constructed without waiting for a single answer.
  EXPECT_EQ(reads(), 0u);
  EXPECT_FALSE(model.hasXAPIToken());
  EXPECT_FALSE(model.hasAviationstackAPIKey());
  EXPECT_TRUE(model.configuredAIProviders().empty());

  ASSERT_TRUE(runEventLoopUntil([&] { return reads() == launchReads; }));
  // A logged read has been asked for but not necessarily answered, so the count alone is not
  // enough to go on.
  ASSERT_TRUE(runEventLoopUntil([&] { return model.hasAviationstackAPIKey(); }));
  EXPECT_TRUE(model.hasXAPIToken());
  EXPECT_EQ(model.configuredAIProviders(), AIProviderSet{AIProvider::anthropic});
  EXPECT_EQ(model.unreadableAIProviders(), AIProviderSet{AIProvider::xAI});
}

TEST_F(KeyringAnswersLater, AWriteChangesTheSetsWhenItCompletes) {
  auto& model = makeModel();
  ASSERT_TRUE(runEventLoopUntil([&] { return reads() == launchReads; }));

  auto saving = model.savePersonalAIKeyAsync(QStringLiteral(" sk-open \n"), AIProvider::openAI);
  EXPECT_FALSE(saving.isReady());
  EXPECT_TRUE(model.configuredAIProviders().empty()) << "nothing changes before the keyring answers";
  ASSERT_TRUE(runEventLoopUntil([&] { return saving.isReady(); }));
  EXPECT_EQ(model.configuredAIProviders(), AIProviderSet{AIProvider::openAI});
  // The surrounding blanks and the line feed are gone: the key is trimmed before it is stored.
  EXPECT_EQ(keychain->secrets[providerItem(AIProvider::openAI)], QStringLiteral("sk-open"));

  auto deleting = model.deletePersonalAIKeyAsync(AIProvider::openAI);
  // The provider stays configured while the delete is pending, because the secret may still be
  // there if the keyring refuses.
  EXPECT_EQ(model.configuredAIProviders(), AIProviderSet{AIProvider::openAI});
  ASSERT_TRUE(runEventLoopUntil([&] { return deleting.isReady(); }));
  EXPECT_TRUE(model.configuredAIProviders().empty());
}

TEST_F(KeyringAnswersLater, AFailedWriteKeepsTheSetsAndReportsTheKeyringText) {
  auto& model = makeModel();
  ASSERT_TRUE(runEventLoopUntil([&] { return reads() == launchReads; }));
  // Set only after the launch reads have been made, so that it is the save that fails.
  keychain->failures[providerItem(AIProvider::xAI)] = KeychainError::accessDenied;

  auto saving = model.savePersonalAIKeyAsync(QStringLiteral("xai-key"), AIProvider::xAI);
  ASSERT_TRUE(runEventLoopUntil([&] { return saving.isReady(); }));
  std::optional<std::expected<void, AIKeyError>> saved;
  auto taking = takeResult(std::move(saving), saved);
  ASSERT_TRUE(saved.has_value());
  // The outer optional says that the task delivered a result, the inner expected whether the save
  // worked.
  ASSERT_FALSE(saved->has_value());
  EXPECT_EQ(message(saved->error()), QStringLiteral("Keyring error: Access to the keyring was denied."));
  EXPECT_TRUE(model.configuredAIProviders().empty());
}

// The launch read and the delete overlap on the openAI key. The read's late answer still says that
// a key exists, and applying it would bring the deleted provider back. The xAI key is there to
// show that only the overtaken answer is dropped, not the rest of the launch read.
TEST_F(KeyringAnswersLater, AWriteDuringTheLaunchReadOutlivesItsStaleAnswer) {
  keychain->secrets[providerItem(AIProvider::openAI)] = QStringLiteral("sk-open");
  keychain->secrets[providerItem(AIProvider::xAI)] = QStringLiteral("xai-key");
  auto& model = makeModel();
  // The launch read takes the stored key before the delete lands.
  auto deleting = model.deletePersonalAIKeyAsync(AIProvider::openAI);

  ASSERT_TRUE(runEventLoopUntil([&] { return deleting.isReady(); }));
  // The delete may finish before the launch reads do, so the remaining answers have to arrive
  // before the sets are compared.
  drainEventLoop();
  EXPECT_EQ(model.configuredAIProviders(), AIProviderSet{AIProvider::xAI})
      << "the deleted key came back from a stale read, or the others were lost";
  EXPECT_FALSE(keychain->secrets.contains(providerItem(AIProvider::openAI)));
}

TEST_F(KeyringAnswersLater, TheConnectionCarriesTheKeyReadLater) {
  keychain->secrets[providerItem(AIProvider::anthropic)] = QStringLiteral("sk-ant");
  auto& model = makeModel();
  model.setUsesPersonalAIKeys(true);
  model.setAIProvider(AIProvider::anthropic);
  // Until the launch read has found the key, the provider does not count as personal and there
  // would be no personal connection to ask for.
  ASSERT_TRUE(runEventLoopUntil([&] { return model.usesPersonalAIKey(AIProvider::anthropic); }));

  // The launch read only established that a key exists. The connection asks the keyring again for
  // the secret, which is why it is not ready at once.
  auto connecting = model.personalAIConnectionAsync(AIProvider::anthropic);
  EXPECT_FALSE(connecting.isReady());
  ASSERT_TRUE(runEventLoopUntil([&] { return connecting.isReady(); }));
  std::optional<std::expected<std::optional<PersonalAIConnection>, AIKeyError>> connection;
  auto taking = takeResult(std::move(connecting), connection);
  // Three layers have to hold: the task delivered, it brought no error, and there is a personal
  // connection at all.
  ASSERT_TRUE(connection && connection->has_value() && connection->value().has_value());
  EXPECT_EQ(connection->value()->apiKey, QStringLiteral("sk-ant"));
}

// The documents' connection keeps the level of the provider whose key it
// read, whatever the chat switched to in the meantime.
TEST_F(KeyringAnswersLater, ADocumentConnectionKeepsItsProvidersLevelAcrossASwitch) {
  keychain->secrets[providerItem(AIProvider::anthropic)] = QStringLiteral("sk-ant");
  keychain->secrets[providerItem(AIProvider::openAI)] = QStringLiteral("sk-open");
  auto& model = makeModel();
  model.setUsesPersonalAIKeys(true);
  model.setAIProvider(AIProvider::anthropic);
  model.setAnthropicReasoningLevel(AIReasoningLevel::xhigh);
  ASSERT_TRUE(runEventLoopUntil([&] { return model.usesPersonalAIKey(AIProvider::anthropic); }));

  auto connecting = model.documentAIConnectionAsync(false);
  EXPECT_FALSE(connecting.isReady());
  // Switched while the key read is pending. The provider and level must therefore be fixed when
  // the request starts, or the Anthropic key would be paired with OpenAI's settings.
  model.setAIProvider(AIProvider::openAI);
  ASSERT_TRUE(runEventLoopUntil([&] { return connecting.isReady(); }));
  std::optional<std::expected<DocumentAIConnection, AIChatError>> connection;
  auto taking = takeResult(std::move(connecting), connection);
  ASSERT_TRUE(connection && connection->has_value());
  EXPECT_EQ(connection->value().provider, AIProvider::anthropic);
  EXPECT_EQ(connection->value().reasoning, AIReasoningLevel::xhigh);
}

TEST_F(KeyringAnswersLater, AModelGoneBeforeTheAnswersIsLeftAlone) {
  keychain->secrets[FakeKeychainStore::name(AppModel::xAPITokenStore())] = QStringLiteral("bearer");
  makeModel();
  // Destroyed before the event loop has run, so the launch read is still waiting for its answer.
  destroyModel();
  // Answers that arrive now must not touch the destroyed model.
  drainEventLoop();
  EXPECT_GE(reads(), 1u);
  // The reads follow one another, and the chain has to stop once the model is gone, short of the
  // full five.
  EXPECT_LT(reads(), launchReads) << "reading went on for a model that is gone";
}

}  // namespace
}  // namespace OrvantaTest
