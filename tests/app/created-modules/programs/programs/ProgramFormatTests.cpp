/*
 * Checks the program format in three layers: decodeFields judges raw JSON by its keys and
 * container types for a given version, decodeModuleProgram turns JSON into a ModuleProgram, and
 * validate judges the meaning of the result. The tests start from base, which builds a small valid
 * program for a version, then spoil a copy and compare the outcome. Raw damage is applied to the
 * output of encodeJSON, while semantic damage is applied to the struct itself. The layers differ
 * on purpose: a missing depth, for example, passes the field check and decodes, and is refused by
 * validate.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/created-modules/programs/ModuleProgram.h"
#include "app/created-modules/programs/ModuleProgramSamples.h"
#include "ProgramOperands.h"

using namespace Orvanta;
using Json = nlohmann::json;

namespace {

// The first two come from the field check: one for unknown, missing or misshapen members, one for
// a collection that is absent or not an array. The third is the message validate gives for the
// refusals tested here.
const std::string unsupported(unsupportedProgramFieldsMessage);
const std::string collection(invalidProgramCollectionMessage);
const std::string invalid(invalidProgramMessage);

// Success is reported as an empty string, so a table row can state both outcomes in one expected
// value.
std::string fieldsFailure(const Json& raw, std::int64_t version) {
  const auto ok = ModuleProgram::decodeFields(raw, version);
  return ok ? std::string() : ok.error().message.toStdString();
}

using OrvantaTest::lit;
using OrvantaTest::var;

// One of each collection, valid at every version it is given.
ModuleProgram base(std::int64_t version) {
  ModuleProgram p;
  p.mode = "game";
  p.variables = {{"x", "X", 1, 0, 10, true}, {"hidden", "", 0, -5, 5, false}};
  p.buttons = {{"go", "Go"}};
  ModuleProgram::Entity a{"a", "", "rectangle", var("x"), lit(0), 10, 10, lit(1), {}, {}, {}};
  ModuleProgram::Entity b{"b", "B", "ellipse", lit(5), lit(5), 10, 10, lit(1), {}, {}, {}};
  // Camera, z, depth and rotation belong together from version 6 on. Below that they stay empty,
  // because validate refuses a camera at version 5 and refuses a missing depth or camera at
  // version 6.
  if (version >= 6) {
    for (auto* e : {&a, &b}) {
      e->z = lit(0);
      e->depth = 10;
      e->rotation = lit(0);
    }
    p.camera = ModuleProgram::Camera{lit(0), lit(0.5)};
  }
  // The list copies a and b, so the version 6 fields have to be filled in before this line.
  p.entities = {a, b};
  // Order of the members: event, lhs, comparison, rhs, target, operation, operand. Tests reach
  // these rules by index: 0 is the button rule and 2 the collision rule. They target x and hidden
  // and name entities a and b, so a test that swaps out a collection has to keep those ids or
  // replace the rules too.
  p.rules = {{"button:go", lit(0), "always", lit(0), "x", "add", lit(1)},
             {"tick", var("x"), "less", lit(5), "x", "add", lit(1)},
             {"collision:a:b", lit(0), "always", lit(0), "hidden", "set", lit(1)}};
  return p;
}

// Besides returning the verdict, this checks that a refusal carries the general message. The check
// is non-fatal, so the caller still gets its result when the text differs.
bool valid(const ModuleProgram& p, std::int64_t version, bool engine = false) {
  const auto ok = p.validate(version, engine);
  if (!ok) {
    EXPECT_EQ(ok.error().message.toStdString(), invalid);
  }
  return ok.has_value();
}

}  // namespace

TEST(ProgramFields, TableOfRawForms) {
  struct Case {
    const char* name;
    std::int64_t version;
    // Edits the encoded document in place. It may also replace the whole value, as the row that
    // turns it into an array does.
    std::function<void(Json&)> damage;
    std::string expected;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"sample as written", 4, [](Json&) {}, ""},
      {"unknown top key", 4, [](Json& j) { j["extra"] = 1; }, unsupported},
      {"camera before v6", 5, [](Json& j) { j["camera"] = {{"yaw", {{"variable", ""}, {"value", 0}}}}; }, unsupported},
      {"entity z before v6", 5, [](Json& j) { j["entities"][0]["z"] = {{"variable", ""}, {"value", 0}}; },
       unsupported},
      {"not an object", 4, [](Json& j) { j = Json::array(); }, unsupported},
      {"missing variables", 4, [](Json& j) { j.erase("variables"); }, collection},
      {"rules not an array", 4, [](Json& j) { j["rules"] = Json::object(); }, collection},
      {"missing mode is the decoder's business", 4, [](Json& j) { j.erase("mode"); }, ""},
      {"variable with an extra key", 4, [](Json& j) { j["variables"][0]["step"] = 1; }, unsupported},
      {"variable element not an object", 4, [](Json& j) { j["variables"][0] = 3; }, unsupported},
      {"operand with extra key", 4, [](Json& j) { j["rules"][0]["lhs"]["kind"] = "x"; }, unsupported},
      {"operand missing", 4, [](Json& j) { j["entities"][0].erase("visible"); }, unsupported},
      {"operand not an object", 4, [](Json& j) { j["rules"][0]["operand"] = 1; }, unsupported},
  };
  for (const auto& c : cases) {
    // The document is encoded at version 4 whatever the row's version is. It therefore holds no
    // camera or z, and a version 5 row that adds one shows that the key itself is refused there.
    Json raw = encodeJSON(base(4));
    c.damage(raw);
    EXPECT_EQ(fieldsFailure(raw, c.version), c.expected) << c.name;
  }
}

TEST(ProgramFields, CameraFromVersionSix) {
  Json raw = encodeJSON(base(6));
  EXPECT_EQ(fieldsFailure(raw, 6), "");
  // Damage goes into a fresh copy of the accepted document, so one change at a time explains a
  // refusal.
  Json noCamera = raw;
  noCamera.erase("camera");
  EXPECT_EQ(fieldsFailure(noCamera, 6), unsupported);
  Json noYaw = raw;
  noYaw["camera"].erase("yaw");
  EXPECT_EQ(fieldsFailure(noYaw, 6), unsupported);
  Json extra = raw;
  // The value is a copy of a well-formed operand, which leaves the unknown key as the sole reason
  // for the refusal.
  extra["camera"]["roll"] = extra["camera"]["yaw"];
  EXPECT_EQ(fieldsFailure(extra, 6), unsupported);
  // A missing depth passes the field check, the semantic check refuses it.
  Json noDepth = raw;
  noDepth["entities"][0].erase("depth");
  EXPECT_EQ(fieldsFailure(noDepth, 6), "");
  // Decoding leaves the absent depth as an empty optional instead of failing, and validate then
  // refuses it at version 6.
  const auto decoded = decodeModuleProgram(noDepth);
  ASSERT_TRUE(decoded);
  EXPECT_FALSE(valid(*decoded, 6));
}

TEST(ProgramCoding, RoundTripsAndLeavesOptionalsOut) {
  for (std::int64_t version : {4, 6}) {
    const auto program = base(version);
    const Json json = encodeJSON(program);
    // An unset optional has to be left out of the JSON, not written as null: contains is true for
    // a null member, so a null would fail here.
    EXPECT_EQ(json.contains("camera"), version >= 6);
    EXPECT_EQ(json["entities"][0].contains("z"), version >= 6);
    const auto back = decodeModuleProgram(json);
    // Fatal, because the next line dereferences the result.
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, program);
  }
  Json wrongType = encodeJSON(base(4));
  // The member is a boolean in the struct. The number 1 must make decoding fail and not be
  // converted to true.
  wrongType["variables"][0]["input"] = 1;
  EXPECT_FALSE(decodeModuleProgram(wrongType));
}

TEST(ProgramValidation, Limits) {
  // Builds count variables, the first labelled of which carry a label. None is an input, so blank
  // labels are allowed.
  const auto withVariables = [](int count, int labelled, std::int64_t version = 4) {
    auto p = base(version);
    p.variables.clear();
    for (int i = 0; i < count; ++i)
      p.variables.push_back({"v" + std::to_string(i), i < labelled ? "L" : "", 0, 0, 1, false});
    // The entities and rules of base refer to x and hidden, so two of the generated variables take
    // over those ids. Without this, larger programs would be refused for undeclared names and not
    // for their size. The guard keeps the indexing inside the vector when count is 0.
    if (count >= 2) {
      p.variables[0].id = "x";
      p.variables[1].id = "hidden";
    }
    return p;
  };
  EXPECT_FALSE(valid(withVariables(0, 0), 8)) << "a program needs a variable";
  EXPECT_TRUE(valid(withVariables(64, 0), 4));
  EXPECT_FALSE(valid(withVariables(65, 0), 5));
  EXPECT_TRUE(valid(withVariables(256, 0, 9), 9));
  EXPECT_FALSE(valid(withVariables(257, 0, 9), 9));
  // Twenty variables fit the total limit at both versions, so the 13 labels decide: refused at
  // version 5, accepted at 9.
  EXPECT_FALSE(valid(withVariables(20, 13), 5)) << "13 labelled variables";
  EXPECT_TRUE(valid(withVariables(20, 13, 9), 9));

  for (std::int64_t version : {8, 9}) {
    auto buttons = base(version);
    // base already has the button go, so 12 more make 13. The generated ids b0 to b11 do not clash
    // with it.
    for (int i = 0; i < 12; ++i) buttons.buttons.push_back({"b" + std::to_string(i), "Button"});
    EXPECT_EQ(valid(buttons, version), version == 9) << "13 buttons";
    // Repeating the button rule takes the list from 3 to 129 without adding collision events,
    // which have a limit of their own. It also shows that identical rules may repeat.
    auto rules = base(version);
    while (rules.rules.size() < 129) rules.rules.push_back(rules.rules[0]);
    EXPECT_EQ(valid(rules, version), version == 9) << "129 rules";
  }

  // Seventeen entities give 17 * 16 / 2 = 136 distinct pairs, enough for 129 events, while sixteen
  // would give just 120. Version 9 accepts 129 rules, as shown above, so the refusal comes from
  // the number of distinct collision events. Removing one rule leaves 128, which passes.
  auto collisions = base(9);
  collisions.entities.clear();
  for (int i = 0; i < 17; ++i)
    collisions.entities.push_back({"e" + std::to_string(i), "", "rectangle", lit(0), lit(0), 1, 1, lit(1), lit(0), 1.0, lit(0)});
  collisions.rules.clear();
  for (int i = 0; i < 17; ++i)
    for (int j = i + 1; j < 17; ++j)
      if (collisions.rules.size() < 129)
        collisions.rules.push_back({"collision:e" + std::to_string(i) + ":e" + std::to_string(j), lit(0), "always",
                                    lit(0), "x", "add", lit(1)});
  EXPECT_FALSE(valid(collisions, 9)) << "129 distinct collision events";
  collisions.rules.pop_back();
  EXPECT_TRUE(valid(collisions, 9));
}

TEST(ProgramValidation, TableOfSemanticCases) {
  struct Case {
    const char* name;
    std::int64_t version;
    // Edits a fresh base program, so indexes follow its layout: variables x and hidden, entities a
    // and b, rules for button, tick and collision.
    std::function<void(ModuleProgram&)> change;
    bool valid;
    // Passed on to validate as its second argument. Engine events need it set and also version 9,
    // so the rows test one condition without the other.
    bool engine = false;
  };
  // Makes a change that replaces just the event of the first rule. The text is captured by value
  // because the returned function outlives the parameter.
  const auto event = [](std::string e) { return [e](ModuleProgram& p) { p.rules[0].event = e; }; };
  // Label limits count UTF-8 bytes: 78 letters plus the two-byte é give 80 and pass, while 79 plus
  // é give 81 and fail although that is 80 characters. The tick row for app mode changes nothing
  // but the mode, since base already holds a tick rule. The other app rows cut the rules down to
  // the first, so that the leftover tick and collision rules cannot decide the result.
  const std::vector<Case> cases = {
      {"base v4", 4, [](ModuleProgram&) {}, true},
      {"mode other", 4, [](ModuleProgram& p) { p.mode = "demo"; }, false},
      {"duplicate variable", 4, [](ModuleProgram& p) { p.variables[1].id = "x"; }, false},
      {"variable and entity may share an id", 4,
       [](ModuleProgram& p) {
         p.entities[0].id = "x";
         // The collision rule has to follow the rename, or it would name an undeclared entity and
         // hide what the row tests.
         p.rules[2].event = "collision:x:b";
       },
       true},
      {"bad id pattern", 4, [](ModuleProgram& p) { p.buttons[0].id = "Go"; }, false},
      {"id of 40 characters", 4, [](ModuleProgram& p) { p.buttons[0].id = std::string(40, 'g'); }, false},
      {"label of 80 bytes", 4, [](ModuleProgram& p) { p.variables[0].label = std::string(78, 'a') + "é"; }, true},
      {"label of 81 bytes", 4, [](ModuleProgram& p) { p.variables[0].label = std::string(79, 'a') + "é"; }, false},
      {"label with a tab", 4, [](ModuleProgram& p) { p.variables[1].label = "a\tb"; }, false},
      {"input labelled with spaces", 4, [](ModuleProgram& p) { p.variables[0].label = " \u00a0 "; }, false},
      {"button labelled blank", 4, [](ModuleProgram& p) { p.buttons[0].label = ""; }, false},
      {"value at maximum", 4, [](ModuleProgram& p) { p.variables[0].value = 10; }, true},
      {"minimum equals maximum", 4, [](ModuleProgram& p) { p.variables[1].minimum = p.variables[1].maximum = 0; },
       false},
      {"value above maximum", 4, [](ModuleProgram& p) { p.variables[0].value = 11; }, false},
      {"literal of a million", 4, [](ModuleProgram& p) { p.rules[0].operand = lit(1'000'000); }, true},
      {"literal over a million", 4, [](ModuleProgram& p) { p.rules[0].operand = lit(1'000'000.5); }, false},
      {"undeclared operand variable", 4, [](ModuleProgram& p) { p.rules[0].lhs = var("nope"); }, false},
      {"undeclared target", 4, [](ModuleProgram& p) { p.rules[0].target = "nope"; }, false},
      {"width 1", 4, [](ModuleProgram& p) { p.entities[0].width = 1; }, true},
      {"width 1000", 4, [](ModuleProgram& p) { p.entities[0].width = 1000; }, true},
      {"width below 1", 4, [](ModuleProgram& p) { p.entities[0].height = 0.5; }, false},
      {"width above 1000", 4, [](ModuleProgram& p) { p.entities[0].width = 1000.5; }, false},
      {"wire solid before v6", 5, [](ModuleProgram& p) { p.entities[0].shape = "wireCube"; }, false},
      {"v6 comparison at v5", 5, [](ModuleProgram& p) { p.rules[0].comparison = "notEqual"; }, false},
      {"v6 comparison at v6", 6, [](ModuleProgram& p) { p.rules[0].comparison = "notEqual"; }, true},
      {"v6 operation at v5", 5, [](ModuleProgram& p) { p.rules[0].operation = "modulo"; }, false},
      {"unknown operation", 9, [](ModuleProgram& p) { p.rules[0].operation = "power"; }, false},
      {"button: with nothing after it", 4, event("button:"), false},
      {"undeclared button", 4, event("button:stop"), false},
      {"input at v5", 5, event("input"), false},
      {"input at v6", 6, event("input"), true},
      {"input at v6 in app mode", 6, [](ModuleProgram& p) { p.mode = "app"; p.rules = {p.rules[0]}; p.rules[0].event = "input"; }, true},
      {"tick in app mode", 4, [](ModuleProgram& p) { p.mode = "app"; }, false},
      {"key:space in app mode", 4, [](ModuleProgram& p) { p.mode = "app"; p.rules = {p.rules[0]}; p.rules[0].event = "key:space"; }, false},
      {"key:space", 4, event("key:space"), true},
      {"key:enter", 4, event("key:enter"), false},
      {"collision with itself", 4, event("collision:a:a"), false},
      {"collision with undeclared", 4, event("collision:a:c"), false},
      {"collision wire and flat", 6, [](ModuleProgram& p) { p.entities[0].shape = "wireCube"; }, false},
      {"collision of two wire solids", 6,
       [](ModuleProgram& p) { p.entities[0].shape = "wireCube"; p.entities[1].shape = "wireSphere"; }, true},
      {"engine event without the flag", 9, event("engine:tick"), false},
      {"engine event at v8", 8, event("engine:tick"), false, true},
      {"engine event at v9 with the flag", 9, event("engine:tick"), true, true},
      {"camera missing at v6", 6, [](ModuleProgram& p) { p.camera.reset(); }, false},
      {"camera with undeclared yaw", 6, [](ModuleProgram& p) { p.camera->yaw = var("nope"); }, false},
      {"depth missing at v6", 6, [](ModuleProgram& p) { p.entities[1].depth.reset(); }, false},
      {"depth 0 at v6", 6, [](ModuleProgram& p) { p.entities[1].depth = 0; }, false},
      {"camera at v5", 5, [](ModuleProgram& p) { p.camera = ModuleProgram::Camera{lit(0), lit(0)}; }, false},
  };
  for (const auto& c : cases) {
    // Built at the row's own version, unlike the raw table, so the version 6 fields are present
    // exactly when that version needs them.
    auto p = base(c.version);
    c.change(p);
    EXPECT_EQ(valid(p, c.version, c.engine), c.valid) << c.name;
  }
}

TEST(ProgramValidation, HelpersAtTheirEdges) {
  EXPECT_FALSE(ModuleProgram::containsControlCharacter(""));
  EXPECT_TRUE(ModuleProgram::containsControlCharacter("a\nb"));
  // The non-ASCII characters are made of bytes above 127, which are negative where char is signed.
  // A plain comparison with 32 would mistake them for control characters.
  EXPECT_FALSE(ModuleProgram::containsControlCharacter("Zeit · Ω"));
  const std::unordered_set<std::string> declared{"a"};
  // An empty variable name marks a literal, and the lower bound of minus one million is itself
  // allowed.
  EXPECT_TRUE(ModuleProgram::isValidOperand("", -1'000'000, declared));
  EXPECT_TRUE(ModuleProgram::isValidOperand("a", 0, declared));
  EXPECT_FALSE(ModuleProgram::isValidOperand("b", 0, declared));
  // Comparisons with NaN are false, so a check that merely looks for values beyond the limits
  // would let it through.
  EXPECT_FALSE(ModuleProgram::isValidOperand("", std::nan(""), declared));
}
