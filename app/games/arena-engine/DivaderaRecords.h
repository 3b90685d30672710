/*
 * Describes one moment of a match as nested plain values: a snapshot owns lists of fighters,
 * items, effects and projectiles, and a fighter embeds one input record. Links between records are
 * plain ints, not pointers, so copying a snapshot copies everything it needs; the scene looks up
 * an effect's player and a projectile's owner in the fighter list. Received data goes through
 * decode first and isPlausible second, since a value can parse well and still be unusable. Every
 * field has a default, so a default-made record never holds indeterminate numbers.
 */
#pragma once
// The arena's value records: heroes, stages, aims, pickup and effect kinds,
// one fighter's input, the fighter, item, effect, projectile and platform
// records and the match snapshot, with their JSON forms and the plausibility
// rules a received snapshot must pass. Snapshots cross the relay, so a peer
// checks them with these rules before applying one; decoding never throws.
//
// Plain values; any thread.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/JSONCoding.h"
#include "core/UUID.h"

namespace Orvanta::Arena {

using KestrelwoodCore::DecodingError;

enum class DivaderaHero { fox, moth, robot, golem };
enum class DivaderaStage { shrine, grove, foundry };
enum class DivaderaAim { neutral, left, right, up, down };
enum class DivaderaItemKind { star, heart, hammer };
enum class DivaderaEffectKind { hit, jump, knockout, pickup, shield, cast, counter, impact, landing, dash };
enum class DivaderaMove {
  neutral, side, up, down, neutralSpecial, sideSpecial, upSpecial, downSpecial, hammer,
  neutralAir, forwardAir, backAir, upAir, downAir
};
enum class DivaderaShot { star, foxfire, moon, pulse, fist, mine, boulder, root, vortex, shockwave };

// Written out by hand in the order of the enum. A new hero has to be added here as well, because
// the compiler does not tie the array to the enumerators; the same holds for the three arrays
// below.
inline constexpr std::array allDivaderaHeroes{DivaderaHero::fox, DivaderaHero::moth, DivaderaHero::robot,
                                              DivaderaHero::golem};
inline constexpr std::array allDivaderaStages{DivaderaStage::shrine, DivaderaStage::grove, DivaderaStage::foundry};
inline constexpr std::array allDivaderaAims{DivaderaAim::neutral, DivaderaAim::left, DivaderaAim::right,
                                            DivaderaAim::up, DivaderaAim::down};
inline constexpr std::array allDivaderaItemKinds{DivaderaItemKind::star, DivaderaItemKind::heart,
                                                 DivaderaItemKind::hammer};

std::string_view rawValue(DivaderaHero value);
std::string_view rawValue(DivaderaStage value);
std::string_view rawValue(DivaderaAim value);
std::string_view rawValue(DivaderaItemKind value);
std::string_view rawValue(DivaderaEffectKind value);
std::string_view rawValue(DivaderaMove value);
std::string_view rawValue(DivaderaShot value);

// An empty aim differs from DivaderaAim::neutral: the first says no aim was given, the second
// names a direction.
struct DivaderaInput {
  double axis = 0;
  bool jump = false;
  bool attack = false;
  bool special = false;
  bool shield = false;
  bool roll = false;
  bool down = false;
  bool up = false;
  std::optional<DivaderaAim> attackAim;
  std::optional<DivaderaAim> specialAim;
  friend bool operator==(const DivaderaInput&, const DivaderaInput&) = default;
};

// Equality compares every field, the doubles exactly, so two fighters that differ by one rounding
// step are unequal, and a NaN makes a record unequal to itself.
struct DivaderaFighter {
  DivaderaHero hero = DivaderaHero::fox;
  // The scene multiplies sideways offsets by facing, so its sign mirrors the figure.
  double x = 0, y = 0, vx = 0, vy = 0, facing = 1;
  double damage = 0, shield = 100;
  int stocks = 3, jumps = 0;
  bool grounded = false, shielding = false, recovered = false;
  // attack is the time left in the running move, not the time spent: the scene takes the move's
  // duration minus attack as the moment reached, and treats zero or less as no move.
  double stun = 0, invincible = 0, respawn = 0, roll = 0, cooldown = 0, attack = 0;
  int hitMask = 0;
  double drop = 0, travel = 0;
  DivaderaMove move = DivaderaMove::neutral;
  bool attackAir = false, fired = false, counterUsed = false;
  double hitPause = 0, landingLag = 0;
  bool crouching = false;
  double jumpBuffer = 0, coyote = 0, landingPulse = 0, attackBuffer = 0, shieldStun = 0;
  DivaderaAim bufferedAim = DivaderaAim::neutral;
  bool bufferedSpecial = false, fastFalling = false;
  std::optional<DivaderaItemKind> item;
  DivaderaInput previous;

  bool isPlausible() const;
  friend bool operator==(const DivaderaFighter&, const DivaderaFighter&) = default;
};

struct DivaderaItem {
  std::int64_t id = 0;
  DivaderaItemKind kind = DivaderaItemKind::star;
  double x = 0, y = 0, life = 0;
  friend bool operator==(const DivaderaItem&, const DivaderaItem&) = default;
};

// life runs down from duration, so progress is 1 - life / duration: 0.1 left of 0.4 is 0.75.
struct DivaderaEffect {
  std::int64_t id = 0;
  DivaderaEffectKind kind = DivaderaEffectKind::hit;
  double x = 0, y = 0, life = 0;
  int player = 0;
  double duration = 0, angle = 0, power = 0;
  friend bool operator==(const DivaderaEffect&, const DivaderaEffect&) = default;
};

struct DivaderaProjectile {
  double x = 0, y = 0, vx = 0, life = 0;
  int owner = 0;
  double vy = 0, age = 0;
  DivaderaShot kind = DivaderaShot::star;
  int hitMask = 0;
  friend bool operator==(const DivaderaProjectile&, const DivaderaProjectile&) = default;
};

// Not part of the snapshot, which carries only the stage that platforms() takes.
struct DivaderaPlatform {
  double x = 0, y = 0, width = 0;
};

// The stage's platforms in the order landings are tested.
std::span<const DivaderaPlatform> platforms(DivaderaStage stage);

struct DivaderaSnapshot {
  KestrelwoodCore::UUID match;
  DivaderaStage stage = DivaderaStage::shrine;
  std::vector<DivaderaFighter> fighters;
  std::vector<DivaderaItem> items;
  std::vector<DivaderaEffect> effects;
  std::vector<DivaderaProjectile> projectiles;
  double elapsed = 0, countdown = 0, remaining = 0;
  bool finished = false;
  // Optional, so a winner of 0 stays distinct from no winner.
  std::optional<int> winner;

  bool isPlausible() const;
  friend bool operator==(const DivaderaSnapshot&, const DivaderaSnapshot&) = default;
};

nlohmann::ordered_json encode(const DivaderaInput& value);
nlohmann::ordered_json encode(const DivaderaFighter& value);
nlohmann::ordered_json encode(const DivaderaItem& value);
nlohmann::ordered_json encode(const DivaderaEffect& value);
nlohmann::ordered_json encode(const DivaderaProjectile& value);
nlohmann::ordered_json encode(const DivaderaSnapshot& value);

// T cannot be deduced from the argument, so callers name it, as in decode<DivaderaSnapshot>(json),
// and must check the result before reading its value.
template <typename T>
std::expected<T, DecodingError> decode(const nlohmann::json& json);

}  // namespace Orvanta::Arena
