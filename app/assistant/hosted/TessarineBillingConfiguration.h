#pragma once
// Where the hosted service is and which of its environments this process
// uses. The environment comes from the process environment, then from the
// build's own choice; the address is a setting with no built-in host.
// Resolved anew on every call; main thread (it reads the user defaults).
#include <QString>

#include <optional>

#include "app/assistant/hosted/TessarineBillingClient.h"

namespace Orvanta {

class UserDefaults;

// The settings key of the hosted service's HTTPS base address.
inline const QString tessarineBillingBaseURLKey = QStringLiteral("TessarineBillingBaseURL");

// What a build may carry in place of the variables (empty: not carried).
struct TessarineBillingBuildDefaults {
  std::optional<QString> mode;
  std::optional<bool> sandboxEnabled;
};

// The defaults compiled into this build (ORVANTA_BILLING_MODE and
// ORVANTA_BILLING_SANDBOX_ENABLED at configure time).
TessarineBillingBuildDefaults tessarineBillingBuildDefaults();

// The first source that decides wins: TESSARINE_BILLING_MODE when present
// (even empty; an unknown value disables), the build's mode, then
// TESSARINE_BILLING_SANDBOX_ENABLED "1" or "0" (other values do not decide),
// the build's sandbox switch, else disabled.
TessarineBillingEnvironment resolveTessarineBillingEnvironment(const std::optional<QString>& modeVariable,
                                                               const std::optional<QString>& sandboxVariable,
                                                               const TessarineBillingBuildDefaults& build);

// The environment from this process's variables and the build's defaults,
// the address from `defaults` (empty when unset).
TessarineBillingConfiguration currentTessarineBillingConfiguration(const UserDefaults& defaults);

// A client on the current configuration, the environment's keyring item and
// the application's network session.
TessarineBillingClient currentTessarineBillingClient(const UserDefaults& defaults);

// The address when it can carry the credential: absolute https with a host.
std::optional<QUrl> usableTessarineBaseURL(const QUrl& baseURL);

}  // namespace Orvanta
