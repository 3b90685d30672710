/*
 * Turns the set of held key codes into one input by looking up each control in the chosen player's
 * table.
 */
#include "app/games/arena-session/DivaderaKeys.h"

namespace Orvanta::Arena {
namespace {

struct KeyCodes {
  std::uint16_t left, right, jump, attack, special, shield, roll, down, up;
};
// Filled in the field order of KeyCodes: left, right, jump, attack, special, shield, roll, down,
// up.
constexpr KeyCodes firstKeys{0, 2, 49, 38, 40, 37, 15, 1, 13};
constexpr KeyCodes secondKeys{123, 124, 44, 45, 46, 43, 47, 125, 126};

}  // namespace

DivaderaInput keyboardInput(const DivaderaKeys& keys, DivaderaKeySet set) {
  const KeyCodes& k = set == DivaderaKeySet::first ? firstKeys : secondKeys;
  const bool left = keys.contains(k.left), right = keys.contains(k.right);
  DivaderaInput input;
  // Equal means both or neither held, so opposite keys cancel out.
  input.axis = left == right ? 0.0 : right ? 1.0 : -1.0;
  input.jump = keys.contains(k.jump);
  input.attack = keys.contains(k.attack);
  input.special = keys.contains(k.special);
  input.shield = keys.contains(k.shield);
  input.roll = keys.contains(k.roll);
  input.down = keys.contains(k.down);
  input.up = keys.contains(k.up);
  return input;
}

}  // namespace Orvanta::Arena
