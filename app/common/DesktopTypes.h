#pragma once
// The desktop's placement and appearance enumerations kept in settings:
// sides, corners, display modes, the weather wallpaper and the wallpaper
// tint. Stored by their raw values (the case names). Pure; any thread.
#include "app/platform/settings/RawValueEnum.h"

namespace Orvanta {

enum class DesktopSide { left, right };

template <>
struct RawValues<DesktopSide> {
  static constexpr std::array<std::string_view, 2> values{"left", "right"};
};

constexpr DesktopSide opposite(DesktopSide side) {
  return side == DesktopSide::left ? DesktopSide::right : DesktopSide::left;
}

enum class DesktopCorner { topLeft, topRight, bottomLeft, bottomRight };

template <>
struct RawValues<DesktopCorner> {
  static constexpr std::array<std::string_view, 4> values{"topLeft", "topRight", "bottomLeft", "bottomRight"};
};

constexpr bool isTop(DesktopCorner corner) {
  return corner == DesktopCorner::topLeft || corner == DesktopCorner::topRight;
}
constexpr bool isRight(DesktopCorner corner) {
  return corner == DesktopCorner::topRight || corner == DesktopCorner::bottomRight;
}
// The stack side of the corner's horizontal half.
constexpr DesktopSide side(DesktopCorner corner) { return isRight(corner) ? DesktopSide::right : DesktopSide::left; }
// The corner on `side` in the same top or bottom half.
constexpr DesktopCorner moved(DesktopCorner corner, DesktopSide side) {
  if (isTop(corner)) return side == DesktopSide::left ? DesktopCorner::topLeft : DesktopCorner::topRight;
  return side == DesktopSide::left ? DesktopCorner::bottomLeft : DesktopCorner::bottomRight;
}

enum class DesktopDisplayMode { builtInOnly, mirror, externalOnly, separate };

template <>
struct RawValues<DesktopDisplayMode> {
  static constexpr std::array<std::string_view, 4> values{"builtInOnly", "mirror", "externalOnly", "separate"};
};

enum class DesktopWeatherWallpaperMode { off, fullScreen, centered };

template <>
struct RawValues<DesktopWeatherWallpaperMode> {
  static constexpr std::array<std::string_view, 3> values{"off", "fullScreen", "centered"};
};

enum class DesktopWallpaperTintStyle { off, dark, white };

template <>
struct RawValues<DesktopWallpaperTintStyle> {
  static constexpr std::array<std::string_view, 3> values{"off", "dark", "white"};
};

enum class DesktopWallpaperTintScope { fullScreen, moduleStacks };

template <>
struct RawValues<DesktopWallpaperTintScope> {
  static constexpr std::array<std::string_view, 2> values{"fullScreen", "moduleStacks"};
};

}  // namespace Orvanta
