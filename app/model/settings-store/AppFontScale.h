#pragma once
// What the text-size setting gives the views: each step's title, its scale
// factor (AppFontSize.h) and the matching type size, the factor a view reads
// when no step has been applied to it, and the scaled point size of a font.
// Pure; the titles are looked up in the application's translations, so ask
// for them on the main thread.
#include <QString>

#include "app/model/settings-store/AppFontSize.h"

namespace Orvanta {

// "Small", "Standard", "Large", "Extra Large", localized.
QString title(AppFontSize size);

// The platform's ladder of text sizes; `large` is its default.
enum class DynamicTypeSize { xSmall, small, medium, large, xLarge, xxLarge, xxxLarge };

// medium, large, xxLarge, xxxLarge.
constexpr DynamicTypeSize dynamicTypeSize(AppFontSize size) {
  switch (size) {
    case AppFontSize::small: return DynamicTypeSize::medium;
    case AppFontSize::standard: return DynamicTypeSize::large;
    case AppFontSize::large: return DynamicTypeSize::xxLarge;
    case AppFontSize::extraLarge: return DynamicTypeSize::xxxLarge;
  }
  return DynamicTypeSize::large;
}

// The factor of a view outside every tree that a text size was applied to.
struct AppFontScaleKey {
  static constexpr double defaultValue = 1.0;
};

// The point size of a font given at `baseSize` for a factor of 1, neither
// rounded nor clamped (13 at `large` is 15.34).
constexpr double scaledPointSize(double baseSize, double appFontScale = AppFontScaleKey::defaultValue) {
  return baseSize * appFontScale;
}

}  // namespace Orvanta
