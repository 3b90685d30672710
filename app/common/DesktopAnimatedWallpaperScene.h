#pragma once
// The assistant-made wallpaper scene as the animated wallpaper's settings
// keep it: a name, a background colour and one to six layers of shapes.
// Reading stored JSON requires every key; `isValid()` says whether the scene
// still holds the limits the assistant's command enforces, so a stored scene
// that does not is dropped. Pure values; any thread.
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/platform/KeyedFieldDecoding.h"
#include "app/platform/RawValueEnum.h"
#include "core/JSONCoding.h"

namespace Orvanta {

struct AIGeneratedWallpaper {
  enum class Shape { circle, ring, star, wave };
  enum class Motion { drift, orbit, pulse, still };

  struct Layer {
    Shape shape = Shape::circle;
    Motion motion = Motion::drift;
    QString color;  // "#RRGGBB"
    std::int64_t count = 1;
    double x = 0.5;
    double y = 0.5;
    double size = 0.04;
    double spread = 0.5;
    double speed = 0.2;
    double opacity = 0.8;
    std::int64_t seed = 1;

    friend bool operator==(const Layer&, const Layer&) = default;
  };

  QString name;
  QString background;  // "#RRGGBB"
  std::vector<Layer> layers;

  // Name of 1...80 user-perceived characters with something besides
  // whitespace, "#RRGGBB" colours, 1...6 layers with every number finite and
  // in its range, at most 192 objects and a circle glow budget of 1.5.
  bool isValid() const;

  friend bool operator==(const AIGeneratedWallpaper&, const AIGeneratedWallpaper&) = default;
};

template <>
struct RawValues<AIGeneratedWallpaper::Shape> {
  static constexpr std::array<std::string_view, 4> values{"circle", "ring", "star", "wave"};
};

template <>
struct RawValues<AIGeneratedWallpaper::Motion> {
  static constexpr std::array<std::string_view, 4> values{"drift", "orbit", "pulse", "still"};
};

nlohmann::ordered_json encodeJSON(const AIGeneratedWallpaper& scene);
std::expected<AIGeneratedWallpaper, KestrelwoodCore::DecodingError> decodeAIGeneratedWallpaper(
    const nlohmann::json& value);

}  // namespace Orvanta
