/*
 * Converts the arena's records to and from JSON and judges whether a fighter or snapshot holds
 * values within range. Each record has one field list, a template that hands every key and member
 * to a visitor. Encoder and Decoder are the two visitors, so both directions share the same keys.
 * Nested records recurse through encode and decode, and enums travel as text from the name tables.
 * Decoding checks only presence, type and number fit; it does not call isPlausible, so the range
 * rules are a separate step for the caller to run on the decoded value.
 */
#include "app/games/arena-engine/DivaderaRecords.h"

#include "app/games/arena-engine/DivaderaMessages.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace Orvanta::Arena {

// Decoder::read calls decode<T> for nested records, and an explicit specialization must be
// declared before the first use that would instantiate it. The definitions come from the macro at
// the end of the file, so a record newly used as a field or list element needs its declaration
// ahead of that use.
template <> std::expected<DivaderaInput, DecodingError> decode<DivaderaInput>(const nlohmann::json&);
template <> std::expected<DivaderaFighter, DecodingError> decode<DivaderaFighter>(const nlohmann::json&);
template <> std::expected<DivaderaItem, DecodingError> decode<DivaderaItem>(const nlohmann::json&);
template <> std::expected<DivaderaEffect, DecodingError> decode<DivaderaEffect>(const nlohmann::json&);
template <> std::expected<DivaderaProjectile, DecodingError> decode<DivaderaProjectile>(const nlohmann::json&);
template <> std::expected<DivaderaSnapshot, DecodingError> decode<DivaderaSnapshot>(const nlohmann::json&);

namespace {

// In each table the position is the enum's numeric value: rawValue indexes by it and fromName
// casts the index back. Reordering a table without its enum changes what existing JSON means, so
// entries must follow the enumerators' order.
constexpr std::array<std::string_view, 4> heroNames{"fox", "moth", "robot", "golem"};
constexpr std::array<std::string_view, 3> stageNames{"shrine", "grove", "foundry"};
constexpr std::array<std::string_view, 5> aimNames{"neutral", "left", "right", "up", "down"};
constexpr std::array<std::string_view, 3> itemNames{"star", "heart", "hammer"};
constexpr std::array<std::string_view, 10> effectNames{"hit",    "jump",    "knockout", "pickup",  "shield",
                                                       "cast",   "counter", "impact",   "landing", "dash"};
constexpr std::array<std::string_view, 14> moveNames{
    "neutral",    "side",       "up",      "down",  "neutralSpecial", "sideSpecial", "upSpecial",
    "downSpecial", "hammer",    "neutralAir", "forwardAir", "backAir", "upAir", "downAir"};
constexpr std::array<std::string_view, 10> shotNames{"star", "foxfire", "moon",  "pulse",  "fist",
                                                     "mine", "boulder", "root", "vortex", "shockwave"};

// Picks the table at compile time. The last branch takes whatever type is left, so a new enum
// needs its own branch or it would be read with the shot names.
template <typename E>
constexpr const auto& namesOf() {
  if constexpr (std::is_same_v<E, DivaderaHero>) return heroNames;
  else if constexpr (std::is_same_v<E, DivaderaStage>) return stageNames;
  else if constexpr (std::is_same_v<E, DivaderaAim>) return aimNames;
  else if constexpr (std::is_same_v<E, DivaderaItemKind>) return itemNames;
  else if constexpr (std::is_same_v<E, DivaderaEffectKind>) return effectNames;
  else if constexpr (std::is_same_v<E, DivaderaMove>) return moveNames;
  else return shotNames;
}

// Linear, case-sensitive search. For DivaderaHero "moth" is found at index 1 and becomes the
// enumerator with value 1, while "Moth" gives nullopt, which read reports as corrupted data.
template <typename E>
std::optional<E> fromName(std::string_view text) {
  const auto& names = namesOf<E>();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == text) return static_cast<E>(i);
  return std::nullopt;
}

template <typename T>
constexpr bool isEnum = std::is_enum_v<T>;

// Field lists shared by encoding and decoding, in declaration order.
template <typename R, typename V>
void inputFields(R& r, V& v) {
  // R is const when encoding and mutable when decoding, so one list serves both. The order here is
  // the key order of the output, and on decoding it decides which of several bad fields is
  // reported.
  v("axis", r.axis);
  v("jump", r.jump);
  v("attack", r.attack);
  v("special", r.special);
  v("shield", r.shield);
  v("roll", r.roll);
  v("down", r.down);
  v("up", r.up);
  v("attackAim", r.attackAim);
  v("specialAim", r.specialAim);
}

template <typename R, typename V>
void fighterFields(R& r, V& v) {
  // A key renamed or dropped here changes both directions at once. JSON written before the change
  // then fails to decode, unless the member is optional, in which case it just comes back empty.
  v("hero", r.hero);
  v("x", r.x);
  v("y", r.y);
  v("vx", r.vx);
  v("vy", r.vy);
  v("facing", r.facing);
  v("damage", r.damage);
  v("shield", r.shield);
  v("stocks", r.stocks);
  v("jumps", r.jumps);
  v("grounded", r.grounded);
  v("shielding", r.shielding);
  v("recovered", r.recovered);
  v("stun", r.stun);
  v("invincible", r.invincible);
  v("respawn", r.respawn);
  v("roll", r.roll);
  v("cooldown", r.cooldown);
  v("attack", r.attack);
  v("hitMask", r.hitMask);
  v("drop", r.drop);
  v("travel", r.travel);
  v("move", r.move);
  v("attackAir", r.attackAir);
  v("fired", r.fired);
  v("counterUsed", r.counterUsed);
  v("hitPause", r.hitPause);
  v("landingLag", r.landingLag);
  v("crouching", r.crouching);
  v("jumpBuffer", r.jumpBuffer);
  v("coyote", r.coyote);
  v("landingPulse", r.landingPulse);
  v("attackBuffer", r.attackBuffer);
  v("shieldStun", r.shieldStun);
  v("bufferedAim", r.bufferedAim);
  v("bufferedSpecial", r.bufferedSpecial);
  v("fastFalling", r.fastFalling);
  v("item", r.item);
  // A nested record: it is written as an object of its own through encode and read back through
  // decode.
  v("previous", r.previous);
}

template <typename R, typename V>
void itemFields(R& r, V& v) {
  v("id", r.id);
  v("kind", r.kind);
  v("x", r.x);
  v("y", r.y);
  v("life", r.life);
}

template <typename R, typename V>
void effectFields(R& r, V& v) {
  v("id", r.id);
  v("kind", r.kind);
  v("x", r.x);
  v("y", r.y);
  v("life", r.life);
  v("player", r.player);
  v("duration", r.duration);
  v("angle", r.angle);
  v("power", r.power);
}

template <typename R, typename V>
void projectileFields(R& r, V& v) {
  v("x", r.x);
  v("y", r.y);
  v("vx", r.vx);
  v("life", r.life);
  v("owner", r.owner);
  v("vy", r.vy);
  v("age", r.age);
  v("kind", r.kind);
  v("hitMask", r.hitMask);
}

template <typename R, typename V>
void snapshotFields(R& r, V& v) {
  v("match", r.match);
  v("stage", r.stage);
  v("fighters", r.fighters);
  v("items", r.items);
  v("effects", r.effects);
  v("projectiles", r.projectiles);
  v("elapsed", r.elapsed);
  v("countdown", r.countdown);
  v("remaining", r.remaining);
  v("finished", r.finished);
  // Optional, so the key is left out while there is no winner. When present it is an index into
  // fighters, which isPlausible checks.
  v("winner", r.winner);
}

template <typename R, typename V>
void controlsFields(R& r, V& v) {
  v("match", r.match);
  v("input", r.input);
  v("presses", r.presses);
  v("aims", r.aims);
}

template <typename R, typename V>
void frameFields(R& r, V& v) {
  v("state", r.state);
  v("running", r.running);
}

template <typename R, typename V>
void commandFields(R& r, V& v) {
  v("match", r.match);
  v("name", r.name);
  v("hero", r.hero);
}

struct Encoder {
  // ordered_json keeps insertion order, so the output follows the field list rather than being
  // sorted by key.
  nlohmann::ordered_json object = nlohmann::ordered_json::object();

  template <typename T>
  static nlohmann::ordered_json value(const T& v) {
    // Enums go first and become their names; scalars and strings pass through unchanged. Whatever
    // remains is taken to be a record and needs an encode overload.
    if constexpr (isEnum<T>) return std::string(rawValue(v));
    else if constexpr (std::is_same_v<T, KestrelwoodCore::UUID>) return v.uuidString();
    else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, bool> || std::is_integral_v<T> ||
                       std::is_same_v<T, std::string>)
      return v;
    else return encode(v);
  }
  template <typename T>
  void operator()(std::string_view key, const std::optional<T>& v) {
    // An empty optional writes no key at all, not a null. Decoder accepts both forms as empty.
    if (v) object[std::string(key)] = value(*v);
  }
  template <typename T>
  void operator()(std::string_view key, const std::vector<T>& v) {
    // The array is written even when it has no elements, because Decoder treats a missing list as
    // an error.
    auto array = nlohmann::ordered_json::array();
    for (const auto& e : v) array.push_back(value(e));
    object[std::string(key)] = std::move(array);
  }
  template <typename T>
  void operator()(std::string_view key, const T& v) {
    object[std::string(key)] = value(v);
  }
};

// Reads the fields of one object, keeping the first failure; the caller
// returns it once every field has been visited.
struct Decoder {
  // Points into the caller's JSON without owning it, so that value must outlive the decoder. It
  // stays null when the input is not an object, and error is then already set.
  const nlohmann::json* object = nullptr;
  std::optional<DecodingError> error;

  explicit Decoder(const nlohmann::json& json) {
    if (json.is_object()) object = &json;
    else error = KestrelwoodCore::typeMismatch("", "a keyed object");
  }

  void fail(DecodingError e) {
    if (!error) error = std::move(e);
  }
  // Lookup for optional fields: a missing key and an explicit null look the same and neither is a
  // failure.
  const nlohmann::json* find(std::string_view key) const {
    if (!object) return nullptr;
    auto it = object->find(key);
    if (it == object->end() || it->is_null()) return nullptr;
    return &*it;
  }
  const nlohmann::json* required(std::string_view key) {
    // After the first failure every later required field stops here, so the remaining visits do no
    // work and cannot replace the error.
    if (!object || error) return nullptr;
    auto it = object->find(key);
    // The comma expression records the failure and then yields nullptr, which tells the caller to
    // leave its output alone.
    if (it == object->end()) return fail(KestrelwoodCore::keyNotFound(key)), nullptr;
    if (it->is_null()) return fail({DecodingError::Kind::valueNotFound, std::string(key), "Found null."}), nullptr;
    return &*it;
  }

  template <typename T>
  void read(const nlohmann::json& j, std::string_view key, T& out) {
    // The bool branch must come before the integral one, since bool is itself an integral type. No
    // kind is converted to another: 1 is refused for a bool and true for a number. A double does
    // accept a JSON integer, so 3 reads as 3.0.
    if constexpr (std::is_same_v<T, double>) {
      if (!j.is_number()) return fail(KestrelwoodCore::typeMismatch(key, "a Double"));
      out = j.get<double>();
    } else if constexpr (std::is_same_v<T, bool>) {
      if (!j.is_boolean()) return fail(KestrelwoodCore::typeMismatch(key, "a Bool"));
      out = j.get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (!j.is_string()) return fail(KestrelwoodCore::typeMismatch(key, "a String"));
      out = j.get<std::string>();
    } else if constexpr (std::is_integral_v<T>) {
      // A whole number only: 3.7 is refused rather than cut to 3.
      if (j.is_number_integer()) {
        // The stored signedness picks the getter, so a large unsigned value is not seen as
        // negative. The range test runs before narrowing: 3000000000 for a 32-bit int exceeds
        // 2147483647 and is reported instead of wrapping.
        const auto wide = j.is_number_unsigned() ? static_cast<long double>(j.get<std::uint64_t>())
                                                 : static_cast<long double>(j.get<std::int64_t>());
        if (wide < static_cast<long double>(std::numeric_limits<T>::min()) ||
            wide > static_cast<long double>(std::numeric_limits<T>::max()))
          return fail(KestrelwoodCore::dataCorrupted(key, "Parsed JSON number does not fit in Int."));
        out = static_cast<T>(j.get<std::int64_t>());
      } else if (j.is_number_float()) {
        // A number written as 3.0 or 1e2 parses as floating point even though it is whole.
        // Truncation leaves it unchanged, so it is accepted as 3 or 100.
        const double d = j.get<double>();
        if (!std::isfinite(d) || d != std::trunc(d) || d < static_cast<double>(std::numeric_limits<T>::min()) ||
            d > static_cast<double>(std::numeric_limits<T>::max()))
          return fail(KestrelwoodCore::dataCorrupted(key, "Parsed JSON number does not fit in Int."));
        out = static_cast<T>(d);
      } else {
        return fail(KestrelwoodCore::typeMismatch(key, "an Int"));
      }
    } else if constexpr (isEnum<T>) {
      if (!j.is_string()) return fail(KestrelwoodCore::typeMismatch(key, "a String"));
      auto value = fromName<T>(j.get_ref<const std::string&>());
      if (!value) return fail(KestrelwoodCore::dataCorrupted(key, "Cannot initialize from invalid raw value"));
      out = *value;
    } else if constexpr (std::is_same_v<T, KestrelwoodCore::UUID>) {
      if (!j.is_string()) return fail(KestrelwoodCore::typeMismatch(key, "a String"));
      auto value = KestrelwoodCore::UUID::parse(j.get_ref<const std::string&>());
      if (!value) return fail(KestrelwoodCore::dataCorrupted(key, "Attempted to decode UUID from invalid UUID string."));
      out = *value;
    } else {
      // The nested decoder's error is passed on as it is; the outer key is not added to it.
      auto value = decode<T>(j);
      if (!value) return fail(value.error());
      out = std::move(*value);
    }
  }

  template <typename T>
  void operator()(std::string_view key, std::optional<T>& out) {
    // Cleared first, so a missing or null key ends as empty. The value is read into a temporary
    // and moved in only if no error arose, so a half-read value never shows.
    out.reset();
    if (error) return;
    if (const auto* j = find(key)) {
      T value{};
      read(*j, key, value);
      if (!error) out = std::move(value);
    }
  }
  template <typename T>
  void operator()(std::string_view key, std::vector<T>& out) {
    const auto* j = required(key);
    if (!j) return;
    if (!j->is_array()) return fail(KestrelwoodCore::typeMismatch(key, "an Array"));
    out.clear();
    // Caps only the memory set aside up front, since the length comes from the input. A list of 5
    // reserves 5; a list of 1000 reserves 64, grows as it goes and is still read whole. Limits on
    // list length belong to isPlausible.
    out.reserve(std::min<std::size_t>(j->size(), 64));
    for (const auto& element : *j) {
      T value{};
      read(element, key, value);
      if (error) return;
      out.push_back(std::move(value));
    }
  }
  template <typename T>
  void operator()(std::string_view key, T& out) {
    if (const auto* j = required(key)) read(*j, key, out);
  }
};

template <typename T, typename Fields>
nlohmann::ordered_json encodeWith(const T& value, Fields fields) {
  Encoder encoder;
  fields(value, encoder);
  return std::move(encoder.object);
}

// Members start from T{} and are filled field by field; on any failure the partial value is
// dropped and only the error returned. Keys that no field list names are ignored.
template <typename T, typename Fields>
std::expected<T, DecodingError> decodeWith(const nlohmann::json& json, Fields fields) {
  Decoder decoder(json);
  T value{};
  if (!decoder.error) fields(value, decoder);
  if (decoder.error) return std::unexpected(*decoder.error);
  return value;
}

// NaN and infinities fail both helpers. finiteBelow excludes its bound and works on the magnitude,
// so 50 and -50 both fail a bound of 50, while within includes both ends.
bool finiteBelow(double v, double bound) { return std::isfinite(v) && std::fabs(v) < bound; }
bool within(double v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; }

// These arrays have static storage, so the spans returned by platforms stay valid for the whole
// run.
constexpr DivaderaPlatform shrinePlatforms[] = {{0, 0, 18}, {-5, 3.2, 4}, {5, 3.2, 4}, {0, 6, 4}};
constexpr DivaderaPlatform grovePlatforms[] = {{0, 0, 17}, {-5.5, 3, 4}, {4, 4.5, 5}};
constexpr DivaderaPlatform foundryPlatforms[] = {{-5, 0, 7}, {5, 0, 7}, {0, 2.6, 4}, {-6, 5.4, 3}, {6, 5.4, 3}};

}  // namespace

// There is no bounds check, so the value must be a real enumerator; decoded enums are, because
// fromName only returns table positions. The view refers to a string literal and does not expire.
std::string_view rawValue(DivaderaHero value) { return heroNames[static_cast<std::size_t>(value)]; }
std::string_view rawValue(DivaderaStage value) { return stageNames[static_cast<std::size_t>(value)]; }
std::string_view rawValue(DivaderaAim value) { return aimNames[static_cast<std::size_t>(value)]; }
std::string_view rawValue(DivaderaItemKind value) { return itemNames[static_cast<std::size_t>(value)]; }
std::string_view rawValue(DivaderaEffectKind value) { return effectNames[static_cast<std::size_t>(value)]; }
std::string_view rawValue(DivaderaMove value) { return moveNames[static_cast<std::size_t>(value)]; }
std::string_view rawValue(DivaderaShot value) { return shotNames[static_cast<std::size_t>(value)]; }

std::span<const DivaderaPlatform> platforms(DivaderaStage stage) {
  switch (stage) {
    case DivaderaStage::shrine: return shrinePlatforms;
    case DivaderaStage::grove: return grovePlatforms;
    case DivaderaStage::foundry: return foundryPlatforms;
  }
  // Reached only by a value outside the three enumerators, which gets the shrine layout.
  return shrinePlatforms;
}

bool DivaderaFighter::isPlausible() const {
  // A coarse first pass that throws out NaN and infinities. For facing and travel it is the only
  // check; the other members listed meet a tighter range below.
  for (double v : {x, y, vx, vy, facing, damage, shield, stun, invincible, respawn, roll, cooldown, attack, drop,
                   travel, hitPause, landingLag, jumpBuffer, coyote, landingPulse, attackBuffer, shieldStun})
    if (!finiteBelow(v, 10'000'000)) return false;
  if (!(std::fabs(x) < 50 && y >= -30 && y <= 40 && std::fabs(vx) <= 100 && std::fabs(vy) <= 100)) return false;
  if (!(within(damage, 0, 999) && within(shield, 0, 100))) return false;
  // A mask of at most 15 uses only the four lowest bits, in line with the limit of four fighters
  // in a snapshot.
  if (stocks < 0 || stocks > 3 || jumps < 0 || jumps > 2 || hitMask < 0 || hitMask > 15) return false;
  for (double t : {stun, invincible, respawn, roll, cooldown, attack, drop, hitPause, landingLag, jumpBuffer, coyote,
                   landingPulse, shieldStun})
    if (!within(t, 0, 10)) return false;
  // attackBuffer is kept out of the timer loop because its ceiling is 0.14 rather than 10: a value
  // of 0.2 would pass there but fails here. previous.axis is in neither loop, so within also has
  // to reject NaN for it.
  return within(attackBuffer, 0, 0.14) && within(previous.axis, -1, 1);
}

bool DivaderaSnapshot::isPlausible() const {
  // Held as a signed int so that validIndex can compare it with the signed indices stored in the
  // records.
  const auto count = static_cast<int>(fighters.size());
  if (count < 2 || count > 4) return false;
  for (const auto& f : fighters)
    if (!f.isPlausible()) return false;
  // Size limits come before the walks below, so the id sets never hold more than 3 and 32 entries.
  if (items.size() > 3 || effects.size() > 32 || projectiles.size() > 12) return false;
  for (double v : {elapsed, countdown, remaining})
    if (!within(v, 0, 10000)) return false;
  // With three fighters the valid indices are 0 to 2, so a winner, effect player or projectile
  // owner of 3 makes the whole snapshot implausible.
  auto validIndex = [count](int i) { return i >= 0 && i < count; };
  if (winner && !validIndex(*winner)) return false;
  // Ids must be unique within their own list; insert reports false in second on a repeat. The two
  // sets are separate, so an item and an effect may share an id.
  std::set<std::int64_t> itemIDs, effectIDs;
  for (const auto& i : items)
    if (!itemIDs.insert(i.id).second) return false;
  for (const auto& e : effects)
    if (!effectIDs.insert(e.id).second) return false;
  for (const auto& i : items)
    if (i.id < 0 || !finiteBelow(i.x, 30) || !finiteBelow(i.y, 30) || !within(i.life, 0, 14)) return false;
  // duration has a floor of 0.1, so zero is refused, while life may run down to 0.
  for (const auto& e : effects)
    if (e.id < 0 || !finiteBelow(e.x, 50) || !finiteBelow(e.y, 40) || !within(e.life, 0, 2) ||
        !within(e.duration, 0.1, 2) || !within(e.angle, -7, 7) || !within(e.power, 0, 4) || !validIndex(e.player))
      return false;
  // Projectiles carry no id, so there is no duplicate check for them.
  for (const auto& p : projectiles)
    if (!finiteBelow(p.x, 50) || !finiteBelow(p.y, 40) || !within(p.vx, -35, 35) || !within(p.vy, -35, 35) ||
        !within(p.life, 0, 5) || !within(p.age, 0, 5) || p.hitMask < 0 || p.hitMask > 15 || !validIndex(p.owner))
      return false;
  return true;
}

// Generates the encode and decode pair for one record. A function template's name cannot be passed
// as a plain argument, so generic lambdas wrap it and let the record and visitor types be deduced
// at the call.
#define ORVANTA_ARENA_CODING(Type, fields)                                                         \
  nlohmann::ordered_json encode(const Type& value) {                                               \
    return encodeWith(value, [](const auto& r, auto& v) { fields(r, v); });                         \
  }                                                                                                \
  template <>                                                                                      \
  std::expected<Type, DecodingError> decode<Type>(const nlohmann::json& json) {                    \
    return decodeWith<Type>(json, [](auto& r, auto& v) { fields(r, v); });                          \
  }

// A new record needs a field list above and a line here. Constness of r in the encoding lambda
// keeps a field list from altering the record while it is written.
ORVANTA_ARENA_CODING(DivaderaInput, inputFields)
ORVANTA_ARENA_CODING(DivaderaFighter, fighterFields)
ORVANTA_ARENA_CODING(DivaderaItem, itemFields)
ORVANTA_ARENA_CODING(DivaderaEffect, effectFields)
ORVANTA_ARENA_CODING(DivaderaProjectile, projectileFields)
ORVANTA_ARENA_CODING(DivaderaSnapshot, snapshotFields)
ORVANTA_ARENA_CODING(DivaderaControls, controlsFields)
ORVANTA_ARENA_CODING(DivaderaFrame, frameFields)
ORVANTA_ARENA_CODING(DivaderaCommand, commandFields)

#undef ORVANTA_ARENA_CODING

}  // namespace Orvanta::Arena
