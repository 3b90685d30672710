/*
 * Keeps connection tokens in the keyring together with one index item per module that lists their
 * accounts. account derives the name under which store saves and load reads; removeAll walks the
 * index to find what to delete. The order of writes carries the design: a name enters the index
 * before its token is saved and leaves after the token is deleted. A failure in between can leave
 * a name without a token, but not a token without a name.
 */
#include "app/created-modules/trackers/ModuleConnectionTokens.h"

#include <QCryptographicHash>

#include <string>

#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

ModuleCreatorError tokenFailure(const char* text) { return ModuleCreatorError::invalid(QString::fromLatin1(text)); }

// One fixed spelling of the UUID matters, as removeAll compares it as a text prefix of the stored
// accounts.
QString moduleKeyOf(const QUuid& moduleID) { return moduleID.toString(QUuid::WithoutBraces).toUpper(); }

QString indexAccount(const QString& moduleKey) { return moduleKey + QStringLiteral(":index"); }

KeychainItem tokenItem(const QString& account) {
  return KeychainItem{QString::fromLatin1(ModuleConnectionTokens::service), account};
}

}  // namespace

std::expected<QString, ModuleCreatorError> ModuleConnectionTokens::account(const QUuid& moduleID,
                                                                           const ModuleRecipe::Component& component) {
  nlohmann::json connection = nullptr;
  if (const auto& c = component.connection) {
    connection = nlohmann::json{{"url", c->url.toStdString()},
                                {"path", c->path.toStdString()},
                                {"body", c->body.toStdString()},
                                {"requiresToken", c->requiresToken}};
  }
  // Sorted keys make the text, and so the digest, the same for equal connections. Changing the
  // url, path, body or requiresToken gives another account. A component without a connection
  // hashes the JSON null.
  const auto text = KestrelwoodCore::writeJSON(connection, {.keyOrder = KestrelwoodCore::JSONKeyOrder::sorted});
  if (!text) return std::unexpected(tokenFailure("Cannot read the connection token from the desktop's keyring."));
  const auto digest = QCryptographicHash::hash(QByteArray::fromStdString(*text), QCryptographicHash::Sha256).toHex();
  return moduleKeyOf(moduleID) + u':' + component.id + u':' + QString::fromLatin1(digest);
}

// Space (0x20) and delete (0x7F) fall just outside the range. An empty text passes, which store
// needs for its delete case.
bool ModuleConnectionTokens::hasDisallowedCharacter(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x21 || c.unicode() > 0x7E) return true;
  }
  return false;
}

QCoro::Task<std::expected<std::optional<QString>, ModuleCreatorError>> ModuleConnectionTokens::load(QString account) {
  // The local copy keeps the keyring alive while the coroutine is suspended, so nothing after the
  // wait depends on this object.
  const auto keychain = keychain_;
  const KeychainItem item = tokenItem(account);
  auto secret = co_await keychain->readSecretAsync(item);
  if (!secret) co_return std::unexpected(tokenFailure("Cannot read the connection token from the desktop's keyring."));
  co_return std::optional<QString>(*secret);
}

QCoro::Task<std::optional<QStringList>> ModuleConnectionTokens::readIndex(QString moduleKey) {
  const auto keychain = keychain_;
  const KeychainItem item = tokenItem(indexAccount(moduleKey));
  const auto stored = co_await keychain->readSecretAsync(item);
  // No list means the keyring could not be read; a missing or malformed index gives an empty list
  // instead. Callers must keep the two apart, because writing back after a failed read would lose
  // names.
  if (!stored) co_return std::nullopt;
  QStringList accounts;
  if (!*stored) co_return accounts;
  const auto parsed = KestrelwoodCore::parseJSON(stored->value().toStdString());
  if (!parsed || !parsed->is_array()) co_return accounts;
  for (const auto& entry : *parsed) {
    if (entry.is_string()) accounts.append(QString::fromStdString(entry.get<std::string>()));
  }
  co_return accounts;
}

QCoro::Task<bool> ModuleConnectionTokens::writeIndex(QString moduleKey, QStringList accounts) {
  const auto keychain = keychain_;
  const KeychainItem item = tokenItem(indexAccount(moduleKey));
  // An empty list removes the item rather than storing "[]", so a module without tokens leaves no
  // index behind.
  if (accounts.isEmpty()) {
    const auto deleted = co_await keychain->deleteSecretAsync(item);
    co_return deleted.has_value();
  }
  nlohmann::json list = nlohmann::json::array();
  for (const auto& account : accounts) list.push_back(account.toStdString());
  const auto text = KestrelwoodCore::writeJSON(list);
  if (!text) co_return false;
  const QString secret = QString::fromStdString(*text);
  const auto saved = co_await keychain->saveSecretAsync(item, secret);
  co_return saved.has_value();
}

QCoro::Task<std::expected<void, ModuleCreatorError>> ModuleConnectionTokens::store(QString token, QString account) {
  if (token.toUtf8().size() > tokenByteLimit || hasDisallowedCharacter(token))
    co_return std::unexpected(tokenFailure("Enter a token without spaces or control characters."));
  const auto keychain = keychain_;
  // The part before the first colon is the module key, since a UUID contains none:
  // "KEY:component:digest" gives "KEY".
  const QString moduleKey = account.section(u':', 0, 0);
  const KeychainItem item = tokenItem(account);
  if (token.isEmpty()) {
    const auto deleted = co_await keychain->deleteSecretAsync(item);
    if (!deleted) co_return std::unexpected(tokenFailure("Cannot remove the connection token."));
    // The index entry goes after its token; a failure here only leaves a
    // name of nothing behind.
    auto accounts = co_await readIndex(moduleKey);
    // The index is rewritten only if the account was listed. The result is not checked, as the
    // token itself is already gone.
    if (accounts && accounts->removeAll(account) > 0) {
      const QStringList remaining = *accounts;
      co_await writeIndex(moduleKey, remaining);
    }
    co_return std::expected<void, ModuleCreatorError>{};
  }
  auto accounts = co_await readIndex(moduleKey);
  // Saving stops when the index cannot be read: a token stored without an entry would be missed by
  // removeAll.
  if (!accounts) co_return std::unexpected(tokenFailure("Cannot save the connection token."));
  // Replacing a token under the same account finds its name already listed, so no duplicate is
  // added and one write is saved.
  if (!accounts->contains(account)) {
    accounts->append(account);
    const QStringList listed = *accounts;
    const bool indexed = co_await writeIndex(moduleKey, listed);
    if (!indexed) co_return std::unexpected(tokenFailure("Cannot save the connection token."));
  }
  const auto saved = co_await keychain->saveSecretAsync(item, token);
  if (!saved) co_return std::unexpected(tokenFailure("Cannot save the connection token."));
  co_return std::expected<void, ModuleCreatorError>{};
}

QCoro::Task<void> ModuleConnectionTokens::removeAll(QUuid moduleID) {
  const auto keychain = keychain_;
  const QString moduleKey = moduleKeyOf(moduleID);
  const auto accounts = co_await readIndex(moduleKey);
  if (!accounts) co_return;
  QStringList kept;
  for (const auto& account : *accounts) {
    // Only the module's own accounts, whatever its index says.
    if (!account.startsWith(moduleKey + u':')) continue;
    const KeychainItem item = tokenItem(account);
    const auto deleted = co_await keychain->deleteSecretAsync(item);
    // An account whose deletion failed stays listed, so a later call can try again. When all went
    // well the list is empty and writeIndex deletes the index itself.
    if (!deleted) kept.append(account);
  }
  co_await writeIndex(moduleKey, kept);
}

}  // namespace Orvanta
