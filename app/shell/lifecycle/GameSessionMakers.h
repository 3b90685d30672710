#pragma once
// The game sessions the model makes on first use, as the application wires
// them: the relay's address from the settings and the rally session over it.
// The end-to-end suites that run the application's pieces in a test process
// take the same makers.
//
// Thread: main thread only.
#include <QUrl>

#include <memory>

#include "app/interfaces/games/RallySessionControlling.h"

namespace Orvanta {

class UserDefaults;

// The game relay's own address ("TessarineGameRelayBaseURL"), else the hosted service's.
QUrl gameRelayAddress(const UserDefaults& defaults);

// `AppModelServices::makeRadaRozev`: the session on the system clock, with a
// relay client at `gameRelayAddress` when networking is allowed.
std::unique_ptr<RallySessionControlling> makeRadaRozevSession(UserDefaults& defaults, RallySessionOptions options);

}  // namespace Orvanta
