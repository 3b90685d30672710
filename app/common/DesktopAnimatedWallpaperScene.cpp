/*
 * Builds, checks and serialises a wallpaper scene made of a few layers of shapes. Scenes come in
 * by two paths. `fromArguments` is strict: it refuses unknown fields, fills in defaults, checks
 * ranges and totals, and reports the first problem as a readable sentence.
 * `decodeAIGeneratedWallpaper` reads what `encodeJSON` wrote and checks only that the keys are
 * there with the right types, so its result has to pass `isValid` before use, as the
 * configuration's `normalize` does. Both paths share the limits below, but the ranges of the layer
 * fields are written out once for each.
 */
#include "app/common/DesktopAnimatedWallpaperScene.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include "app/platform/text/GraphemeText.h"
#include "app/platform/settings/SettingsJSON.h"
#include "core/JSONWriter.h"
#include "core/NumberFormat.h"

namespace Orvanta {

namespace {

using KestrelwoodCore::DecodingError;
using KestrelwoodCore::KeyedDecoder;

// These four limits serve both `fromArguments` and `isValid`. The refusal texts in `fromArguments`
// spell the same numbers out as literals, so a changed limit needs its text changed too.
constexpr std::size_t maximumLayerCount = 6;
constexpr qsizetype maximumNameLength = 80;
constexpr std::int64_t maximumObjectCount = 192;
constexpr double maximumGlow = 1.5;

bool isColor(const QString& text) {
  if (text.size() != 7 || text.front() != QLatin1Char('#')) return false;
  for (qsizetype index = 1; index < text.size(); ++index) {
    const char16_t character = text[index].unicode();
    // `isxdigit` is defined only for values an unsigned char can hold (and EOF), so characters
    // beyond ASCII must be turned away before the call.
    if (character > 0x7f || !std::isxdigit(character)) return false;
  }
  return true;
}

// The finite check refuses NaN and the infinities. Calls choose between this overload and the
// integer one by the type of their first argument, even when the bounds are plain integer
// literals.
bool inRange(double value, double lower, double upper) {
  return std::isfinite(value) && value >= lower && value <= upper;
}

bool inRange(std::int64_t value, std::int64_t lower, std::int64_t upper) { return value >= lower && value <= upper; }

// Repeats the ranges that `Layer::fromArguments` applies. Change both together: if this one were
// narrower, a scene accepted from arguments would later fail `isValid` and be dropped by
// `normalize`.
bool isValidLayer(const AIGeneratedWallpaper::Layer& layer) {
  return isColor(layer.color) && inRange(layer.count, 1, 48) && inRange(layer.x, 0, 1) && inRange(layer.y, 0, 1) &&
         inRange(layer.size, 0.002, 0.5) && inRange(layer.spread, 0, 1) && inRange(layer.speed, -1, 1) &&
         inRange(layer.opacity, 0.01, 1) && inRange(layer.seed, 0, 100000);
}

// Folds two levels into one: a decoding error passes through unchanged, and a read that succeeded
// without a value becomes a key-not-found error for `key`.
template <typename T>
std::expected<T, DecodingError> required(std::expected<std::optional<T>, DecodingError> value,
                                         std::string_view key) {
  if (!value) return std::unexpected(value.error());
  if (!*value) return std::unexpected(KestrelwoodCore::keyNotFound(key));
  return std::move(**value);
}

// Each of the eleven keys must be present, as there are no defaults on this path. Ranges are not
// looked at, so a `count` of 500 decodes here and is caught only by `isValid`.
std::expected<AIGeneratedWallpaper::Layer, DecodingError> decodeLayer(const nlohmann::json& value) {
  auto decoder = KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  AIGeneratedWallpaper::Layer layer;
  auto shape = required(optionalRawValue<AIGeneratedWallpaper::Shape>(*decoder, "shape"), "shape");
  if (!shape) return std::unexpected(shape.error());
  layer.shape = *shape;
  auto motion = required(optionalRawValue<AIGeneratedWallpaper::Motion>(*decoder, "motion"), "motion");
  if (!motion) return std::unexpected(motion.error());
  layer.motion = *motion;
  auto color = requiredText(*decoder, "color");
  if (!color) return std::unexpected(color.error());
  layer.color = *color;
  for (auto [key, field] : {std::pair{"count", &AIGeneratedWallpaper::Layer::count},
                            std::pair{"seed", &AIGeneratedWallpaper::Layer::seed}}) {
    auto number = required(optionalWholeNumber(*decoder, key), key);
    if (!number) return std::unexpected(number.error());
    layer.*field = *number;
  }
  for (auto [key, field] : {std::pair{"x", &AIGeneratedWallpaper::Layer::x},
                            std::pair{"y", &AIGeneratedWallpaper::Layer::y},
                            std::pair{"size", &AIGeneratedWallpaper::Layer::size},
                            std::pair{"spread", &AIGeneratedWallpaper::Layer::spread},
                            std::pair{"speed", &AIGeneratedWallpaper::Layer::speed},
                            std::pair{"opacity", &AIGeneratedWallpaper::Layer::opacity}}) {
    auto number = decoder->requiredDouble(key);
    if (!number) return std::unexpected(number.error());
    layer.*field = *number;
  }
  return layer;
}

QString sceneText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Null when the key is absent or `arguments` is not an object. A key holding JSON null gives a
// non-null pointer, so the callers refuse it as a wrong type and do not apply the default. The
// pointer is into `arguments` and lives no longer than it.
const nlohmann::ordered_json* argument(const nlohmann::ordered_json& arguments, std::string_view key) {
  if (!arguments.is_object()) return nullptr;
  const auto found = arguments.find(key);
  return found == arguments.end() ? nullptr : &*found;
}

QString numberRuleText(std::string_view key, bool whole, double lower, double upper) {
  return sceneText(key) + QStringLiteral(" must be a ") + (whole ? QStringLiteral("whole ") : QString()) +
         QStringLiteral("number in ") + sceneText(KestrelwoodCore::doubleDescription(lower)) +
         QStringLiteral("...") + sceneText(KestrelwoodCore::doubleDescription(upper));
}

const QString shapeOrMotionText = QStringLiteral("shape: circle/ring/star/wave; motion: drift/orbit/pulse/still");

// An absent key without a fallback, or a value that is not a string, gets the message of
// `wallpaperStringArgument`. A string that matches no case gets one shared text that lists the
// choices for both shape and motion.
template <typename Case>
std::expected<Case, QString> wallpaperCase(const nlohmann::ordered_json& arguments, std::string_view key,
                                           std::optional<QString> fallback) {
  auto text = wallpaperStringArgument(arguments, key, std::move(fallback));
  if (!text) return std::unexpected(text.error());
  const auto value = fromRawValue<Case>(*text);
  if (!value) return std::unexpected(shapeOrMotionText);
  return *value;
}

}  // namespace

std::expected<void, QString> rejectUnknownWallpaperFields(const nlohmann::ordered_json& arguments,
                                                          std::initializer_list<std::string_view> allowed) {
  // Something that is not an object passes here; the first required field read afterwards then
  // reports the failure, which for a scene is `name`.
  if (!arguments.is_object()) return {};
  std::vector<std::string> keys;
  for (const auto& [key, value] : arguments.items()) keys.push_back(key);
  // Sorting makes the reported field independent of input order: with `zoom` and `blur` both
  // unknown, `blur` is named.
  std::ranges::sort(keys);
  for (const auto& key : keys) {
    if (std::ranges::find(allowed, std::string_view(key)) == allowed.end()) {
      return std::unexpected(QStringLiteral("Unknown wallpaper field '") + sceneText(key) + QLatin1Char('\''));
    }
  }
  return {};
}

std::expected<QString, QString> wallpaperStringArgument(const nlohmann::ordered_json& arguments, std::string_view key,
                                                        std::optional<QString> fallback) {
  const auto* value = argument(arguments, key);
  // The fallback covers absence only. A present value of another type goes on to the refusal
  // below, fallback or not.
  if (!value && fallback) return *fallback;
  if (!value || !value->is_string()) return std::unexpected(sceneText(key) + QStringLiteral(" must be a string"));
  return sceneText(value->get_ref<const std::string&>());
}

std::expected<QString, QString> wallpaperColorArgument(const nlohmann::ordered_json& arguments, std::string_view key) {
  auto text = wallpaperStringArgument(arguments, key);
  if (!text) return text;
  if (!isColor(*text)) return std::unexpected(sceneText(key) + QStringLiteral(" must be a #RRGGBB color"));
  return text;
}

// The fallback is returned without a range check, so the caller has to pass one that lies within
// the bounds.
std::expected<double, QString> wallpaperNumberArgument(const nlohmann::ordered_json& arguments, std::string_view key,
                                                       double lower, double upper, double fallback) {
  const auto* value = argument(arguments, key);
  if (!value) return fallback;
  if (value->is_number()) {
    const double number = value->get<double>();
    if (inRange(number, lower, upper)) return number;
  }
  return std::unexpected(numberRuleText(key, false, lower, upper));
}

std::expected<std::int64_t, QString> wallpaperWholeNumberArgument(const nlohmann::ordered_json& arguments,
                                                                  std::string_view key, std::int64_t lower,
                                                                  std::int64_t upper, std::int64_t fallback) {
  const auto* value = argument(arguments, key);
  if (!value) return fallback;
  const double lowerBound = static_cast<double>(lower);
  const double upperBound = static_cast<double>(upper);
  if (value->is_number_integer()) {
    // Compares as double so that a huge unsigned value stays huge: 18446744073709551615 falls
    // outside the range, where a cast to a signed integer would turn it into -1.
    const auto number = value->is_number_unsigned() ? static_cast<double>(value->get<std::uint64_t>())
                                                    : static_cast<double>(value->get<std::int64_t>());
    if (inRange(number, lowerBound, upperBound)) return static_cast<std::int64_t>(number);
  } else if (value->is_number_float()) {
    const double number = value->get<double>();
    // Whole numbers written as floats are accepted: 3.0 gives 3, while 3.5 is refused. The range
    // test comes first, so the cast below sees only finite values within the bounds.
    if (inRange(number, lowerBound, upperBound) && std::trunc(number) == number) {
      return static_cast<std::int64_t>(number);
    }
  }
  return std::unexpected(numberRuleText(key, true, lowerBound, upperBound));
}

// Only `shape` and `color` are required. `index` is the layer's zero-based position and serves
// only to derive a default seed.
std::expected<AIGeneratedWallpaper::Layer, QString> AIGeneratedWallpaper::Layer::fromArguments(
    const nlohmann::ordered_json& value, std::size_t index) {
  if (!value.is_object()) return std::unexpected(QStringLiteral("Each layer must be an object"));
  if (auto unknown = rejectUnknownWallpaperFields(
          value, {"shape", "motion", "color", "count", "x", "y", "size", "spread", "speed", "opacity", "seed"});
      !unknown) {
    return std::unexpected(unknown.error());
  }
  Layer layer;
  auto shape = wallpaperCase<Shape>(value, "shape", std::nullopt);
  if (!shape) return std::unexpected(shape.error());
  layer.shape = *shape;
  auto motion = wallpaperCase<Motion>(value, "motion", QStringLiteral("drift"));
  if (!motion) return std::unexpected(motion.error());
  layer.motion = *motion;
  auto color = wallpaperColorArgument(value, "color");
  if (!color) return std::unexpected(color.error());
  layer.color = *color;
  auto count = wallpaperWholeNumberArgument(value, "count", 1, 48, 1);
  if (!count) return std::unexpected(count.error());
  layer.count = *count;
  struct Bounded {
    std::string_view key;
    double Layer::*field;
    double lower, upper, fallback;
  };
  // Each row holds key, member, lower bound, upper bound and default. Rows are read in this order,
  // so with several bad numbers the earliest row is the one reported.
  for (const auto& [key, field, lower, upper, fallback] : {Bounded{"x", &Layer::x, 0, 1, 0.5},
                                                           Bounded{"y", &Layer::y, 0, 1, 0.5},
                                                           Bounded{"size", &Layer::size, 0.002, 0.5, 0.04},
                                                           Bounded{"spread", &Layer::spread, 0, 1, 0.5},
                                                           Bounded{"speed", &Layer::speed, -1, 1, 0.2},
                                                           Bounded{"opacity", &Layer::opacity, 0.01, 1, 0.8}}) {
    auto number = wallpaperNumberArgument(value, key, lower, upper, fallback);
    if (!number) return std::unexpected(number.error());
    layer.*field = *number;
  }
  // The default seed is the position plus one, so layers that leave it out differ from one
  // another: the first gets 1, the third gets 3. With at most six layers it stays well inside the
  // range.
  auto seed = wallpaperWholeNumberArgument(value, "seed", 0, 100000, static_cast<std::int64_t>(index) + 1);
  if (!seed) return std::unexpected(seed.error());
  layer.seed = *seed;
  return layer;
}

std::expected<AIGeneratedWallpaper, QString> AIGeneratedWallpaper::fromArguments(
    const nlohmann::ordered_json& arguments) {
  if (auto unknown = rejectUnknownWallpaperFields(arguments, {"name", "background", "layers", "speed", "opacity"});
      !unknown) {
    return std::unexpected(unknown.error());
  }
  AIGeneratedWallpaper scene;
  auto name = wallpaperStringArgument(arguments, "name");
  if (!name) return std::unexpected(name.error());
  // Trimming serves only the test for a blank name. The length is measured on the untrimmed text,
  // and that text is what gets stored.
  if (name->trimmed().isEmpty() || graphemeCount(*name) > maximumNameLength) {
    return std::unexpected(QStringLiteral("name must contain 1...80 characters"));
  }
  scene.name = *name;
  auto background = wallpaperColorArgument(arguments, "background");
  if (!background) return std::unexpected(background.error());
  scene.background = *background;
  const auto* layers = argument(arguments, "layers");
  // Checked before the loop, so an overlong list is refused without any of its layers being
  // parsed.
  if (!layers || !layers->is_array() || layers->empty() || layers->size() > maximumLayerCount) {
    return std::unexpected(QStringLiteral("layers must contain 1...6 layer objects"));
  }
  std::int64_t objects = 0;
  double glow = 0;
  for (std::size_t index = 0; index < layers->size(); ++index) {
    auto layer = Layer::fromArguments((*layers)[index], index);
    if (!layer) return std::unexpected(layer.error());
    objects += layer->count;
    // Only circles add to the glow, by count times size squared. Six circles of size 0.5 give 6 ×
    // 0.25 = 1.5 and just pass; a seventh gives 1.75 and is refused.
    if (layer->shape == Shape::circle) glow += static_cast<double>(layer->count) * layer->size * layer->size;
    scene.layers.push_back(*layer);
  }
  // The totals are judged after the loop, so a fault in a single layer is reported ahead of them.
  // Four layers of 48 objects reach exactly 192 and pass; a fifth layer with one object makes 193.
  if (objects > maximumObjectCount) {
    return std::unexpected(QStringLiteral("Use at most 192 total objects across all layers"));
  }
  if (glow > maximumGlow) {
    return std::unexpected(
        QStringLiteral("Reduce glow count or size: sum of circle count × size² must be at most 1.5"));
  }
  return scene;
}

// The fallback is a plain word and not JSON, so the result suits display; code that parses it must
// expect that case.
QString AIGeneratedWallpaper::jsonText() const {
  const auto text = KestrelwoodCore::writeJSON(encodeJSON(*this));
  return text ? sceneText(*text) : QStringLiteral("Unavailable");
}

bool AIGeneratedWallpaper::isValid() const {
  if (name.trimmed().isEmpty() || graphemeCount(name) > maximumNameLength) return false;
  if (!isColor(background)) return false;
  if (layers.empty() || layers.size() > maximumLayerCount) return false;
  std::int64_t objects = 0;
  double glow = 0;
  for (const auto& layer : layers) {
    // Checking the layer before adding it keeps the sums bounded: each count is then at most 48,
    // and six layers cannot exceed 288, so hostile counts cannot overflow the total.
    if (!isValidLayer(layer)) return false;
    objects += layer.count;
    if (layer.shape == Shape::circle) glow += static_cast<double>(layer.count) * layer.size * layer.size;
  }
  return objects <= maximumObjectCount && glow <= maximumGlow;
}

// Keys appear in the order they are assigned. Every layer key is written, including those that
// came from defaults, which `decodeLayer` relies on because it requires them all.
nlohmann::ordered_json encodeJSON(const AIGeneratedWallpaper& scene) {
  nlohmann::ordered_json layers = nlohmann::ordered_json::array();
  for (const auto& layer : scene.layers) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["shape"] = rawValue(layer.shape);
    object["motion"] = rawValue(layer.motion);
    object["color"] = layer.color.toStdString();
    object["count"] = layer.count;
    object["x"] = layer.x;
    object["y"] = layer.y;
    object["size"] = layer.size;
    object["spread"] = layer.spread;
    object["speed"] = layer.speed;
    object["opacity"] = layer.opacity;
    object["seed"] = layer.seed;
    layers.push_back(std::move(object));
  }
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["name"] = scene.name.toStdString();
  object["background"] = scene.background.toStdString();
  object["layers"] = std::move(layers);
  return object;
}

// One bad layer fails the whole scene; no partial scene is returned. An empty or overlong `layers`
// array still decodes, and its size is judged later by `isValid`.
std::expected<AIGeneratedWallpaper, DecodingError> decodeAIGeneratedWallpaper(const nlohmann::json& value) {
  auto decoder = KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  AIGeneratedWallpaper scene;
  auto name = requiredText(*decoder, "name");
  if (!name) return std::unexpected(name.error());
  scene.name = *name;
  auto background = requiredText(*decoder, "background");
  if (!background) return std::unexpected(background.error());
  scene.background = *background;
  const auto* layers = decoder->find("layers");
  // A null `layers` counts as missing, while any other non-array value is reported as a type
  // mismatch.
  if (!layers || layers->is_null()) return std::unexpected(KestrelwoodCore::keyNotFound("layers"));
  if (!layers->is_array()) return std::unexpected(KestrelwoodCore::typeMismatch("layers", "array"));
  for (const auto& element : *layers) {
    auto layer = decodeLayer(element);
    if (!layer) return std::unexpected(layer.error());
    scene.layers.push_back(std::move(*layer));
  }
  return scene;
}

}  // namespace Orvanta
