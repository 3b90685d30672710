/*
 * Runs the built-in program recipes through the real checks and then plays them on the program
 * machine. The first tests cover validation, the round trip through text, the numbering of the
 * samples and the messages for damaged programs. The later ones build a machine from a recipe,
 * dispatch button and tick events with the held keys, and read variables by id. Since rules run in
 * sequence within one tick, many expected values hold only for the present order of the rules.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/created-modules/creator/ModuleRecipeCoding.h"
#include "app/created-modules/creator/ModuleRecipeSamples.h"
#include "app/created-modules/creator/ModuleRecipeValidation.h"
#include "app/created-modules/programs/ModuleProgramMachine.h"
#include "app/created-modules/programs/ModuleProgramSamples.h"
#include "app/created-modules/programs/ModuleProgramSectionCheck.h"

using namespace Orvanta;

namespace {

ModuleRecipeSectionChecks installedChecks() {
  ModuleRecipeSectionChecks checks;
  installModuleProgramChecks(checks);
  return checks;
}

// Uses EXPECT because the ASSERT macros need a function that returns void. The empty program
// stands in when the recipe has none, so the failure is reported without reading an empty
// optional.
ModuleProgramMachine machineOf(const ModuleRecipe& recipe) {
  const auto program = firstInteractiveProgram(recipe);
  EXPECT_TRUE(program);
  return ModuleProgramMachine(program.value_or(ModuleProgram{}));
}

// An id the program lacks reads as -1e9, which shows up as a failed comparison instead of stopping
// the test run.
double sampleValue(const ModuleProgramMachine& m, std::string_view id) { return m.value(id).value_or(-1e9); }

}  // namespace

TEST(ProgramSamples, PassTheRecipeChecksThroughTheInstalledSectionCheck) {
  const auto checks = installedChecks();
  const std::vector<std::pair<ModuleRecipe, std::int64_t>> samples = {
      {interactiveSample(InteractiveSample::priceCalculator), 4},
      {interactiveSample(InteractiveSample::orbitalPatrol), 4},
      {orbitalSurveySample(), 6}};
  for (const auto& [recipe, version] : samples) {
    EXPECT_EQ(recipe.schemaVersion, version);
    const auto ok = validate(recipe, checks);
    EXPECT_TRUE(ok) << recipe.name.toStdString() << ": " << (ok ? "" : ok.error().message.toStdString());
    // Writing the recipe and parsing it again must give an equal recipe, so a field lost on either
    // way shows here even when the recipe validates.
    const auto read = parseModuleRecipe(QByteArray::fromStdString(*writeModuleRecipe(recipe)), checks);
    ASSERT_TRUE(read) << recipe.name.toStdString() << ": " << message(read.error()).toStdString();
    EXPECT_EQ(*read, recipe);
    EXPECT_TRUE(firstInteractiveProgram(recipe)->validate(version, false));
  }
  // Without the installed check the section is refused.
  EXPECT_FALSE(validate(orbitalSurveySample()));
}

TEST(ProgramSamples, AreTheCreatorsSamplesFiveToSeven) {
  EXPECT_EQ(sampleRecipe(5), interactiveSample(InteractiveSample::orbitalPatrol));
  EXPECT_EQ(sampleRecipe(6), interactiveSample(InteractiveSample::priceCalculator));
  EXPECT_EQ(sampleRecipe(7), orbitalSurveySample());
  EXPECT_EQ(sampleRecipe(6).components[0].title, QStringLiteral("Calculate"));
  // Index 8 gives the same recipe as index 0, so the numbering starts over after the last sample.
  EXPECT_EQ(sampleRecipe(8), sampleRecipe(0));
}

TEST(ProgramSamples, CorruptProgramsAreRefusedWithTheProgramMessages) {
  const auto checks = installedChecks();
  auto recipe = orbitalSurveySample();
  (*recipe.components[0].program)["rules"][0]["operation"] = "power";
  EXPECT_EQ(validate(recipe, checks).error().message, QStringLiteral("Invalid interactive program or exceeded runtime budget."));
  (*recipe.components[0].program)["rules"][0]["operation"] = 3;
  EXPECT_EQ(validate(recipe, checks).error().message, QStringLiteral("Invalid interactive program or exceeded runtime budget."));
  auto text = *writeModuleRecipe(orbitalSurveySample());
  // The quotes are part of the search, so it finds the key itself and not an id such as
  // camera_yaw. Both spellings take 8 characters. A misspelled key is refused while parsing, with
  // the message about fields, whereas the wrong operations above get the message about the
  // program.
  text.replace(text.find("\"camera\""), 8, "\"kamera\"");
  const auto read = parseModuleRecipe(QByteArray::fromStdString(text), checks);
  ASSERT_FALSE(read);
  EXPECT_EQ(message(read.error()), QStringLiteral("Unsupported interactive program fields."));
}

TEST(PriceCalculator, CalculatesTwoThousandSixHundredForty) {
  auto m = machineOf(interactiveSample(InteractiveSample::priceCalculator));
  m.dispatchEvent("button:calculate", {});
  EXPECT_DOUBLE_EQ(sampleValue(m, "total"), 2640);
  EXPECT_EQ(m.program.mode, "app");
  EXPECT_TRUE(m.program.entities.empty());
}

TEST(OrbitalPatrol, ShapeAndPlay) {
  auto m = machineOf(interactiveSample(InteractiveSample::orbitalPatrol));
  const auto& p = m.program;
  EXPECT_EQ(p.variables.size(), 21u);
  EXPECT_EQ(std::count_if(p.variables.begin(), p.variables.end(), [](auto& v) { return !v.label.empty(); }), 3);
  EXPECT_EQ(p.entities.size(), 8u);
  EXPECT_EQ(p.rules.size(), 42u);
  // A set, because several rules may answer the same collision; what is counted is the distinct
  // events.
  std::set<std::string> collisions;
  for (const auto& r : p.rules)
    if (r.event.starts_with("collision:")) collisions.insert(r.event);
  EXPECT_EQ(collisions.size(), 6u);

  // Fire; a second Space in flight changes nothing about the shot.
  m.dispatchEvent("tick", {"space"});
  EXPECT_EQ(sampleValue(m, "bullet_on"), 1);
  EXPECT_EQ(sampleValue(m, "bullet_x"), 484);
  const double y = sampleValue(m, "bullet_y");
  // The shot is placed at 850 and climbs 22 in the tick that fires it, giving 828. With the climb
  // rule ahead of the fire rules it would still be at 850 here.
  EXPECT_EQ(y, 850 - 22) << "the climb rule follows the fire rules in the same tick";
  m.dispatchEvent("tick", {"space"});
  EXPECT_EQ(sampleValue(m, "bullet_x"), 484);
  EXPECT_EQ(sampleValue(m, "bullet_y"), y - 22);

  // The shot climbs until it hits a target or leaves the top; the rule
  // that clears it sees the decreased value in the same tick.
  int ticks = 0;
  // From 806 at 22 a tick the shot passes the top after 37 more ticks, at -8, if it hits nothing.
  // The limit of 100 ends the loop if the rule that clears the shot stops working.
  while (sampleValue(m, "bullet_on") == 1 && ticks < 100) {
    m.dispatchEvent("tick", {});
    ++ticks;
  }
  EXPECT_LT(ticks, 100);
  EXPECT_TRUE(sampleValue(m, "bullet_y") < 0 || sampleValue(m, "score") == 10) << sampleValue(m, "bullet_y");

  // Once lives is 0, Space clears the shot and the ship no longer moves.
  m.setValue("lives", 0);
  const double ship = sampleValue(m, "ship_x");
  m.dispatchEvent("tick", {"space", "left"});
  EXPECT_EQ(sampleValue(m, "bullet_on"), 0);
  EXPECT_EQ(sampleValue(m, "ship_x"), ship);
}

TEST(OrbitalPatrol, AHitScoresAndRemovesTheTarget) {
  auto m = machineOf(interactiveSample(InteractiveSample::orbitalPatrol));
  // Stop the fleet marching and place the shot inside target 0.
  m.setValue("direction", 0);
  m.setValue("bullet_on", 1);
  m.setValue("bullet_x", 110);
  m.setValue("bullet_y", 130);
  // A single tick must notice the overlap and apply all of its effects: the score, the remaining
  // count, the target's flag and the shot's flag.
  m.dispatchEvent("tick", {});
  EXPECT_EQ(sampleValue(m, "score"), 10);
  EXPECT_EQ(sampleValue(m, "remaining"), 5);
  EXPECT_EQ(sampleValue(m, "enemy_on_0"), 0);
  EXPECT_EQ(sampleValue(m, "bullet_on"), 0);
}

TEST(OrbitalSurvey, RadiusStopsAtItsMinimumAndRestartRestoresAllButTheCamera) {
  const auto recipe = orbitalSurveySample();
  auto m = machineOf(recipe);
  // Copied before the first tick, as the reference for the restart below.
  const auto initial = m.values;
  for (int i = 0; i < 30; ++i) m.dispatchEvent("tick", {"left", "up"});
  EXPECT_EQ(sampleValue(m, "radius"), 150);
  // One more tick with left shows that the radius holds at 150. Up is not held, and the yaw below
  // has just thirty steps: 0.45 + 30 × 0.035 = 1.5, so it is up that turns the camera.
  m.dispatchEvent("tick", {"left"});
  EXPECT_EQ(sampleValue(m, "radius"), 150);
  EXPECT_NEAR(sampleValue(m, "camera_yaw"), 0.45 + 30 * 0.035, 1e-9);
  m.dispatchEvent("button:restart", {});
  for (std::size_t i = 0; i < initial.size(); ++i) {
    // The camera must differ from its start. Expecting equality for all variables would fail, and
    // skipping this one would miss a restart that resets it.
    if (m.program.variables[i].id == "camera_yaw") {
      EXPECT_NE(m.values[i], initial[i]);
    } else {
      EXPECT_EQ(m.values[i], initial[i]) << m.program.variables[i].id;
    }
  }
}

TEST(OrbitalSurvey, ScanningWhilePassingTheTargetWins) {
  auto m = machineOf(orbitalSurveySample());
  // The probe starts at angle 0.9 and reaches the target near angle 2π.
  int ticks = 0;
  // Ends on a score, on the end of the game or after 2000 ticks, so a target that is never reached
  // gives a failed check and not an endless loop.
  while (sampleValue(m, "score") == 0 && sampleValue(m, "active") == 1 && ticks < 2000) {
    m.dispatchEvent("tick", {"space"});
    ++ticks;
  }
  EXPECT_EQ(sampleValue(m, "score"), 1) << "after " << ticks << " ticks";
  EXPECT_GT(sampleValue(m, "seconds"), 0);
  // The end of the game is read after one further tick, once the rules have run with the new score
  // in place.
  m.dispatchEvent("tick", {});
  EXPECT_EQ(sampleValue(m, "active"), 0);
  EXPECT_EQ(sampleValue(m, "target_on"), 0);

  // Without Space the clock runs out.
  auto idle = machineOf(orbitalSurveySample());
  // Long enough for the countdown to end. The value must then be exactly 0, so the countdown stops
  // there and does not go below.
  for (int i = 0; i < 905; ++i) idle.dispatchEvent("tick", {});
  EXPECT_EQ(sampleValue(idle, "seconds"), 0);
  EXPECT_EQ(sampleValue(idle, "active"), 0);
  EXPECT_EQ(sampleValue(idle, "score"), 0);
}
