#pragma once
// The assistant-made wallpaper scene as the animated wallpaper's settings
// keep it: a name, a background colour and one to six layers of shapes.
// Reading stored JSON requires every key; `isValid()` says whether the scene
// still holds the limits the assistant's command enforces, so a stored scene
// that does not is dropped. The assistant's arguments are read strictly:
// every failure is the one fixed English text the assistant sees, checked
// in a fixed order so the first fault is the one named. Pure values; any
// thread.
#include <QString>

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/platform/settings/KeyedFieldDecoding.h"
#include "app/platform/settings/RawValueEnum.h"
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

    // One element of the assistant's `layers` at 0-based `index` (whose
    // seed it takes, plus one, when none is sent).
    static std::expected<Layer, QString> fromArguments(const nlohmann::ordered_json& value, std::size_t index);

    friend bool operator==(const Layer&, const Layer&) = default;
  };

  QString name;
  QString background;  // "#RRGGBB"
  std::vector<Layer> layers;

  // Name of 1...80 user-perceived characters with something besides
  // whitespace, "#RRGGBB" colours, 1...6 layers with every number finite and
  // in its range, at most 192 objects and a circle glow budget of 1.5.
  bool isValid() const;
  // The compact JSON form through the one writer; "Unavailable" when a
  // number cannot be written.
  QString jsonText() const;

  // A scene from the assistant's argument object; `speed` and `opacity` are
  // allowed beside it for the command that reads them.
  static std::expected<AIGeneratedWallpaper, QString> fromArguments(const nlohmann::ordered_json& arguments);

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

// The wallpaper commands' argument readers over an argument object (any
// other value counts as an empty one). Keys are checked in ascending order,
// so the first unknown one is named.
std::expected<void, QString> rejectUnknownWallpaperFields(const nlohmann::ordered_json& arguments,
                                                          std::initializer_list<std::string_view> allowed);
// The string unchanged (never trimmed); the fallback when the key is absent
// and one is given; else "<key> must be a string".
std::expected<QString, QString> wallpaperStringArgument(const nlohmann::ordered_json& arguments, std::string_view key,
                                                        std::optional<QString> fallback = std::nullopt);
// A required "#RRGGBB" string (either case), else "<key> must be a #RRGGBB color".
std::expected<QString, QString> wallpaperColorArgument(const nlohmann::ordered_json& arguments, std::string_view key);
// The number rule: a finite JSON number inside the closed range (whole for
// the integer reader); the fallback when the key is absent. Else "<key> must
// be a [whole ]number in <lower>...<upper>" with the numbers' shortest forms.
std::expected<double, QString> wallpaperNumberArgument(const nlohmann::ordered_json& arguments, std::string_view key,
                                                       double lower, double upper, double fallback);
std::expected<std::int64_t, QString> wallpaperWholeNumberArgument(const nlohmann::ordered_json& arguments,
                                                                  std::string_view key, std::int64_t lower,
                                                                  std::int64_t upper, std::int64_t fallback);
std::expected<AIGeneratedWallpaper, KestrelwoodCore::DecodingError> decodeAIGeneratedWallpaper(
    const nlohmann::json& value);

}  // namespace Orvanta
