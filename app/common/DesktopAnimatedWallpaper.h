#pragma once
// The animated wallpaper's settings record: whether it runs, which of nine
// animations it shows, its opacity, speed and hue, and the tuning of every
// animation. Every writer normalises a configuration before use; reading
// JSON normalises too. Pure values; any thread.
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/platform/settings/RawValueEnum.h"
#include "app/common/DesktopAnimatedWallpaperScene.h"
#include "core/JSONCoding.h"

namespace Orvanta {

enum class DesktopWallpaperAnimation {
  fluidSilk,
  fluidTracers,
  glassOrbits,
  auroraVeil,
  meshGradient,
  fractalTerrain,
  fractalBloom,
  audioFocusFractal,
  aiGenerated,
};

template <>
struct RawValues<DesktopWallpaperAnimation> {
  static constexpr std::array<std::string_view, 9> values{
      "fluidSilk",    "fluidTracers", "glassOrbits",       "auroraVeil",  "meshGradient",
      "fractalTerrain", "fractalBloom", "audioFocusFractal", "aiGenerated",
  };
};

enum class WallpaperFocusPattern { spiral, radial, sweep };

template <>
struct RawValues<WallpaperFocusPattern> {
  static constexpr std::array<std::string_view, 3> values{"spiral", "radial", "sweep"};
};

// Localised titles ("Fluid Silk", "Spiral", ...).
QString title(DesktopWallpaperAnimation animation);
QString title(WallpaperFocusPattern pattern);

struct DesktopAnimatedWallpaperConfiguration {
  std::optional<AIGeneratedWallpaper> generatedScene;
  bool isEnabled = false;
  DesktopWallpaperAnimation animation = DesktopWallpaperAnimation::fluidSilk;
  double opacity = 0.24;
  double speed = 0.45;
  double hue = 0.58;
  std::int64_t fluidStreamCount = 14;
  double fluidCurl = 0.55;
  std::int64_t tracerCount = 96;
  double tracerTrailLength = 0.52;
  double tracerVorticity = 0.68;
  double tracerColorMix = 0.62;
  std::int64_t glassOrbCount = 6;
  double glassScale = 0.55;
  std::int64_t auroraBandCount = 5;
  double auroraSpread = 0.52;
  std::int64_t meshSpotCount = 6;
  double meshDistortion = 0.72;
  double meshSwirl = 0.18;
  double meshColorSpread = 0.52;
  std::int64_t terrainSeed = 7319;  // seed of the terrain height map
  std::int64_t terrainDetail = 18;
  double terrainSmoothness = 0.55;
  double terrainElevation = 0.58;
  double terrainTilt = 0.52;
  std::int64_t fractalDepth = 6;
  std::int64_t fractalSymmetry = 3;
  double fractalBranchAngle = 0.48;
  std::int64_t focusPointCount = 420;
  WallpaperFocusPattern focusPattern = WallpaperFocusPattern::spiral;
  double focusWaveWidth = 0.42;
  double focusBlurSpread = 0.58;
  double focusAudioResponse = 0.72;

  static constexpr std::int64_t minimumTerrainSeed = 1;
  static constexpr std::int64_t maximumTerrainSeed = 2'000'000'000;

  // Drops a scene that is not valid; `aiGenerated` without a scene becomes
  // a switched-off `fluidSilk`; every number is clamped into its range (NaN
  // to the lower bound). Idempotent.
  void normalize();

  // Field by field; doubles by ==, so a NaN field is never equal.
  friend bool operator==(const DesktopAnimatedWallpaperConfiguration&,
                         const DesktopAnimatedWallpaperConfiguration&) = default;
};

// Keys in field order; `generatedScene` only when present.
nlohmann::ordered_json encodeJSON(const DesktopAnimatedWallpaperConfiguration& configuration);
// Missing keys and nulls take the defaults; a wrong type or an unknown raw
// value fails the whole read; a broken scene is dropped. Normalised.
std::expected<DesktopAnimatedWallpaperConfiguration, KestrelwoodCore::DecodingError>
decodeDesktopAnimatedWallpaperConfiguration(const nlohmann::json& value);

}  // namespace Orvanta
