/*
 * Builds the client's error values, turns a hosted error of whichever layer into display text, and
 * tells a cancellation from other failures. Each factory starts from a default error and sets the
 * kind together with the payload that kind uses, and the text function reads a payload only under
 * its own kind. The unset fields keep their defaults, so two errors made alike compare equal.
 */
#include "app/assistant/hosted/TessarineBillingClientError.h"

#include <utility>

#include "app/assistant/providers/AIJSONValue.h"

namespace Orvanta {

TessarineBillingClientError TessarineBillingClientError::server(QString message) {
  TessarineBillingClientError error;
  error.kind = Kind::server;
  error.serverMessage = std::move(message);
  return error;
}

TessarineBillingClientError TessarineBillingClientError::keychain(KeychainError keychainError) {
  TessarineBillingClientError error;
  error.kind = Kind::keychain;
  error.keychainError = keychainError;
  return error;
}

TessarineBillingClientError TessarineBillingClientError::randomGeneration(std::int32_t status) {
  TessarineBillingClientError error;
  error.kind = Kind::randomGeneration;
  error.status = status;
  return error;
}

// Sets no payload: called with keychain, for instance, it would report the default
// KeychainError::failed, so kinds with a payload need their own factory.
TessarineBillingClientError TessarineBillingClientError::of(Kind kind) {
  TessarineBillingClientError error;
  error.kind = kind;
  return error;
}

namespace {

// The keyring has no numeric statuses; its case stands in their place.
QString keyringReason(KeychainError error) {
  switch (error) {
    case KeychainError::unavailable: return QStringLiteral("no keyring is available");
    case KeychainError::accessDenied: return QStringLiteral("access was denied");
    case KeychainError::failed: break;
  }
  return QStringLiteral("the keyring failed");
}

}  // namespace

QString message(const TessarineBillingClientError& error) {
  using Kind = TessarineBillingClientError::Kind;
  // There is no default label, so the empty string at the end is reached only by a value outside
  // the enumerators.
  switch (error.kind) {
    case Kind::server: return error.serverMessage;
    case Kind::keychain:
      return QStringLiteral("Orvanta could not access its device credential in the desktop's keyring (%1).")
          .arg(keyringReason(error.keychainError));
    case Kind::randomGeneration:
      return QStringLiteral("Orvanta could not create a secure device credential (%1).").arg(error.status);
    case Kind::disabled: return QStringLiteral("Orvanta's hosted service is not available in this build.");
    case Kind::invalidResponse: return QStringLiteral("Orvanta Billing returned an invalid response.");
    case Kind::invalidStoredCredential:
      return QStringLiteral("Orvanta's saved billing credential is invalid. Contact support before replacing it.");
    case Kind::notConfigured:
      return QStringLiteral("Orvanta's hosted service is not configured. Set its HTTPS address first.");
  }
  return {};
}

std::optional<QString> tessarineServerErrorText(const QByteArray& body) {
  auto json = decodeAIJSONValue(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
  if (!json || !json->is_object()) return std::nullopt;
  if (const auto text = stringMember(*json, "error")) return qtext(*text);
  return std::nullopt;
}

QString message(const TessarineHostedError& error) {
  struct Visitor {
    // The exact overload wins over converting back to TessarineHostedError, which would call this
    // visitor again without end.
    QString operator()(const TessarineBillingClientError& e) const { return message(e); }
    QString operator()(const ModuleCreatorError& e) const { return e.message; }
    QString operator()(const AIClientError& e) const { return message(e); }
  };
  return std::visit(Visitor{}, error);
}

bool isCancellation(const TessarineHostedError& error) {
  // A cancellation sits two variants deep, a transport error inside an AIClientError, and get_if
  // gives null at whichever level holds something else. A transport error with the reason failed,
  // as streamedRequest makes for a lost session, is therefore not a cancellation.
  const auto* client = std::get_if<AIClientError>(&error);
  if (!client) return false;
  const auto* transport = std::get_if<AITransportError>(client);
  return transport && transport->reason == AITransportError::Reason::cancelled;
}

}  // namespace Orvanta
