/*
 * Reads, saves and deletes one secret per provider through the shared keyring, and turns failures
 * into text for the user. The three operations are coroutines with one pattern: copy the keyring
 * pointer and build the item, reject a null keyring, await the keyring, then wrap its error.
 * Members are not touched after the await.
 */
#include "app/assistant/providers/AIAPIKeyStore.h"

#include <QCoreApplication>
#include <QStringDecoder>

#include <utility>

namespace Orvanta {

namespace {

QString text(std::string_view view) { return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size())); }

}  // namespace

QString message(const AIAPIKeyStoreError& error) {
  // Looked up in the main string table first, as every error text is.
  if (error.invalidStoredCredential) {
    return QCoreApplication::translate(
        "", "Orvanta's saved billing credential is invalid. Contact support before replacing it.");
  }
  return QCoreApplication::translate("", "Keyring error: %1").arg(text(message(error.keychain)));
}

QString message(const AIKeyError& error) {
  // The variant has two alternatives, so once the chat error is ruled out std::get finds the
  // other. A third alternative would need its own branch, or std::get would throw for it.
  if (const auto* chat = std::get_if<AIChatError>(&error)) return message(*chat);
  return message(std::get<AIAPIKeyStoreError>(error));
}

std::expected<QString, AIChatError> validatedAPIKey(const QString& key) {
  QString trimmed = key.trimmed();
  // Trimming comes first, so a key pasted with a trailing line feed is accepted while "ab\ncd" is
  // refused. The limit counts UTF-8 bytes, not characters: 4096 bytes pass, but 2000 characters of
  // three bytes each make 6000 and fail.
  if (trimmed.isEmpty() || trimmed.contains(u'\n') || trimmed.contains(u'\r') ||
      static_cast<std::size_t>(trimmed.toUtf8().size()) > maximumAPIKeyBytes) {
    return std::unexpected(AIChatError::missingAPIKey);
  }
  return trimmed;
}

QString AIAPIKeyStore::defaultService() { return QStringLiteral("com.kestrelwood.Orvanta.lifetime-ai-api-key"); }

AIAPIKeyStore::AIAPIKeyStore(QString service, std::shared_ptr<KeychainStore> keychain)
    : service_(std::move(service)), keychain_(std::move(keychain)) {}

KeychainItem AIAPIKeyStore::item(AIProvider provider) const { return {service_, rawValueString(provider)}; }

QCoro::Task<std::expected<std::optional<QString>, AIAPIKeyStoreError>> AIAPIKeyStore::apiKeyAsync(
    AIProvider provider) const {
  // These copies live in the coroutine frame and keep the keyring alive across the await, even if
  // this store is destroyed meanwhile.
  const std::shared_ptr<KeychainStore> keychain = keychain_;
  const KeychainItem stored = item(provider);
  if (!keychain) co_return std::unexpected(AIAPIKeyStoreError{KeychainError::unavailable});
  auto reading = keychain->readSecretBytesAsync(stored);
  auto bytes = co_await std::move(reading);
  if (!bytes) co_return std::unexpected(AIAPIKeyStoreError{bytes.error()});
  // No stored key is a success holding an empty optional, so callers can tell it from a keyring
  // failure.
  if (!*bytes) co_return std::optional<QString>();
  // Returned exactly as stored, never with replacement characters for bytes that are not UTF-8.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The bytes are converted when decode's result is assigned to a QString, so hasError means
  // something only after this line; holding the result in an auto variable would move the check
  // ahead of the decoding. The Stateless flag makes a sequence cut off at the end count as an
  // error.
  QString key = decoder.decode(QByteArrayView(**bytes));
  if (decoder.hasError()) co_return std::unexpected(AIAPIKeyStoreError{KeychainError::failed, true});
  co_return std::optional<QString>(std::move(key));
}

QCoro::Task<std::expected<void, AIKeyError>> AIAPIKeyStore::setAPIKeyAsync(QString key, AIProvider provider) const {
  const std::shared_ptr<KeychainStore> keychain = keychain_;
  const KeychainItem stored = item(provider);
  // Checked before the keyring pointer, so an unusable key gives missingAPIKey even when there is
  // no keyring. The trimmed result is what gets saved, not the parameter.
  const auto validated = validatedAPIKey(key);
  if (!validated) co_return std::unexpected(AIKeyError(validated.error()));
  if (!keychain) co_return std::unexpected(AIKeyError(AIAPIKeyStoreError{KeychainError::unavailable}));
  auto saving = keychain->saveSecretAsync(stored, *validated);
  const auto saved = co_await std::move(saving);
  if (!saved) co_return std::unexpected(AIKeyError(AIAPIKeyStoreError{saved.error()}));
  co_return std::expected<void, AIKeyError>{};
}

QCoro::Task<std::expected<void, AIAPIKeyStoreError>> AIAPIKeyStore::deleteAPIKeyAsync(AIProvider provider) const {
  const std::shared_ptr<KeychainStore> keychain = keychain_;
  const KeychainItem stored = item(provider);
  if (!keychain) co_return std::unexpected(AIAPIKeyStoreError{KeychainError::unavailable});
  auto deleting = keychain->deleteSecretAsync(stored);
  const auto deleted = co_await std::move(deleting);
  if (!deleted) co_return std::unexpected(AIAPIKeyStoreError{deleted.error()});
  co_return std::expected<void, AIAPIKeyStoreError>{};
}

}  // namespace Orvanta
