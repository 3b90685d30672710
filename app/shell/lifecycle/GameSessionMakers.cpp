/*
 * Builds a rally session with its clock, thermal reading and optional relay client.
 */
#include "app/shell/lifecycle/GameSessionMakers.h"

#include "app/assistant/hosted/TessarineBillingConfiguration.h"
#include "app/games/rally-session/RallySession.h"
#include "app/games/relay/GameRelaySession.h"
#include "app/platform/clocks/Clock.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/system/ProcessThermalState.h"

namespace Orvanta {

QUrl gameRelayAddress(const UserDefaults& defaults) {
  QUrl relay(defaults.string(QStringLiteral("TessarineGameRelayBaseURL")).value_or(QString()));
  // A setting that is absent and one stored as empty text both end here.
  if (relay.isEmpty()) relay = currentTessarineBillingConfiguration(defaults).baseURL;
  return relay;
}

std::unique_ptr<RallySessionControlling> makeRadaRozevSession(UserDefaults& defaults, RallySessionOptions options) {
  auto clock = std::make_shared<SystemClock>();
  // The relay client shares the session's clock, so both measure time alike. Without networking
  // the session gets a null pointer and no relay client is made.
  auto team = options.allowsNetworking ? std::make_unique<GameRelaySession>(clock, gameRelayAddress(defaults)) : nullptr;
  auto session = std::make_unique<RallySession>(defaults, options, clock, std::move(team));
  session->thermalState = [] { return ProcessThermalState::shared().thermalState(); };
  return session;
}

}  // namespace Orvanta
