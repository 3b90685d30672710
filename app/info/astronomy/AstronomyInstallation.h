#pragma once
// The astronomy workspace the lifecycle installs as the model's pending-work
// astronomy service (the assistant's moon and star map commands, the restart
// snapshot). Main thread, once at start.
#include <memory>

#include "app/interfaces/info/AstronomyRestartState.h"
#include "core/Date.h"

namespace Orvanta {

std::unique_ptr<AstronomyRestartControlling> makeAstronomyWorkspace(KestrelwoodCore::Date now);

}  // namespace Orvanta
