// Damaged recipe text: byte flips, cuts and splices of the samples must come
// back as a recipe that passes validation or as an error, never as a crash
// or a recipe that validation refuses.
#include <gtest/gtest.h>

#include <random>

#include "app/created-modules/creator/ModuleRecipeCoding.h"
#include "app/created-modules/creator/ModuleRecipeSamples.h"
#include "app/created-modules/creator/ModuleRecipeValidation.h"

namespace Orvanta {
namespace {

TEST(RecipeMutations, DamagedTextIsRefusedOrValid) {
  std::mt19937 random(29);
  const char alphabet[] = "{}[]\",:0123456789.-eE truefalsnl\\/u";
  for (int number = 0; number <= 4; ++number) {
    const std::string original = *writeModuleRecipe(sampleRecipe(number));
    for (int round = 0; round < 400; ++round) {
      std::string text = original;
      const int edits = 1 + static_cast<int>(random() % 4);
      for (int e = 0; e < edits && !text.empty(); ++e) {
        const std::size_t at = random() % text.size();
        switch (random() % 3) {
          case 0: text[at] = alphabet[random() % (sizeof alphabet - 1)]; break;
          case 1: text.erase(at, 1 + random() % 8); break;
          default: text.insert(at, original.substr(random() % original.size(), 1 + random() % 24)); break;
        }
      }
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
  EXPECT_EQ(message(result.error()), QStringLiteral("Missing or unsupported module fields."));
}

}  // namespace
}  // namespace Orvanta
