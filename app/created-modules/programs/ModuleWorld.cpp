/*
 * Takes a world from JSON to structs and back, and checks it in separate steps. decodeFields looks
 * at the key sets of the raw JSON and the number of vehicles, decodeModuleWorld then reads the
 * values, and validate judges ranges and the relations between vehicles on the decoded result. An
 * empty vehicle list passes the first two and is refused by validate. The key tables serve both
 * the strict check and worldInDeclarationOrder, while encodeJSON spells the same order out by
 * hand, so a new field has to be added in both places and to the decoder.
 */
#include "app/created-modules/programs/ModuleWorld.h"

#include "app/created-modules/programs/ModuleFieldReader.h"
#include "app/created-modules/programs/ModuleProgram.h"

#include <QString>

#include <cmath>
#include <initializer_list>
#include <set>
#include <unordered_set>

namespace Orvanta {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;
using KestrelwoodCore::DecodingError;
using KestrelwoodCore::KeyedDecoder;

namespace {

// Both bounds are allowed values; NaN and the infinities are refused.
bool within(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }

// Trimming drops whitespace at both ends, so a label of spaces alone counts as blank just as an
// empty one does.
bool isBlankAfterTrimming(std::string_view label) {
  return QString::fromUtf8(label.data(), qsizetype(label.size())).trimmed().isEmpty();
}

using WorldReader = ModuleFieldReader;

// Decodes one object into a fresh T, with `read` naming the fields. The field calls return nothing
// to check: an error is left in the reader and looked at once, after `read`, and the partly filled
// value is then dropped.
template <typename T, typename Read>
std::expected<T, DecodingError> decodeObject(const Json& value, Read read) {
  auto keyed = KeyedDecoder::make(value);
  if (!keyed) return std::unexpected(keyed.error());
  WorldReader reader{*keyed, std::nullopt};
  T out;
  read(reader, out);
  if (reader.error) return std::unexpected(*reader.error);
  return out;
}

using Keys = std::initializer_list<std::string_view>;
// Each table's keys in declaration order.
const Keys worldKeys{"terrain", "vehicles", "scenery", "objective"};
const Keys terrainKeys{"seed", "width", "relief", "smoothness"};
const Keys sceneryKeys{"kinds", "spacing", "collidable"};
const Keys objectiveKeys{"kind", "target", "elimination"};
const Keys vehicleKeys{"id",        "label",      "controller", "x",      "maximumSpeed", "acceleration",
                           "rideHeight", "wheelbase", "trackWidth", "spring", "damping"};

// `value` with `keys` first, in their order, each as `inner` makes it; any
// other key follows as it is. Anything but an object stays as it is.
template <typename Inner>
OrderedJson ordered(const Json& value, Keys keys, Inner inner) {
  if (!value.is_object()) return OrderedJson(value);
  OrderedJson out = OrderedJson::object();
  // A key of the table that `value` lacks is skipped, not written as null.
  for (const auto key : keys)
    if (const auto found = value.find(key); found != value.end()) out[std::string(key)] = inner(key, *found);
  // Plain JSON objects iterate in sorted order, so the leftover keys follow sorted. With
  // terrainKeys, {alpha, relief, seed, width} comes out as seed, width, relief, alpha. The
  // contains test keeps this loop from overwriting what `inner` made.
  for (const auto& [key, item] : value.items())
    if (!out.contains(key)) out[key] = OrderedJson(item);
  return out;
}

// For the tables whose values need no reordering of their own.
OrderedJson ordered(const Json& value, Keys keys) {
  return ordered(value, keys, [](std::string_view, const Json& item) { return OrderedJson(item); });
}

// Null for a missing key and also when `object` is not an object, since find then gives end(). The
// result points into `object` and lasts no longer than it does.
const Json* member(const Json& object, std::string_view key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

}  // namespace

std::expected<void, ModuleCreatorError> ModuleWorld::decodeFields(const Json& raw) {
  // The world's own keys are tested first because operator[] on a const JSON value must not be
  // given a missing key; the short circuit keeps the later lookups from running when one is
  // absent.
  if (!hasExactKeys(raw, worldKeys) || !hasExactKeys(raw["terrain"], terrainKeys) ||
      !hasExactKeys(raw["scenery"], sceneryKeys) || !hasExactKeys(raw["objective"], objectiveKeys))
    return refuseInvalid(unsupportedWorldFieldsMessage);
  const Json& vehicles = raw["vehicles"];
  // Counted before the vehicles' keys are looked at, so five vehicles with wrong keys are reported
  // as too many. A value that is not an array gets the same message.
  if (!vehicles.is_array() || vehicles.size() > 4) return refuseInvalid(tooManyVehiclesMessage);
  for (const auto& vehicle : vehicles)
    if (!hasExactKeys(vehicle, vehicleKeys)) return refuseInvalid(unsupportedWorldFieldsMessage);
  return {};
}

// Every failure gives the same message, so callers cannot tell which rule was broken. The terrain
// is judged first because the vehicles' positions are measured against its width.
std::expected<void, ModuleCreatorError> ModuleWorld::validate() const {
  const auto invalid = [] { return refuseInvalid(invalidWorldMessage); };
  // A negative seed read as unsigned is far above the bound.
  if (std::uint64_t(terrain.seed) > 2'000'000'000u) return invalid();
  if (!within(terrain.width, 20, 100) || !within(terrain.relief, 0, 12) || !within(terrain.smoothness, 0, 1))
    return invalid();
  if (vehicles.empty() || vehicles.size() > 4) return invalid();
  // The views point into the vehicles' own strings, which do not change during this const call. A
  // repeated id is refused.
  std::unordered_set<std::string_view> ids;
  for (const auto& v : vehicles)
    if (!ids.insert(v.id).second) return invalid();
  const double half = terrain.width / 2;
  int arrows = 0, wasd = 0;
  for (const auto& v : vehicles) {
    // The label's limit counts UTF-8 bytes, not characters: 40 two-byte letters already fill the
    // 80.
    if (!ModuleProgram::isIdentifier(v.id) || isBlankAfterTrimming(v.label) || v.label.size() > 80 ||
        ModuleProgram::containsControlCharacter(v.label))
      return invalid();
    if (v.controller != "arrows" && v.controller != "wasd" && v.controller != "ai") return invalid();
    // A vehicle starts at least 4 from either edge of the ground. Width 60 gives half = 30 and x
    // from -26 to 26; the narrowest ground, 20, still leaves -6 to 6.
    if (!within(v.x, 4 - half, half - 4) || !within(v.maximumSpeed, 1, 60) || !within(v.acceleration, 1, 20) ||
        !within(v.rideHeight, 0.4, 3) || !within(v.wheelbase, 1.5, 6) || !within(v.trackWidth, 1, 4) ||
        !within(v.spring, 20, 180) || !within(v.damping, 4, 30))
      return invalid();
    arrows += v.controller == "arrows";
    wasd += v.controller == "wasd";
  }
  // Each set of keys drives one vehicle at most. "ai" is not counted, so a world of "ai" vehicles
  // alone is accepted.
  if (arrows > 1 || wasd > 1) return invalid();
  // Each pair is compared once and needs a gap of 1 between the two track widths. Two vehicles of
  // width 2 need (2 + 2) / 2 + 1 = 3 between their x values: 0 and 3 pass, 0 and 2.9 do not.
  for (std::size_t i = 0; i < vehicles.size(); ++i)
    for (std::size_t j = i + 1; j < vehicles.size(); ++j)
      if (!(std::abs(vehicles[i].x - vehicles[j].x) >= (vehicles[i].trackWidth + vehicles[j].trackWidth) / 2 + 1))
        return invalid();
  static const std::set<std::string, std::less<>> knownKinds{"tree", "cactus", "bush", "rock", "tumbleweed", "rabbit"};
  // The set drops repeats, so a size below the list's means that a kind was named twice.
  const std::set<std::string, std::less<>> kinds(scenery.kinds.begin(), scenery.kinds.end());
  if (scenery.kinds.empty() || scenery.kinds.size() > 6 || kinds.size() != scenery.kinds.size()) return invalid();
  for (const auto& kind : kinds)
    if (!knownKinds.contains(kind)) return invalid();
  if (!within(scenery.spacing, 8, 40)) return invalid();
  if (objective.kind != "leadGap" && objective.kind != "distance" && objective.kind != "survival" &&
      objective.kind != "explore")
    return invalid();
  // A lead gap needs a second vehicle to be measured against; the other objectives accept a single
  // one.
  if (!within(objective.target, 10, 10'000) || (objective.kind == "leadGap" && vehicles.size() == 1))
    return invalid();
  return {};
}

OrderedJson encodeJSON(const ModuleWorld& world) {
  // Made as an array from the start, so that a world without vehicles is written as [] and not as
  // null.
  OrderedJson vehicles = OrderedJson::array();
  for (const auto& v : world.vehicles)
    vehicles.push_back({{"id", v.id},
                        {"label", v.label},
                        {"controller", v.controller},
                        {"x", v.x},
                        {"maximumSpeed", v.maximumSpeed},
                        {"acceleration", v.acceleration},
                        {"rideHeight", v.rideHeight},
                        {"wheelbase", v.wheelbase},
                        {"trackWidth", v.trackWidth},
                        {"spring", v.spring},
                        {"damping", v.damping}});
  // The library turns a braced list of pairs that each begin with a string into an object, and the
  // ordered type keeps the pairs in the order written here.
  return {{"terrain",
           {{"seed", world.terrain.seed},
            {"width", world.terrain.width},
            {"relief", world.terrain.relief},
            {"smoothness", world.terrain.smoothness}}},
          {"vehicles", std::move(vehicles)},
          {"scenery",
           {{"kinds", world.scenery.kinds}, {"spacing", world.scenery.spacing}, {"collidable", world.scenery.collidable}}},
          {"objective",
           {{"kind", world.objective.kind},
            {"target", world.objective.target},
            {"elimination", world.objective.elimination}}}};
}

OrderedJson worldInDeclarationOrder(const Json& raw) {
  return ordered(raw, worldKeys, [](std::string_view key, const Json& part) {
    if (key == "terrain") return ordered(part, terrainKeys);
    if (key == "scenery") return ordered(part, sceneryKeys);
    if (key == "objective") return ordered(part, objectiveKeys);
    // Only "vehicles" gets this far, since ordered() calls this function for the keys of worldKeys
    // alone.
    if (!part.is_array()) return OrderedJson(part);
    OrderedJson vehicles = OrderedJson::array();
    for (const auto& vehicle : part) vehicles.push_back(ordered(vehicle, vehicleKeys));
    return vehicles;
  });
}

// Reads the parts in a fixed order and returns the first error, never a half-filled world. Ranges
// and the number of vehicles are not judged here; validate does that on the result.
std::expected<ModuleWorld, DecodingError> decodeModuleWorld(const Json& value) {
  auto keyed = KeyedDecoder::make(value);
  if (!keyed) return std::unexpected(keyed.error());
  // A null part is reported like a missing one. The pointer leads into `value`, so nothing is
  // copied.
  const auto part = [&](std::string_view key) -> std::expected<const Json*, DecodingError> {
    const Json* found = keyed->find(key);
    if (!found || found->is_null()) return std::unexpected(KestrelwoodCore::keyNotFound(key));
    return found;
  };
  ModuleWorld world;

  auto terrainJSON = part("terrain");
  if (!terrainJSON) return std::unexpected(terrainJSON.error());
  auto terrain = decodeObject<ModuleWorld::Terrain>(**terrainJSON, [](WorldReader& r, auto& t) {
    r.integer("seed", t.seed);
    r.number("width", t.width);
    r.number("relief", t.relief);
    r.number("smoothness", t.smoothness);
  });
  if (!terrain) return std::unexpected(terrain.error());
  world.terrain = *terrain;

  auto vehiclesJSON = part("vehicles");
  if (!vehiclesJSON) return std::unexpected(vehiclesJSON.error());
  // Tested before the loop because iterating a JSON object would walk its values as if they were
  // vehicles.
  if (!(*vehiclesJSON)->is_array()) return std::unexpected(KestrelwoodCore::typeMismatch("vehicles", "array"));
  for (const auto& element : **vehiclesJSON) {
    auto vehicle = decodeObject<ModuleWorld::Vehicle>(element, [](WorldReader& r, auto& v) {
      r.string("id", v.id);
      r.string("label", v.label);
      r.string("controller", v.controller);
      r.number("x", v.x);
      r.number("maximumSpeed", v.maximumSpeed);
      r.number("acceleration", v.acceleration);
      r.number("rideHeight", v.rideHeight);
      r.number("wheelbase", v.wheelbase);
      r.number("trackWidth", v.trackWidth);
      r.number("spring", v.spring);
      r.number("damping", v.damping);
    });
    if (!vehicle) return std::unexpected(vehicle.error());
    world.vehicles.push_back(std::move(*vehicle));
  }

  auto sceneryJSON = part("scenery");
  if (!sceneryJSON) return std::unexpected(sceneryJSON.error());
  // Looked up through member() and not part(), so a missing list is reported as a type mismatch on
  // "kinds". So is a "scenery" that is not an object.
  const Json* kinds = member(**sceneryJSON, "kinds");
  if (!kinds || !kinds->is_array()) return std::unexpected(KestrelwoodCore::typeMismatch("kinds", "array"));
  for (const auto& kind : *kinds) {
    if (!kind.is_string()) return std::unexpected(KestrelwoodCore::typeMismatch("kinds", "string"));
    world.scenery.kinds.push_back(kind.get<std::string>());
  }
  auto scenery = decodeObject<ModuleWorld::Scenery>(**sceneryJSON, [](WorldReader& r, auto& s) {
    r.number("spacing", s.spacing);
    r.boolean("collidable", s.collidable);
  });
  if (!scenery) return std::unexpected(scenery.error());
  // Copied field by field: the decoded Scenery has an empty list of kinds, and assigning it whole
  // would wipe the one filled above.
  world.scenery.spacing = scenery->spacing;
  world.scenery.collidable = scenery->collidable;

  auto objectiveJSON = part("objective");
  if (!objectiveJSON) return std::unexpected(objectiveJSON.error());
  auto objective = decodeObject<ModuleWorld::Objective>(**objectiveJSON, [](WorldReader& r, auto& o) {
    r.string("kind", o.kind);
    r.number("target", o.target);
    r.boolean("elimination", o.elimination);
  });
  if (!objective) return std::unexpected(objective.error());
  world.objective = *objective;
  return world;
}

// The values pass validate(): the vehicles stand 10 apart where their widths ask for 3, and x = 5
// lies well within the 26 that width 60 allows.
ModuleRecipe worldSampleRecipe() {
  ModuleWorld world;
  world.terrain = {0, 60, 4, 0.75};
  world.vehicles = {{"player_one", "Player 1", "arrows", -5, 32, 8, 1, 3, 2, 90, 16},
                    {"player_two", "Player 2", "wasd", 5, 32, 8, 1, 3, 2, 90, 16}};
  world.scenery = {{"tree", "cactus", "bush", "tumbleweed", "rabbit"}, 15, true};
  // The description below names the 65 m in its own words, so the two have to change together.
  world.objective = {"leadGap", 65, true};
  ModuleRecipe::Component component;
  component.id = QStringLiteral("world");
  component.kind = ModuleComponentKind::nativeWorld;
  component.title = QStringLiteral("Terrain rivals");
  component.world = encodeJSON(world);
  return {7, QStringLiteral("Terrain rivals"),
          QStringLiteral("Two local players race over native procedural terrain. Arrow keys and WASD drive; falling "
                         "or a 65 m lead ends the race. Tune each vehicle before Play."),
          {component}};
}

}  // namespace Orvanta
