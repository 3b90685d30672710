/*
 * Checks the world section of a recipe at its three stages: the raw fields, the rules on decoded
 * values, and the text form. The tables start from the built-in sample, apply one change to a
 * fresh copy and compare the outcome, so the cases don't affect each other. Raw damage is applied
 * to JSON because the typed world could not hold it. The last tests cover the order of keys and
 * the whole path through writing, parsing and the recipe checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "app/created-modules/creator/ModuleRecipeCoding.h"
#include "app/created-modules/creator/ModuleRecipeValidation.h"
#include "app/created-modules/programs/ModuleProgramSectionCheck.h"
#include "app/created-modules/programs/ModuleWorld.h"

using namespace Orvanta;
using Json = nlohmann::json;

namespace {

// Reads the world from the first component of the sample recipe. Both optionals are opened
// unchecked, so the recipe must have a world there that decodes.
ModuleWorld sample() { return *decodeModuleWorld(*worldSampleRecipe().components[0].world); }

// An empty result means success, which lets one table hold both accepted and refused forms.
std::string fieldsFailure(const Json& raw) {
  const auto ok = ModuleWorld::decodeFields(raw);
  return ok ? std::string() : ok.error().message.toStdString();
}

// All broken rules share one message. It is checked here, so the table needs only true or false.
bool valid(const ModuleWorld& world) {
  const auto ok = world.validate();
  if (!ok) {
    EXPECT_EQ(ok.error().message.toStdString(), std::string(invalidWorldMessage));
  }
  return ok.has_value();
}

}  // namespace

TEST(WorldFields, TableOfRawForms) {
  const std::string unsupported(unsupportedWorldFieldsMessage);
  const std::string tooMany(tooManyVehiclesMessage);
  struct Case {
    const char* name;
    std::function<void(Json&)> damage;
    std::string expected;
  };
  // The sample has two vehicles, so three copies make five, one over the limit. A vehicles entry
  // that is no array gets that same message. This stage looks at shape and keys only: the word as
  // a width passes and is left to the decoding of values.
  const std::vector<Case> cases = {
      {"sample", [](Json&) {}, ""},
      {"vehicle with an extra key", [](Json& j) { j["vehicles"][0]["colour"] = "red"; }, unsupported},
      {"vehicle without damping", [](Json& j) { j["vehicles"][1].erase("damping"); }, unsupported},
      {"terrain without relief", [](Json& j) { j["terrain"].erase("relief"); }, unsupported},
      {"extra top key", [](Json& j) { j["camera"] = 1; }, unsupported},
      {"objective not an object", [](Json& j) { j["objective"] = "leadGap"; }, unsupported},
      {"five vehicles", [](Json& j) { for (int i = 0; i < 3; ++i) j["vehicles"].push_back(j["vehicles"][0]); }, tooMany},
      {"vehicles an object", [](Json& j) { j["vehicles"] = Json::object(); }, tooMany},
      {"vehicle not an object", [](Json& j) { j["vehicles"][0] = 1; }, unsupported},
      {"values are not inspected", [](Json& j) { j["terrain"]["width"] = "wide"; }, ""},
  };
  for (const auto& c : cases) {
    // Converts the ordered encoding into plain JSON, anew for each case.
    Json raw = encodeJSON(sample());
    c.damage(raw);
    EXPECT_EQ(fieldsFailure(raw), c.expected) << c.name;
  }
}

TEST(WorldValidation, TableOfRules) {
  // Static, so that the lambdas below can use them without a capture and each keeps the same
  // simple form.
  static const double nan = std::nan("");
  static const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::function<void(ModuleWorld&)> change;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"sample", [](ModuleWorld&) {}, true},
      {"seed -1", [](ModuleWorld& w) { w.terrain.seed = -1; }, false},
      {"seed 2e9", [](ModuleWorld& w) { w.terrain.seed = 2'000'000'000; }, true},
      {"seed above", [](ModuleWorld& w) { w.terrain.seed = 2'000'000'001; }, false},
      {"width 20, x at -6 and 6",
       [](ModuleWorld& w) {
         // A vehicle must stay within half the width less 4: 20 / 2 - 4 = 6, so 6 passes and 6.001
         // does not. For a width of 100 the limit is 46.
         w.terrain.width = 20;
         w.vehicles[0].x = -6;
         w.vehicles[1].x = 6;
       },
       true},
      {"width 20, x beyond 6", [](ModuleWorld& w) { w.terrain.width = 20; w.vehicles[1].x = 6.001; }, false},
      {"width 100, x at 46", [](ModuleWorld& w) { w.terrain.width = 100; w.vehicles[1].x = 46; }, true},
      {"width NaN", [](ModuleWorld& w) { w.terrain.width = nan; }, false},
      {"relief 12", [](ModuleWorld& w) { w.terrain.relief = 12; }, true},
      {"relief NaN", [](ModuleWorld& w) { w.terrain.relief = nan; }, false},
      {"smoothness above 1", [](ModuleWorld& w) { w.terrain.smoothness = 1.01; }, false},
      {"lanes 3 apart", [](ModuleWorld& w) { w.vehicles[0].x = -1.5; w.vehicles[1].x = 1.5; }, true},
      {"lanes 2.8 apart", [](ModuleWorld& w) { w.vehicles[0].x = -1.4; w.vehicles[1].x = 1.4; }, false},
      {"two wasd", [](ModuleWorld& w) { w.vehicles[0].controller = "wasd"; }, false},
      {"two ai and arrows",
       [](ModuleWorld& w) {
         // Only the ai controller may appear twice; a second wasd is refused above. The copied
         // vehicle needs its own id and its own lane, since duplicate ids and lanes too close
         // together are refused as well.
         w.vehicles[1].controller = "ai";
         w.vehicles.push_back(w.vehicles[1]);
         w.vehicles[2].id = "third";
         w.vehicles[2].x = 12;
       },
       true},
      {"unknown controller", [](ModuleWorld& w) { w.vehicles[0].controller = "mouse"; }, false},
      {"duplicate ids", [](ModuleWorld& w) { w.vehicles[1].id = "player_one"; }, false},
      {"id with a capital", [](ModuleWorld& w) { w.vehicles[0].id = "Player"; }, false},
      {"id starting with a digit", [](ModuleWorld& w) { w.vehicles[0].id = "1player"; }, false},
      {"id of 40", [](ModuleWorld& w) { w.vehicles[0].id = "p" + std::string(39, '_'); }, true},
      {"id of 41", [](ModuleWorld& w) { w.vehicles[0].id = "p" + std::string(40, '_'); }, false},
      {"label of spaces", [](ModuleWorld& w) { w.vehicles[0].label = "   "; }, false},
      {"label of 80", [](ModuleWorld& w) { w.vehicles[0].label = std::string(80, 'a'); }, true},
      {"label of 81", [](ModuleWorld& w) { w.vehicles[0].label = std::string(81, 'a'); }, false},
      {"label of 27 three-byte characters",
       [](ModuleWorld& w) {
         // The limit of 80 counts bytes, not characters: 27 signs of three bytes make 81, one too
         // many, though far fewer than 80 characters.
         w.vehicles[0].label.clear();
         for (int i = 0; i < 27; ++i) w.vehicles[0].label += "€";
       },
       false},
      {"label with a tab", [](ModuleWorld& w) { w.vehicles[0].label = "a\tb"; }, false},
      {"maximum speed 60", [](ModuleWorld& w) { w.vehicles[0].maximumSpeed = 60; }, true},
      {"maximum speed above", [](ModuleWorld& w) { w.vehicles[0].maximumSpeed = 60.0001; }, false},
      {"ride height 0.4", [](ModuleWorld& w) { w.vehicles[0].rideHeight = 0.4; }, true},
      {"damping infinite", [](ModuleWorld& w) { w.vehicles[0].damping = inf; }, false},
      {"spring below", [](ModuleWorld& w) { w.vehicles[0].spring = 19.9; }, false},
      {"no vehicles", [](ModuleWorld& w) { w.vehicles.clear(); }, false},
      {"lead gap with one vehicle", [](ModuleWorld& w) { w.vehicles.pop_back(); }, false},
      {"distance with one vehicle",
       [](ModuleWorld& w) {
         // With one vehicle left the objective has to change too, because a lead gap needs a
         // second vehicle to measure against.
         w.vehicles.pop_back();
         w.objective.kind = "distance";
       },
       true},
      {"duplicate scenery", [](ModuleWorld& w) { w.scenery.kinds = {"tree", "tree"}; }, false},
      {"no scenery", [](ModuleWorld& w) { w.scenery.kinds.clear(); }, false},
      {"seven scenery kinds",
       [](ModuleWorld& w) { w.scenery.kinds = {"tree", "cactus", "bush", "rock", "tumbleweed", "rabbit", "tree"}; },
       false},
      {"unknown scenery", [](ModuleWorld& w) { w.scenery.kinds = {"castle"}; }, false},
      {"spacing 40", [](ModuleWorld& w) { w.scenery.spacing = 40; }, true},
      {"spacing below", [](ModuleWorld& w) { w.scenery.spacing = 7.9; }, false},
      {"unknown objective", [](ModuleWorld& w) { w.objective.kind = "capture"; }, false},
      {"target 10000", [](ModuleWorld& w) { w.objective.target = 10'000; }, true},
      {"target below", [](ModuleWorld& w) { w.objective.target = 9.99; }, false},
  };
  for (const auto& c : cases) {
    auto world = sample();
    c.change(world);
    EXPECT_EQ(valid(world), c.valid) << c.name;
  }
}

// Each table's keys in declaration order; decoding takes them in any order,
// and a world read back through a parser that sorts keys gets its order back.
TEST(WorldFormat, EncodesInDeclarationOrderAndReadsAnyOrder) {
  using Keys = std::vector<std::string>;
  // Lists the keys in the order the object stores them. It takes ordered_json, which keeps the
  // order of insertion, whereas plain Json sorts its keys.
  const auto keys = [](const nlohmann::ordered_json& object) {
    Keys found;
    for (const auto& [key, value] : object.items()) found.push_back(key);
    return found;
  };
  const auto encoded = encodeJSON(sample());
  EXPECT_EQ(keys(encoded), (Keys{"terrain", "vehicles", "scenery", "objective"}));
  EXPECT_EQ(keys(encoded["terrain"]), (Keys{"seed", "width", "relief", "smoothness"}));
  EXPECT_EQ(keys(encoded["vehicles"][1]), (Keys{"id", "label", "controller", "x", "maximumSpeed", "acceleration",
                                                "rideHeight", "wheelbase", "trackWidth", "spring", "damping"}));
  EXPECT_EQ(keys(encoded["scenery"]), (Keys{"kinds", "spacing", "collidable"}));
  EXPECT_EQ(keys(encoded["objective"]), (Keys{"kind", "target", "elimination"}));

  // Parsing into plain Json sorts the keys. The assertion makes sure that this really changed the
  // text; if it had not, the two checks that follow would show nothing about order.
  const Json sorted = Json::parse(encoded.dump());
  ASSERT_NE(sorted.dump(), encoded.dump());
  EXPECT_EQ(decodeModuleWorld(sorted), sample());
  // Compared as text, so that the order of the keys counts along with the values.
  EXPECT_EQ(worldInDeclarationOrder(sorted).dump(), encoded.dump());
  // Values stay as they were written; a key of no table follows.
  Json odd = sorted;
  // Width is written as the integer 60 and must still be an integer afterwards, which shows that
  // reordering moves the raw values and does not pass them through the typed world.
  odd["terrain"]["width"] = 60;
  odd["extra"] = true;
  const auto kept = worldInDeclarationOrder(odd);
  EXPECT_TRUE(kept["terrain"]["width"].is_number_integer());
  EXPECT_EQ(keys(kept), (Keys{"terrain", "vehicles", "scenery", "objective", "extra"}));
}

TEST(WorldSample, PassesTheRecipeChecksAndRoundTrips) {
  ModuleRecipeSectionChecks checks;
  installModuleProgramChecks(checks);
  const auto recipe = worldSampleRecipe();
  EXPECT_EQ(recipe.schemaVersion, 7);
  EXPECT_TRUE(validate(recipe, checks));
  const auto read = parseModuleRecipe(QByteArray::fromStdString(*writeModuleRecipe(recipe)), checks);
  ASSERT_TRUE(read) << message(read.error()).toStdString();
  EXPECT_EQ(*read, recipe);
  // The typed world encodes back to exactly the JSON the recipe carries, so decoding lost nothing.
  EXPECT_EQ(encodeJSON(sample()), *recipe.components[0].world);
  EXPECT_EQ(sample().scenery.kinds, (std::vector<std::string>{"tree", "cactus", "bush", "tumbleweed", "rabbit"}));

  auto broken = recipe;
  (*broken.components[0].world)["terrain"]["seed"] = 1.5;
  // A seed of 1.5 has the right key but is no whole number. It is refused with the general world
  // message, not the one about fields.
  EXPECT_EQ(validate(broken, checks).error().message, QStringLiteral("Invalid native world or exceeded world budget."));
  auto tooMany = *writeModuleRecipe(recipe);
  // The searched text is 12 characters long, so this is the position of the first vehicle's
  // opening brace.
  const auto vehicles = tooMany.find("\"vehicles\":[") + 12;
  // A vehicle holds no nested object, so the next closing brace ends it; the 1 includes that brace
  // in the copy.
  const auto first = tooMany.substr(vehicles, tooMany.find('}', vehicles) + 1 - vehicles);
  // Three copies, each followed by a comma, go in front of the two vehicles and make five. They
  // also repeat an id and a lane, yet the message is the one about the number, so the count is
  // checked before those rules.
  tooMany.insert(vehicles, first + "," + first + "," + first + ",");
  const auto refused = parseModuleRecipe(QByteArray::fromStdString(tooMany), checks);
  ASSERT_FALSE(refused);
  EXPECT_EQ(message(refused.error()), QStringLiteral("Use at most four vehicles."));
}
