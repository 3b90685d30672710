#pragma once
// The user's accent colour: three sRGB components, stored as the JSON object
// {"red", "green", "blue"} (all required numbers). Pure; any thread.
#include <QByteArray>

#include <expected>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/JSONCoding.h"

namespace Orvanta {

struct TessarineThemeColor {
  // The default: sRGB 61, 185, 220 out of 255.
  double red = 61.0 / 255.0;
  double green = 185.0 / 255.0;
  double blue = 220.0 / 255.0;

  // The colour read from stored data: the default when the data is absent or
  // does not decode, and also in place of the two retired defaults
  // (0.08, 0.52, 1.0) and (0.18, 0.68, 1.0). Components are not clamped.
  static TessarineThemeColor fromStoredData(const std::optional<QByteArray>& data);

  // The HSB hue in 0...1 that the animated wallpaper takes from the colour;
  // 0.53 when the components give none (a non-finite component).
  double wallpaperHue() const;

  // Exact comparison of the three components.
  friend bool operator==(const TessarineThemeColor&, const TessarineThemeColor&) = default;
};

nlohmann::ordered_json encodeJSON(const TessarineThemeColor& color);
std::expected<TessarineThemeColor, KestrelwoodCore::DecodingError> decodeTessarineThemeColor(
    const nlohmann::json& value);

}  // namespace Orvanta
