#pragma once
// The application's link to the maker's hosted service: where it is and in
// which mode it is used, the client value every hosted request runs on, and
// the voice-session grant a hosted request returns. The requests belong to
// the hosted-service client. Plain values; any thread.
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <array>
#include <cstdint>
#include <expected>
#include <memory>

#include "app/assistant/providers/AIJSONValue.h"
#include "app/platform/settings/RawValueEnum.h"

namespace Orvanta {

enum class TessarineBillingEnvironment { disabled, sandbox, live };

template <>
struct RawValues<TessarineBillingEnvironment> {
  static constexpr std::array<std::string_view, 3> values{"disabled", "sandbox", "live"};
};

struct TessarineBillingConfiguration {
  TessarineBillingConfiguration(TessarineBillingEnvironment environment = TessarineBillingEnvironment::disabled,
                                QUrl baseURL = {})
      : environment(environment), baseURL(std::move(baseURL)) {}

  TessarineBillingEnvironment environment;
  // The hosted service's address, a setting with no built-in host: empty
  // until configured. Request paths are resolved against it.
  QUrl baseURL;

  bool isEnabled() const { return environment != TessarineBillingEnvironment::disabled; }
  friend bool operator==(const TessarineBillingConfiguration&, const TessarineBillingConfiguration&) = default;
};

// Loads or makes the device credential sent with every hosted request; the
// hosted-service client implements it over the keyring.
class TessarineBillingCredentialStoring;

struct TessarineBillingClient {
  TessarineBillingClient(TessarineBillingConfiguration configuration = {},
                         std::shared_ptr<TessarineBillingCredentialStoring> credentialStore = {},
                         QNetworkAccessManager* session = nullptr)
      : configuration(std::move(configuration)), credentialStore(std::move(credentialStore)), session(session) {}

  TessarineBillingConfiguration configuration;
  std::shared_ptr<TessarineBillingCredentialStoring> credentialStore;
  QNetworkAccessManager* session;  // not owned; main thread

  friend bool operator==(const TessarineBillingClient&, const TessarineBillingClient&) = default;
};

struct TessarineManagedVoiceSession {
  QString clientSecret;
  // The socket address as the service sent it: QUrl would lower-case its scheme before the check.
  QString webSocketURL;
  QDateTime expiresAt;
  std::int64_t maximumDurationSeconds = 0;

  friend bool operator==(const TessarineManagedVoiceSession&, const TessarineManagedVoiceSession&) = default;
};

// Keys clientSecret, webSocketURL, expiresAt (ISO 8601), maximumDurationSeconds.
AIJSONValue encodeJSON(const TessarineManagedVoiceSession& session);
// All four members are required; "expiresAt" must be ISO 8601 date-time text.
std::expected<TessarineManagedVoiceSession, KestrelwoodCore::DecodingError> decodeTessarineManagedVoiceSession(
    const AIJSONValue& value);

}  // namespace Orvanta
