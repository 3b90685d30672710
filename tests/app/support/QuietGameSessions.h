#pragma once
// The game modules' sessions for suites that show them: the arena's relay is
// asked nothing until a duel is hosted or joined, and the rally keeps no
// settings and opens no network.
#include <QUrl>

#include <memory>

#include "app/games/arena-session/DivaderaSession.h"
#include "app/games/relay/GameRelaySession.h"
#include "app/model/AppModelServices.h"
#include "app/platform/clocks/Clock.h"
// The rally engine names a member "emit", which Qt's keyword macro would eat.
#pragma push_macro("emit")
#undef emit
#include "app/games/rally-session/RallySession.h"
#pragma pop_macro("emit")

namespace OrvantaTest {

inline void installQuietGameSessions(Orvanta::AppModelServices& services) {
  services.makeDivaderaArena = []() -> std::unique_ptr<Orvanta::DivaderaSessionControlling> {
    auto clock = std::make_shared<Orvanta::SystemClock>();
    return std::make_unique<Orvanta::DivaderaSession>(
        clock, std::make_unique<Orvanta::GameRelaySession>(clock, QUrl("http://127.0.0.1:9")));
  };
  services.makeRadaRozev = [](Orvanta::UserDefaults& defaults,
                              Orvanta::RallySessionOptions) -> std::unique_ptr<Orvanta::RallySessionControlling> {
    return std::make_unique<Orvanta::RallySession>(defaults, Orvanta::RallySessionOptions{false, false},
                                                   std::make_shared<Orvanta::SystemClock>(), nullptr);
  };
}

}  // namespace OrvantaTest
