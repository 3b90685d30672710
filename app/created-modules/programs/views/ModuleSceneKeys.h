#pragma once
// The keys module scenes read, by position (the platform's positional key
// table), so any keyboard layout plays the same. Each scene takes the names
// it uses.
#include <QKeyEvent>

#include <optional>
#include <string_view>

namespace Orvanta {

// "left", "right", "up", "down", "space", "w", "a", "s", "d" or "p"; none
// for any other key.
std::optional<std::string_view> moduleSceneKeyName(const QKeyEvent& event);

}  // namespace Orvanta
