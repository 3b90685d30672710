#pragma once
// The map pictures' pixel work: JMA nowcast rain recoloured into four bands
// (a blue whose opacity grows on light wallpapers, a light-to-blue ramp on
// dark ones), the grey treatment of the base map, the slippy-map tiles that
// cover a picture, the bounded render size and the zoom steps.
//
// Tiles are refused before decoding when over 1 MiB or 512 × 512 pixels.
// Pure functions: any thread.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/interfaces/info/WeatherForecast.h"
#include "app/info/support/BaseMapRenderer.h"

namespace Orvanta {

enum class RadarIntensityBand { light = 0, moderate = 1, strong = 2, heavy = 3 };

std::optional<RadarIntensityBand> radarIntensityBand(int raw);
double intensity(RadarIntensityBand band);
// The band's legend colour in the appearance's treatment.
QColor displayColor(RadarIntensityBand band, BaseMapAppearance appearance);

// The nearest of the eight nowcast reference colours' band; ties keep the
// weaker band.
RadarIntensityBand radarBand(int red, int green, int blue);
// Red, green, blue, alpha, premultiplied, for a source pixel of `alpha`.
std::array<std::uint8_t, 4> radarPixel(RadarIntensityBand band, int alpha, BaseMapAppearance appearance);

inline constexpr qint64 maximumRadarTileBytes = 1024 * 1024;
inline constexpr int maximumRadarTileSide = 512;

// Every pixel of a downloaded tile in its band (RGBA8888 premultiplied);
// none for bytes that are not a bounded picture.
std::optional<QImage> recoloredRadarTile(const QByteArray& bytes, BaseMapAppearance appearance);

// Rec. 709 luma, then contrast 0.96 about the middle, alpha kept.
QImage grayscaleMap(const QImage& image);

struct RadarTileCoordinate {
  int x = 0;
  int y = 0;
  int z = 0;

  friend bool operator==(const RadarTileCoordinate&, const RadarTileCoordinate&) = default;
};

// The tiles under a rectangle in tile units, column by column from the
// west, north to south within a column; never empty.
std::vector<RadarTileCoordinate> radarTiles(const QRectF& covering, int zoom);
// Tile units of a coordinate at `zoom` (latitude clamped to ±85.0511°).
double radarTileX(double longitude, int zoom);
double radarTileY(double latitude, int zoom);
// A tile's north-west and south-east corners.
MapCoordinate radarTileNorthWest(const RadarTileCoordinate& tile);
MapCoordinate radarTileSouthEast(const RadarTileCoordinate& tile);

// Never enlarged; the long side at most 1,600 points, the area at most a
// million square points; 1 × 1 for a size that is not positive and finite.
QSizeF radarRenderSize(QSizeF size);
// −2, 0 or 2.
int normalizedRadarZoomStep(int step);

// The two picture caches' keys ("35.68-139.77-4.2-5.8-640.0x300.0-darkfalse").
QString radarSnapshotKey(const JMARadarFrame& frame, const MapCoordinateRegion& region, int zoom, QSizeF size,
                         BaseMapAppearance appearance, bool windAligned);
QString windBaseMapKey(const MapCoordinateRegion& region, QSizeF size, BaseMapAppearance appearance);

}  // namespace Orvanta
