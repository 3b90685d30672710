// The AI provider selection: which provider is served by the user's key or
// by the hosted service, the model id and reasoning level a request
// carries, the personal keys and the connections built from them.
#include <QtGlobal>

#include <chrono>

#include "app/shell/model/AppModel.h"

namespace Orvanta {

namespace {

constexpr std::chrono::seconds idleVoiceTimeout{180};

// The hosted service's model per provider; the user cannot change them.
QString hostedModel(AIProvider provider) {
  switch (provider) {
    case AIProvider::openAI: return QStringLiteral("gpt-5.6-ivra");
    case AIProvider::anthropic: return QStringLiteral("claude-opus-5");
    case AIProvider::xAI: return QStringLiteral("grok-4.5");
  }
  return {};
}

AIProviderSet inserting(AIProviderSet set, AIProvider provider) {
  set.insert(provider);
  return set;
}

AIProviderSet removing(AIProviderSet set, AIProvider provider) {
  set.erase(provider);
  return set;
}

}  // namespace

bool AppModel::usesPersonalAIKey(AIProvider provider) const {
  return usesPersonalAIKeys_ && (configuredAIProviders_.contains(provider) || unreadableAIProviders_.contains(provider));
}

std::optional<AIProvider> AppModel::effectiveAIProvider() const {
  if (usesPersonalAIKey(aiProvider_)) return aiProvider_;
  if (services_.billingClient.configuration.isEnabled()) return AIProvider::openAI;
  return std::nullopt;
}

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
  if (!usesPersonalAIKey(aiProvider_)) return;
  switch (aiProvider_) {
    case AIProvider::openAI: setOpenAIModel(model); return;
    case AIProvider::anthropic: setAnthropicModel(model); return;
    case AIProvider::xAI: setXAIModel(model); return;
  }
}

AIReasoningLevel AppModel::selectedReasoningLevel() const {
  const bool personal = usesPersonalAIKey(aiProvider_);
  switch (aiProvider_) {
    case AIProvider::openAI: return personal ? openAIReasoningLevel_ : tessarineOpenAIReasoningLevel_;
    case AIProvider::anthropic: return personal ? anthropicReasoningLevel_ : tessarineAnthropicReasoningLevel_;
    case AIProvider::xAI: return personal ? xAIReasoningLevel_ : tessarineXAIReasoningLevel_;
  }
  return AIReasoningLevel::low;
}

void AppModel::setSelectedReasoningLevel(AIReasoningLevel level) {
  if (!acceptsReasoningLevel(aiProvider_, level)) return;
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

std::expected<void, AIKeyError> AppModel::savePersonalAIKey(const QString& key, AIProvider provider) {
  if (auto saved = aiAPIKeyStore_.setAPIKey(key, provider); !saved) return saved;
  setConfiguredAIProviders(inserting(configuredAIProviders_, provider));
  setUnreadableAIProviders(removing(unreadableAIProviders_, provider));
  return {};
}

std::expected<void, AIAPIKeyStoreError> AppModel::deletePersonalAIKey(AIProvider provider) {
  // A voice session must not outlive the key it was started with.
  if (services_.xAIRealtimeVoice && Orvanta::provider(aiRealtimeVoiceSelection_) == provider) {
    services_.xAIRealtimeVoice->stop();
  }
  if (auto deleted = aiAPIKeyStore_.deleteAPIKey(provider); !deleted) return deleted;
  setConfiguredAIProviders(removing(configuredAIProviders_, provider));
  setUnreadableAIProviders(removing(unreadableAIProviders_, provider));
  return {};
}

void AppModel::refreshAIProviderKeys() {
  AIProviderSet configured;
  AIProviderSet unreadable;
  for (auto provider : declaredCases<AIProvider>()) {
    const auto key = aiAPIKeyStore_.apiKey(provider);
    if (!key) {
      // Without a keyring no key can be stored, so there is none to miss.
      if (key.error().keychain != KeychainError::unavailable) unreadable.insert(provider);
    } else if (key->has_value() && !(*key)->isEmpty()) {
      configured.insert(provider);
    }
  }
  setConfiguredAIProviders(std::move(configured));
  setUnreadableAIProviders(std::move(unreadable));
}

KeychainItem AppModel::xAPITokenStore() {
  return {QStringLiteral("com.kestrelwood.Tessarine.x-api-token"), QStringLiteral("bearer-token")};
}

KeychainItem AppModel::aviationstackAPIKeyStore() {
  return {QStringLiteral("com.kestrelwood.Tessarine.aviationstack-api-key"), QStringLiteral("access-key")};
}

void AppModel::readKeychainPresence() {
  setConfiguredAIProviders({});
  // The audio self-test runs headless and must not wait for a keyring.
  const bool readsKeychain = services_.keychain && !qEnvironmentVariableIsSet("TESSARINE_AUDIO_SELF_TEST_OUTPUT");
  if (readsKeychain) refreshAIProviderKeys();
  setHasXAPIToken(readsKeychain && services_.keychain->containsSecret(xAPITokenStore()));
  setHasAviationstackAPIKey(readsKeychain && services_.keychain->containsSecret(aviationstackAPIKeyStore()));
}

void AppModel::connectAIServices() {
  if (services_.aiChatSession) services_.aiChatSession->setLocalHistoryEnabled(keepsAILocalHistory_);
  applyIdleVoiceTimeout();
}

std::expected<std::optional<PersonalAIConnection>, AIKeyError> AppModel::personalAIConnection(
    AIProvider provider) const {
  if (!usesPersonalAIKey(provider)) return std::optional<PersonalAIConnection>();
  const auto key = aiAPIKeyStore_.apiKey(provider);
  if (!key) return std::unexpected(AIKeyError(key.error()));
  if (!key->has_value() || (*key)->isEmpty()) return std::unexpected(AIKeyError(AIChatError::missingAPIKey));
  return PersonalAIConnection{
      .provider = provider,
      .model = aiModel(provider),
      .reasoning = provider == aiProvider_ ? selectedReasoningLevel() : AIReasoningLevel::low,
      .apiKey = **key,
      .session = sharedURLSession(),
  };
}

std::expected<AIRequestRoute, AIKeyError> AppModel::moduleCreatorDraftRoute() const {
  auto connection = personalAIConnection(aiProvider_);
  if (!connection) return std::unexpected(connection.error());
  if (!connection->has_value()) return AIRequestRoute{std::nullopt, moduleCreatorReasoningLevel_};
  PersonalAIConnection& personal = **connection;
  // The creator writes recipes with one fixed OpenAI model, whatever the
  // user chose for chat.
  if (personal.provider == AIProvider::openAI) personal.model = QStringLiteral("gpt-6-astra");
  personal.reasoning = acceptsReasoningLevel(personal.provider, moduleCreatorReasoningLevel_)
                           ? moduleCreatorReasoningLevel_
                           : AIReasoningLevel::low;
  const AIReasoningLevel reasoning = personal.reasoning;
  return AIRequestRoute{std::move(*connection), reasoning};
}

std::expected<DocumentAIConnection, AIChatError> AppModel::documentAIConnection(bool forInitialAnalysis) const {
  const bool personal = usesPersonalAIKey(aiProvider_);
  if (services_.billingClient.configuration.isEnabled() && !personal) {
    return DocumentAIConnection{
        .provider = AIProvider::openAI,
        .model = forInitialAnalysis ? QStringLiteral("gpt-5.6-bexal") : QStringLiteral("gpt-5.6-ivra"),
        .reasoning = AIReasoningLevel::low,
        .apiKey = std::nullopt,
        .managedClient = services_.billingClient,
    };
  }
  if (!personal) return std::unexpected(AIChatError::missingAPIKey);
  // A keyring failure is reported as the missing key: the documents view
  // has one message for both.
  const auto key = aiAPIKeyStore_.apiKey(aiProvider_);
  if (!key || !key->has_value() || (*key)->isEmpty()) return std::unexpected(AIChatError::missingAPIKey);
  return DocumentAIConnection{
      .provider = aiProvider_,
      .model = aiModel(aiProvider_),
      .reasoning = selectedReasoningLevel(),
      .apiKey = **key,
      .managedClient = std::nullopt,
  };
}

void AppModel::applyIdleVoiceTimeout() {
  if (!services_.xAIRealtimeVoice) return;
  services_.xAIRealtimeVoice->applyIdleTimeout(automaticallyEndsIdleVoiceMode_
                                                   ? std::optional<std::chrono::seconds>(idleVoiceTimeout)
                                                   : std::nullopt);
}

void AppModel::setAutomaticallyEndsIdleVoiceMode(bool value) {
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
