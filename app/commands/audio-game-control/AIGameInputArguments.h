#pragma once
// The game controls' shared readers: which player a command acts for and the
// named keys a pulse holds, as the key codes the games' keyboards report
// (the fighter layout of the arena, the driving layout of the rally), and
// the pulse's length.
//
// Thread: main thread. Failures: AIAppControlError values with fixed texts.
#include <cstdint>
#include <set>

#include "app/commands/control/AIControlArguments.h"
#include "app/common/DesktopModule.h"

namespace Orvanta {

class AppModel;

using GameInputKeys = std::set<std::uint16_t>;

// "player": 1 by default, 2 only when `allowsSecondPlayer`.
AIAppControlResult<int> gamePlayerArgument(const AIControlArguments& arguments, bool allowsSecondPlayer);
// "keys": at most nine names of the chosen player's table; the player is
// read first and its errors come first.
AIAppControlResult<GameInputKeys> gameInputKeys(const AIControlArguments& arguments, bool driving,
                                                bool allowsSecondPlayer);
// "seconds" in 0.05...3, required.
AIAppControlResult<double> pulseSecondsArgument(const AIControlArguments& arguments);
// "Invalid <key>: <text>", the text cut to its first 40 characters.
AIAppControlError invalidWordError(const char* key, const QString& text);

// A game the assistant set running is brought into view: its card scrolls
// into its column, unless the game is open larger already.
void revealRunningGame(AppModel& model, DesktopModule module);

}  // namespace Orvanta
