#pragma once
// The move table: every hero's thirteen moves and the shared hammer swing,
// as fixed rows of timing, body hit, action and movement. A pure lookup.
//
// Plain values; any thread.
#include <array>
#include <string_view>

#include "app/games/arena-engine/DivaderaRecords.h"

namespace Orvanta::Arena {

inline constexpr std::array allDivaderaMoves{
    DivaderaMove::neutral,     DivaderaMove::side,        DivaderaMove::up,         DivaderaMove::down,
    DivaderaMove::neutralSpecial, DivaderaMove::sideSpecial, DivaderaMove::upSpecial, DivaderaMove::downSpecial,
    DivaderaMove::hammer,      DivaderaMove::neutralAir,  DivaderaMove::forwardAir, DivaderaMove::backAir,
    DivaderaMove::upAir,       DivaderaMove::downAir};

bool isSpecial(DivaderaMove move);
bool isAir(DivaderaMove move);
std::string_view label(DivaderaMove move);

struct DivaderaMoveSpec {
  enum class Action { shot, strike, dash, counter, blink, armour };

  std::string_view name;
  double duration = 0, startup = 0, active = 0.14, damage = 0, reach = 0, height = 0;
  double launchX = 0, launchY = 0;
  Action action = Action::strike;
  DivaderaShot shot = DivaderaShot::star;  // the kind released when the action is a shot
  double rise = 0, landing = 0, impulseX = 0, impulseY = 0, control = 1;

  // The row for a move; in the air the four ground attacks become their air moves.
  static const DivaderaMoveSpec& lookup(DivaderaMove move, bool airborne, DivaderaHero hero);
};

}  // namespace Orvanta::Arena
