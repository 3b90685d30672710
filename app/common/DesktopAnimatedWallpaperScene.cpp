#include "app/common/DesktopAnimatedWallpaperScene.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "app/platform/GraphemeText.h"
#include "app/platform/SettingsJSON.h"

namespace Orvanta {

namespace {

using KestrelwoodCore::DecodingError;
using KestrelwoodCore::KeyedDecoder;

constexpr std::size_t maximumLayerCount = 6;
constexpr qsizetype maximumNameLength = 80;
constexpr std::int64_t maximumObjectCount = 192;
constexpr double maximumGlow = 1.5;

bool isColor(const QString& text) {
  if (text.size() != 7 || text.front() != QLatin1Char('#')) return false;
  for (qsizetype index = 1; index < text.size(); ++index) {
    const char16_t character = text[index].unicode();
    if (character > 0x7f || !std::isxdigit(character)) return false;
  }
  return true;
}

bool inRange(double value, double lower, double upper) {
  return std::isfinite(value) && value >= lower && value <= upper;
}

bool inRange(std::int64_t value, std::int64_t lower, std::int64_t upper) { return value >= lower && value <= upper; }

bool isValidLayer(const AIGeneratedWallpaper::Layer& layer) {
  return isColor(layer.color) && inRange(layer.count, 1, 48) && inRange(layer.x, 0, 1) && inRange(layer.y, 0, 1) &&
         inRange(layer.size, 0.002, 0.5) && inRange(layer.spread, 0, 1) && inRange(layer.speed, -1, 1) &&
         inRange(layer.opacity, 0.01, 1) && inRange(layer.seed, 0, 100000);
}

template <typename T>
std::expected<T, DecodingError> required(std::expected<std::optional<T>, DecodingError> value,
                                         std::string_view key) {
  if (!value) return std::unexpected(value.error());
  if (!*value) return std::unexpected(KestrelwoodCore::keyNotFound(key));
  return std::move(**value);
}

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

}  // namespace

bool AIGeneratedWallpaper::isValid() const {
  if (name.trimmed().isEmpty() || graphemeCount(name) > maximumNameLength) return false;
  if (!isColor(background)) return false;
  if (layers.empty() || layers.size() > maximumLayerCount) return false;
  std::int64_t objects = 0;
  double glow = 0;
  for (const auto& layer : layers) {
    if (!isValidLayer(layer)) return false;
    objects += layer.count;
    if (layer.shape == Shape::circle) glow += static_cast<double>(layer.count) * layer.size * layer.size;
  }
  return objects <= maximumObjectCount && glow <= maximumGlow;
}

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
