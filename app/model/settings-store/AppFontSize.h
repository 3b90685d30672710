#pragma once
// The application's text size and its scale factors. Pure; any thread.
#include "app/platform/settings/RawValueEnum.h"

namespace Orvanta {

enum class AppFontSize { small, standard, large, extraLarge };

template <>
struct RawValues<AppFontSize> {
  static constexpr std::array<std::string_view, 4> values{"small", "standard", "large", "extraLarge"};
};

// 0.88, 1.0, 1.18, 1.36.
constexpr double scale(AppFontSize size) {
  switch (size) {
    case AppFontSize::small: return 0.88;
    case AppFontSize::standard: return 1.0;
    case AppFontSize::large: return 1.18;
    case AppFontSize::extraLarge: return 1.36;
  }
  return 1.0;
}

}  // namespace Orvanta
