/*
 * Holds the stateless arithmetic behind the radar pictures: colours, tile positions, sizes and
 * cache keys. For a tile, recoloredRadarTile decodes the bytes, radarBand finds the band of each
 * visible pixel and radarPixel gives the colour that replaces it. For placement, radarTileX and
 * radarTileY turn a coordinate into fractional tile units, radarTiles turns a rectangle in those
 * units into whole tiles, and radarTileNorthWest goes back from a tile to a coordinate. The two
 * directions must keep the same projection, or tiles shift against the map.
 */
#include "app/info/weather-maps/RadarTileColouring.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/platform/media/BoundedPicture.h"
#include "core/NumberFormat.h"

namespace Orvanta {

namespace {

struct ReferenceColour {
  int red;
  int green;
  int blue;
  RadarIntensityBand band;
};

// The nowcast scale from the weakest shade to the strongest.
constexpr std::array<ReferenceColour, 8> nowcastColours{{
    {242, 242, 255, RadarIntensityBand::light},
    {160, 210, 255, RadarIntensityBand::light},
    {33, 140, 255, RadarIntensityBand::moderate},
    {0, 65, 255, RadarIntensityBand::moderate},
    {250, 245, 0, RadarIntensityBand::strong},
    {255, 153, 0, RadarIntensityBand::strong},
    {255, 40, 0, RadarIntensityBand::heavy},
    {180, 0, 104, RadarIntensityBand::heavy},
}};

// Left squared, since only the order matters; the largest value, 3 × 255² = 195075, fits an int.
int squaredDistance(const ReferenceColour& colour, int red, int green, int blue) {
  return (colour.red - red) * (colour.red - red) + (colour.green - green) * (colour.green - green) +
         (colour.blue - blue) * (colour.blue - blue);
}

// Clamped before the cast, because converting an out-of-range double to a byte is undefined.
std::uint8_t roundedByte(double value) { return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0, 255.0)); }

QString keyNumber(double value) { return QString::fromStdString(KestrelwoodCore::doubleDescription(value)); }

QString keyFlag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

std::optional<RadarIntensityBand> radarIntensityBand(int raw) {
  if (raw < 0 || raw > 3) return std::nullopt;
  return static_cast<RadarIntensityBand>(raw);
}

// One number with two uses: opacity in the light appearance, depth of colour in the dark one.
double intensity(RadarIntensityBand band) {
  switch (band) {
    case RadarIntensityBand::light:
      return 0.25;
    case RadarIntensityBand::moderate:
      return 0.42;
    case RadarIntensityBand::strong:
      return 0.62;
    case RadarIntensityBand::heavy:
      return 0.86;
  }
  return 0;
}

// Must agree with radarPixel, which writes the same colours premultiplied: 0.18 and 0.68 here are
// 45.9 and 173.4 there.
QColor displayColor(RadarIntensityBand band, BaseMapAppearance appearance) {
  const double t = intensity(band);
  if (appearance == BaseMapAppearance::dark) return QColor::fromRgbF(1 - 0.82 * t, 1 - 0.32 * t, 1.0, 1.0);
  return QColor::fromRgbF(0.18f, 0.68f, 1.0f, static_cast<float>(t));
}

// The nearest shade wins, so colours off the scale get a band too. (100, 180, 255) is 4500 from
// (160, 210, 255) and 6089 from (33, 140, 255), hence light. On a tie the earlier, weaker shade
// stays.
RadarIntensityBand radarBand(int red, int green, int blue) {
  const ReferenceColour* best = &nowcastColours[0];
  for (std::size_t i = 1; i < nowcastColours.size(); ++i) {
    if (squaredDistance(nowcastColours[i], red, green, blue) < squaredDistance(*best, red, green, blue)) {
      best = &nowcastColours[i];
    }
  }
  return best->band;
}

// Returns premultiplied red, green, blue and alpha; blue equals alpha because its full value is
// 255 in both appearances. Moderate at alpha 255 gives {19, 73, 107, 107} on light, while heavy on
// dark gives {75, 185, 255, 255}.
std::array<std::uint8_t, 4> radarPixel(RadarIntensityBand band, int alpha, BaseMapAppearance appearance) {
  const double t = intensity(band);
  const bool dark = appearance == BaseMapAppearance::dark;
  const double baseRed = dark ? (1 - 0.82 * t) * 255 : 45.9;
  const double baseGreen = dark ? (1 - 0.32 * t) * 255 : 173.4;
  const double a = dark ? alpha / 255.0 : t * alpha / 255.0;
  return {roundedByte(a * baseRed), roundedByte(a * baseGreen), roundedByte(a * 255), roundedByte(a * 255)};
}

std::optional<QImage> recoloredRadarTile(const QByteArray& bytes, BaseMapAppearance appearance) {
  if (bytes.isEmpty() || bytes.size() > maximumRadarTileBytes) return std::nullopt;
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const auto decoded = readBoundedPicture(
      reader, {.maximumPixels = qint64(maximumRadarTileSide) * maximumRadarTileSide, .maximumSide = maximumRadarTileSide});
  if (!decoded) return std::nullopt;
  // This format fixes the byte order as red, green, blue, alpha on any machine, which the indexing
  // below and the premultiplied result of radarPixel rely on.
  QImage tile = decoded->convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  for (int y = 0; y < tile.height(); ++y) {
    uchar* pixel = tile.scanLine(y);
    for (int x = 0; x < tile.width(); ++x, pixel += 4) {
      // radarPixel would also give zeros for alpha 0; leaving early saves the search for a band.
      if (pixel[3] == 0) {
        std::fill(pixel, pixel + 4, uchar{0});
        continue;
      }
      const auto recoloured = radarPixel(radarBand(pixel[0], pixel[1], pixel[2]), pixel[3], appearance);
      std::copy(recoloured.begin(), recoloured.end(), pixel);
    }
  }
  return tile;
}

QImage grayscaleMap(const QImage& image) {
  QImage grey = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  for (int y = 0; y < grey.height(); ++y) {
    uchar* pixel = grey.scanLine(y);
    for (int x = 0; x < grey.width(); ++x, pixel += 4) {
      const double alpha = pixel[3] / 255.0;
      // A fully transparent pixel has no colour to recover, and the next step would divide by
      // zero.
      if (alpha == 0) continue;
      // Luma and contrast on the unpremultiplied colour, then back.
      const double luma = (0.2126 * pixel[0] + 0.7152 * pixel[1] + 0.0722 * pixel[2]) / 255.0 / alpha;
      // Pulls the range slightly towards the middle: opaque white becomes 250 and opaque black 5.
      const double value = std::clamp((luma - 0.5) * 0.96 + 0.5, 0.0, 1.0);
      // value is at most 1, so the grey never exceeds the pixel's alpha, as a premultiplied format
      // requires.
      const std::uint8_t byte = roundedByte(value * alpha * 255);
      pixel[0] = pixel[1] = pixel[2] = byte;
    }
  }
  return grey;
}

// The whole part is the column and the fraction the place within it: longitude 135 at zoom 10
// gives 896. Nothing is clamped here; radarTiles does that.
double radarTileX(double longitude, int zoom) { return std::ldexp(1.0, zoom) * (longitude + 180) / 360; }

double radarTileY(double latitude, int zoom) {
  // The projection runs to infinity at the poles; the clamp keeps the result within about 0 to
  // 2^zoom. The equator lies at half, 512 at zoom 10.
  const double phi = std::clamp(latitude, -85.0511, 85.0511) * std::numbers::pi / 180;
  return std::ldexp(1.0, zoom) * (1 - std::log(std::tan(phi) + 1 / std::cos(phi)) / std::numbers::pi) / 2;
}

MapCoordinate radarTileNorthWest(const RadarTileCoordinate& tile) {
  // A double, so that the divisions below keep their fractions. Tile {1, 1, 1} has n = 2 and its
  // corner at latitude 0, longitude 0.
  const double n = std::ldexp(1.0, tile.z);
  return {std::atan(std::sinh(std::numbers::pi * (1 - 2 * tile.y / n))) * 180 / std::numbers::pi,
          tile.x / n * 360 - 180};
}

MapCoordinate radarTileSouthEast(const RadarTileCoordinate& tile) {
  // Takes the corner of the diagonal neighbour, so adjoining tiles share exactly the same edge.
  return radarTileNorthWest({tile.x + 1, tile.y + 1, tile.z});
}

std::vector<RadarTileCoordinate> radarTiles(const QRectF& covering, int zoom) {
  // The zoom is clamped to keep the shift inside an int; zoom 10 gives 1023 as the last index.
  const int last = (1 << std::clamp(zoom, 0, 30)) - 1;
  const auto index = [&](double value) {
    const double floored = std::floor(value);
    if (!(floored >= 0)) return 0;  // NaN and the west or north of the world
    // Compared as a double before the cast, so a huge value never reaches the conversion.
    return floored >= last ? last : static_cast<int>(floored);
  };
  const int firstColumn = index(covering.left());
  // At least one column remains even when the right edge is NaN. Edges 9.5 and 12.5 give columns 9
  // to 12; columns past the last are cut off, not wrapped round the world.
  const int lastColumn = std::max(firstColumn, index(covering.right()));
  const int firstRow = index(covering.top());
  const int lastRow = std::max(firstRow, index(covering.bottom()));
  std::vector<RadarTileCoordinate> tiles;
  for (int x = firstColumn; x <= lastColumn; ++x) {
    for (int y = firstRow; y <= lastRow; ++y) tiles.push_back({x, y, zoom});
  }
  return tiles;
}

QSizeF radarRenderSize(QSizeF size) {
  const double width = size.width();
  const double height = size.height();
  if (!std::isfinite(width) || !(width > 0) || !std::isfinite(height) || !(height > 0)) return {1, 1};
  // The strictest limit applies and 1.0 prevents enlarging. For 3200 × 1800 the side allows 0.5
  // but the area only about 0.417, giving roughly 1333 × 750.
  const double scale = std::min({1.0, 1600 / std::max(width, height), std::sqrt(1'000'000 / (width * height))});
  return {width * scale, height * scale};
}

int normalizedRadarZoomStep(int step) {
  const int clamped = std::clamp(step, -2, 2);
  // std::round takes halves away from zero, so 1 becomes 2, -1 becomes -2, and the result is -2, 0
  // or 2.
  return static_cast<int>(std::round(clamped / 2.0)) * 2;
}

QString radarSnapshotKey(const JMARadarFrame& frame, const MapCoordinateRegion& region, int zoom, QSizeF size,
                         BaseMapAppearance appearance, bool windAligned) {
  // The arg calls fill the markers from the lowest up: six texts, then zoom as %7, then the rest.
  // A new field must keep markers and calls in step, or two requests could share a picture.
  return QStringLiteral("%1-%2-%3-%4-%5-%6-z%7-%8x%9-dark%10-wind%11")
      .arg(frame.baseTime, frame.validTime, keyNumber(region.center.latitude), keyNumber(region.center.longitude),
           keyNumber(region.span.latitudeDelta), keyNumber(region.span.longitudeDelta))
      .arg(zoom)
      .arg(keyNumber(size.width()), keyNumber(size.height()), keyFlag(appearance == BaseMapAppearance::dark),
           keyFlag(windAligned));
}

// Neither frame nor zoom is included, because greyBaseMap takes neither.
QString windBaseMapKey(const MapCoordinateRegion& region, QSizeF size, BaseMapAppearance appearance) {
  return QStringLiteral("%1-%2-%3-%4-%5x%6-dark%7")
      .arg(keyNumber(region.center.latitude), keyNumber(region.center.longitude), keyNumber(region.span.latitudeDelta),
           keyNumber(region.span.longitudeDelta), keyNumber(size.width()), keyNumber(size.height()),
           keyFlag(appearance == BaseMapAppearance::dark));
}

}  // namespace Orvanta
