#pragma once
// The arena's cue player on the sound server: the rally's sound player,
// whose named sounds the arena's cues reuse ("bump", "recover", "fall",
// "salvage", "light", "boost"). Made on the session's first cue.
//
// Thread: main thread.
#include <memory>

#include "app/games/arena-session/DivaderaCues.h"

namespace Orvanta {

class Clock;

std::unique_ptr<Arena::DivaderaCuePlayer> makeDivaderaCuePlayer(std::shared_ptr<Clock> clock);

}  // namespace Orvanta
