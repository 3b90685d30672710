#pragma once
// Installs the lander game on the model (as its `moonLander`) and its card
// into the desktop's module views, the expanded panel and Rado Redozuz.
// Thread: main thread only, at start, before the desktop is built.
#include <optional>
#include <string_view>

class QKeyEvent;

namespace Orvanta {

class AppModel;

void installMoonLanderViews(AppModel& model);

// The lander's name for a key: the scenes' flight keys and "p", and "e" and
// "r", which have no action but whose repeats the game takes while an
// attempt is presented.
std::optional<std::string_view> landerKeyName(const QKeyEvent& event);

}  // namespace Orvanta
