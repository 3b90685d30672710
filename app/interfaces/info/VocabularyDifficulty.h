#pragma once
// The vocabulary study's difficulty, stored by its raw value (the case name).
// Pure; any thread.
#include "app/platform/settings/RawValueEnum.h"

namespace Orvanta {

enum class VocabularyDifficulty { beginner, intermediate, advanced, expert };

template <>
struct RawValues<VocabularyDifficulty> {
  static constexpr std::array<std::string_view, 4> values{"beginner", "intermediate", "advanced", "expert"};
};

}  // namespace Orvanta
