#pragma once
// The bearer tokens of created modules' connections, in the keyring under
// the service "io.orvanta.module-connections.v1". A token belongs to one
// module, one component and one exact connection: its account is
// "<module UUID>:<component id>:<SHA-256 of the connection's JSON>", so an
// edited connection no longer finds the token saved for the old one.
//
// The keyring cannot list a service's items, so each module has an index
// item (account "<module UUID>:index") naming its token accounts. The index
// is written before a token and cleared after them: removing a module's
// tokens finds every one, even after a crash between the two writes.
// A token is never written to a file and never logged.
//
// Owner: the application (one store over the model's keyring).
// Thread: main thread. Failures: ModuleCreatorError::invalid with the
// fixed messages below.
#include <QString>
#include <QUuid>

#include <expected>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/interfaces/created-modules/ModuleCreatorError.h"
#include "app/platform/keychain/KeychainStore.h"

namespace Orvanta {

class ModuleConnectionTokens {
 public:
  static constexpr const char* service = "io.orvanta.module-connections.v1";
  static constexpr qsizetype tokenByteLimit = 8192;

  explicit ModuleConnectionTokens(std::shared_ptr<KeychainStore> keychain) : keychain_(std::move(keychain)) {}

  // The component's account; a connection that cannot be written as JSON
  // fails.
  static std::expected<QString, ModuleCreatorError> account(const QUuid& moduleID,
                                                            const ModuleRecipe::Component& component);
  // True when the text holds a character outside U+0021...U+007E.
  static bool hasDisallowedCharacter(const QString& text);

  // None when nothing is stored (or the stored bytes are no UTF-8).
  QCoro::Task<std::expected<std::optional<QString>, ModuleCreatorError>> load(QString account);
  // Saves the token; an empty one deletes it (nothing stored is fine).
  QCoro::Task<std::expected<void, ModuleCreatorError>> store(QString token, QString account);
  // Deletes every token of the module and its index; failures are ignored.
  QCoro::Task<void> removeAll(QUuid moduleID);

 private:
  QCoro::Task<std::optional<QStringList>> readIndex(QString moduleKey);
  QCoro::Task<bool> writeIndex(QString moduleKey, QStringList accounts);

  std::shared_ptr<KeychainStore> keychain_;
};

}  // namespace Orvanta
