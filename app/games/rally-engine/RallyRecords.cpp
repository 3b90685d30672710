/*
 * Holds the rules and tables behind the rally's records: their names, physical values, validity
 * checks, setup geometry and JSON forms. Enum values index the tables directly, so a table's order
 * must follow its enum. Decoding runs through Reader, which reads on after a failure and reports
 * the first one; it checks types and shapes, while the gameplay ranges sit in the isValid methods,
 * which the decoders do not call. Setup geometry builds up in layers, from mountPoint to
 * moduleInertia to inertia, and from wheelMount to suspensionMounts.
 */
#include "app/games/rally-engine/RallyRecords.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "core/NumberFormat.h"

namespace Orvanta::Rally {

namespace {

template <typename E, std::size_t N>
std::optional<E> fromRaw(std::string_view text, const std::array<std::string_view, N>& names) {
  // The position in the table becomes the enum value: "trail" stands at index 2 of tireNames and
  // so gives the RallyTire numbered 2. The match is exact, including case, and an unknown text
  // gives nullopt.
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

// Whether UTF-8 `text` has at most `limit` user-perceived characters. A
// text of no more bytes than that passes without ICU; a longer one is walked
// by one character iterator per thread, opened once, so a racer's tuning
// read every step allocates nothing.
bool fitsCharacters(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return true;
  struct Closer {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
  };
  // An iterator carries a current text and position, so threads cannot share one. The pointer
  // closes it when the thread ends; if opening fails it stays null, and this thread uses the code
  // point count below from then on.
  thread_local const std::unique_ptr<UBreakIterator, Closer> characters = [] {
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* opened = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_FAILURE(status)) {
      ubrk_close(opened);
      opened = nullptr;
    }
    return std::unique_ptr<UBreakIterator, Closer>(opened);
  }();
  UErrorCode status = U_ZERO_ERROR;
  UText source = UTEXT_INITIALIZER;
  // Wraps the bytes without copying them. The length is passed because a string_view need not end
  // in a zero byte.
  utext_openUTF8(&source, text.data(), static_cast<int64_t>(text.size()), &status);
  if (characters && U_SUCCESS(status)) ubrk_setUText(characters.get(), &source, &status);
  std::size_t count = 0;
  if (characters && U_SUCCESS(status)) {
    // Each step from the start passes one character. The loop stops at limit + 1, which is enough
    // to know the answer, so a very long text is not walked to its end.
    ubrk_first(characters.get());
    while (count <= limit && ubrk_next(characters.get()) != UBRK_DONE) ++count;
    // The iterator keeps no pointer into a text that goes away.
    UErrorCode cleared = U_ZERO_ERROR;
    ubrk_setText(characters.get(), nullptr, 0, &cleared);
  } else {
    // Without ICU: code points, every byte but a continuation byte.
    count = static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
      // In well-formed text there are at least as many code points as perceived characters: an e
      // with a separate combining accent counts as 2. This path can therefore turn down a text
      // that ICU would accept.
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
  }
  utext_close(&source);
  return count <= limit;
}

// These tables serve both directions: rawValue indexes them and fromRaw searches them. Reordering
// one changes which enum value a name stands for, and changing a string changes the JSON that is
// written and accepted.
constexpr std::array<std::string_view, 5> stageNames{"desert", "canyon", "forest", "alpine", "savanna"};
constexpr std::array<std::string_view, 4> tireNames{"allTerrain", "sand", "trail", "studded"};
constexpr std::array<std::string_view, 5> slotNames{"engine", "suspension", "tires", "paint", "trim"};
constexpr std::array<std::string_view, 6> modifierNames{"responsive", "supple", "planted", "satin", "contrast", "numbered"};
// The titles, summaries, masses and sizes of modules further down follow this same order, so a new
// kind needs an entry at the same index in each.
constexpr std::array<std::string_view, 10> moduleNames{"compact", "standard", "torque", "booster", "wing",
                                                       "splitter", "fin", "liftWing", "activeWing", "activeSpoiler"};
constexpr std::array<std::string_view, 3> layoutNames{"front", "rear", "four"};
constexpr std::array<std::string_view, 14> eventNames{"horn", "recover", "light", "bump", "rustle", "rabbit", "tumble",
                                                      "countdown", "go", "win", "fall", "salvage", "boost", "splash"};
constexpr std::array<std::string_view, 5> materialNames{"gravel", "rock", "metal", "wood", "ice"};

// Reads keys of one object, keeping the first failure; the decoders return
// it once they have read every field.
class Reader {
 public:
  // Keeps a pointer to the json, which must therefore outlive the reader. For anything but an
  // object the pointer stays null, and later lookups return null without adding an error.
  explicit Reader(const nlohmann::json& json) {
    if (!json.is_object()) {
      error_ = KestrelwoodCore::typeMismatch("", "a keyed object");
    } else {
      object_ = &json;
    }
  }
  bool ok() const { return !error_; }
  // Call this after ok() has returned false; without a stored failure there is nothing to
  // dereference.
  const DecodingError& error() const { return *error_; }

  // A key holding null counts as absent, so the caller's default stays in place and no failure is
  // recorded.
  const nlohmann::json* optional(std::string_view key) {
    if (!object_) return nullptr;
    auto it = object_->find(key);
    if (it == object_->end() || it->is_null()) return nullptr;
    return &*it;
  }
  // Tells a missing key from one holding null by the kind of error. Both return null, which the
  // typed readers below accept.
  const nlohmann::json* required(std::string_view key) {
    if (!object_) return nullptr;
    auto it = object_->find(key);
    if (it == object_->end()) return fail(KestrelwoodCore::keyNotFound(key));
    if (it->is_null()) return fail({DecodingError::Kind::valueNotFound, std::string(key), "Found null."});
    return &*it;
  }

  double number(const nlohmann::json* v, std::string_view key) {
    // Null means that the lookup has already dealt with the absence, so the typed readers return a
    // neutral value in silence. That lets the decoders write number(required(key), key) without a
    // test in between.
    if (!v) return 0;
    if (!v->is_number()) return fail(KestrelwoodCore::typeMismatch(key, "a number")), 0.0;
    return v->get<double>();
  }
  std::int64_t integer(const nlohmann::json* v, std::string_view key) {
    if (!v) return 0;
    if (v->is_number_integer()) return v->get<std::int64_t>();
    if (v->is_number_float()) {
      const double d = v->get<double>();
      // A float passes if it is a whole number: 3.0 reads as 3 and 3.5 fails. The bound 9e18 lies
      // just under the largest 64-bit integer, about 9.22e18, so the cast cannot overflow.
      if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9e18) return static_cast<std::int64_t>(d);
      return fail(KestrelwoodCore::dataCorrupted(key, "Parsed JSON number does not fit in Int.")), 0;
    }
    return fail(KestrelwoodCore::typeMismatch(key, "an Int")), 0;
  }
  bool boolean(const nlohmann::json* v, std::string_view key) {
    if (!v) return false;
    if (!v->is_boolean()) return fail(KestrelwoodCore::typeMismatch(key, "a Bool")), false;
    return v->get<bool>();
  }
  std::string string(const nlohmann::json* v, std::string_view key) {
    if (!v) return {};
    if (!v->is_string()) return fail(KestrelwoodCore::typeMismatch(key, "a String")), std::string();
    return v->get<std::string>();
  }
  template <typename E, std::size_t N>
  E raw(const nlohmann::json* v, std::string_view key, const std::array<std::string_view, N>& names, E fallback) {
    // An optional enum key that is absent ends here with its fallback, whereas a present but
    // unknown name is a failure.
    if (!v) return fallback;
    if (!v->is_string()) return fail(KestrelwoodCore::typeMismatch(key, "a String")), fallback;
    auto value = fromRaw<E>(v->get_ref<const std::string&>(), names);
    if (!value) return fail(KestrelwoodCore::dataCorrupted(key, "Cannot initialize from invalid raw value.")), fallback;
    return *value;
  }
  std::vector<double> numbers(const nlohmann::json* v, std::string_view key, std::optional<std::size_t> count = {}) {
    std::vector<double> out;
    if (!v) return out;
    if (!v->is_array()) return fail(KestrelwoodCore::typeMismatch(key, "an array")), out;
    for (const auto& e : *v) {
      // Leaves at the first element that is not a number and returns what was read before it, so a
      // caller can receive a short list together with a recorded failure.
      if (!e.is_number()) return fail(KestrelwoodCore::typeMismatch(key, "a number")), out;
      out.push_back(e.get<double>());
    }
    if (count && out.size() != *count) {
      fail(KestrelwoodCore::dataCorrupted(key, "Unexpected number of components."));
    }
    return out;
  }
  Vec3 vector(const nlohmann::json* v, std::string_view key) {
    auto n = numbers(v, key, 3);
    // Tests the size again because numbers may return a short or long list after a failure;
    // indexing it blindly could run past its end.
    return n.size() == 3 ? Vec3{n[0], n[1], n[2]} : Vec3{};
  }
  Quat quaternion(const nlohmann::json* v, std::string_view key) {
    auto n = numbers(v, key, 4);
    // Components are ordered x, y, z, w as in the encoder. A wrong count falls back to the
    // identity rotation, though the recorded failure discards the record anyway.
    return n.size() == 4 ? Quat{n[0], n[1], n[2], n[3]} : Quat{};
  }
  RallyPlanar planar(const nlohmann::json* v, std::string_view key) {
    auto n = numbers(v, key, 2);
    return n.size() == 2 ? RallyPlanar{n[0], n[1]} : RallyPlanar{};
  }
  template <typename T>
  T record(const nlohmann::json* v) {
    if (!v) return T{};
    auto value = decode<T>(*v);
    // The inner error is kept as it is, so its key names the field inside the nested record and
    // not the field that holds it.
    if (!value) return fail(value.error()), T{};
    return *value;
  }
  template <typename T>
  std::vector<T> records(const nlohmann::json* v, std::string_view key) {
    std::vector<T> out;
    if (!v) return out;
    if (!v->is_array()) return fail(KestrelwoodCore::typeMismatch(key, "an array")), out;
    // One bad element stops the walk and fails the whole list; elements are not skipped.
    for (const auto& e : *v) {
      auto value = decode<T>(e);
      if (!value) return fail(value.error()), out;
      out.push_back(std::move(*value));
    }
    return out;
  }

  // The first failure wins: a part lacking its id and also holding a bad roll is reported for the
  // id. Returning nullptr lets the pointer lookups write return fail(...), while the value readers
  // add their neutral value after a comma.
  std::nullptr_t fail(DecodingError error) {
    if (!error_) error_ = std::move(error);
    return nullptr;
  }

 private:
  // Not owned; null when the value was not an object.
  const nlohmann::json* object_ = nullptr;
  std::optional<DecodingError> error_;
};

// The order of components here must match the order in which Reader's vector, quaternion and
// planar take them apart.
nlohmann::ordered_json array(Vec3 v) { return nlohmann::ordered_json::array({v.x, v.y, v.z}); }
nlohmann::ordered_json array(Quat q) { return nlohmann::ordered_json::array({q.x, q.y, q.z, q.w}); }
nlohmann::ordered_json array(RallyPlanar p) { return nlohmann::ordered_json::array({p.x, p.z}); }

// The limit itself is excluded, and NaN and infinities fail whatever the limit is.
bool finiteBelow(double v, double limit) { return std::isfinite(v) && std::fabs(v) < limit; }
bool finiteBelow(Vec3 v, double limit) {
  return finiteBelow(v.x, limit) && finiteBelow(v.y, limit) && finiteBelow(v.z, limit);
}

// The prefix of SplitMix64's finaliser the drops use.
std::uint64_t dropMix(std::uint64_t x) {
  // Unsigned arithmetic wraps by definition, so the mixing gives the same bits on every platform.
  const std::uint64_t y = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  return y ^ (y >> 27);
}

}  // namespace

// Stages ------------------------------------------------------------------

std::string_view rawValue(RallyStage stage) { return stageNames[static_cast<std::size_t>(stage)]; }
std::optional<RallyStage> rallyStageFromRawValue(std::string_view text) { return fromRaw<RallyStage>(text, stageNames); }

double relief(RallyStage stage) {
  // Each entry must be written as a double: the array's type is deduced from the list, and a bare
  // 1 beside 1.5 would not compile.
  constexpr std::array values{1.5, 1.5, 1.2, 1.8, 1.0};
  return values[static_cast<std::size_t>(stage)];
}

std::string_view title(RallyStage stage) {
  constexpr std::array<std::string_view, 5> titles{"Desert Ridge", "Canyon Run", "Pine Forest", "Alpine Pass",
                                                   "Savanna Sprint"};
  return titles[static_cast<std::size_t>(stage)];
}

std::string_view description(RallyStage stage) {
  constexpr std::array<std::string_view, 5> lines{
      "Open cliffs \u00b7 cacti, mesquite, jackrabbits",
      "Rolling dips & bumps \u00b7 broken canyon ridge \u00b7 splash puddles",
      "Open cliffs \u00b7 pines, boulders, ferns, foxes",
      "Open cliffs \u00b7 firs, ice rocks, snowballs, marmots",
      "Open cliffs \u00b7 acacias, termite mounds, grass, gazelles"};
  return lines[static_cast<std::size_t>(stage)];
}

template <>
std::expected<RallyStage, DecodingError> decode<RallyStage>(const nlohmann::json& json) {
  if (!json.is_string()) return std::unexpected(KestrelwoodCore::typeMismatch("", "a String"));
  auto stage = rallyStageFromRawValue(json.get_ref<const std::string&>());
  if (!stage) return std::unexpected(KestrelwoodCore::dataCorrupted("", "Cannot initialize RallyStage from invalid String value."));
  return *stage;
}

// Tires and parts ---------------------------------------------------------

std::string_view rawValue(RallyTire tire) { return tireNames[static_cast<std::size_t>(tire)]; }
std::optional<RallyTire> rallyTireFromRawValue(std::string_view text) { return fromRaw<RallyTire>(text, tireNames); }

double grip(RallyTire tire, RallyStage stage) {
  // Rows are tires and columns are stages, in the order of their name tables. The all-terrain row
  // is the neutral 1.0; studded tires reach 1.12 on the alpine stage, where sand tires drop to
  // 0.86.
  constexpr double table[4][5] = {{1.0, 1.0, 1.0, 1.0, 1.0},
                                  {1.1, 1.1, 0.94, 0.86, 0.94},
                                  {0.97, 0.97, 1.1, 0.94, 1.1},
                                  {0.89, 0.89, 0.97, 1.12, 0.89}};
  return table[static_cast<int>(tire)][static_cast<int>(stage)];
}

std::string_view rawValue(RallyPartSlot slot) { return slotNames[static_cast<std::size_t>(slot)]; }
std::string_view rawValue(RallyPartModifier modifier) { return modifierNames[static_cast<std::size_t>(modifier)]; }
std::optional<RallyPartSlot> rallyPartSlotFromRawValue(std::string_view text) {
  return fromRaw<RallyPartSlot>(text, slotNames);
}
std::optional<RallyPartModifier> rallyPartModifierFromRawValue(std::string_view text) {
  return fromRaw<RallyPartModifier>(text, modifierNames);
}

bool isCosmetic(RallyPartSlot slot) { return slot == RallyPartSlot::paint || slot == RallyPartSlot::trim; }

// Gives the three modifiers a slot may carry. isValid checks against this list and salvage picks
// from it by index, so a new order changes which parts the same seeds yield.
std::array<RallyPartModifier, 3> modifiers(RallyPartSlot slot) {
  if (isCosmetic(slot)) return {RallyPartModifier::satin, RallyPartModifier::contrast, RallyPartModifier::numbered};
  return {RallyPartModifier::responsive, RallyPartModifier::supple, RallyPartModifier::planted};
}

std::string_view partName(RallyPartSlot slot) {
  constexpr std::array<std::string_view, 5> names{"Airbox", "Damper kit", "Tread compound", "Livery", "Body accessory"};
  return names[static_cast<std::size_t>(slot)];
}

bool RallyPart::isValid() const {
  if (id.empty() || !fitsCharacters(id, 80)) return false;
  if (!std::isfinite(roll) || roll < 0 || roll > 1) return false;
  // Six variants, matching the remainder by 6 that salvage draws.
  if (variant < 0 || variant > 5) return false;
  // A modifier must belong to its slot's family, so a paint part marked supple is invalid even
  // though both names are known.
  const auto allowed = modifiers(slot);
  return std::find(allowed.begin(), allowed.end(), modifier) != allowed.end();
}

bool partsAreValid(const std::vector<RallyPart>& parts) {
  return std::all_of(parts.begin(), parts.end(), [](const RallyPart& p) { return p.isValid(); });
}

std::string RallyPart::handlingSummary() const {
  std::string name(rawValue(modifier));
  // Raises the first letter by plain ASCII arithmetic, which holds because the modifier names
  // start in lower case. Supple on a suspension part reads "Supple Damper kit".
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name + " " + std::string(partName(slot));
}

std::string RallyPart::effectSummary() const {
  constexpr std::string_view dot = " \u00b7 ";
  switch (slot) {
    case RallyPartSlot::paint: return "Paint finish " + std::to_string(variant + 1) + std::string(dot) + "cosmetic only";
    case RallyPartSlot::trim: {
      constexpr std::array<std::string_view, 3> names{"Rear wing", "Rally antenna", "Roof light pod"};
      // The double remainder keeps the index within 0 to 2 for an unchecked variant too: 4 gives
      // 1, the antenna, and -1 gives (-1 + 3) % 3 = 2, the light pod.
      return std::string(names[static_cast<std::size_t>(((variant % 3) + 3) % 3)]) + std::string(dot) + "cosmetic only";
    }
    default: break;
  }
  // Repeats the formulas of tuning in percent, and the two must change together. A suspension roll
  // of 0.5 shows 3 * 0.5 + 1 = 2.5 percent, and tuning adds 0.025 to the damping for it.
  const double percent = slot == RallyPartSlot::suspension ? 3 * roll + 1 : 1.5 * roll + 0.5;
  const char* word = slot == RallyPartSlot::engine ? "engine force" : slot == RallyPartSlot::suspension ? "damping" : "grip";
  const char* bonus = modifier == RallyPartModifier::responsive ? "+1% steering response"
                      : modifier == RallyPartModifier::supple   ? "+1% damping"
                                                                : "+0.5% grip";
  // Not printf: the program's locale may write a decimal comma.
  return "+" + KestrelwoodCore::formatFixed(percent, 1) + "% " + word + std::string(dot) + bonus;
}

// Draws a part purely from seed, crate and player, so the same three always give the same slot,
// roll, modifier and variant; the id is merely attached. The draws form a chain, and adding one or
// changing their order would change later results.
RallyPart RallyPart::salvage(std::int64_t seed, std::int64_t crate, std::int64_t player, std::string id) {
  constexpr std::uint64_t M = 6364136223846793005ull, C = 1442695040888963407ull;
  const std::uint64_t a = static_cast<std::uint64_t>(crate) + 1, b = static_cast<std::uint64_t>(player) + 1;
  // The casts to unsigned make overflow wrap instead of being undefined, which also allows
  // negative seeds. The + 1 on crate and player gives index 0 a contribution of its own.
  const std::uint64_t s1 = (static_cast<std::uint64_t>(seed) + a * 0x9E3779B97F4A7C15ull + b * 7919) * M + C;
  RallyPart part;
  part.id = std::move(id);
  // The state is mixed before the remainder is taken, because the low bits of a linear
  // congruential sequence repeat in short cycles.
  part.slot = allRallyPartSlots[dropMix(s1) % 5];
  const std::uint64_t s2 = s1 * M + C;
  // The remainder runs from 0 to 10000, so rolls come in steps of 0.0001 and include both 0 and 1:
  // 2500 gives 0.25.
  part.roll = static_cast<double>(dropMix(s2) % 10001) / 10000;
  const std::uint64_t s3 = s2 * M + C;
  // Uses the slot drawn above to choose the family, so the modifier fits the slot and isValid
  // accepts the pair.
  part.modifier = modifiers(part.slot)[dropMix(s3) % 3];
  const std::uint64_t s4 = s3 * M + C;
  part.variant = static_cast<int>(dropMix(s4) % 6);
  return part;
}

RallyTuning tuning(const std::vector<RallyPart>& parts) {
  RallyTuning t;
  for (const auto& part : parts) {
    // An invalid part adds nothing instead of failing the whole list, so a bad roll never reaches
    // the sums.
    if (!part.isValid()) continue;
    switch (part.slot) {
      case RallyPartSlot::engine: t.engine += (1.5 * part.roll + 0.5) / 100; break;
      case RallyPartSlot::suspension: t.damping += (3 * part.roll + 1) / 100; break;
      case RallyPartSlot::tires: t.grip += (1.5 * part.roll + 0.5) / 100; break;
      case RallyPartSlot::paint:
      // Continues the loop rather than leaving the switch, so a cosmetic part skips the modifier
      // bonus as well.
      case RallyPartSlot::trim: continue;
    }
    switch (part.modifier) {
      case RallyPartModifier::planted: t.grip += 0.005; break;
      // The modifier bonus comes on top of the slot's own: a supple suspension part with roll 1
      // adds 0.04 + 0.01 = 0.05 to the damping.
      case RallyPartModifier::supple: t.damping += 0.01; break;
      case RallyPartModifier::responsive: t.steering += 0.01; break;
      default: break;
    }
  }
  // The caps apply to the finished sums, so several parts that raise the same value cannot push it
  // past its limit.
  t.engine = std::min(t.engine, 1.03);
  t.grip = std::min(t.grip, 1.03);
  t.damping = std::min(t.damping, 1.05);
  t.steering = std::min(t.steering, 1.03);
  return t;
}

nlohmann::ordered_json encodeJSON(const RallyPart& part) {
  // An ordered object keeps its keys in the order of insertion, so the lines below fix the order
  // of the output.
  nlohmann::ordered_json j;
  j["id"] = part.id;
  j["slot"] = rawValue(part.slot);
  j["roll"] = part.roll;
  j["modifier"] = rawValue(part.modifier);
  j["variant"] = part.variant;
  return j;
}

template <>
std::expected<RallyPart, DecodingError> decode<RallyPart>(const nlohmann::json& json) {
  Reader r(json);
  RallyPart part;
  part.id = r.string(r.required("id"), "id");
  part.slot = r.raw(r.required("slot"), "slot", slotNames, RallyPartSlot::engine);
  part.roll = r.number(r.required("roll"), "roll");
  part.modifier = r.raw(r.required("modifier"), "modifier", modifierNames, RallyPartModifier::responsive);
  const auto variant = r.integer(r.required("variant"), "variant");
  // Checked on the 64-bit value, since the narrowing cast below would hide an overflow. The reader
  // carries on after the failure, but the part is then dropped in favour of the error.
  if (variant < INT32_MIN || variant > INT32_MAX) r.fail(KestrelwoodCore::dataCorrupted("variant", "Out of range."));
  part.variant = static_cast<int>(variant);
  if (!r.ok()) return std::unexpected(r.error());
  return part;
}

// Modules -----------------------------------------------------------------

std::string_view rawValue(RallyModuleKind kind) { return moduleNames[static_cast<std::size_t>(kind)]; }
std::optional<RallyModuleKind> rallyModuleKindFromRawValue(std::string_view text) {
  return fromRaw<RallyModuleKind>(text, moduleNames);
}

std::string_view title(RallyModuleKind kind) {
  constexpr std::array<std::string_view, 10> titles{"Compact engine", "Balanced engine", "Torque engine", "Boost engine",
                                                    "Downforce wing", "Splitter", "Stability fin", "Lift wing",
                                                    "Actuated lift wing", "Actuated spoiler"};
  return titles[static_cast<std::size_t>(kind)];
}

// The figures in these texts repeat values kept elsewhere: masses from mass, percentages from
// driveFactor, and the 2.5 and 10 seconds from boostThrust. A change there needs the same change
// here.
std::string_view summary(RallyModuleKind kind) {
  constexpr std::array<std::string_view, 10> lines{
      "90 kg \u00b7 94% drive force. Light and nimble.",
      "120 kg \u00b7 100% drive force. A balanced starting point.",
      "160 kg \u00b7 106% drive force. More pull, more weight.",
      "35 kg \u00b7 Hold B (P2: F7). 2.5 seconds of boost, 10 seconds to recharge. Two share one reservoir.",
      "18 kg \u00b7 Speed creates downforce and drag. Rear placement loads the rear tires.",
      "12 kg \u00b7 Mild downforce with less drag. Front placement loads the steering tires.",
      "10 kg \u00b7 Resists sideways airflow. Rear placement helps the vehicle track straight.",
      "28 kg \u00b7 A broad fixed wing generates lift at speed. Placement changes pitch and roll balance.",
      "34 kg \u00b7 Hinged flaps: W increases lift, S reduces lift or adds downforce. P2 uses \u2191/\u2193. Trim holds when released.",
      "24 kg \u00b7 Starts with downforce. W raises lift/reduces downforce; S adds downforce. P2 uses \u2191/\u2193. Trim holds when released."};
  return lines[static_cast<std::size_t>(kind)];
}

double mass(RallyModuleKind kind) {
  constexpr std::array values{90.0, 120.0, 160.0, 35.0, 18.0, 12.0, 10.0, 28.0, 34.0, 24.0};
  return values[static_cast<std::size_t>(kind)];
}

// Width, height and length in body axes. aeroLoads takes x times z as the wing area, so the fixed
// lift wing has 3.4 * 1.05 = 3.57, and moduleInertia treats the module as a box of this size.
Vec3 size(RallyModuleKind kind) {
  constexpr std::array<Vec3, 10> sizes{Vec3{0.42, 0.3, 0.65}, Vec3{0.42, 0.3, 0.65}, Vec3{0.42, 0.3, 0.65},
                                       Vec3{0.28, 0.28, 0.65}, Vec3{1.35, 0.1, 0.45},  Vec3{1.1, 0.07, 0.4},
                                       Vec3{0.08, 0.55, 0.65}, Vec3{3.4, 0.36, 1.05},  Vec3{3.2, 0.36, 1.0},
                                       Vec3{1.7, 0.3, 0.65}};
  return sizes[static_cast<std::size_t>(kind)];
}

bool isEngine(RallyModuleKind kind) {
  return kind == RallyModuleKind::compact || kind == RallyModuleKind::standard || kind == RallyModuleKind::torque;
}
bool isActuated(RallyModuleKind kind) {
  return kind == RallyModuleKind::activeWing || kind == RallyModuleKind::activeSpoiler;
}
// The groups nest: actuated kinds are lifting wings, and lifting wings are elevated. The plain
// wing is elevated without being a lifting one, so aeroLoads gives it downforce instead of
// computing an angle of attack.
bool isLiftingWing(RallyModuleKind kind) { return kind == RallyModuleKind::liftWing || isActuated(kind); }
bool isElevated(RallyModuleKind kind) { return kind == RallyModuleKind::wing || isLiftingWing(kind); }

// Resting angle in radians, to which aeroLoads adds up to 20 degrees of flap either way. The fixed
// wing sits at 12 degrees. The actuated spoiler sits at -10, so it presses down in level flow with
// no flap and reaches +10 at full positive flap. The last line covers the actuated wing with 6.
double incidence(RallyModuleKind kind) {
  if (kind == RallyModuleKind::liftWing) return 0.20943951023931953;
  if (kind == RallyModuleKind::activeSpoiler) return -0.17453292519943295;
  return 0.10471975511965977;
}

double driveFactor(RallyModuleKind kind) {
  switch (kind) {
    case RallyModuleKind::compact: return 0.94;
    case RallyModuleKind::standard: return 1.0;
    case RallyModuleKind::torque: return 1.06;
    // Kinds that are not engines give no drive, which agrees with the 0 that engineDriveFactor
    // returns for a setup without an engine.
    default: return 0;
  }
}

nlohmann::ordered_json encodeJSON(const RallyModule& module) {
  nlohmann::ordered_json j;
  j["id"] = module.id;
  j["kind"] = rawValue(module.kind);
  j["x"] = module.x;
  j["z"] = module.z;
  return j;
}

template <>
std::expected<RallyModule, DecodingError> decode<RallyModule>(const nlohmann::json& json) {
  Reader r(json);
  RallyModule module;
  const auto id = r.integer(r.required("id"), "id");
  if (id < INT32_MIN || id > INT32_MAX) r.fail(KestrelwoodCore::dataCorrupted("id", "Out of range."));
  module.id = static_cast<int>(id);
  module.kind = r.raw(r.required("kind"), "kind", moduleNames, RallyModuleKind::standard);
  module.x = r.number(r.required("x"), "x");
  module.z = r.number(r.required("z"), "z");
  if (!r.ok()) return std::unexpected(r.error());
  return module;
}

// Setup -------------------------------------------------------------------

std::string_view rawValue(RallyDriveLayout layout) { return layoutNames[static_cast<std::size_t>(layout)]; }
std::optional<RallyDriveLayout> rallyDriveLayoutFromRawValue(std::string_view text) {
  return fromRaw<RallyDriveLayout>(text, layoutNames);
}

// The one place where the limits of the adjustable fields are kept; isValid, settleParameters and
// set all walk it through the member pointers. It is built once and returned by reference.
const std::array<RallyParameter, 12>& RallySetup::parameters() {
  static const std::array<RallyParameter, 12> table{{
      {"Maximum steering angle", &RallySetup::maximumSteeringAngle, 10, 55, "\u00b0"},
      {"Steering sensitivity", &RallySetup::steeringSensitivity, 0.25, 2.5, "\u00d7"},
      {"Ride height", &RallySetup::rideHeight, 0.45, 1.5, "m"},
      {"Track width", &RallySetup::trackWidth, 0, 3.4, "m"},
      {"Wheelbase", &RallySetup::wheelbase, 2.0, 4.8, "m"},
      {"Wheel radius", &RallySetup::wheelRadius, 0.3, 0.8, "m"},
      {"Wheel width", &RallySetup::wheelWidth, 0.18, 0.65, "m"},
      {"Vehicle weight", &RallySetup::mass, 450, 1800, "kg"},
      {"Suspension stiffness", &RallySetup::stiffness, 12000, 60000, "N/m"},
      {"Body width", &RallySetup::bodyWidth, 0.35, 3.0, "m"},
      {"Body length", &RallySetup::bodyLength, 2.0, 5.5, "m"},
      {"Body height", &RallySetup::bodyHeight, 0.35, 1.25, "m"},
  }};
  return table;
}

bool RallySetup::isValid() const {
  for (const auto& p : parameters()) {
    // Reads the field that the table entry points at on this setup, so a new row in the table is
    // checked without a change here.
    const double v = this->*p.field;
    if (!std::isfinite(v) || v < p.minimum || v > p.maximum) return false;
  }
  if (!modulesAreValid()) return false;
  if (axles < 1 || axles > 4) return false;
  // Keeps the wheels of neighbouring axles from overlapping: three axles with radius 0.7 need 2 *
  // 0.7 * 2 = 2.8 of wheelbase. The small margin lets a wheelbase that fits exactly survive
  // rounding.
  if (2 * wheelRadius * (axles - 1) > wheelbase + 0.0001) return false;
  if (parts.size() > 5 || !partsAreValid(parts)) return false;
  std::set<RallyPartSlot> slots;
  for (const auto& part : parts) {
    // insert reports false for a slot already seen, so each slot holds at most one part.
    if (!slots.insert(part.slot).second) return false;
  }
  return true;
}

// Pulls in a value that lies outside its limit by rounding error alone, so that isValid does not
// reject it. A larger excess stays as it is, for isValid to find.
void RallySetup::settleParameters() {
  for (const auto& p : parameters()) {
    double& v = this->*p.field;
    if (!std::isfinite(v)) continue;
    const double clamped = clamp(v, p.minimum, p.maximum);
    // The largest power of two not above the value, and at least 1, scales the tolerance to the
    // spacing of doubles there. For the track width limit 3.4 it is 2, so the tolerance is 8 *
    // 2.22e-16 * 2, about 3.6e-15: 3.4000000000000004 settles to 3.4 and 3.5 is left alone.
    const double scale = std::exp2(std::floor(std::log2(std::max(std::fabs(clamped), 1.0))));
    if (std::fabs(clamped - v) <= 8 * 2.220446049250313e-16 * scale) v = clamped;
  }
}

void RallySetup::set(double RallySetup::*field, double value) {
  // NaN and infinities leave the setup unchanged, as does a field that has no row in the table.
  if (!std::isfinite(value)) return;
  for (const auto& p : parameters()) {
    if (p.field != field) continue;
    this->*field = clamp(value, p.minimum, p.maximum);
    // A larger wheel or a shorter wheelbase could make axles overlap, so the wheelbase grows to
    // fit: four axles with radius 0.7 raise 3.6 to 2 * 0.7 * 3 = 4.2. The cap 4.8 is the table's
    // own maximum, which four axles at the largest radius just reach.
    wheelbase = std::min(std::max(wheelbase, 2 * wheelRadius * (axles - 1)), 4.8);
    return;
  }
}

RallySetup RallySetup::preset(int index) {
  RallySetup s;
  struct Row {
    double rideHeight, trackWidth, wheelbase, wheelRadius, wheelWidth, mass, stiffness, bodyWidth, bodyLength, bodyHeight;
  };
  constexpr std::array<Row, 4> rows{{{0.55, 2.65, 3.7, 0.38, 0.45, 720, 32000, 2.15, 4.2, 0.4},
                                     {1.0, 2.6, 3.6, 0.64, 0.52, 1450, 40000, 2.2, 4.5, 1.1},
                                     {1.25, 2.8, 2.8, 0.7, 0.48, 1000, 29000, 1.8, 3.1, 0.8},
                                     {0.65, 1.9, 2.3, 0.36, 0.26, 520, 16000, 1.4, 2.5, 0.55}}};
  // Index 0 and negative indices give the default setup, and higher ones wrap: 7 % 5 = 2 picks the
  // second row. Steering, layout, axles, tire, parts and modules keep their defaults in all cases.
  const int r = index % 5;
  if (r < 1) return s;
  const Row& row = rows[static_cast<std::size_t>(r - 1)];
  s.rideHeight = row.rideHeight;
  s.trackWidth = row.trackWidth;
  s.wheelbase = row.wheelbase;
  s.wheelRadius = row.wheelRadius;
  s.wheelWidth = row.wheelWidth;
  s.mass = row.mass;
  s.stiffness = row.stiffness;
  s.bodyWidth = row.bodyWidth;
  s.bodyLength = row.bodyLength;
  s.bodyHeight = row.bodyHeight;
  return s;
}

std::vector<Vec3> RallySetup::wheelMounts() const {
  std::vector<Vec3> mounts;
  for (int wheel = 0; wheel < std::max(wheelCount(), 0); ++wheel) mounts.push_back(wheelMount(wheel));
  return mounts;
}

Vec3 RallySetup::wheelMount(int wheel) const {
  // Wheels are numbered side by side: the first axles indices lie at negative x, the rest at
  // positive x. With one wheel per axle they sit on the centre line.
  const double side = wheelsPerAxle() == 1 ? 0.0 : (wheel < axles ? -0.5 : 0.5);
  const int a = axles > 0 ? wheel % axles : 0;
  // Axle 0 is at the rear and the last one at the front, evenly spread. With two axles, track 2.6
  // and wheelbase 3.6, wheel 0 is at (-1.3, 0, -1.8) and wheel 3 at (1.3, 0, 1.8). A single axle
  // goes to the middle, as the spacing would divide by zero.
  const double z = axles == 1 ? 0.0 : (static_cast<double>(a) / (axles - 1) - 0.5) * wheelbase;
  return {trackWidth * side, 0, z};
}

std::array<Vec3, 3> RallySetup::suspensionMounts(int wheel) const {
  // An index outside the wheels falls back to the body centre instead of failing.
  const Vec3 m = wheel >= 0 && wheel < wheelCount() ? wheelMount(wheel) : Vec3{};
  const double side = wheelsPerAxle() == 1 ? 0 : 1;
  const double ax = bodyWidth * (m.x >= 0 ? 1 : -1) * side * 0.44;
  // A wheelbase may be longer than the body, so the mounts stop at 0.35 of its length. With the
  // 0.08 added below they end at 0.43, still inside the half length of 0.5.
  const double az = clamp(m.z, -0.35 * bodyLength, 0.35 * bodyLength);
  const double h = bodyHeight, l = bodyLength;
  // The upper point comes first, then the rear and front lower points.
  return {Vec3{ax, 0.2 * h, az}, Vec3{ax, -0.35 * h, az - 0.08 * l}, Vec3{ax, -0.35 * h, az + 0.08 * l}};
}

bool RallySetup::isSteered(int wheel) const {
  const int a = std::max(axles, 1);
  // Steers the front axle, which has the highest index. The double remainder handles negative
  // indices as well: with two axles, -1 becomes 1 and counts as front. With one axle each wheel
  // steers.
  return ((wheel % a) + a) % a == a - 1;
}

// Over the wheels of a valid setup the shares add up to 1: four-wheel drive with two axles of two
// wheels gives 0.25 each, front drive gives 0.5 to each front wheel. axles must not be zero here,
// as it is a divisor.
double RallySetup::driveShare(int wheel) const {
  const int perAxle = wheelsPerAxle();
  if (driveLayout == RallyDriveLayout::four) return 1.0 / (axles * perAxle);
  const int axle = wheel % axles;
  const bool driven = driveLayout == RallyDriveLayout::front ? axle == axles - 1 : axle == 0;
  if (!driven) return 0;
  return perAxle == 1 ? 1.0 : 0.5;
}

double RallySetup::effectiveMass() const {
  // The mass field counts a standard engine of 120 kg, which is taken out before the fitted
  // modules are added. A mass of 720 with a compact engine gives 720 - 120 + 90 = 690, and with a
  // standard engine it stays 720.
  double m = mass - 120;
  for (const auto& module : modules) m += Rally::mass(module.kind);
  if (leaningUnit) m += 70;
  return m;
}

Vec3 RallySetup::inertia() const {
  // With several axles the box reaches over the wheelbase if that is longer than the body; a
  // single axle has no wheelbase to count.
  const double L = axles == 1 ? std::max(bodyLength, 0.0) : std::max(bodyLength, wheelbase);
  const double W = std::max(trackWidth, bodyWidth);
  const double H = bodyHeight;
  const double k = (mass - 120) / 12;
  // The inertia of a solid box about its centre, for the mass without its engine. The modules are
  // added separately below, so an engine is not counted twice.
  Vec3 i{k * (L * L + H * H), k * (W * W + L * L), k * (W * W + H * H)};
  i += moduleInertia();
  if (leaningUnit) {
    // The same height above the body centre that leaningUnitTorque uses for the ballast. The 70 kg
    // matches the mass added in effectiveMass, so the three places must agree.
    const double lever = H * 0.5 + 0.55;
    const double r = (lever * lever + 0.2) * 70;
    i.x += r;
    i.z += r;
    i.y += 28;
  }
  return i;
}

// Over the first 0.18 of s the ride height eases down by a, then springs at once to a above normal
// and falls back in a straight line by 0.36. With ride height 1.0, a is 0.32: 1.0 sinks to 0.68,
// jumps to 1.32 and returns to 1.0.
double RallySetup::jumpRideHeight(double s) const {
  const double r = rideHeight;
  const double a = std::min(0.36 * r, 0.32);
  if (s < 0.18) {
    const double u = clamp(s / 0.18, 0, 1);
    return r - (3 - 2 * u) * u * u * a;
  }
  const double v = (s - 0.18) / 0.18;
  return r + (1 - std::min(v, 1.0)) * a;
}

bool RallySetup::modulesAreValid() const {
  if (modules.size() > 6) return false;
  std::set<int> ids;
  int engines = 0;
  for (const auto& m : modules) {
    // The cast turns a negative id into a huge number, so one comparison covers both ends of 0 to
    // 5.
    if (static_cast<unsigned>(m.id) > 5u) return false;
    if (!std::isfinite(m.x) || !std::isfinite(m.z) || std::fabs(m.x) > 1 || std::fabs(m.z) > 1) return false;
    ids.insert(m.id);
    if (isEngine(m.kind)) ++engines;
  }
  // Repeated ids collapse in the set, so a smaller set means a duplicate. moveModule finds a
  // module by id and would reach just the first of two.
  return ids.size() == modules.size() && engines <= 1 && boosterCount() <= 2;
}

double RallySetup::engineDriveFactor() const {
  for (const auto& m : modules) {
    if (isEngine(m.kind)) return driveFactor(m.kind);
  }
  // Without an engine the factor is 0, so a setup may be valid and still have no drive.
  return 0;
}

int RallySetup::boosterCount() const {
  return static_cast<int>(std::count_if(modules.begin(), modules.end(),
                                        [](const RallyModule& m) { return m.kind == RallyModuleKind::booster; }));
}

std::optional<int> RallySetup::addModule(RallyModuleKind kind) {
  if (isEngine(kind)) {
    for (auto& m : modules) {
      if (isEngine(m.kind)) {
        // A second engine replaces the first in place, keeping its id and position, so the rule of
        // one engine holds and the module limit does not apply.
        m.kind = kind;
        return m.id;
      }
    }
  }
  if (modules.size() > 5) return std::nullopt;
  const int boosters = boosterCount();
  if (kind == RallyModuleKind::booster && boosters >= 2) return std::nullopt;
  std::optional<int> id;
  // Takes the lowest free id, so the id of a removed module is used again. With at most five
  // modules present, one of the six ids is always free.
  for (int candidate = 0; candidate <= 5 && !id; ++candidate) {
    if (std::none_of(modules.begin(), modules.end(), [&](const RallyModule& m) { return m.id == candidate; })) {
      id = candidate;
    }
  }
  if (!id) return std::nullopt;
  RallyModule m{*id, kind, 0, 0};
  // Starting places as fractions of the half length, positive to the front: the splitter goes to
  // the nose, the fin and the spoilers to the tail. Kinds not listed stay at the centre.
  switch (kind) {
    case RallyModuleKind::splitter: m.z = 0.95; break;
    case RallyModuleKind::wing:
    case RallyModuleKind::fin:
    case RallyModuleKind::activeSpoiler: m.z = -0.8; break;
    case RallyModuleKind::booster:
      // The first booster goes to negative x and the second to the mirrored place, so the yaw
      // torques of an unmoved pair cancel in boostThrust.
      m.x = boosters == 0 ? -0.65 : 0.65;
      m.z = -0.8;
      break;
    default: break;
  }
  modules.push_back(m);
  return id;
}

void RallySetup::moveModule(int id, double x, double z) {
  if (!std::isfinite(x) || !std::isfinite(z)) return;
  for (auto& m : modules) {
    if (m.id != id) continue;
    // Snaps to steps of 0.05 and then limits to the body: 0.33 * 20 = 6.6 rounds to 7, which gives
    // 0.35, and 1.4 becomes 1. The result is always a position that modulesAreValid accepts.
    auto snap = [](double v) { return std::min(std::max(std::round(v * 20) / 20, -1.0), 1.0); };
    m.x = snap(x);
    m.z = snap(z);
    return;
  }
}

Vec3 RallySetup::mountPoint(double x, double z, RallyModuleKind kind) const {
  double y = 0;
  // An engine sits at the height of the body centre. Other modules rest on the roof by half their
  // own height, and elevated ones stand 0.28 higher: a wing on a body of height 0.4 is at 0.2 +
  // 0.05 + 0.28 = 0.53.
  if (!isEngine(kind)) y = bodyHeight * 0.5 + size(kind).y * 0.5 + (isElevated(kind) ? 0.28 : 0.0);
  return {x * bodyWidth * 0.5, y, z * bodyLength * 0.5};
}

Vec3 RallySetup::moduleInertia() const {
  Vec3 total;
  for (const auto& module : modules) {
    const double m = Rally::mass(module.kind);
    const Vec3 s = size(module.kind);
    const Vec3 p = mountPoint(module.x, module.z, module.kind);
    // The parallel axis rule: the module's own box inertia plus its mass times the squared
    // distance of its centre from the axis. A small module far out can therefore outweigh a heavy
    // engine near the centre.
    total.x += m * (p.y * p.y + p.z * p.z + (s.y * s.y + s.z * s.z) / 12);
    total.y += m * (p.x * p.x + p.z * p.z + (s.x * s.x + s.z * s.z) / 12);
    total.z += m * (p.x * p.x + p.y * p.y + (s.x * s.x + s.y * s.y) / 12);
  }
  return total;
}

nlohmann::ordered_json encodeJSON(const RallySetup& s) {
  nlohmann::ordered_json j;
  j["rideHeight"] = s.rideHeight;
  j["trackWidth"] = s.trackWidth;
  j["wheelbase"] = s.wheelbase;
  j["wheelRadius"] = s.wheelRadius;
  j["wheelWidth"] = s.wheelWidth;
  j["mass"] = s.mass;
  j["stiffness"] = s.stiffness;
  j["bodyWidth"] = s.bodyWidth;
  j["bodyLength"] = s.bodyLength;
  j["bodyHeight"] = s.bodyHeight;
  j["maximumSteeringAngle"] = s.maximumSteeringAngle;
  j["steeringSensitivity"] = s.steeringSensitivity;
  j["driveLayout"] = rawValue(s.driveLayout);
  j["axles"] = s.axles;
  j["tire"] = rawValue(s.tire);
  // The list is created even when there are no parts, so the key holds an empty array instead of
  // being left out.
  j["parts"] = nlohmann::ordered_json::array();
  for (const auto& p : s.parts) j["parts"].push_back(encodeJSON(p));
  j["leaningUnit"] = s.leaningUnit;
  j["modules"] = nlohmann::ordered_json::array();
  for (const auto& m : s.modules) j["modules"].push_back(encodeJSON(m));
  return j;
}

template <>
std::expected<RallySetup, DecodingError> decode<RallySetup>(const nlohmann::json& json) {
  Reader r(json);
  RallySetup s;
  // These ten keys must be present. The loop goes through member pointers, so each key stands
  // beside the field it fills.
  for (auto [key, field] : std::initializer_list<std::pair<const char*, double RallySetup::*>>{
           {"rideHeight", &RallySetup::rideHeight},   {"trackWidth", &RallySetup::trackWidth},
           {"wheelbase", &RallySetup::wheelbase},     {"wheelRadius", &RallySetup::wheelRadius},
           {"wheelWidth", &RallySetup::wheelWidth},   {"mass", &RallySetup::mass},
           {"stiffness", &RallySetup::stiffness},     {"bodyWidth", &RallySetup::bodyWidth},
           {"bodyLength", &RallySetup::bodyLength},   {"bodyHeight", &RallySetup::bodyHeight}}) {
    s.*field = r.number(r.required(key), key);
  }
  // From here on a key may be missing: the member's default, or the fallback given to raw, then
  // stands. A key that is present with the wrong type still fails the decode.
  if (auto v = r.optional("maximumSteeringAngle")) s.maximumSteeringAngle = r.number(v, "maximumSteeringAngle");
  if (auto v = r.optional("steeringSensitivity")) s.steeringSensitivity = r.number(v, "steeringSensitivity");
  s.driveLayout = r.raw(r.optional("driveLayout"), "driveLayout", layoutNames, RallyDriveLayout::four);
  if (auto v = r.optional("axles")) {
    const auto axles = r.integer(v, "axles");
    if (axles < INT32_MIN || axles > INT32_MAX) r.fail(KestrelwoodCore::dataCorrupted("axles", "Out of range."));
    s.axles = static_cast<int>(axles);
  }
  if (auto v = r.optional("leaningUnit")) s.leaningUnit = r.boolean(v, "leaningUnit");
  s.tire = r.raw(r.optional("tire"), "tire", tireNames, RallyTire::allTerrain);
  if (auto v = r.optional("parts")) s.parts = r.records<RallyPart>(v, "parts");
  if (auto v = r.optional("modules")) s.modules = r.records<RallyModule>(v, "modules");
  if (!r.ok()) return std::unexpected(r.error());
  // Runs once the fields are known to be read, and mends rounding at the limits alone. A setup
  // that is truly out of range is still returned, so the caller has to ask isValid.
  s.settleParameters();
  return s;
}

// Input -------------------------------------------------------------------

nlohmann::ordered_json encodeJSON(const RallyInput& input) {
  nlohmann::ordered_json j;
  j["throttle"] = input.throttle;
  j["steering"] = input.steering;
  j["brake"] = input.brake;
  j["action"] = input.action;
  j["lights"] = input.lights;
  // Absent and false are different states here, so an unset optional is left out instead of being
  // written as a default.
  if (input.boost) j["boost"] = *input.boost;
  if (input.horn) j["horn"] = *input.horn;
  return j;
}

template <>
std::expected<RallyInput, DecodingError> decode<RallyInput>(const nlohmann::json& json) {
  Reader r(json);
  RallyInput input;
  // Throttle and steering are taken as given, without a range check.
  input.throttle = r.number(r.required("throttle"), "throttle");
  input.steering = r.number(r.required("steering"), "steering");
  input.brake = r.boolean(r.required("brake"), "brake");
  input.action = r.integer(r.required("action"), "action");
  input.lights = r.integer(r.required("lights"), "lights");
  if (auto v = r.optional("boost")) input.boost = r.boolean(v, "boost");
  if (auto v = r.optional("horn")) input.horn = r.integer(v, "horn");
  if (!r.ok()) return std::unexpected(r.error());
  return input;
}

// Fall --------------------------------------------------------------------

bool RallyFall::isValid() const {
  if (!std::isfinite(time) || time < 0 || time > 10'000'000) return false;
  if (!finiteBelow(position, 1e7) || !finiteBelow(velocity, 1e7)) return false;
  if (!finiteBelow(rotation.x, 1e7) || !finiteBelow(rotation.y, 1e7) || !finiteBelow(rotation.z, 1e7) ||
      !finiteBelow(rotation.w, 1e7)) {
    return false;
  }
  // Allows 1 percent of drift in the rotation's length, so a quaternion that has gathered rounding
  // errors still counts as a rotation.
  return std::fabs(length(rotation) - 1) < 0.01 && length(velocity) < 300;
}

nlohmann::ordered_json encodeJSON(const RallyFall& fall) {
  nlohmann::ordered_json j;
  j["time"] = fall.time;
  j["position"] = array(fall.position);
  j["rotation"] = array(fall.rotation);
  j["velocity"] = array(fall.velocity);
  return j;
}

template <>
std::expected<RallyFall, DecodingError> decode<RallyFall>(const nlohmann::json& json) {
  Reader r(json);
  RallyFall fall;
  fall.time = r.number(r.required("time"), "time");
  fall.position = r.vector(r.required("position"), "position");
  fall.rotation = r.quaternion(r.required("rotation"), "rotation");
  fall.velocity = r.vector(r.required("velocity"), "velocity");
  if (!r.ok()) return std::unexpected(r.error());
  return fall;
}

// Body --------------------------------------------------------------------

bool RallyBody::isValid() const {
  constexpr double limit = 10'000'000;
  if (!finiteBelow(position, limit) || !finiteBelow(velocity, limit) || !finiteBelow(angular, limit)) return false;
  for (double w : wheels) {
    if (!finiteBelow(w, limit)) return false;
  }
  if (!finiteBelow(travel, limit) || !finiteBelow(steering, limit)) return false;
  if (!finiteBelow(rotation.x, limit) || !finiteBelow(rotation.y, limit) || !finiteBelow(rotation.z, limit) ||
      !finiteBelow(rotation.w, limit)) {
    return false;
  }
  // The wheel totals that one to four axles can make with one or two wheels each; 5 and 7 cannot
  // occur.
  constexpr std::array<std::size_t, 6> counts{1, 2, 3, 4, 6, 8};
  if (std::find(counts.begin(), counts.end(), wheels.size()) == counts.end()) return false;
  auto within = [](const std::optional<double>& v, double lo, double hi) {
    // An absent optional passes, while a NaN that is present fails.
    return !v || (std::isfinite(*v) && *v >= lo && *v <= hi);
  };
  if (!within(aeroFlap, -1, 1) || !within(motorLoad, 0, 1) || !within(boostCharge, 0, 1)) return false;
  // The same reach of 0.75 to which leaningUnitTorque limits its target.
  if (leaningOffset && !(within(leaningOffset->x, -0.75, 0.75) && within(leaningOffset->z, -0.75, 0.75))) return false;
  if (salvage) {
    if (salvage->size() > 50) return false;
    std::set<int> seen;
    for (int s : *salvage) {
      // Entries are distinct numbers from 0 to 49, which is also why the list may not exceed 50.
      if (s < 0 || s > 49 || !seen.insert(s).second) return false;
    }
  }
  if (std::fabs(length(rotation) - 1) >= 0.01) return false;
  if (!(length(velocity) < 300)) return false;
  // A fall record requires the fallen flag; the reverse is allowed, so a fallen body may come
  // without a record.
  if (fall && !(fall->isValid() && fallen)) return false;
  if (dents) {
    if (dents->size() != 8) return false;
    for (double d : *dents) {
      if (!within(d, 0, 0.28)) return false;
    }
  }
  return true;
}

void RallyBody::dent(Vec3 point, double speed, const RallySetup& setup) {
  // Written as a negated comparison so that a NaN speed is turned away together with the gentle
  // hits.
  if (!(speed > 3.0)) return;
  Vec3 local = unrotate(rotation, point - position);
  // Brings the hit into the body frame and scales it so that the faces lie at -1 and 1, which
  // makes the distances to the corners independent of the body's size.
  local = {clamp(local.x / (setup.bodyWidth / 2), -1, 1), clamp(local.y / (setup.bodyHeight / 2), -1, 1),
           clamp(local.z / (setup.bodyLength / 2), -1, 1)};
  if (!dents) dents = std::vector<double>(8, 0.0);
  // Depth grows from 0 at speed 3 and stops at 0.12, reached at about 16.3. A hit at 13 gives 10 *
  // 0.009 = 0.09.
  const double a = std::min((speed - 3) * 0.009, 0.12);
  for (int c = 0; c < 8; ++c) {
    // The bits of the index choose the signs: 1 for x, 2 for y, 4 for z, so corner 5 is (1, -1,
    // 1). Code that reads the dents has to use the same numbering.
    const Vec3 corner{(c & 1) ? 1.0 : -1.0, (c & 2) ? 1.0 : -1.0, (c & 4) ? 1.0 : -1.0};
    // The effect fades with distance and ends at 2.8. With a depth of 0.09 at a corner, that
    // corner gets the full 0.09 and its neighbour, 2 away, gets 0.09 * 0.286, about 0.026.
    const double weight = std::max(0.0, 1 - length(corner - local) / 2.8);
    auto& d = (*dents)[static_cast<std::size_t>(c)];
    // Dents add up over hits but stop at 0.28, the highest value isValid allows.
    d = std::min(d + a * weight, 0.28);
  }
}

nlohmann::ordered_json encodeJSON(const RallyBody& b) {
  nlohmann::ordered_json j;
  j["position"] = array(b.position);
  j["velocity"] = array(b.velocity);
  j["rotation"] = array(b.rotation);
  j["angular"] = array(b.angular);
  j["wheels"] = b.wheels;
  j["travel"] = b.travel;
  j["fallen"] = b.fallen;
  // Optional state is written when present, so a body without a leaning unit or dents decodes with
  // those fields still absent.
  if (b.leaningOffset) j["leaningOffset"] = array(*b.leaningOffset);
  if (b.boostCharge) j["boostCharge"] = *b.boostCharge;
  if (b.boostActive) j["boostActive"] = *b.boostActive;
  if (b.motorLoad) j["motorLoad"] = *b.motorLoad;
  if (b.aeroFlap) j["aeroFlap"] = *b.aeroFlap;
  j["steering"] = b.steering;
  if (b.fall) j["fall"] = encodeJSON(*b.fall);
  if (b.dents) j["dents"] = *b.dents;
  if (b.salvage) j["salvage"] = *b.salvage;
  j["reversing"] = b.reversing;
  j["headlights"] = b.headlights;
  return j;
}

template <>
std::expected<RallyBody, DecodingError> decode<RallyBody>(const nlohmann::json& json) {
  Reader r(json);
  RallyBody b;
  b.position = r.vector(r.required("position"), "position");
  b.velocity = r.vector(r.required("velocity"), "velocity");
  b.rotation = r.quaternion(r.required("rotation"), "rotation");
  b.angular = r.vector(r.required("angular"), "angular");
  // Accepts a list of any length; that it is a possible wheel count is checked in isValid.
  b.wheels = r.numbers(r.required("wheels"), "wheels");
  b.travel = r.number(r.required("travel"), "travel");
  b.fallen = r.boolean(r.required("fallen"), "fallen");
  if (auto v = r.optional("leaningOffset")) b.leaningOffset = r.planar(v, "leaningOffset");
  if (auto v = r.optional("boostCharge")) b.boostCharge = r.number(v, "boostCharge");
  if (auto v = r.optional("boostActive")) b.boostActive = r.boolean(v, "boostActive");
  if (auto v = r.optional("motorLoad")) b.motorLoad = r.number(v, "motorLoad");
  if (auto v = r.optional("aeroFlap")) b.aeroFlap = r.number(v, "aeroFlap");
  b.steering = r.number(r.required("steering"), "steering");
  if (auto v = r.optional("fall")) b.fall = r.record<RallyFall>(v);
  if (auto v = r.optional("dents")) b.dents = r.numbers(v, "dents");
  if (auto v = r.optional("salvage")) {
    std::vector<int> crates;
    if (!v->is_array()) {
      r.fail(KestrelwoodCore::typeMismatch("salvage", "an array"));
    } else {
      for (const auto& e : *v) {
        const auto s = r.integer(&e, "salvage");
        // Limits the number before narrowing it to int, yet keeps bad entries bad: 5,000,000,000
        // becomes 1,000,000 and -7 becomes -1, both outside 0 to 49, so isValid still refuses
        // them.
        crates.push_back(static_cast<int>(std::clamp<std::int64_t>(s, -1, 1'000'000)));
      }
    }
    b.salvage = std::move(crates);
  }
  b.reversing = r.boolean(r.required("reversing"), "reversing");
  b.headlights = r.boolean(r.required("headlights"), "headlights");
  if (!r.ok()) return std::unexpected(r.error());
  return b;
}

// Events, reactions, obstacles --------------------------------------------

std::string_view rawValue(RallyEventKind kind) { return eventNames[static_cast<std::size_t>(kind)]; }
std::string_view rawValue(RallyEventMaterial material) { return materialNames[static_cast<std::size_t>(material)]; }
std::optional<RallyEventKind> rallyEventKindFromRawValue(std::string_view text) {
  return fromRaw<RallyEventKind>(text, eventNames);
}
std::optional<RallyEventMaterial> rallyEventMaterialFromRawValue(std::string_view text) {
  return fromRaw<RallyEventMaterial>(text, materialNames);
}

nlohmann::ordered_json encodeJSON(const RallyEvent& e) {
  nlohmann::ordered_json j;
  j["id"] = e.id;
  j["kind"] = rawValue(e.kind);
  j["player"] = e.player;
  if (e.intensity) j["intensity"] = *e.intensity;
  if (e.material) j["material"] = rawValue(*e.material);
  return j;
}

template <>
std::expected<RallyEvent, DecodingError> decode<RallyEvent>(const nlohmann::json& json) {
  Reader r(json);
  RallyEvent e;
  e.id = r.integer(r.required("id"), "id");
  e.kind = r.raw(r.required("kind"), "kind", eventNames, RallyEventKind::horn);
  const auto player = r.integer(r.required("player"), "player");
  if (player < INT32_MIN || player > INT32_MAX) r.fail(KestrelwoodCore::dataCorrupted("player", "Out of range."));
  e.player = static_cast<int>(player);
  if (auto v = r.optional("intensity")) e.intensity = r.number(v, "intensity");
  // An unknown material fails the whole event instead of being dropped.
  if (auto v = r.optional("material")) e.material = r.raw(v, "material", materialNames, RallyEventMaterial::gravel);
  if (!r.ok()) return std::unexpected(r.error());
  return e;
}

Vec3 RallyReaction::position(double at, double ground) const {
  // Age since the start, held between 0 and 2, so an earlier time shows the origin and the
  // movement ends after 2 seconds.
  const double a = clamp(at - time, 0, 2);
  // A throw under gravity, with 4.9 as half of g, that never sinks below the given ground. An
  // upward speed of 4.9 peaks at 1.225 after 0.5 and lands after 1, while the sideways motion runs
  // on until the age limit.
  return {origin.x + velocity.x * a, ground + std::max(velocity.y * a - 4.9 * a * a, 0.0), origin.z + velocity.z * a};
}

nlohmann::ordered_json encodeJSON(const RallyReaction& reaction) {
  nlohmann::ordered_json j;
  j["id"] = reaction.id;
  j["time"] = reaction.time;
  j["origin"] = array(reaction.origin);
  j["velocity"] = array(reaction.velocity);
  return j;
}

template <>
std::expected<RallyReaction, DecodingError> decode<RallyReaction>(const nlohmann::json& json) {
  Reader r(json);
  RallyReaction reaction;
  reaction.id = r.integer(r.required("id"), "id");
  reaction.time = r.number(r.required("time"), "time");
  reaction.origin = r.planar(r.required("origin"), "origin");
  reaction.velocity = r.vector(r.required("velocity"), "velocity");
  if (!r.ok()) return std::unexpected(r.error());
  return reaction;
}

RallyPlanar RallyObstacle::position(double time) const {
  // Each id shifts the swing, so obstacles of one kind do not move in step.
  const double phase = static_cast<double>(id);
  switch (kind) {
    // The place depends on time alone, with no stored state, so equal times give equal places. The
    // weed swings 5 to either side of x in about 9.7 seconds, the rabbit 3 to either side in about
    // 4.5.
    case RallyObstacleKind::tumbleweed: return {x + 5 * std::sin(time * 0.65 + phase), z};
    case RallyObstacleKind::jackrabbit: return {x + 3 * std::sin(time * 1.4 + phase), z};
    default: return {x, z};
  }
}

}  // namespace Orvanta::Rally
