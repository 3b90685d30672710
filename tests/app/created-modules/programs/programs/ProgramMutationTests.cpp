// Damaged program recipes: byte flips, cuts and splices of the program
// samples come back as an error or as a recipe whose program validates and
// runs without a crash, its values finite and within their ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "app/created-modules/creator/ModuleRecipeCoding.h"
#include "app/created-modules/creator/ModuleRecipeValidation.h"
#include "app/created-modules/programs/ModuleProgramMachine.h"
#include "app/created-modules/programs/ModuleProgramSamples.h"
#include "app/created-modules/programs/ModuleProgramSectionCheck.h"
#include "tests/app/support/JSONTextDamage.h"

using namespace Orvanta;

TEST(ProgramMutations, DamagedRecipesAreRefusedOrRunSafely) {
  ModuleRecipeSectionChecks checks;
  installModuleProgramChecks(checks);
  // The fixed seed gives the same sequence of damage on each run, so a failure comes back under
  // the same round.
  std::mt19937 random(31);
  const ModuleRecipe samples[] = {interactiveSample(InteractiveSample::priceCalculator),
                                  interactiveSample(InteractiveSample::orbitalPatrol), orbitalSurveySample()};
  int accepted = 0;
  for (const auto& sample : samples) {
    const std::string original = *writeModuleRecipe(sample);
    for (int round = 0; round < 400; ++round) {
      const std::string text = OrvantaTest::damagedJSONText(original, random, 3);
      // The same checks object serves all rounds. Text that passes here has had its program
      // section checked too, so the steps below may run whatever comes back.
      const auto result = parseModuleRecipe(QByteArray::fromStdString(text), checks);
      if (!result) {
        EXPECT_FALSE(message(result.error()).isEmpty()) << text;
        continue;
      }
      // Counts the recipes that survived the damage. Without the final check on it, a parser that
      // refused everything would pass, because the loop would leave at continue each time and run
      // no program.
      ++accepted;
      const auto program = firstInteractiveProgram(*result);
      ASSERT_TRUE(program) << text;
      ModuleProgramMachine machine(*program);
      for (int tick = 0; tick < 60; ++tick) machine.dispatchEvent("tick", {"left", "space", "up"});
      for (const auto& button : program->buttons) machine.dispatchEvent("button:" + button.id, {});
      // Values and variables are parallel lists: the value at position i belongs to the variable
      // at position i, whose minimum and maximum bound it after all the ticks and button events.
      for (std::size_t i = 0; i < machine.values.size(); ++i) {
        const auto& v = program->variables[i];
        EXPECT_TRUE(std::isfinite(machine.values[i]) && machine.values[i] >= v.minimum &&
                    machine.values[i] <= v.maximum)
            << text;
      }
    }
  }
  EXPECT_GT(accepted, 0) << "some mutations (numbers, labels) keep the recipe valid";
}
