/*
 * Expands compact rows of move numbers into full specs and serves them by move and hero. The rows
 * hold what differs from hero to hero; the table's constructor adds height, sideways launch,
 * control and landing time, which follow from the kind of move or from the hero alone. The table
 * is built on the first lookup and only read afterwards. A lookup first turns ground attacks into
 * air moves if needed, then indexes by the enumerators' numeric values, so the enumerations, the
 * move list and the rows must keep the same order.
 */
#include "app/games/arena-engine/DivaderaMoves.h"

namespace Orvanta::Arena {

namespace {

using Action = DivaderaMoveSpec::Action;
// Taken from the move list, so a move added there also needs a row in the same place below; a row
// left out at the end would silently be all zeros.
constexpr std::size_t moveCount = allDivaderaMoves.size();

// Filled by position, so the order of the fields matters. Trailing values left out mean a plain
// strike with a 0.14 hit window and no vertical push. The first row, with duration 0.26 and
// startup 0.055, can hit from 0.055 to 0.195 and then recovers for 0.065.
struct Row {
  std::string_view name;
  double duration, startup, damage, reach, launchY, impulseX;
  Action action = Action::strike;
  DivaderaShot shot = DivaderaShot::star;
  double rise = 0, active = 0.14, impulseY = 0;
};

// Rows by move (in the enumeration's order, without the hammer) and hero.
constexpr Row shotRow(std::string_view name, double duration, double startup, DivaderaShot shot, double impulseX) {
  // Damage and reach stay zero, because the row describes a release and not a hit by the body.
  return {name, duration, startup, 0, 0, 0.65, impulseX, Action::shot, shot};
}
// The hit window comes third here, before damage, while a plain row keeps it near the end; numbers
// can't be copied between the two forms unchanged.
constexpr Row airRow(std::string_view name, double duration, double startup, double active, double damage, double reach,
                     double launchY, double impulseX, double impulseY = 0) {
  return {name, duration, startup, damage, reach, launchY, impulseX, Action::strike, DivaderaShot::star, 0, active,
          impulseY};
}
// Rise moves keep the default hit window of 0.14 and have no sideways push.
constexpr Row riseRow(std::string_view name, double duration, double startup, double damage, double reach,
                      double launchY, double rise) {
  return {name, duration, startup, damage, reach, launchY, 0, Action::strike, DivaderaShot::star, rise};
}

using S = DivaderaShot;
// The first index is the move's place in the list, the second the hero's enumerator value. The
// empty hammer row must stay: without it the air moves would slide up by one and be read for the
// wrong move.
constexpr Row rows[moveCount][4] = {
    // neutral
    {{"Cinder claws", 0.26, 0.055, 7, 1.7, 0.65, 1.3},
     {"Silk fan", 0.3, 0.07, 6, 2.2, 0.65, 0.7},
     {"Piston jab", 0.34, 0.07, 10, 2, 0.65, 1.7},
     {"Stone palm", 0.48, 0.14, 13, 2.1, 0.65, 1.8}},
    // side
    {{"Blazing tail", 0.44, 0.13, 13, 2.6, 0.45, 3.1},
     {"Ribbon lash", 0.43, 0.12, 10, 3.3, 0.5, 1.4},
     {"Drill knuckle", 0.53, 0.17, 16, 2.8, 0.4, 3.6},
     {"Ancient branch", 0.72, 0.25, 20, 3.1, 0.5, 2.9}},
    // up
    {{"Crescent kick", 0.39, 0.1, 11, 1.5, 1.2, 0},
     {"Wing crown", 0.42, 0.09, 9, 2, 1.35, 0},
     {"Tesla uppercut", 0.46, 0.12, 13, 1.6, 1.2, 0},
     {"Uproot", 0.65, 0.2, 17, 2.1, 1.25, 0}},
    // down
    {{"Low tail sweep", 0.36, 0.08, 9, 2.1, 0.3, 0},
     {"Dust sweep", 0.42, 0.11, 8, 2.4, 0.3, 0},
     {"Steel sweep", 0.46, 0.11, 12, 2.2, 0.25, 0},
     {"Quake stomp", 0.64, 0.21, 16, 2.8, 0.4, 0}},
    // neutralSpecial
    {shotRow("Foxfire fan", 0.56, 0.14, S::foxfire, -0.7), shotRow("Seeking moon", 0.7, 0.18, S::moon, -0.35),
     shotRow("Pulse cannon", 0.6, 0.16, S::pulse, -1.9), shotRow("Boulder toss", 0.9, 0.27, S::boulder, -1.4)},
    // sideSpecial
    {{"Ember rush", 0.55, 0.1, 15, 2.2, 0.4, 0, Action::dash},
     {"Prism step", 0.6, 0.12, 12, 2, 0.65, 0, Action::blink},
     shotRow("Returning fist", 0.8, 0.18, S::fist, -0.9),
     shotRow("Root lance", 0.84, 0.23, S::root, -0.9)},
    // upSpecial
    {riseRow("Phoenix spiral", 0.68, 0.06, 12, 1.8, 1.2, 17), riseRow("Lunar cyclone", 0.76, 0.05, 10, 2.1, 1.4, 19),
     riseRow("Twin thrusters", 0.72, 0.05, 11, 1.6, 1.1, 21), riseRow("Vine vault", 0.78, 0.1, 15, 2, 1.2, 18)},
    // downSpecial
    {{"Mirror flame", 0.75, 0.06, 0, 2.5, 0.65, 0, Action::counter},
     shotRow("Gravity bloom", 0.9, 0.2, S::vortex, 0),
     shotRow("Magnet mine", 0.92, 0.2, S::mine, 0),
     {"Meteor shell", 1, 0.16, 22, 3.5, 0.8, 0, Action::armour}},
    // hammer (built separately)
    {{}, {}, {}, {}},
    // neutralAir
    {airRow("Ember cartwheel", 0.44, 0.06, 0.24, 8, 2, 0.55, 0), airRow("Moonwheel", 0.55, 0.09, 0.3, 7, 2.6, 0.55, 0),
     airRow("Rotor guard", 0.52, 0.1, 0.24, 10, 2.3, 0.65, 0),
     airRow("Orbiting stone", 0.67, 0.18, 0.25, 14, 2.6, 0.75, 0)},
    // forwardAir
    {airRow("Twin fang kick", 0.47, 0.12, 0.14, 12, 2.7, 0.4, 2.7),
     airRow("Silken comet", 0.46, 0.1, 0.14, 10, 3, 0.6, 1.5),
     airRow("Jet knuckle", 0.54, 0.16, 0.14, 15, 2.6, 0.45, 3.2),
     airRow("Mountain fist", 0.8, 0.3, 0.14, 21, 3, 0.55, 2.4)},
    // backAir
    {airRow("Reverse tail lash", 0.52, 0.15, 0.14, 15, 2.9, 0.3, 1.8),
     airRow("Velvet crescent", 0.56, 0.17, 0.14, 13, 2.8, 0.35, 1.3),
     airRow("Exhaust kick", 0.62, 0.21, 0.14, 17, 2.4, 0.3, 2.3),
     airRow("Ancient heel", 0.82, 0.32, 0.14, 23, 2.6, 0.35, 1.3)},
    // upAir
    {airRow("Sky scissors", 0.4, 0.075, 0.14, 10, 1.55, 1.4, 0), airRow("Halo flutter", 0.49, 0.09, 0.22, 9, 2, 1.5, 0),
     airRow("Ion drill", 0.52, 0.13, 0.14, 12, 1.65, 1.45, 0),
     airRow("Canopy crown", 0.66, 0.19, 0.14, 17, 2.2, 1.35, 0)},
    // downAir
    {airRow("Falling fang", 0.53, 0.14, 0.14, 11, 1.45, -1.15, 0, -4.5),
     airRow("Lunar dive", 0.6, 0.18, 0.14, 10, 1.7, -0.95, 0, -3),
     airRow("Rocket heel", 0.67, 0.23, 0.14, 16, 1.4, -1.25, 0, -6),
     airRow("Granite spike", 0.86, 0.32, 0.14, 22, 1.8, -1.4, 0, -7)},
};

// Copied into every move of the hero except the hammer, which brings its own value.
constexpr double heroControl[4] = {0.36, 0.46, 0.24, 0.16};
// Used for air moves only; the other moves keep a landing time of zero.
constexpr double heroLanding[4] = {0.1, 0.1, 0.14, 0.18};

struct Table {
  DivaderaMoveSpec specs[moveCount][4];
  Table() {
    for (std::size_t m = 0; m < moveCount; ++m) {
      const auto move = allDivaderaMoves[m];
      for (std::size_t h = 0; h < 4; ++h) {
        DivaderaMoveSpec& spec = specs[m][h];
        if (move == DivaderaMove::hammer) {
          // Also filled by position and the same for all heroes: the closing values are no rise,
          // no landing time, a sideways push of 2.4, no vertical push and a control of 0.18. A
          // field inserted into the spec would shift them.
          spec = {"Comet hammer", 0.66, 0.22, 0.14, 24, 3.1, 1.35, 1, 0.8, Action::strike, DivaderaShot::star,
                  0, 0, 2.4, 0, 0.18};
          continue;
        }
        const Row& row = rows[m][h];
        spec.name = row.name;
        spec.duration = row.duration;
        spec.startup = row.startup;
        spec.active = row.active;
        spec.damage = row.damage;
        spec.reach = row.reach;
        spec.launchY = row.launchY;
        spec.action = row.action;
        spec.shot = row.shot;
        spec.rise = row.rise;
        spec.impulseX = row.impulseX;
        spec.impulseY = row.impulseY;
        spec.control = heroControl[h];
        // Height and sideways launch start from these common values and are then replaced by the
        // direction of the move. An upward air kick with launchY 1.4 ends up with launchX 0.3 and
        // so sends its victim mostly upwards, while downAir changes only the height and keeps
        // launchX at 1.
        spec.height = 1.35;
        spec.launchX = 1;
        if (move == DivaderaMove::up || move == DivaderaMove::upSpecial || move == DivaderaMove::upAir) {
          spec.height = 3.3;
          spec.launchX = 0.3;
        } else if (move == DivaderaMove::down || move == DivaderaMove::downSpecial) {
          spec.height = 1.05;
        } else if (move == DivaderaMove::downAir) {
          spec.height = 2.8;
        }
        // The downward air move costs 0.06 more on landing: the last hero gets 0.18 + 0.06 = 0.24
        // there and 0.18 for the other air moves.
        if (isAir(move)) spec.landing = heroLanding[h] + (move == DivaderaMove::downAir ? 0.06 : 0);
      }
    }
  }
};

// A local static is initialised once even if several threads arrive together, and nothing writes
// to it later, so references handed out by lookup stay valid while the program runs.
const Table& table() {
  static const Table t;
  return t;
}

}  // namespace

bool isSpecial(DivaderaMove move) {
  return move == DivaderaMove::neutralSpecial || move == DivaderaMove::sideSpecial ||
         move == DivaderaMove::upSpecial || move == DivaderaMove::downSpecial;
}

bool isAir(DivaderaMove move) {
  return move == DivaderaMove::neutralAir || move == DivaderaMove::forwardAir || move == DivaderaMove::backAir ||
         move == DivaderaMove::upAir || move == DivaderaMove::downAir;
}

// The ground attack down reads "Crouching", which leaves "Down" to the special; the hammer shares
// "Side".
std::string_view label(DivaderaMove move) {
  switch (move) {
    case DivaderaMove::neutral:
    case DivaderaMove::neutralSpecial: return "Neutral";
    case DivaderaMove::side:
    case DivaderaMove::sideSpecial:
    case DivaderaMove::hammer: return "Side";
    case DivaderaMove::up:
    case DivaderaMove::upSpecial: return "Up";
    case DivaderaMove::down: return "Crouching";
    case DivaderaMove::downSpecial: return "Down";
    case DivaderaMove::neutralAir: return "Neutral air";
    case DivaderaMove::forwardAir: return "Forward air";
    case DivaderaMove::backAir: return "Back air";
    case DivaderaMove::upAir: return "Up air";
    case DivaderaMove::downAir: return "Down air";
  }
  // Reached only by a value outside the enumeration.
  return "Neutral";
}

// Specials, the hammer and moves that are already air moves pass through unchanged, so looking up
// an air move gives its own row whether airborne is set or not. A side attack in the air by the
// last hero becomes forwardAir and yields "Mountain fist". Both enumerators must lie inside the
// table, as they are used directly as indices.
const DivaderaMoveSpec& DivaderaMoveSpec::lookup(DivaderaMove move, bool airborne, DivaderaHero hero) {
  if (airborne) {
    switch (move) {
      case DivaderaMove::neutral: move = DivaderaMove::neutralAir; break;
      case DivaderaMove::side: move = DivaderaMove::forwardAir; break;
      case DivaderaMove::up: move = DivaderaMove::upAir; break;
      case DivaderaMove::down: move = DivaderaMove::downAir; break;
      default: break;
    }
  }
  return table().specs[static_cast<std::size_t>(move)][static_cast<std::size_t>(hero)];
}

}  // namespace Orvanta::Arena
