// The map pictures' pixel work as tables: bands and pixels in both
// treatments over tiles made here, ties and alpha, the grey treatment, tile
// lists at the projection's edges, render sizes, zoom steps and cache keys.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <cmath>

#include "app/info/weather-maps/RadarTileColouring.h"

using namespace Orvanta;

namespace {

using Pixel = std::array<std::uint8_t, 4>;

// One input colour with its band and the two output pixels. The pixels hold red, green, blue and
// alpha with the alpha multiplied in, so no colour channel exceeds the alpha.
struct ColourCase {
  int red, green, blue, alpha;
  RadarIntensityBand band;
  Pixel dark;
  Pixel light;
};

// The eight reference colours, white and grey, a tie and low alphas.
const ColourCase colourCases[] = {
    {242, 242, 255, 255, RadarIntensityBand::light, {203, 235, 255, 255}, {11, 43, 64, 64}},
    {255, 255, 255, 255, RadarIntensityBand::light, {203, 235, 255, 255}, {11, 43, 64, 64}},
    {160, 210, 255, 255, RadarIntensityBand::light, {203, 235, 255, 255}, {11, 43, 64, 64}},
    {33, 140, 255, 255, RadarIntensityBand::moderate, {167, 221, 255, 255}, {19, 73, 107, 107}},
    {0, 65, 255, 255, RadarIntensityBand::moderate, {167, 221, 255, 255}, {19, 73, 107, 107}},
    {0, 65, 255, 128, RadarIntensityBand::moderate, {84, 111, 128, 128}, {10, 37, 54, 54}},
    {250, 245, 0, 255, RadarIntensityBand::strong, {125, 204, 255, 255}, {28, 108, 158, 158}},
    {255, 153, 0, 255, RadarIntensityBand::strong, {125, 204, 255, 255}, {28, 108, 158, 158}},
    {255, 40, 0, 255, RadarIntensityBand::heavy, {75, 185, 255, 255}, {39, 149, 219, 219}},
    {180, 0, 104, 255, RadarIntensityBand::heavy, {75, 185, 255, 255}, {39, 149, 219, 219}},
    {128, 128, 128, 255, RadarIntensityBand::heavy, {75, 185, 255, 255}, {39, 149, 219, 219}},
    // As near (0, 65, 255) as (180, 0, 104): the weaker band stays.
    {151, 33, 252, 255, RadarIntensityBand::moderate, {167, 221, 255, 255}, {19, 73, 107, 107}},
    {0, 0, 0, 1, RadarIntensityBand::heavy, {0, 1, 1, 1}, {0, 1, 1, 1}},
};

// PNG keeps pixels without loss, so the colours set in a test reach the decoder unchanged.
QByteArray png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

}  // namespace

TEST(RadarColouring, MapsEachColourToItsBandAndPixel) {
  for (const auto& c : colourCases) {
    SCOPED_TRACE(testing::Message() << c.red << "," << c.green << "," << c.blue << " alpha " << c.alpha);
    // The band is that of the nearest reference colour. For the tie (151, 33, 252), the squared
    // distance to (0, 65, 255) is 22801 + 1024 + 9 = 23834, and to (180, 0, 104) it is 841 + 1089
    // + 21904 = 23834.
    EXPECT_EQ(radarBand(c.red, c.green, c.blue), c.band);
    // The tile's alpha scales all four channels: moderate in dark is (167, 221, 255, 255), and
    // alpha 128 makes it 167 × 128 / 255 ≈ 84, 111, 128 and 128.
    EXPECT_EQ(radarPixel(c.band, c.alpha, BaseMapAppearance::dark), c.dark);
    EXPECT_EQ(radarPixel(c.band, c.alpha, BaseMapAppearance::light), c.light);
  }
  // The band numbers run from 0 to 3, so 3 is the strongest and 4 has no band.
  EXPECT_EQ(radarIntensityBand(3), RadarIntensityBand::heavy);
  EXPECT_EQ(radarIntensityBand(4), std::nullopt);
  // This agrees with the table: 0.86 × 255 gives alpha 219, and multiplying it in turns 0.18, 0.68
  // and 1 into 39, 149 and 219.
  EXPECT_EQ(displayColor(RadarIntensityBand::heavy, BaseMapAppearance::light), QColor::fromRgbF(0.18f, 0.68f, 1.0f, 0.86f));
  // The result is 0.795, or 203 of 255 as in the table. The small tolerance covers the rounding in
  // QColor's stored channels.
  EXPECT_NEAR(displayColor(RadarIntensityBand::light, BaseMapAppearance::dark).redF(), 1 - 0.82 * 0.25, 1e-4);
}

TEST(RadarColouring, RecoloursATileMadeHereByteForByte) {
  // A row of the table's colours, opaque, over a row of transparent red.
  QImage tile(static_cast<int>(std::size(colourCases)), 2, QImage::Format_RGBA8888);
  for (int x = 0; x < tile.width(); ++x) {
    const auto& c = colourCases[x];
    // The table's alpha is left out on purpose: this row is opaque, so the expected pixels below
    // are worked out with 255.
    tile.setPixelColor(x, 0, QColor(c.red, c.green, c.blue));
    // Red of the heavy band with alpha 0: it must come out as four zero octets, although its
    // colour alone would match a band.
    tile.setPixelColor(x, 1, QColor(255, 40, 0, 0));
  }
  for (const auto appearance : {BaseMapAppearance::light, BaseMapAppearance::dark}) {
    const auto recoloured = recoloredRadarTile(png(tile), appearance);
    ASSERT_TRUE(recoloured);
    // The octets are read straight from the scan lines below, which is valid for this channel
    // order with the alpha multiplied in.
    ASSERT_EQ(recoloured->format(), QImage::Format_RGBA8888_Premultiplied);
    for (int x = 0; x < tile.width(); ++x) {
      const auto& c = colourCases[x];
      const uchar* top = recoloured->constScanLine(0) + 4 * x;
      const uchar* bottom = recoloured->constScanLine(1) + 4 * x;
      // The expected pixel comes from the same two functions that the table test checks against
      // fixed numbers, so this test is about decoding, position and channel order.
      const Pixel wanted = radarPixel(radarBand(c.red, c.green, c.blue), 255, appearance);
      EXPECT_EQ((Pixel{top[0], top[1], top[2], top[3]}), wanted) << x;
      EXPECT_EQ((Pixel{bottom[0], bottom[1], bottom[2], bottom[3]}), (Pixel{0, 0, 0, 0})) << x;
    }
  }
}

TEST(RadarColouring, RefusesTilesThatAreNotBoundedPictures) {
  EXPECT_FALSE(recoloredRadarTile("not a png", BaseMapAppearance::light));
  EXPECT_FALSE(recoloredRadarTile({}, BaseMapAppearance::light));
  // One pixel over the side limit and just four high, so the refusal comes from the side and not
  // from the area. The 512 × 512 tile below is still accepted.
  QImage wide(513, 4, QImage::Format_RGBA8888);
  wide.fill(Qt::transparent);
  EXPECT_FALSE(recoloredRadarTile(png(wide), BaseMapAppearance::light));
  QImage largest(512, 512, QImage::Format_RGBA8888);
  largest.fill(Qt::transparent);
  EXPECT_TRUE(recoloredRadarTile(png(largest), BaseMapAppearance::light));
  // The picture is the one just accepted, with zeros behind it. The padding alone equals the
  // limit, so together with the PNG's own octets the input is over it and is refused for its
  // length.
  EXPECT_FALSE(recoloredRadarTile(png(largest) + QByteArray(maximumRadarTileBytes, '\0'), BaseMapAppearance::light));
}

TEST(RadarColouring, GreysByLumaWithALittleLessContrast) {
  QImage map(3, 1, QImage::Format_RGBA8888);
  map.setPixelColor(0, 0, QColor(255, 0, 0));
  map.setPixelColor(1, 0, QColor(255, 255, 255));
  map.setPixelColor(2, 0, QColor(0, 0, 0, 0));
  const QImage grey = grayscaleMap(map);
  const uchar* pixels = grey.constScanLine(0);
  // The contrast shrinks by 4 % about the middle: red with luma 0.2126 becomes 0.224, which is 57
  // of 255.
  const auto expected = [](double luma) { return static_cast<int>(std::round(((luma - 0.5) * 0.96 + 0.5) * 255)); };
  EXPECT_EQ(pixels[0], expected(0.2126));
  EXPECT_EQ(pixels[1], pixels[0]);
  // Four octets per pixel: index 4 is the second pixel's red and index 11 the third pixel's alpha.
  EXPECT_EQ(pixels[4], expected(1.0));  // 250
  EXPECT_EQ(pixels[11], 0);             // transparent stays transparent
}

TEST(RadarTiles, CoverTheRectangleAndAreNeverEmpty) {
  EXPECT_NEAR(radarTileY(85.0511, 2), 0, 1e-5);
  // Zoom 2 has four rows, so the projection's northern limit is at 0 and the southern one at 4.
  EXPECT_NEAR(radarTileY(-85.0511, 2), 4, 1e-5);
  // Latitudes past the limit are held at it; the projection itself would grow without bound
  // towards the pole.
  EXPECT_EQ(radarTileY(89, 2), radarTileY(85.0511, 2));
  EXPECT_EQ(radarTileX(-180, 6), 0);
  // The corners are rounded down to whole tiles: 56.2 to 57.4 gives columns 56 and 57, and 24.9 to
  // 26.1 gives rows 24 to 26. The six tiles are listed column by column, and the comparison
  // depends on that order.
  const auto japan = radarTiles(QRectF(QPointF(56.2, 24.9), QPointF(57.4, 26.1)), 6);
  EXPECT_EQ(japan, (std::vector<RadarTileCoordinate>{{56, 24, 6}, {56, 25, 6}, {56, 26, 6}, {57, 24, 6}, {57, 25, 6},
                                                     {57, 26, 6}}));
  // Beyond every edge: still one column and one row, the edge ones.
  EXPECT_EQ(radarTiles(QRectF(QPointF(-9, -9), QPointF(-3, -2)), 4), (std::vector<RadarTileCoordinate>{{0, 0, 4}}));
  // Zoom 4 has 16 tiles a side, so the last index is 15.
  EXPECT_EQ(radarTiles(QRectF(QPointF(20, 30), QPointF(40, 50)), 4), (std::vector<RadarTileCoordinate>{{15, 15, 4}}));
  // A column that is not a number falls back to 0, while the valid row 1 is kept.
  EXPECT_EQ(radarTiles(QRectF(QPointF(std::nan(""), 1), QPointF(2, 1)), 2), (std::vector<RadarTileCoordinate>{{0, 1, 2}}));
  EXPECT_NEAR(radarTileNorthWest({0, 0, 3}).latitude, 85.0511, 1e-4);
  // Tile 7 is the last at zoom 3, so its far corner lies at 8 of 8, the 180° meridian.
  EXPECT_EQ(radarTileSouthEast({7, 7, 3}).longitude, 180);
}

TEST(RadarRenderSize, BoundsTheLongSideAndTheArea) {
  struct Case {
    QSizeF size;
    QSizeF wanted;
  };
  // 1200 × 1000 is within the side limit but has 1.2 million pixels. Scaling both sides by √(1 /
  // 1.2) ≈ 0.913 gives about 1095 × 913, which is one million.
  const double areaScale = std::sqrt(1'000'000.0 / 1'200'000.0);
  // 3000 × 1000 shrinks to a long side of 1600 and is then below the area limit. 1600 × 625 meets
  // both limits exactly and stays as it is, so they are inclusive. A side that is zero or not a
  // number gives 1 × 1, never an empty picture.
  for (const auto& [size, wanted] : {Case{{3000, 1000}, {1600, 1600.0 / 3}}, Case{{1200, 1000}, {1200 * areaScale, 1000 * areaScale}},
                                     Case{{400, 300}, {400, 300}}, Case{{0, 300}, {1, 1}}, Case{{1600, 625}, {1600, 625}},
                                     Case{{1000, 1000}, {1000, 1000}}, Case{{std::nan(""), 10}, {1, 1}}}) {
    const QSizeF result = radarRenderSize(size);
    EXPECT_NEAR(result.width(), wanted.width(), 1e-9) << size.width() << "x" << size.height();
    EXPECT_NEAR(result.height(), wanted.height(), 1e-9) << size.width() << "x" << size.height();
  }
  // Just the sign of the step counts: the results are −2, 0 and 2, so −1 and −5 give the same
  // zoom.
  for (const auto& [step, wanted] : {std::pair{-5, -2}, {-1, -2}, {0, 0}, {1, 2}, {7, 2}}) {
    EXPECT_EQ(normalizedRadarZoomStep(step), wanted) << step;
  }
}

TEST(RadarCacheKeys, UseTheShortestRoundTripNumbersAndEveryFlag) {
  const JMARadarFrame frame{QStringLiteral("20240501010500"), QStringLiteral("20240501013000"), {}};
  const MapCoordinateRegion region{{35.68, 139.77}, {4.2, 5.8}};
  // The region's numbers appear in their shortest form, while whole sizes keep a decimal, as in
  // 640.0. A change to this text would leave pictures stored under the old keys unfound.
  EXPECT_EQ(radarSnapshotKey(frame, region, 6, {640, 300}, BaseMapAppearance::light, false),
            "20240501010500-20240501013000-35.68-139.77-4.2-5.8-z6-640.0x300.0-darkfalse-windfalse");
  // If two settings shared a key, the picture kept for one would be served for the other.
  EXPECT_NE(radarSnapshotKey(frame, region, 6, {640, 300}, BaseMapAppearance::dark, false),
            radarSnapshotKey(frame, region, 6, {640, 300}, BaseMapAppearance::light, false));
  EXPECT_NE(radarSnapshotKey(frame, region, 6, {640, 300}, BaseMapAppearance::light, true),
            radarSnapshotKey(frame, region, 6, {640, 300}, BaseMapAppearance::light, false));
  // The wind's base map does not depend on a radar frame or tile zoom, so its key leaves both out
  // and one picture can serve them all.
  EXPECT_EQ(windBaseMapKey(region, {302, 108}, BaseMapAppearance::dark), "35.68-139.77-4.2-5.8-302.0x108.0-darktrue");
}
