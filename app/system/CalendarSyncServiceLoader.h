#pragma once
// The shared calendar's service as the application installs it: the data
// server's implementation (app/system/evolution/) is a library of its own,
// loaded on the service's first use, so a start never loads the data
// server's libraries. The library is looked for beside the executable, then
// in ../libexec/orvanta.
//
// The library is loaded on a worker by the first call that may wait; until
// it has come the others answer as without access.
//
// Owner: the application (the model shares it). Thread: main thread only.
// Failures: without the library every call answers as without calendar
// access (no calendars, no events, saving refused with accessDenied).
#include <memory>

#include "app/interfaces/system/CalendarSyncServicing.h"

namespace Orvanta {

std::shared_ptr<CalendarSyncServicing> makeEvolutionCalendarSyncService();

}  // namespace Orvanta
