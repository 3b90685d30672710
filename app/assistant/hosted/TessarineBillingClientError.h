#pragma once
// What a hosted-service request fails with: the client's own error with its
// fixed texts, the module creator's error for the creator and tracker
// replies, or an error of a lower part passed on unchanged (transport,
// cancellation, decoding, file system, the JSON writer, the image rules).
// Texts never hold the device secret. Plain values; any thread.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

#include "app/assistant/providers/AIClientError.h"
#include "app/interfaces/created-modules/ModuleCreatorError.h"
#include "app/platform/keychain/KeychainStore.h"

namespace Orvanta {

struct TessarineBillingClientError {
  enum class Kind {
    server,
    keychain,
    randomGeneration,
    disabled,
    invalidResponse,
    invalidStoredCredential,
    // No hosted address is set: nothing is sent.
    notConfigured,
  };

  Kind kind = Kind::invalidResponse;
  QString serverMessage;                                  // server only
  KeychainError keychainError = KeychainError::failed;    // keychain only
  std::int32_t status = 0;                                // randomGeneration only (errno)

  static TessarineBillingClientError server(QString message);
  static TessarineBillingClientError keychain(KeychainError error);
  static TessarineBillingClientError randomGeneration(std::int32_t status);
  static TessarineBillingClientError of(Kind kind);

  friend bool operator==(const TessarineBillingClientError&, const TessarineBillingClientError&) = default;
};

QString message(const TessarineBillingClientError& error);

// The service's error body {"error": text}; nothing when the body is not
// such an object.
std::optional<QString> tessarineServerErrorText(const QByteArray& body);

inline const QString tessarineBillingUnavailableText = QStringLiteral("Orvanta Billing is temporarily unavailable.");

using TessarineHostedError = std::variant<TessarineBillingClientError, ModuleCreatorError, AIClientError>;

QString message(const TessarineHostedError& error);

template <typename T>
using TessarineHostedResult = std::expected<T, TessarineHostedError>;

// Whether the error is the caller's own cancellation.
bool isCancellation(const TessarineHostedError& error);

}  // namespace Orvanta
