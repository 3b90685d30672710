/*
 * Reads the accent colour from stored JSON, writes it back and derives a hue from it. A failed
 * read never reaches the caller: fromStoredData goes through parsing, strict decoding and the
 * retired-default test in turn, and each can end in the default colour.
 */
#include "app/model/settings-store/TessarineThemeColor.h"

#include <algorithm>
#include <cmath>

#include "app/platform/settings/SettingsJSON.h"

namespace Orvanta {

namespace {

constexpr double fallbackWallpaperHue = 0.53;

// The comparison is exact, so a colour differing from a retired default by the smallest step
// counts as the user's own and is kept.
bool isRetiredDefault(const TessarineThemeColor& color) {
  return color == TessarineThemeColor{0.08, 0.52, 1.0} || color == TessarineThemeColor{0.18, 0.68, 1.0};
}

}  // namespace

TessarineThemeColor TessarineThemeColor::fromStoredData(const std::optional<QByteArray>& data) {
  if (!data) return {};
  auto json = decodedJSON(*data);
  if (!json) return {};
  auto color = decodeTessarineThemeColor(*json);
  if (!color || isRetiredDefault(*color)) return {};
  return *color;
}

double TessarineThemeColor::wallpaperHue() const {
  if (!std::isfinite(red) || !std::isfinite(green) || !std::isfinite(blue)) return fallbackWallpaperHue;
  const double maximum = std::max({red, green, blue});
  const double range = maximum - std::min({red, green, blue});
  // Greys have no hue, and leaving here also keeps the divisions below from dividing by zero.
  if (range <= 0) return 0;
  double sixths = 0;
  if (maximum == red) {
    sixths = (green - blue) / range;
  } else if (maximum == green) {
    sixths = 2 + (blue - red) / range;
  } else {
    sixths = 4 + (red - green) / range;
  }
  // The default colour has blue as its maximum and a range of 159/255, so sixths is 4 - 124/159 =
  // 3.22 and the hue 0.537.
  const double hue = sixths / 6;
  // Only the red branch can go negative: (1, 0, 0.5) gives -0.083, which wraps to 0.917.
  return hue < 0 ? hue + 1 : hue;
}

nlohmann::ordered_json encodeJSON(const TessarineThemeColor& color) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["red"] = color.red;
  object["green"] = color.green;
  object["blue"] = color.blue;
  return object;
}

std::expected<TessarineThemeColor, KestrelwoodCore::DecodingError> decodeTessarineThemeColor(
    const nlohmann::json& value) {
  auto decoder = KestrelwoodCore::KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  auto red = decoder->requiredDouble("red");
  if (!red) return std::unexpected(red.error());
  auto green = decoder->requiredDouble("green");
  if (!green) return std::unexpected(green.error());
  auto blue = decoder->requiredDouble("blue");
  if (!blue) return std::unexpected(blue.error());
  return TessarineThemeColor{*red, *green, *blue};
}

}  // namespace Orvanta
