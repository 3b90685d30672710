/*
 * Checks personal API keys and keeps one per provider in the keychain, turning failures into typed
 * errors and readable messages. Reading, saving and deleting build their item from the same
 * service and provider, so they address the same entry. Without a keychain no entry is touched and
 * the caller gets an error.
 */
#include "app/ai/providers/AIAPIKeyStore.h"

#include <utility>

namespace Orvanta {

namespace {

QString text(std::string_view view) { return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size())); }

}  // namespace

QString message(const AIAPIKeyStoreError& error) {
  return QStringLiteral("Keychain error: %1").arg(text(message(error.keychain)));
}

QString message(const AIKeyError& error) {
  if (const auto* chat = std::get_if<AIChatError>(&error)) return message(*chat);
  return message(std::get<AIAPIKeyStoreError>(error));
}

std::expected<QString, AIChatError> validatedAPIKey(const QString& key) {
  // Trimming comes first, so a pasted "abc\n" passes as "abc" while "a\nb" is refused. The limit
  // counts UTF-8 bytes, not characters: "é" takes two.
  QString trimmed = key.trimmed();
  if (trimmed.isEmpty() || trimmed.contains(u'\n') || trimmed.contains(u'\r') ||
      static_cast<std::size_t>(trimmed.toUtf8().size()) > maximumAPIKeyBytes) {
    return std::unexpected(AIChatError::missingAPIKey);
  }
  return trimmed;
}

QString AIAPIKeyStore::defaultService() { return QStringLiteral("com.kestrelwood.Orvanta.lifetime-ai-api-key"); }

AIAPIKeyStore::AIAPIKeyStore(QString service, std::shared_ptr<KeychainStore> keychain)
    : service_(std::move(service)), keychain_(std::move(keychain)) {}

// Changing the service or a provider's raw value leaves keys saved earlier out of reach.
KeychainItem AIAPIKeyStore::item(AIProvider provider) const { return {service_, rawValueString(provider)}; }

std::expected<std::optional<QString>, AIAPIKeyStoreError> AIAPIKeyStore::apiKey(AIProvider provider) const {
  if (!keychain_) return std::unexpected(AIAPIKeyStoreError{KeychainError::unavailable});
  auto key = keychain_->readSecret(item(provider));
  if (!key) return std::unexpected(AIAPIKeyStoreError{key.error()});
  // An empty optional is a success without a key, not an error.
  return std::move(*key);
}

std::expected<void, AIKeyError> AIAPIKeyStore::setAPIKey(const QString& key, AIProvider provider) const {
  // Checked before the keychain, so a bad key is reported as such even without one; the trimmed
  // form is what gets saved.
  const auto validated = validatedAPIKey(key);
  if (!validated) return std::unexpected(AIKeyError(validated.error()));
  if (!keychain_) return std::unexpected(AIKeyError(AIAPIKeyStoreError{KeychainError::unavailable}));
  const auto saved = keychain_->saveSecret(item(provider), *validated);
  if (!saved) return std::unexpected(AIKeyError(AIAPIKeyStoreError{saved.error()}));
  return {};
}

std::expected<void, AIAPIKeyStoreError> AIAPIKeyStore::deleteAPIKey(AIProvider provider) const {
  if (!keychain_) return std::unexpected(AIAPIKeyStoreError{KeychainError::unavailable});
  const auto deleted = keychain_->deleteSecret(item(provider));
  if (!deleted) return std::unexpected(AIAPIKeyStoreError{deleted.error()});
  return {};
}

}  // namespace Orvanta
