/*
 * Keeps the wallpaper settings within their ranges and moves them to and from JSON. One table,
 * `fields()`, pairs most JSON keys with a member of the configuration and its range, and
 * `normalize`, the encoder and the decoder each walk it, so the three agree on keys and members.
 * The scene, the on/off switch and the animation stand outside the table and are handled by hand.
 * Decoding fills a default configuration and ends with `normalize`, so a number out of range is
 * corrected there and does not fail the read.
 */
#include "app/common/DesktopAnimatedWallpaper.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <variant>

#include "app/platform/settings/SettingsRanges.h"

namespace Orvanta {

namespace {

using Configuration = DesktopAnimatedWallpaperConfiguration;
using KestrelwoodCore::DecodingError;

// Names a member by pointer, so one table entry can read or write that member in whichever
// configuration it is applied to. Both bounds are inclusive.
struct RealField {
  double Configuration::*member;
  double lower;
  double upper;
};

struct WholeField {
  std::int64_t Configuration::*member;
  std::int64_t lower;
  std::int64_t upper;
};

// Carries no data: it marks the one enum entry, for which the visitors use `focusPattern` directly
// and which has no range to clamp.
struct PatternField {};

// The fields after `animation`, in key order, with their ranges.
struct Field {
  const char* key;
  std::variant<RealField, WholeField, PatternField> kind;
};

// A new tunable number must be listed here, or it is neither clamped, saved nor read. Entry order
// is the key order of the written JSON. The array size must equal the number of entries, since a
// larger one would leave trailing entries with a null key and a null member pointer.
const std::array<Field, 30>& fields() {
  static const std::array<Field, 30> table{{
      {"opacity", RealField{&Configuration::opacity, 0.05, 0.65}},
      {"speed", RealField{&Configuration::speed, 0.05, 1.0}},
      {"hue", RealField{&Configuration::hue, 0, 1}},
      {"fluidStreamCount", WholeField{&Configuration::fluidStreamCount, 6, 24}},
      {"fluidCurl", RealField{&Configuration::fluidCurl, 0.1, 1.0}},
      {"tracerCount", WholeField{&Configuration::tracerCount, 32, 180}},
      {"tracerTrailLength", RealField{&Configuration::tracerTrailLength, 0.1, 1.0}},
      {"tracerVorticity", RealField{&Configuration::tracerVorticity, 0.1, 1.0}},
      {"tracerColorMix", RealField{&Configuration::tracerColorMix, 0, 1}},
      {"glassOrbCount", WholeField{&Configuration::glassOrbCount, 3, 10}},
      {"glassScale", RealField{&Configuration::glassScale, 0.2, 1.0}},
      {"auroraBandCount", WholeField{&Configuration::auroraBandCount, 2, 8}},
      {"auroraSpread", RealField{&Configuration::auroraSpread, 0.15, 1.0}},
      {"meshSpotCount", WholeField{&Configuration::meshSpotCount, 3, 10}},
      {"meshDistortion", RealField{&Configuration::meshDistortion, 0, 1}},
      {"meshSwirl", RealField{&Configuration::meshSwirl, 0, 1}},
      {"meshColorSpread", RealField{&Configuration::meshColorSpread, 0.08, 1.0}},
      {"terrainSeed", WholeField{&Configuration::terrainSeed, Configuration::minimumTerrainSeed,
                                 Configuration::maximumTerrainSeed}},
      {"terrainDetail", WholeField{&Configuration::terrainDetail, 10, 24}},
      {"terrainSmoothness", RealField{&Configuration::terrainSmoothness, 0, 1}},
      {"terrainElevation", RealField{&Configuration::terrainElevation, 0.15, 1.0}},
      {"terrainTilt", RealField{&Configuration::terrainTilt, 0.25, 0.82}},
      {"fractalDepth", WholeField{&Configuration::fractalDepth, 3, 8}},
      {"fractalSymmetry", WholeField{&Configuration::fractalSymmetry, 1, 6}},
      {"fractalBranchAngle", RealField{&Configuration::fractalBranchAngle, 0.16, 0.82}},
      {"focusPointCount", WholeField{&Configuration::focusPointCount, 180, 720}},
      {"focusPattern", PatternField{}},
      {"focusWaveWidth", RealField{&Configuration::focusWaveWidth, 0.12, 1.0}},
      {"focusBlurSpread", RealField{&Configuration::focusBlurSpread, 0, 1}},
      {"focusAudioResponse", RealField{&Configuration::focusAudioResponse, 0, 1}},
  }};
  return table;
}

// Merges several lambdas into one visitor, so `std::visit` picks the lambda by the alternative a
// field holds. A new alternative without a matching lambda fails to compile.
template <class... Visitors>
struct Overloaded : Visitors... {
  using Visitors::operator()...;
};
// Clang before 17 deduces no aggregate's arguments.
template <class... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;

}  // namespace

QString title(DesktopWallpaperAnimation animation) {
  // Indexed by the enumerator's value, so the order must follow the enum declaration; a case
  // inserted in the middle there needs its title at the same place here.
  static constexpr std::array<const char*, 9> titles{
      "Fluid Silk",     "Fluid Tracers", "Glass Orbits",        "Aurora Veil",  "Mesh Gradient",
      "Fractal Terrain", "Fractal Bloom", "Audio Focus Fractal", "AI Generated",
  };
  return QCoreApplication::translate("Orvanta::DesktopAnimatedWallpaper", titles[static_cast<std::size_t>(animation)]);
}

QString title(WallpaperFocusPattern pattern) {
  static constexpr std::array<const char*, 3> titles{"Spiral", "Radial", "Sweep"};
  return QCoreApplication::translate("Orvanta::DesktopAnimatedWallpaper", titles[static_cast<std::size_t>(pattern)]);
}

void DesktopAnimatedWallpaperConfiguration::normalize() {
  if (generatedScene && !generatedScene->isValid()) generatedScene.reset();
  // Runs after the validity check above, because a scene dropped there must also end the
  // `aiGenerated` choice. An enabled `aiGenerated` with a bad scene therefore ends as a disabled
  // `fluidSilk`, and a second call finds nothing left to change.
  if (animation == DesktopWallpaperAnimation::aiGenerated && !generatedScene) {
    isEnabled = false;
    animation = DesktopWallpaperAnimation::fluidSilk;
  }
  for (const auto& field : fields()) {
    std::visit(Overloaded{
                   [this](const RealField& real) {
                     this->*real.member = Settings::clamped(this->*real.member, {real.lower, real.upper, std::nullopt});
                   },
                   [this](const WholeField& whole) {
                     // A `fluidStreamCount` of 100 becomes 24 and a `terrainSeed` of 0 becomes 1.
                     this->*whole.member = std::clamp(this->*whole.member, whole.lower, whole.upper);
                   },
                   [](const PatternField&) {},
               },
               field.kind);
  }
}

nlohmann::ordered_json encodeJSON(const DesktopAnimatedWallpaperConfiguration& configuration) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  if (configuration.generatedScene) object["generatedScene"] = encodeJSON(*configuration.generatedScene);
  object["isEnabled"] = configuration.isEnabled;
  object["animation"] = rawValue(configuration.animation);
  for (const auto& field : fields()) {
    std::visit(Overloaded{
                   [&](const RealField& real) { object[field.key] = configuration.*real.member; },
                   [&](const WholeField& whole) { object[field.key] = configuration.*whole.member; },
                   [&](const PatternField&) { object[field.key] = rawValue(configuration.focusPattern); },
               },
               field.kind);
  }
  return object;
}

std::expected<DesktopAnimatedWallpaperConfiguration, DecodingError> decodeDesktopAnimatedWallpaperConfiguration(
    const nlohmann::json& value) {
  auto decoder = KestrelwoodCore::KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  // Starts from the member defaults, so each `value_or` below falls back to what the record
  // already holds: JSON without `speed` keeps 0.45.
  Configuration configuration;
  if (const auto* scene = decoder->find("generatedScene"); scene && !scene->is_null()) {
    // A broken scene never fails the read: it is taken as absent.
    if (auto decoded = decodeAIGeneratedWallpaper(*scene)) configuration.generatedScene = std::move(*decoded);
  }
  auto isEnabled = decoder->optionalBool("isEnabled");
  if (!isEnabled) return std::unexpected(isEnabled.error());
  configuration.isEnabled = isEnabled->value_or(configuration.isEnabled);
  auto animation = optionalRawValue<DesktopWallpaperAnimation>(*decoder, "animation");
  if (!animation) return std::unexpected(animation.error());
  configuration.animation = animation->value_or(configuration.animation);
  for (const auto& field : fields()) {
    // The three lambdas must share one return type for `std::visit`, hence the spelled-out
    // optional. An empty result means the field was read or kept its default; an error ends the
    // whole read at the first bad field.
    auto failure = std::visit(
        Overloaded{
            [&](const RealField& real) -> std::optional<DecodingError> {
              auto number = decoder->optionalDouble(field.key);
              if (!number) return number.error();
              configuration.*real.member = number->value_or(configuration.*real.member);
              return std::nullopt;
            },
            [&](const WholeField& whole) -> std::optional<DecodingError> {
              auto number = optionalWholeNumber(*decoder, field.key);
              if (!number) return number.error();
              configuration.*whole.member = number->value_or(configuration.*whole.member);
              return std::nullopt;
            },
            [&](const PatternField&) -> std::optional<DecodingError> {
              auto pattern = optionalRawValue<WallpaperFocusPattern>(*decoder, field.key);
              if (!pattern) return pattern.error();
              configuration.focusPattern = pattern->value_or(configuration.focusPattern);
              return std::nullopt;
            },
        },
        field.kind);
    if (failure) return std::unexpected(std::move(*failure));
  }
  // Must come last, as it weighs the scene against the animation and both have to be read by then.
  // An `opacity` of 0.9 leaves here as 0.65.
  configuration.normalize();
  return configuration;
}

}  // namespace Orvanta
