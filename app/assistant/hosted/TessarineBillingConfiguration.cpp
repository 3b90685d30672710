/*
 * Works out the hosted environment from process variables and compiled-in defaults, reads the base
 * address from the settings, and assembles a client from both. Mode text that names no known
 * environment ends as disabled. The address is passed on as parsed, even when invalid;
 * usableTessarineBaseURL is the separate test that decides whether it may be used.
 */
#include "app/assistant/hosted/TessarineBillingConfiguration.h"

#include <QtGlobal>

#include "app/assistant/providers/PersonalAIConnection.h"
#include "app/assistant/hosted/TessarineBillingKeychainStore.h"
#include "app/platform/settings/UserDefaults.h"

#ifndef ORVANTA_BILLING_MODE
#define ORVANTA_BILLING_MODE ""
#endif
#ifndef ORVANTA_BILLING_SANDBOX_ENABLED
#define ORVANTA_BILLING_SANDBOX_ENABLED ""
#endif

namespace Orvanta {

namespace {

std::optional<QString> variable(const char* name) {
  if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
  return qEnvironmentVariable(name);
}

// The match is exact: "Live", or "live" with a trailing space, gives disabled.
TessarineBillingEnvironment matchedMode(const QString& value) {
  if (value == u"sandbox") return TessarineBillingEnvironment::sandbox;
  if (value == u"live") return TessarineBillingEnvironment::live;
  return TessarineBillingEnvironment::disabled;
}

}  // namespace

TessarineBillingBuildDefaults tessarineBillingBuildDefaults() {
  TessarineBillingBuildDefaults build;
  const QString mode = QString::fromUtf8(ORVANTA_BILLING_MODE);
  // An empty mode has to stay unset: a set one would match nothing and disable the service before
  // the sandbox switches were asked.
  if (!mode.isEmpty()) build.mode = mode;
  const QString sandbox = QString::fromUtf8(ORVANTA_BILLING_SANDBOX_ENABLED).toUpper();
  // Upper-casing first lets "on" and "On" count too; text outside both lists leaves the switch
  // unset, not false.
  if (sandbox == u"ON" || sandbox == u"TRUE" || sandbox == u"1") build.sandboxEnabled = true;
  if (sandbox == u"OFF" || sandbox == u"FALSE" || sandbox == u"0") build.sandboxEnabled = false;
  return build;
}

TessarineBillingEnvironment resolveTessarineBillingEnvironment(const std::optional<QString>& modeVariable,
                                                               const std::optional<QString>& sandboxVariable,
                                                               const TessarineBillingBuildDefaults& build) {
  if (modeVariable) return matchedMode(*modeVariable);
  if (build.mode) return matchedMode(*build.mode);
  // An absent variable equals neither text, so it falls through like an unrecognised value. With
  // no mode set, a variable of "yes" and a build switch of true, the result is sandbox.
  if (sandboxVariable == u"1") return TessarineBillingEnvironment::sandbox;
  if (sandboxVariable == u"0") return TessarineBillingEnvironment::disabled;
  if (build.sandboxEnabled) {
    return *build.sandboxEnabled ? TessarineBillingEnvironment::sandbox : TessarineBillingEnvironment::disabled;
  }
  return TessarineBillingEnvironment::disabled;
}

TessarineBillingConfiguration currentTessarineBillingConfiguration(const UserDefaults& defaults) {
  const auto environment = resolveTessarineBillingEnvironment(
      variable("TESSARINE_BILLING_MODE"), variable("TESSARINE_BILLING_SANDBOX_ENABLED"), tessarineBillingBuildDefaults());
  QUrl baseURL;
  // Strict parsing makes a malformed address an invalid QUrl instead of a repaired one, and an
  // unset key leaves the default empty URL; usableTessarineBaseURL refuses both.
  if (const auto text = defaults.string(tessarineBillingBaseURLKey)) baseURL = QUrl(text->trimmed(), QUrl::StrictMode);
  return TessarineBillingConfiguration(environment, baseURL);
}

TessarineBillingClient currentTessarineBillingClient(const UserDefaults& defaults) {
  TessarineBillingConfiguration configuration = currentTessarineBillingConfiguration(defaults);
  // Must come before the configuration is moved into the client, because it still reads the
  // environment from it.
  auto store = makeTessarineBillingKeychainStore(configuration.environment);
  return TessarineBillingClient(std::move(configuration), std::move(store), sharedURLSession());
}

std::optional<QUrl> usableTessarineBaseURL(const QUrl& baseURL) {
  if (!baseURL.isValid() || baseURL.scheme() != u"https" || baseURL.host().isEmpty()) return std::nullopt;
  if (!baseURL.userInfo().isEmpty()) return std::nullopt;
  return baseURL;
}

}  // namespace Orvanta
