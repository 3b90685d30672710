// The rally's records: ranges and their settling, the wheel layout and
// masses, parts and their draws, modules, JSON forms and validity.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/games/rally-engine/RallyRecords.h"
#include "core/JSONWriter.h"

using namespace Orvanta::Rally;

namespace {

// A failed write throws from value(), which fails the test instead of comparing empty text.
std::string bytes(const nlohmann::ordered_json& json) { return KestrelwoodCore::writeJSON(json).value(); }

// Text that does not parse is turned into the same error type as a failed decode, so a test needs
// a single check for both.
template <typename T>
std::expected<T, DecodingError> decodeText(std::string_view text) {
  auto json = KestrelwoodCore::parseJSON(text);
  if (!json) return std::unexpected(KestrelwoodCore::dataCorrupted("", "not JSON"));
  return decode<T>(*json);
}

// The defaults describe a part that passes validation when slot and modifier match, so a case can
// spoil one value at a time.
RallyPart part(RallyPartSlot slot, RallyPartModifier modifier, double roll = 0.5, int variant = 0, std::string id = "p") {
  return RallyPart{std::move(id), slot, roll, modifier, variant};
}

}  // namespace

TEST(RallySetup, SettlingPutsRoundingOnTheBoundAndLeavesClearMisses) {
  struct Case {
    // A pointer to member lets one table drive different fields through the same loop.
    double RallySetup::*field;
    double value;
    double settled;
  };
  const double eps = 2.220446049250313e-16;
  // A value within about 8 machine epsilons of a bound, scaled to the bound's size, moves onto it.
  // Anything farther out keeps its value, so that isValid can still reject it. At 1.5 the scale is
  // 1, so 8 epsilons settle and 16 do not; at 1800 a miss of 1e-12 is inside 1.8e-12 and 1e-11 is
  // outside. The last row shows that a bound of zero has a tolerance too.
  const Case cases[] = {
      {&RallySetup::rideHeight, 0.4499999999999999, 0.45},
      {&RallySetup::rideHeight, 0.4, 0.4},
      {&RallySetup::rideHeight, 1.5 + 8 * eps, 1.5},
      {&RallySetup::rideHeight, 1.5 + 16 * eps, 1.5 + 16 * eps},
      // At 1800 the scale is 1024: 8 machine epsilons are about 1.8e-12 there.
      {&RallySetup::mass, 1800 + 1e-12, 1800},
      {&RallySetup::mass, 1800 + 1e-11, 1800 + 1e-11},
      {&RallySetup::trackWidth, -1e-17, 0},
  };
  for (const auto& c : cases) {
    RallySetup s;
    s.*c.field = c.value;
    s.settleParameters();
    EXPECT_EQ(s.*c.field, c.settled) << c.value;
  }
  RallySetup nan;
  // NaN is not pulled onto a bound; it survives settling and is left for validation to refuse. The
  // check uses isnan because NaN never equals itself.
  nan.mass = std::numeric_limits<double>::quiet_NaN();
  nan.settleParameters();
  EXPECT_TRUE(std::isnan(nan.mass));
  EXPECT_FALSE(nan.isValid());
}

TEST(RallySetup, DecodingSettlesAndFillsDefaults) {
  // The ten dimensions are given and the rest left out, so modules and steering angle come from
  // the defaults. The ride height also shows that decoding settles values by itself.
  auto settled = decodeText<RallySetup>(
      R"({"rideHeight":0.4499999999999999,"trackWidth":2.1,"wheelbase":3,"wheelRadius":0.48,"wheelWidth":0.32,)"
      R"("mass":850,"stiffness":24000,"bodyWidth":1.65,"bodyLength":3.4,"bodyHeight":0.65})");
  ASSERT_TRUE(settled);
  EXPECT_EQ(settled->rideHeight, 0.45);
  EXPECT_TRUE(settled->isValid());
  EXPECT_EQ(settled->modules, std::vector<RallyModule>{RallyModule{}});
  EXPECT_EQ(settled->maximumSteeringAngle, 24.637185190625402);

  auto low = decodeText<RallySetup>(
      R"({"rideHeight":0.4,"trackWidth":2.1,"wheelbase":3,"wheelRadius":0.48,"wheelWidth":0.32,)"
      R"("mass":850,"stiffness":24000,"bodyWidth":1.65,"bodyLength":3.4,"bodyHeight":0.65})");
  // Decoding does not enforce ranges: 0.4 is read as it stands and the setup is merely invalid. A
  // caller has to ask isValid separately.
  ASSERT_TRUE(low);
  EXPECT_EQ(low->rideHeight, 0.4);
  EXPECT_FALSE(low->isValid());

  // Missing dimensions are an error, unlike the optional keys above, and so is an array in place
  // of an object.
  EXPECT_FALSE(decodeText<RallySetup>(R"({"rideHeight":0.8})"));
  EXPECT_FALSE(decodeText<RallySetup>("[1,2]"));
}

TEST(RallySetup, EncodesItsEighteenKeysInOrderAndRoundTrips) {
  RallySetup s = RallySetup::preset(3);
  s.parts = {part(RallyPartSlot::tires, RallyPartModifier::planted, 0.25, 2, "a")};
  s.addModule(RallyModuleKind::booster);
  const auto json = encodeJSON(s);
  std::vector<std::string> keys;
  // The ordered JSON type keeps insertion order, so this list pins the order in which the encoder
  // writes its keys, not just their names.
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"rideHeight", "trackWidth", "wheelbase", "wheelRadius", "wheelWidth", "mass",
                                            "stiffness", "bodyWidth", "bodyLength", "bodyHeight", "maximumSteeringAngle",
                                            "steeringSensitivity", "driveLayout", "axles", "tire", "parts", "leaningUnit",
                                            "modules"}));
  // The trip goes through text, so the comparison also covers how numbers are printed and read
  // back. Equality is exact, including the part and the added booster.
  auto back = decodeText<RallySetup>(bytes(json));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);
}

TEST(RallySetup, ValidityRules) {
  struct Case {
    const char* name;
    void (*change)(RallySetup&);
    bool valid;
  };
  // Neighbouring wheels must not overlap along the wheelbase: (axles - 1) * 2 * wheelRadius may be
  // at most the wheelbase. Four axles at radius 0.8 need 4.8, so 4.7 fails; three need 3.2, and
  // equality passes. The two-engine case adds one module because the default list already holds an
  // engine. A track width of zero is a legal bound.
  const Case cases[] = {
      {"default", [](RallySetup&) {}, true},
      {"five axles", [](RallySetup& s) { s.axles = 5; }, false},
      {"no axle", [](RallySetup& s) { s.axles = 0; }, false},
      {"wheels do not fit", [](RallySetup& s) { s.axles = 4; s.wheelRadius = 0.8; s.wheelbase = 4.7; }, false},
      {"wheels just fit", [](RallySetup& s) { s.axles = 3; s.wheelRadius = 0.8; s.wheelbase = 3.2; }, true},
      {"two paint parts",
       [](RallySetup& s) {
         s.parts = {part(RallyPartSlot::paint, RallyPartModifier::satin, 0.1, 0, "a"),
                    part(RallyPartSlot::paint, RallyPartModifier::contrast, 0.1, 0, "b")};
       },
       false},
      {"satin tires", [](RallySetup& s) { s.parts = {part(RallyPartSlot::tires, RallyPartModifier::satin)}; }, false},
      {"six parts",
       [](RallySetup& s) { s.parts.assign(6, part(RallyPartSlot::engine, RallyPartModifier::supple)); },
       false},
      {"two engines", [](RallySetup& s) { s.modules.push_back({1, RallyModuleKind::torque, 0, 0}); }, false},
      {"track width zero", [](RallySetup& s) { s.trackWidth = 0; }, true},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh default setup, so one change cannot hide behind another.
    RallySetup s;
    c.change(s);
    EXPECT_EQ(s.isValid(), c.valid) << c.name;
  }
}

TEST(RallySetup, SlidersClampAndKeepTheWheelsAlongTheWheelbase) {
  RallySetup s;
  s.axles = 3;
  s.wheelbase = 2.5;
  // Growing the wheels pushes the wheelbase out when they would no longer fit: three axles need 2
  // * 1.6 = 3.2, more than the 2.5 set above.
  s.set(&RallySetup::wheelRadius, 0.8);
  EXPECT_EQ(s.wheelRadius, 0.8);
  EXPECT_DOUBLE_EQ(s.wheelbase, 3.2);
  s.axles = 4;
  // The radius is clamped to 0.8 before the wheelbase is worked out, which gives 3 * 1.6 = 4.8.
  // Using the raw 0.9 would ask for 5.4.
  s.set(&RallySetup::wheelRadius, 0.9);
  EXPECT_EQ(s.wheelRadius, 0.8);
  EXPECT_EQ(s.wheelbase, 4.8);
  // An infinite value is ignored, not clamped to the upper bound, so the old mass stays.
  s.set(&RallySetup::mass, std::numeric_limits<double>::infinity());
  EXPECT_EQ(s.mass, 850);
}

TEST(RallySetup, PresetsByIndex) {
  EXPECT_EQ(RallySetup::preset(5), RallySetup{});
  // A negative index falls back to the default. It does not wrap round to preset 2, whose body
  // height of 1.1 differs from the default 0.65.
  EXPECT_EQ(RallySetup::preset(-3), RallySetup{});
  EXPECT_EQ(RallySetup::preset(0), RallySetup{});
  // An index past the end is not simply the default either: 7 gives a mass of 1450 where the
  // default has 850.
  EXPECT_EQ(RallySetup::preset(7).mass, 1450);
  EXPECT_EQ(RallySetup::preset(2).bodyHeight, 1.1);
  EXPECT_EQ(RallySetup::preset(4).wheelWidth, 0.26);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(RallySetup::preset(i).isValid()) << i;
}

TEST(RallySetup, WheelLayoutAndDrive) {
  RallySetup single;
  // On such a narrow track each axle carries one centred wheel, so two axles give two wheels.
  // Wheel 1 is then the front one and takes the whole front drive.
  single.trackWidth = 0.3;
  single.driveLayout = RallyDriveLayout::front;
  EXPECT_EQ(single.wheelCount(), 2);
  for (const auto& mount : single.wheelMounts()) EXPECT_EQ(mount.x, 0);
  EXPECT_EQ(single.driveShare(1), 1.0);
  EXPECT_EQ(single.driveShare(0), 0.0);

  RallySetup six;
  six.axles = 3;
  // Wheels are numbered from rear to front along one side, then along the other. With three axles
  // 0 to 2 share a side and 3 is the rear wheel at x = 2.1 / 2. Code that indexes wheels by axle
  // first would pick the wrong ones.
  const auto mounts = six.wheelMounts();
  ASSERT_EQ(mounts.size(), 6u);
  EXPECT_EQ(mounts[0].z, -1.5);
  EXPECT_EQ(mounts[1].z, 0);
  EXPECT_EQ(mounts[5].z, 1.5);
  EXPECT_EQ(mounts[3].x, 1.05);
  // The default layout drives all six wheels equally. With rear drive the two rear wheels, 0 and
  // 3, get half each.
  EXPECT_DOUBLE_EQ(six.driveShare(4), 1.0 / 6);
  six.driveLayout = RallyDriveLayout::rear;
  EXPECT_EQ(six.driveShare(3), 0.5);
  EXPECT_EQ(six.driveShare(4), 0.0);

  RallySetup two;
  // With two axles the front wheels are 1 and 3, and they alone steer.
  for (int wheel : {1, 3}) EXPECT_TRUE(two.isSteered(wheel));
  for (int wheel : {0, 2}) EXPECT_FALSE(two.isSteered(wheel));
  // A single axle has no rear wheels to hold straight, so both of its wheels steer.
  two.axles = 1;
  for (int wheel : {0, 1}) EXPECT_TRUE(two.isSteered(wheel));
}

TEST(RallySetup, MassInertiaAndJumpProfile) {
  RallySetup s;
  s.mass = 300;
  s.modules = {{0, RallyModuleKind::compact, 0, 0}, {1, RallyModuleKind::wing, 0, -0.8}};
  s.leaningUnit = true;
  // Modules and the leaning unit add to the mass, and a missing engine takes 120 off: 300 becomes
  // 180 once the list is empty. The default engine leaves the nominal 850 unchanged.
  EXPECT_EQ(s.effectiveMass(), 358);
  s.modules.clear();
  s.leaningUnit = false;
  EXPECT_EQ(s.effectiveMass(), 180);
  EXPECT_EQ(RallySetup{}.effectiveMass(), 850);

  RallySetup bare;
  bare.modules.clear();
  // This is the formula for a solid box, mass / 12 times the sum of two squared sides, with the
  // engine's 120 already removed. The yaw axis takes the track width of 2.1 as its width, not the
  // body width of 1.65. The results are about 728.9 for x and 971.5 for y.
  const double k = (850.0 - 120) / 12;
  EXPECT_DOUBLE_EQ(bare.inertia().x, k * (3.4 * 3.4 + 0.65 * 0.65));
  EXPECT_DOUBLE_EQ(bare.inertia().y, k * (2.1 * 2.1 + 3.4 * 3.4));

  RallySetup half;
  half.rideHeight = 0.5;
  struct Point {
    double s, height;
  };
  // The height sinks evenly by 0.18, springs to 0.18 above normal at 0.18, then returns to normal
  // at 0.36. For 0.27 that gives 0.5 + 0.18 - 0.09 = 0.59. Arguments before 0 or after 0.36 give
  // the plain ride height.
  for (const auto& p : {Point{0, 0.5}, Point{0.09, 0.41}, Point{0.18, 0.68}, Point{0.27, 0.59}, Point{0.36, 0.5},
                        Point{2, 0.5}, Point{-1, 0.5}}) {
    EXPECT_NEAR(half.jumpRideHeight(p.s), p.height, 1e-12) << p.s;
  }
  // The jump at 0.18 is sudden: just before it the car is at its lowest, 0.32, and at 0.18 itself
  // the upper value already applies.
  EXPECT_NEAR(half.jumpRideHeight(0.18 - 1e-9), 0.32, 1e-6);
  RallySetup tall;
  tall.rideHeight = 1.0;
  // The stroke depends on the ride height: at 1.0 it is 0.32 each way, so the car goes from 0.68
  // straight to 1.32.
  EXPECT_NEAR(tall.jumpRideHeight(0.179999999), 0.68, 1e-6);
  EXPECT_NEAR(tall.jumpRideHeight(0.18), 1.32, 1e-12);
}

TEST(RallyModules, AddingMovingAndValidity) {
  RallySetup s;
  s.modules = {{2, RallyModuleKind::compact, 0.3, -0.2}};
  // A car holds one engine, so adding another kind replaces the one present and keeps its id and
  // position.
  EXPECT_EQ(s.addModule(RallyModuleKind::torque), 2);
  EXPECT_EQ(s.modules, (std::vector<RallyModule>{{2, RallyModuleKind::torque, 0.3, -0.2}}));

  RallySetup boosters;
  boosters.modules.clear();
  EXPECT_EQ(boosters.addModule(RallyModuleKind::booster), 0);
  EXPECT_EQ(boosters.addModule(RallyModuleKind::booster), 1);
  // Two boosters are the limit, and a refused module yields no id. The two accepted ones are
  // placed left and right of the centre so that their yaw cancels.
  EXPECT_EQ(boosters.addModule(RallyModuleKind::booster), std::nullopt);
  EXPECT_EQ(boosters.modules[0].x, -0.65);
  EXPECT_EQ(boosters.modules[1].x, 0.65);
  EXPECT_EQ(boosters.modules[1].z, -0.8);

  RallySetup gaps;
  gaps.modules = {{0, RallyModuleKind::fin, 0, 0}, {1, RallyModuleKind::wing, 0, 0}, {3, RallyModuleKind::splitter, 0, 0}};
  // The lowest free id is reused: 0, 1 and 3 are taken, so the new module becomes 2. Ids are
  // therefore not a record of the order of adding.
  EXPECT_EQ(gaps.addModule(RallyModuleKind::standard), 2);
  gaps.modules.push_back({4, RallyModuleKind::fin, 0, 0});
  gaps.modules.push_back({5, RallyModuleKind::fin, 0, 0});
  // Ids run from 0 to 5, and with all six taken nothing more fits.
  EXPECT_EQ(gaps.addModule(RallyModuleKind::wing), std::nullopt);

  RallySetup full;
  full.modules.clear();
  for (int id = 0; id < 6; ++id) full.modules.push_back({id, RallyModuleKind::fin, 0, 0});
  // An engine is refused as well here, since there is no engine in the list for it to replace.
  EXPECT_EQ(full.addModule(RallyModuleKind::compact), std::nullopt);

  RallySetup moving;
  moving.modules = {{4, RallyModuleKind::fin, 0, 0}};
  // Positions snap to steps of 0.05 and stay within -1 to 1: 0.333 goes to 0.35 and -1.7 to -1.0.
  moving.moveModule(4, 0.333, -1.7);
  EXPECT_EQ(moving.modules[0].x, 0.35);
  EXPECT_EQ(moving.modules[0].z, -1.0);
  // Halfway values round away from zero: -0.325 is 6.5 steps and becomes -0.35, not -0.30.
  moving.moveModule(4, -0.325, 0);
  EXPECT_EQ(moving.modules[0].x, -0.35);
  // A position that is not a number leaves the module where it was.
  moving.moveModule(4, std::nan(""), 0);
  EXPECT_EQ(moving.modules[0].x, -0.35);

  struct Case {
    std::vector<RallyModule> modules;
    bool valid;
  };
  // An empty list is valid even though such a car has no drive. The other rows break one rule
  // each: unique ids, ids 0 to 5, positions up to 1, one engine and two boosters. The last row
  // uses the full allowance at once.
  const Case cases[] = {
      {{}, true},
      {{{0, RallyModuleKind::fin, 0, 0}, {0, RallyModuleKind::wing, 0, 0}}, false},
      {{{6, RallyModuleKind::fin, 0, 0}}, false},
      {{{-1, RallyModuleKind::fin, 0, 0}}, false},
      {{{0, RallyModuleKind::fin, 1.0001, 0}}, false},
      {{{0, RallyModuleKind::compact, 0, 0}, {1, RallyModuleKind::torque, 0, 0}}, false},
      {{{0, RallyModuleKind::booster, 0, 0}, {1, RallyModuleKind::booster, 0, 0}, {2, RallyModuleKind::booster, 0, 0}}, false},
      {{{0, RallyModuleKind::compact, 0, 0}, {1, RallyModuleKind::booster, 0, 0}, {2, RallyModuleKind::booster, 0, 0},
        {3, RallyModuleKind::wing, 0, 0}, {4, RallyModuleKind::fin, 0, 0}, {5, RallyModuleKind::splitter, 0, 0}},
       true},
  };
  for (const auto& c : cases) {
    RallySetup m;
    m.modules = c.modules;
    EXPECT_EQ(m.modulesAreValid(), c.valid) << c.modules.size();
  }
  EXPECT_FALSE(decodeText<RallyModule>(R"({"id":0,"kind":"rocket","x":0,"z":0})"));
  EXPECT_EQ(RallySetup{}.engineDriveFactor(), 1.0);
  RallySetup none;
  none.modules.clear();
  // Without an engine module the factor is zero, so drive scaled by it vanishes.
  EXPECT_EQ(none.engineDriveFactor(), 0.0);
}

TEST(RallyParts, TuningValidityAndGrip) {
  using S = RallyPartSlot;
  using M = RallyPartModifier;
  struct Case {
    std::vector<RallyPart> parts;
    RallyTuning tuning;
  };
  // A tire part gives 0.5% grip plus 1.5% times its roll, and planted adds 0.5%, so a roll of 1
  // makes 1.025. Two of them would reach 1.05 but stop at 1.03. An invalid part adds nothing and
  // does not disturb the result, as with a roll just over 1, variant 6, or an id that is empty or
  // 81 characters long. The last row, with 80 characters, counts: 0.5% engine and 1% steering.
  const Case cases[] = {
      {{}, {1, 1, 1, 1}},
      {{part(S::tires, M::planted, 1.0)}, {1, 1.025, 1, 1}},
      {{part(S::tires, M::planted, 1.0), part(S::tires, M::planted, 1.0)}, {1, 1.03, 1, 1}},
      {{part(S::suspension, M::supple, 1.0)}, {1, 1, 1.05, 1}},
      {{part(S::paint, M::satin)}, {1, 1, 1, 1}},
      {{part(S::tires, M::satin)}, {1, 1, 1, 1}},
      {{part(S::engine, M::responsive, 1.0000001)}, {1, 1, 1, 1}},
      {{part(S::engine, M::responsive, 0.5, 6)}, {1, 1, 1, 1}},
      {{part(S::engine, M::responsive, 0.5, 0, "")}, {1, 1, 1, 1}},
      {{part(S::engine, M::responsive, 0.5, 0, std::string(81, 'x'))}, {1, 1, 1, 1}},
      {{part(S::engine, M::responsive, 0.0, 0, std::string(80, 'x'))}, {1.005, 1, 1, 1.01}},
  };
  for (const auto& c : cases) {
    const auto t = tuning(c.parts);
    EXPECT_NEAR(t.engine, c.tuning.engine, 1e-12);
    EXPECT_NEAR(t.grip, c.tuning.grip, 1e-12);
    EXPECT_NEAR(t.damping, c.tuning.damping, 1e-12);
    EXPECT_NEAR(t.steering, c.tuning.steering, 1e-12);
  }
  // This comparison is exact, where the loop above allows a rounding error of 1e-12.
  EXPECT_EQ(tuning({part(S::suspension, M::supple, 1.0)}).damping, 1.05);
  EXPECT_EQ(grip(RallyTire::sand, RallyStage::alpine), 0.86);
  EXPECT_EQ(grip(RallyTire::studded, RallyStage::alpine), 1.12);
  // The all-terrain tire is the neutral one on every stage; the others trade grip between stages.
  for (auto stage : allRallyStages) EXPECT_EQ(grip(RallyTire::allTerrain, stage), 1.0);
  // An unknown slot name and a missing variant both fail the decoding itself, before any validity
  // check.
  EXPECT_FALSE(decodeText<RallyPart>(R"({"id":"a","slot":"wheels","roll":0.1,"modifier":"supple","variant":0})"));
  EXPECT_FALSE(decodeText<RallyPart>(R"({"id":"a","slot":"engine","roll":0.1,"modifier":"supple"})"));
}

// An id is bounded in user-perceived characters, whatever its UTF-8 bytes.
TEST(RallyParts, IdLengthCountsCharactersNotBytes) {
  const auto repeated = [](std::string_view unit, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += unit;
    return text;
  };
  // Each of these is one visible character, but of 2, 3 and 18 bytes. The combined letter has two
  // code points and the family five, so counting code points would fail as well: 80 families are
  // 400 code points in 1440 bytes.
  const std::string acute = "\u00e9", combined = "e\u0301", family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  struct Case {
    const char* name;
    std::string id;
    bool valid;
  } cases[] = {
      {"empty", "", false},
      {"80 ASCII", std::string(80, 'x'), true},
      {"81 ASCII", std::string(81, 'x'), false},
      {"41 accented (82 bytes)", repeated(acute, 41), true},
      {"80 accented", repeated(acute, 80), true},
      {"81 accented", repeated(acute, 81), false},
      {"80 letters with a combining mark", repeated(combined, 80), true},
      {"81 letters with a combining mark", repeated(combined, 81), false},
      {"80 joined emoji families", repeated(family, 80), true},
      {"81 joined emoji families", repeated(family, 81), false},
  };
  for (const auto& c : cases) {
    // The trace names the failing case, since the ids themselves are too long to read in a
    // message.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(part(RallyPartSlot::engine, RallyPartModifier::supple, 0.5, 0, c.id).isValid(), c.valid);
  }
}

TEST(RallyParts, DropsFollowSeedCrateAndPlayer) {
  struct Case {
    std::int64_t seed, crate, player;
    RallyPartSlot slot;
    double roll;
    RallyPartModifier modifier;
    int variant;
  };
  // Values from an independent implementation of the draw.
  const Case cases[] = {
      {0, 0, 0, RallyPartSlot::tires, 0.4695, RallyPartModifier::planted, 1},
      {12345, 3, 1, RallyPartSlot::tires, 0.1413, RallyPartModifier::supple, 3},
      {-7, 49, 5, RallyPartSlot::tires, 0.2562, RallyPartModifier::planted, 0},
  };
  for (const auto& c : cases) {
    // The draw depends on seed, crate and player alone. The id is just carried along, so a second
    // claim differs in nothing else and the parts match once the ids are made equal. Changing the
    // order or number of random draws would break these values.
    const auto drawn = RallyPart::salvage(c.seed, c.crate, c.player, "claim-1");
    EXPECT_EQ(drawn.slot, c.slot);
    EXPECT_EQ(drawn.roll, c.roll);
    EXPECT_EQ(drawn.modifier, c.modifier);
    EXPECT_EQ(drawn.variant, c.variant);
    EXPECT_EQ(drawn.id, "claim-1");
    auto again = RallyPart::salvage(c.seed, c.crate, c.player, "claim-2");
    again.id = drawn.id;
    EXPECT_EQ(again, drawn);
  }
  // Crates 0 to 49 are the ones a body may list as collected. Across these 300 draws each part
  // must be valid, with a modifier its slot allows.
  for (int crate = 0; crate < 50; ++crate) {
    for (int player = 0; player < 6; ++player) {
      const auto drawn = RallyPart::salvage(99, crate, player, "x");
      EXPECT_TRUE(drawn.isValid());
      const auto allowed = modifiers(drawn.slot);
      EXPECT_NE(std::find(allowed.begin(), allowed.end(), drawn.modifier), allowed.end());
    }
  }
}

TEST(RallyParts, Labels) {
  struct Case {
    RallyPart part;
    const char* title;
    const char* effect;
  };
  // The percentages follow the tuning sums: a tire roll of 0.2 gives 0.5 + 0.2 * 1.5 = 0.8, and
  // the modifier's share is listed apart. Paint and trim never claim an effect. The paint variant
  // counts from zero but is shown from one, so variant 2 reads as finish 3.
  const Case cases[] = {
      {part(RallyPartSlot::tires, RallyPartModifier::planted, 0.2), "Planted Tread compound",
       "+0.8% grip \u00b7 +0.5% grip"},
      {part(RallyPartSlot::suspension, RallyPartModifier::supple, 0.5), "Supple Damper kit",
       "+2.5% damping \u00b7 +1% damping"},
      {part(RallyPartSlot::engine, RallyPartModifier::responsive, 1.0), "Responsive Airbox",
       "+2.0% engine force \u00b7 +1% steering response"},
      {part(RallyPartSlot::paint, RallyPartModifier::numbered, 0.3, 2), "Numbered Livery",
       "Paint finish 3 \u00b7 cosmetic only"},
      {part(RallyPartSlot::trim, RallyPartModifier::satin, 0.3, 4), "Satin Body accessory",
       "Rally antenna \u00b7 cosmetic only"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.part.handlingSummary(), c.title);
    EXPECT_EQ(c.part.effectSummary(), c.effect);
  }
}

TEST(RallyBody, ValidityAndJSON) {
  struct Case {
    const char* name;
    void (*change)(RallyBody&);
    bool valid;
  };
  // The cases sit on either side of a limit where they can: a flap of -1 passes and 1.01 fails,
  // dents of 0.28 pass and 0.3 fail. A fall record is allowed only on a fallen body, dents need
  // eight values, and a crate may appear once with a number below 50. The rotation must be close
  // to unit length, so 0.98 is refused.
  const Case cases[] = {
      {"default", [](RallyBody&) {}, true},
      {"five wheels", [](RallyBody& b) { b.wheels.assign(5, 0.7); }, false},
      {"eight wheels", [](RallyBody& b) { b.wheels.assign(8, 0.7); }, true},
      {"fall while standing", [](RallyBody& b) { b.fall = RallyFall{1, {}, {}, {}}; }, false},
      {"fall when fallen", [](RallyBody& b) { b.fall = RallyFall{1, {}, {}, {}}; b.fallen = true; }, true},
      {"flap -1", [](RallyBody& b) { b.aeroFlap = -1; }, true},
      {"flap 1.01", [](RallyBody& b) { b.aeroFlap = 1.01; }, false},
      {"dents 0.28", [](RallyBody& b) { b.dents = std::vector<double>(8, 0.28); }, true},
      {"dents 0.3", [](RallyBody& b) { b.dents = std::vector<double>(8, 0.3); }, false},
      {"seven dents", [](RallyBody& b) { b.dents = std::vector<double>(7, 0.0); }, false},
      {"repeated crate", [](RallyBody& b) { b.salvage = std::vector<int>{3, 3}; }, false},
      {"crate 50", [](RallyBody& b) { b.salvage = std::vector<int>{50}; }, false},
      {"speed 300", [](RallyBody& b) { b.velocity = {0, 0, 300}; }, false},
      {"rotation 0.98", [](RallyBody& b) { b.rotation = {0, 0, 0, 0.98}; }, false},
      {"lean 0.76", [](RallyBody& b) { b.leaningOffset = RallyPlanar{0.76, 0}; }, false},
      {"nan travel", [](RallyBody& b) { b.travel = std::nan(""); }, false},
  };
  for (const auto& c : cases) {
    RallyBody b;
    c.change(b);
    EXPECT_EQ(b.isValid(), c.valid) << c.name;
  }
  RallyBody body;
  body.position = {1.5, 2, -3};
  body.boostCharge = 0.5;
  body.salvage = std::vector<int>{0, 4};
  body.fallen = true;
  body.fall = RallyFall{2.5, {1, 2, 3}, {0, 0, 0, 1}, {0, 0, 4}};
  const std::string text = bytes(encodeJSON(body));
  // Unset optional fields are left out of the text entirely, not written as null.
  EXPECT_EQ(text.find("aeroFlap"), std::string::npos);
  EXPECT_LT(text.find("\"fallen\""), text.find("\"boostCharge\""));
  auto back = decodeText<RallyBody>(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, body);
  // A position alone is not a body; the other basic fields are required.
  EXPECT_FALSE(decodeText<RallyBody>(R"({"position":[0,0,0]})"));

  // The extra parentheses keep the commas inside the braces from splitting the macro's argument.
  // Negative zero passes since it compares equal to zero, while -1 does not.
  EXPECT_TRUE((RallyFall{10'000'000, {}, {}, {}}.isValid()));
  EXPECT_TRUE((RallyFall{-0.0, {}, {}, {}}.isValid()));
  EXPECT_FALSE((RallyFall{-1, {}, {}, {}}.isValid()));
  EXPECT_FALSE((RallyFall{0, {}, {0, 0, 0, 0.98}, {}}.isValid()));
  EXPECT_FALSE((RallyFall{0, {}, {}, {300, 0, 0}}.isValid()));
  EXPECT_FALSE(decodeText<RallyFall>(R"({"time":1,"position":[0,0,0],"rotation":[0,0,0,1]})"));
}

TEST(RallyBody, DentsGrowWithSpeedAndStopAtTheirLimit) {
  RallySetup setup;
  RallyBody body;
  // A slow hit leaves no trace, and the dents stay unset instead of becoming eight zeros.
  body.dent({0, 0, 2}, 3.0, setup);
  EXPECT_FALSE(body.dents);
  body.dent({0, 0, 2}, 13.0, setup);
  ASSERT_TRUE(body.dents);
  // The front corners (bit 2 set) take more than the rear ones.
  EXPECT_GT((*body.dents)[4], (*body.dents)[0]);
  for (int i = 0; i < 20; ++i) body.dent({0, 0, 2}, 40.0, setup);
  for (double d : *body.dents) EXPECT_LE(d, 0.28);
  // Repeated hard hits end exactly on 0.28, the largest dent a valid body may have, so damage
  // alone cannot make a body invalid.
  EXPECT_EQ(*std::max_element(body.dents->begin(), body.dents->end()), 0.28);
}

TEST(RallyRecords, InputsEventsAndStages) {
  auto input = decodeText<RallyInput>(R"({"throttle":0.5,"steering":-1,"brake":true,"action":3,"lights":1})");
  ASSERT_TRUE(input);
  EXPECT_FALSE(input->boost);
  // The missing boost is accepted and not written back, so the text returns byte for byte. A
  // missing lights value, below, is an error.
  EXPECT_EQ(bytes(encodeJSON(*input)), R"({"throttle":0.5,"steering":-1,"brake":true,"action":3,"lights":1})");
  EXPECT_FALSE(decodeText<RallyInput>(R"({"throttle":0.5,"steering":-1,"brake":true,"action":3})"));
  RallyEvent event{7, RallyEventKind::bump, 1, 0.5, RallyEventMaterial::metal};
  EXPECT_EQ(bytes(encodeJSON(event)), R"({"id":7,"kind":"bump","player":1,"intensity":0.5,"material":"metal"})");
  EXPECT_EQ(decodeText<RallyEvent>(bytes(encodeJSON(event))), event);
  EXPECT_EQ(rallyStageFromRawValue("savanna"), RallyStage::savanna);
  // Stage names must match exactly, capitals included.
  for (auto text : {"Savanna", "", "beach"}) EXPECT_FALSE(rallyStageFromRawValue(text));
  EXPECT_FALSE(decodeText<RallyStage>(R"("Forest")"));
  EXPECT_EQ(decodeText<RallyStage>(R"("forest")"), RallyStage::forest);
  RallyReaction reaction{3, 1.0, {2, 5}, {1, 4, 2}};
  // Half a second after the start at 1.0 the piece has risen by 4 * 0.5 and dropped by 4.9 * 0.25,
  // ending at 10.775 over a ground height of 10.
  EXPECT_EQ(reaction.position(1.5, 10), (Vec3{2.5, 10 + 2 - 4.9 * 0.25, 6}));
  // After four seconds the formula alone gives 16 - 78.4, far below ground, so the height is held
  // at the ground value.
  EXPECT_EQ(reaction.position(5, 0).y, 0);
}
