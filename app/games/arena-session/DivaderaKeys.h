#pragma once
// The arena's two key sets, as the platform keyboard's virtual key codes
// (the positional table maps X keys onto them): A D space J K L R S W for
// the first player, the arrows with slash N M comma period for the second.
//
// Plain values; any thread.
#include <cstdint>
#include <set>

#include "app/games/arena-engine/DivaderaRecords.h"

namespace Orvanta::Arena {

using DivaderaKeys = std::set<std::uint16_t>;

enum class DivaderaKeySet { first, second };

// Axis 1 for right alone, -1 for left alone, else 0; no aims.
DivaderaInput keyboardInput(const DivaderaKeys& keys, DivaderaKeySet set);

}  // namespace Orvanta::Arena
