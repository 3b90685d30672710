// Damaged recipe text: byte flips, cuts and splices of the samples must come
// back as a recipe that passes validation or as an error, never as a crash
// or a recipe that validation refuses.
#include <gtest/gtest.h>

#include <random>

#include "app/created-modules/creator/ModuleRecipeCoding.h"
#include "app/created-modules/creator/ModuleRecipeSamples.h"
#include "app/created-modules/creator/ModuleRecipeValidation.h"
#include "tests/app/support/JSONTextDamage.h"

namespace Orvanta {
namespace {

TEST(RecipeMutations, DamagedTextIsRefusedOrValid) {
  std::mt19937 random(29);
  for (int number = 0; number <= 4; ++number) {
    const std::string original = *writeModuleRecipe(sampleRecipe(number));
    for (int round = 0; round < 400; ++round) {
      const std::string text = OrvantaTest::damagedJSONText(original, random, 4);
      const auto result = parseModuleRecipe(QByteArray::fromStdString(text));
      if (result) {
        EXPECT_TRUE(validate(*result)) << text;
      } else {
        EXPECT_FALSE(message(result.error()).isEmpty()) << text;
      }
    }
  }
}

TEST(RecipeMutations, DeepNestingWithinTheCapIsRefused) {
  const std::string prefix = R"({"schemaVersion":9,"name":"N","summary":"","components":)";
  const std::string deep = prefix + std::string(60000, '[') + std::string(60000, ']') + "}";
  const auto result = parseModuleRecipe(QByteArray::fromStdString(deep));
  ASSERT_FALSE(result);
  EXPECT_EQ(message(result.error()), QStringLiteral("The recipe is not valid JSON."));
}

}  // namespace
}  // namespace Orvanta
