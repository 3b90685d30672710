#pragma once
// One fuzz input as the image editor's session recipe: reading never
// crashes, validation and the geometry of what reads never crash, and what
// reads writes (unless a number overflowed to infinity) to bytes that read
// back to the same recipe. Used by the libFuzzer target and by the replay
// test that runs under the sanitizers.
#include <cstdlib>
#include <string_view>

#include "app/imaging/image-editor/ImageEditRecipe.h"
#include "core/JSONWriter.h"

namespace OrvantaFuzz {

inline void requireRecipe(bool condition) {
  if (!condition) std::abort();
}

inline void fuzzImageRecipe(std::string_view bytes) {
  const auto json = KestrelwoodCore::parseJSON(bytes);
  if (!json) return;
  const auto recipe = Orvanta::recipeFromJSON(*json);
  if (!recipe) return;
  if (recipe->validate()) {
    auto copy = *recipe;
    copy.remapMarks(Orvanta::ImageEditRecipe::neutral(), 4000, 3000);
    (void)recipe->geometry(4000, 3000);
  }
  const auto written = KestrelwoodCore::writeJSON(Orvanta::toJSON(*recipe));
  if (!written) return;
  const auto reparsed = KestrelwoodCore::parseJSON(*written);
  requireRecipe(reparsed.has_value());
  const auto again = Orvanta::recipeFromJSON(*reparsed);
  requireRecipe(again.has_value());
  // NaN never equals itself; the written form is the fixed point instead.
  const auto rewritten = KestrelwoodCore::writeJSON(Orvanta::toJSON(*again));
  requireRecipe(rewritten.has_value() && *rewritten == *written);
}

}  // namespace OrvantaFuzz
