// The AI provider selection: which provider is served by the user's key or
// by the hosted service, the model id and reasoning level a request
// carries, the personal keys and the connections built from them.
#include <QPointer>
#include <QtGlobal>

#include <chrono>

#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// Turns the provider choice, the stored keys and the billing state into what one request needs.
// Key presence is read from the keyring provider by provider into two sets, configured and
// unreadable, and usesPersonalAIKey consults both; models, reasoning levels and connections branch
// on its answer. Saving or deleting a key updates the sets directly and marks the provider, so a
// refresh running at the same time does not overwrite the newer state. The coroutines hold a
// QPointer to the model and test it after a co_await before they touch members again.
constexpr std::chrono::seconds idleVoiceTimeout{180};

// The hosted service's model per provider; the user cannot change them.
QString hostedModel(AIProvider provider) {
  // The switch has no default, so a compiler that warns on unhandled enumerators can point here
  // when a provider is added. A value outside the enumeration falls through to an empty string.
  switch (provider) {
    case AIProvider::openAI: return QStringLiteral("gpt-5.6-ivra");
    case AIProvider::anthropic: return QStringLiteral("claude-opus-5");
    case AIProvider::xAI: return QStringLiteral("grok-4.5");
  }
  return {};
}

// Takes the set by value and returns the changed copy, so the member stays as it was until its
// setter assigns the new set and can announce it.
AIProviderSet inserting(AIProviderSet set, AIProvider provider) {
  set.insert(provider);
  return set;
}

AIProviderSet removing(AIProviderSet set, AIProvider provider) {
  set.erase(provider);
  return set;
}

}  // namespace

// An unreadable key counts as a personal key. A keyring error therefore does not move the user's
// requests to the hosted service; it surfaces later, when personalAIConnectionWithKey returns the
// store's error. With usesPersonalAIKeys_ off, the answer is false whatever is stored.
bool AppModel::usesPersonalAIKey(AIProvider provider) const {
  return usesPersonalAIKeys_ && (configuredAIProviders_.contains(provider) || unreadableAIProviders_.contains(provider));
}

// The hosted fallback is reported as openAI even when another provider is selected: with anthropic
// selected, no personal key and billing enabled, the result is openAI. Empty means that neither a
// personal key nor the hosted service can serve a request.
std::optional<AIProvider> AppModel::effectiveAIProvider() const {
  if (usesPersonalAIKey(aiProvider_)) return aiProvider_;
  if (services_.billingClient.configuration.isEnabled()) return AIProvider::openAI;
  return std::nullopt;
}

// The user's model setting applies only while the provider runs on a personal key; otherwise the
// fixed hosted id is returned and the stored setting stays untouched.
QString AppModel::aiModel(AIProvider provider) const {
  if (!usesPersonalAIKey(provider)) return hostedModel(provider);
  switch (provider) {
    case AIProvider::openAI: return openAIModel_;
    case AIProvider::anthropic: return anthropicModel_;
    case AIProvider::xAI: return xAIModel_;
  }
  return {};
}

QString AppModel::selectedAIModel() const { return aiModel(aiProvider_); }

void AppModel::setSelectedAIModel(const QString& model) {
  // Without a personal key the hosted model is in force, so the call is dropped rather than
  // changing a setting that aiModel would not return.
  if (!usesPersonalAIKey(aiProvider_)) return;
  switch (aiProvider_) {
    case AIProvider::openAI: setOpenAIModel(model); return;
    case AIProvider::anthropic: setAnthropicModel(model); return;
    case AIProvider::xAI: setXAIModel(model); return;
  }
}

AIReasoningLevel AppModel::selectedReasoningLevel() const { return reasoningLevel(aiProvider_); }

// Two levels are kept per provider, one for the personal key and one for the hosted service, so
// switching between them brings back the level last set for that side.
AIReasoningLevel AppModel::reasoningLevel(AIProvider provider) const {
  const bool personal = usesPersonalAIKey(provider);
  switch (provider) {
    case AIProvider::openAI: return personal ? openAIReasoningLevel_ : tessarineOpenAIReasoningLevel_;
    case AIProvider::anthropic: return personal ? anthropicReasoningLevel_ : tessarineAnthropicReasoningLevel_;
    case AIProvider::xAI: return personal ? xAIReasoningLevel_ : tessarineXAIReasoningLevel_;
  }
  return AIReasoningLevel::low;
}

void AppModel::setSelectedReasoningLevel(AIReasoningLevel level) {
  // A level the provider does not accept is ignored and the previous one stays.
  if (!acceptsReasoningLevel(aiProvider_, level)) return;
  // The same test as in reasoningLevel picks the side, so the level written here is the one the
  // getter returns next.
  const bool personal = usesPersonalAIKey(aiProvider_);
  switch (aiProvider_) {
    case AIProvider::openAI:
      personal ? setOpenAIReasoningLevel(level) : setTessarineOpenAIReasoningLevel(level);
      return;
    case AIProvider::anthropic:
      personal ? setAnthropicReasoningLevel(level) : setTessarineAnthropicReasoningLevel(level);
      return;
    case AIProvider::xAI:
      personal ? setXAIReasoningLevel(level) : setTessarineXAIReasoningLevel(level);
      return;
  }
}

// Called after the store has confirmed a write or a deletion, so the sets do not run ahead of the
// keyring.
void AppModel::applyPersonalAIKeyChange(AIProvider provider, bool stored) {
  // A refresh that is still reading knows nothing of this write.
  writtenDuringAIProviderKeysRead_.insert(provider);
  setConfiguredAIProviders(stored ? inserting(configuredAIProviders_, provider)
                                  : removing(configuredAIProviders_, provider));
  // Cleared after the configured set is updated. When an unreadable key is replaced by a good one,
  // the provider is in at least one set throughout, so usesPersonalAIKey does not turn false
  // between the two change signals.
  setUnreadableAIProviders(removing(unreadableAIProviders_, provider));
}

void AppModel::stopVoiceUsingKey(AIProvider provider) {
  // A voice session must not outlive the key it was started with.
  if (services_.xAIRealtimeVoice && Orvanta::provider(aiRealtimeVoiceSelection_) == provider) {
    services_.xAIRealtimeVoice->stop();
  }
}

// The store's result is returned even if the model is destroyed during the write; just the update
// of the sets is skipped then. On failure the sets keep their state, so an earlier key still
// counts as configured.
QCoro::Task<std::expected<void, AIKeyError>> AppModel::savePersonalAIKeyAsync(QString key, AIProvider provider) {
  QPointer<AppModel> self(this);
  auto saving = aiAPIKeyStore_.setAPIKeyAsync(std::move(key), provider);
  auto saved = co_await std::move(saving);
  if (!self) co_return saved;
  if (saved) applyPersonalAIKeyChange(provider, true);
  co_return saved;
}

QCoro::Task<std::expected<void, AIAPIKeyStoreError>> AppModel::deletePersonalAIKeyAsync(AIProvider provider) {
  QPointer<AppModel> self(this);
  // Runs before the deletion is awaited, so the voice does not keep going on the key while the
  // store works. It stays stopped if the deletion then fails.
  stopVoiceUsingKey(provider);
  auto deleting = aiAPIKeyStore_.deleteAPIKeyAsync(provider);
  auto deleted = co_await std::move(deleting);
  if (!self) co_return deleted;
  if (deleted) applyPersonalAIKeyChange(provider, false);
  co_return deleted;
}

// Starts a new read and retires a running one: the raised generation makes the older coroutine
// quit at its next check. The set of written providers is emptied first, because it must hold the
// writes made during this read alone. The task can be dropped, since a QCoro task starts at once
// and runs on without its handle.
void AppModel::refreshAIProviderKeys() {
  writtenDuringAIProviderKeysRead_.clear();
  [[maybe_unused]] auto reading = readAIProviderKeys(++aiProviderKeysGeneration_);
}

QCoro::Task<void> AppModel::readAIProviderKeys(std::uint64_t generation) {
  QPointer<AppModel> self(this);
  // A local copy, so the store used across the suspensions does not depend on the model still
  // existing.
  const AIAPIKeyStore store = aiAPIKeyStore_;
  AIProviderSet configured;
  AIProviderSet unreadable;
  for (auto provider : declaredCases<AIProvider>()) {
    auto reading = store.apiKeyAsync(provider);
    const auto key = co_await std::move(reading);
    // Checked after each key. If a second refresh starts while the first waits for the second
    // provider, the first leaves here without publishing its partial sets.
    if (!self || generation != aiProviderKeysGeneration_) co_return;
    if (!key) {
      // Without a keyring no key can be stored, so there is none to miss.
      if (key.error().keychain != KeychainError::unavailable) unreadable.insert(provider);
    } else if (key->has_value() && !(*key)->isEmpty()) {
      configured.insert(provider);
    }
  }
  // A key written meanwhile keeps the state its write left.
  for (auto provider : writtenDuringAIProviderKeysRead_) {
    configured.erase(provider);
    unreadable.erase(provider);
    if (configuredAIProviders_.contains(provider)) configured.insert(provider);
  }
  setConfiguredAIProviders(std::move(configured));
  setUnreadableAIProviders(std::move(unreadable));
}

// The service and account pair is the lookup key in the keyring. Changing either string leaves a
// token stored under the old pair unfound.
KeychainItem AppModel::xAPITokenStore() {
  return {QStringLiteral("com.kestrelwood.Tessarine.x-api-token"), QStringLiteral("bearer-token")};
}

KeychainItem AppModel::aviationstackAPIKeyStore() {
  return {QStringLiteral("com.kestrelwood.Tessarine.aviationstack-api-key"), QStringLiteral("access-key")};
}

void AppModel::readKeychainPresence() {
  // Presence starts as absent and is filled in by the asynchronous reads below, so the model is
  // usable before the keyring answers.
  setConfiguredAIProviders({});
  setHasXAPIToken(false);
  setHasAviationstackAPIKey(false);
  // The audio self-test runs headless and must not wait for a keyring.
  if (!services_.keychain || qEnvironmentVariableIsSet("TESSARINE_AUDIO_SELF_TEST_OUTPUT")) return;
  refreshAIProviderKeys();
  [[maybe_unused]] auto reading = readTokenPresence();
}

QCoro::Task<void> AppModel::readTokenPresence() {
  QPointer<AppModel> self(this);
  // The shared pointer keeps the keychain alive across both lookups, even if the model goes away
  // in between.
  const std::shared_ptr<KeychainStore> keychain = services_.keychain;
  auto readingToken = keychain->containsSecretAsync(xAPITokenStore());
  const bool hasToken = co_await std::move(readingToken);
  if (!self) co_return;
  // Published before the second lookup starts, so a slow answer for the other key does not hold
  // this one back.
  setHasXAPIToken(hasToken);
  auto readingKey = keychain->containsSecretAsync(aviationstackAPIKeyStore());
  const bool hasKey = co_await std::move(readingKey);
  if (!self) co_return;
  setHasAviationstackAPIKey(hasKey);
}

// Hands the stored settings to the services once they exist; later changes reach them through the
// two setters below.
void AppModel::connectAIServices() {
  if (services_.aiChatSession) services_.aiChatSession->setLocalHistoryEnabled(keepsAILocalHistory_);
  applyIdleVoiceTimeout();
}

// Has three outcomes: a connection, an empty optional when the provider does not run on a personal
// key, and an error when it should but no usable key was read. Callers must keep the last two
// apart, since the empty one leads to the hosted route.
QCoro::Task<std::expected<std::optional<PersonalAIConnection>, AIKeyError>> AppModel::personalAIConnectionAsync(
    AIProvider provider) {
  // Answered before the keyring is touched, so a hosted request does not wait for it.
  if (!usesPersonalAIKey(provider)) co_return std::optional<PersonalAIConnection>();
  QPointer<AppModel> self(this);
  auto reading = aiAPIKeyStore_.apiKeyAsync(provider);
  const auto key = co_await std::move(reading);
  if (!self) co_return std::unexpected(AIKeyError(AIChatError::missingAPIKey));
  co_return personalAIConnectionWithKey(provider, key);
}

std::expected<std::optional<PersonalAIConnection>, AIKeyError> AppModel::personalAIConnectionWithKey(
    AIProvider provider, const std::expected<std::optional<QString>, AIAPIKeyStoreError>& key) const {
  if (!key) return std::unexpected(AIKeyError(key.error()));
  if (!key->has_value() || (*key)->isEmpty()) return std::unexpected(AIKeyError(AIChatError::missingAPIKey));
  // A provider other than the selected one gets the low level, even if a higher one is stored for
  // it.
  return PersonalAIConnection{
      .provider = provider,
      .model = aiModel(provider),
      .reasoning = provider == aiProvider_ ? selectedReasoningLevel() : AIReasoningLevel::low,
      .apiKey = **key,
      .session = sharedURLSession(),
  };
}

QCoro::Task<std::expected<AIRequestRoute, AIKeyError>> AppModel::moduleCreatorDraftRouteAsync() {
  QPointer<AppModel> self(this);
  auto reading = personalAIConnectionAsync(aiProvider_);
  auto connection = co_await std::move(reading);
  if (!self) co_return std::unexpected(AIKeyError(AIChatError::missingAPIKey));
  if (!connection) co_return std::unexpected(connection.error());
  // No personal connection: the route goes out without one and carries the creator's own level
  // unchecked against a provider.
  if (!connection->has_value()) co_return AIRequestRoute{std::nullopt, moduleCreatorReasoningLevel_};
  PersonalAIConnection& personal = **connection;
  // The creator writes recipes with one fixed OpenAI model, whatever the
  // user chose for chat.
  if (personal.provider == AIProvider::openAI) personal.model = QStringLiteral("gpt-6-astra");
  // The creator's level replaces the chat level that the connection was built with. If the
  // provider does not accept it, low is used; the stored setting is not changed.
  personal.reasoning = acceptsReasoningLevel(personal.provider, moduleCreatorReasoningLevel_)
                           ? moduleCreatorReasoningLevel_
                           : AIReasoningLevel::low;
  // Copied before the move: personal refers into *connection, and the braces are evaluated from
  // left to right, so the connection is already moved from when the second value is read.
  const AIReasoningLevel reasoning = personal.reasoning;
  co_return AIRequestRoute{std::move(*connection), reasoning};
}

// The argument matters on the hosted branch alone, where it picks between two models; with a
// personal key both kinds of request use the user's model. The hosted branch returns without
// suspending.
QCoro::Task<std::expected<DocumentAIConnection, AIChatError>> AppModel::documentAIConnectionAsync(
    bool forInitialAnalysis) {
  const bool personal = usesPersonalAIKey(aiProvider_);
  if (services_.billingClient.configuration.isEnabled() && !personal) {
    co_return DocumentAIConnection{
        .provider = AIProvider::openAI,
        .model = forInitialAnalysis ? QStringLiteral("gpt-5.6-bexal") : QStringLiteral("gpt-5.6-ivra"),
        .reasoning = AIReasoningLevel::low,
        .apiKey = std::nullopt,
        .managedClient = services_.billingClient,
    };
  }
  if (!personal) co_return std::unexpected(AIChatError::missingAPIKey);
  QPointer<AppModel> self(this);
  // Fixed before the wait, so the key, the model and the level all belong to one provider even if
  // the user selects another during the read.
  const AIProvider provider = aiProvider_;
  auto reading = aiAPIKeyStore_.apiKeyAsync(provider);
  const auto key = co_await std::move(reading);
  // A keyring failure is reported as the missing key: the documents view
  // has one message for both.
  if (!self || !key || !key->has_value() || (*key)->isEmpty()) co_return std::unexpected(AIChatError::missingAPIKey);
  co_return DocumentAIConnection{
      .provider = provider,
      .model = aiModel(provider),
      .reasoning = reasoningLevel(provider),
      .apiKey = **key,
      .managedClient = std::nullopt,
  };
}

// With the setting off an empty optional is passed on, so a limit set earlier is replaced rather
// than left standing. Called at connection time and again when the setting changes.
void AppModel::applyIdleVoiceTimeout() {
  if (!services_.xAIRealtimeVoice) return;
  services_.xAIRealtimeVoice->applyIdleTimeout(automaticallyEndsIdleVoiceMode_
                                                   ? std::optional<std::chrono::seconds>(idleVoiceTimeout)
                                                   : std::nullopt);
}

void AppModel::setAutomaticallyEndsIdleVoiceMode(bool value) {
  // The callback applies the setting to the current voice as well as storing it, so the change
  // need not wait for the next launch.
  assignObserved(*this, automaticallyEndsIdleVoiceMode_, value, &AppModel::automaticallyEndsIdleVoiceModeChanged,
                 [this](bool) {
                   persist(QStringLiteral("automaticallyEndsIdleVoiceMode"), automaticallyEndsIdleVoiceMode_);
                   applyIdleVoiceTimeout();
                 });
}

void AppModel::setKeepsAILocalHistory(bool value) {
  assignObserved(*this, keepsAILocalHistory_, value, &AppModel::keepsAILocalHistoryChanged, [this](bool) {
    persist(QStringLiteral("keepsAILocalHistory"), keepsAILocalHistory_);
    if (services_.aiChatSession) services_.aiChatSession->setLocalHistoryEnabled(keepsAILocalHistory_);
  });
}

void AppModel::setConfiguredAIProviders(AIProviderSet value) {
  assignObserved(*this, configuredAIProviders_, std::move(value), &AppModel::configuredAIProvidersChanged);
}

void AppModel::setUnreadableAIProviders(AIProviderSet value) {
  assignObserved(*this, unreadableAIProviders_, std::move(value), &AppModel::unreadableAIProvidersChanged);
}

void AppModel::setHasXAPIToken(bool value) {
  assignObserved(*this, hasXAPIToken_, value, &AppModel::hasXAPITokenChanged);
}

void AppModel::setHasAviationstackAPIKey(bool value) {
  assignObserved(*this, hasAviationstackAPIKey_, value, &AppModel::hasAviationstackAPIKeyChanged);
}

}  // namespace Orvanta
