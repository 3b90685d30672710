// The palette and the drawn textures, read back pixel by pixel.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <string>
#include <utility>

#include "app/games/rally-scene/RallyArt.h"
#include "app/platform/scene/SceneGeometry.h"
#include "app/platform/scene/SceneNode.h"

using namespace Orvanta;
using namespace Orvanta::Rally;

namespace {

// Pixel at (x, y) counted from the bottom left, as the drawings are.
QColor pixel(const QImage& image, int x, int y) { return image.pixelColor(x, image.height() - 1 - y); }

bool near(const QColor& a, const QColor& b, int tolerance = 2) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

int cremeCount(const QImage& image, QRect area) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (pixel(image, x, y).lightness() > 200) ++count;
  return count;
}

}  // namespace

TEST(RallyArt, Palettes) {
  EXPECT_EQ(RallyArt::Palette(RallyStage::desert).haze, QColor(156, 121, 113));
  EXPECT_EQ(RallyArt::Palette(RallyStage::alpine).earth, QColor(236, 242, 239));
  EXPECT_EQ(RallyArt::Palette(RallyStage::savanna).zenith, QColor(164, 189, 177));
  EXPECT_EQ(RallyArt::Palette(RallyStage::canyon).rock, QColor(185, 118, 89));
  EXPECT_EQ(RallyArt::paintColors()[0], QColor(36, 142, 152));
  EXPECT_EQ(RallyArt::blend(QColor(0, 0, 0), QColor(255, 255, 255), 0.4).red(), 102);
}

TEST(RallyArt, PaintsRepeatEverySixWithTheirNumber) {
  struct Case {
    int index;
    QColor base;
  };
  const QRect numberArea(36, 34, 27, 18);
  for (const Case c : {Case{0, QColor(36, 142, 152)}, Case{5, QColor(80, 108, 168)}, Case{6, QColor(36, 142, 152)},
                       Case{99, QColor(181, 75, 89)}}) {
    SCOPED_TRACE(c.index);
    const QImage paint = RallyArt::paintImage(c.index);
    ASSERT_EQ(paint.size(), QSize(64, 64));
    EXPECT_EQ(pixel(paint, 5, 30), c.base);
    EXPECT_EQ(pixel(paint, 20, 30), QColor(246, 233, 205));  // the wide stripe
    EXPECT_GT(cremeCount(paint, numberArea), 15);            // the number
    // The vent slots darken the paint; the gap between them does not.
    EXPECT_LT(pixel(paint, 45, 13).lightness(), c.base.lightness());
    EXPECT_EQ(pixel(paint, 45, 15), c.base);
  }
  // "01" and "07" share the paint but not the digits; 100 runs wider.
  const QImage first = RallyArt::paintImage(0), seventh = RallyArt::paintImage(6);
  EXPECT_NE(first.copy(36, 10, 28, 20), seventh.copy(36, 10, 28, 20));
  EXPECT_EQ(first.copy(0, 0, 30, 64), seventh.copy(0, 0, 30, 64));
  EXPECT_GT(cremeCount(RallyArt::paintImage(99), numberArea), cremeCount(first, numberArea));
}

TEST(RallyArt, SpritesAndShadow) {
  const QImage contact = RallyArt::contactImage();
  ASSERT_EQ(contact.size(), QSize(32, 32));
  // Twelve layers in the middle, one at the edge of the outermost.
  double centre = 0;
  for (int i = 1; i <= 12; ++i) centre = centre + (0.025 + 0.002 * i) * (1 - centre);
  EXPECT_NEAR(pixel(contact, 16, 16).alphaF(), centre, 0.03);
  EXPECT_NEAR(pixel(contact, 16, 0).alphaF(), 0.049, 0.01);
  EXPECT_EQ(pixel(contact, 16, 16).red(), 0);

  const QImage glow = RallyArt::glowImage();
  ASSERT_EQ(glow.size(), QSize(32, 32));
  EXPECT_GT(pixel(glow, 16, 16).alphaF(), 0.9);
  EXPECT_LT(pixel(glow, 16, 1).alphaF(), 0.15);
  EXPECT_EQ(pixel(glow, 0, 0).alpha(), 0);
}

TEST(RallyArt, SkyAndCliff) {
  for (const RallyStage stage : allRallyStages) {
    SCOPED_TRACE(std::string(rawValue(stage)));
    const RallyArt::Palette palette(stage);
    const QImage sky = RallyArt::skyImage(stage);
    ASSERT_EQ(sky.size(), QSize(512, 256));
    // The top is the zenith tone, darker than the horizon; the ridges are
    // opaque and carry the most rock at the bottom.
    EXPECT_TRUE(near(pixel(sky, 256, 255), RallyArt::blend(palette.zenith, QColor(36, 54, 83), 0.66)));
    EXPECT_TRUE(near(pixel(sky, 300, 2), RallyArt::blend(palette.haze, palette.rock, 0.39)));
    const QImage cliff = RallyArt::cliffImage(stage);
    ASSERT_EQ(cliff.size(), QSize(32, 64));
    EXPECT_TRUE(near(pixel(cliff, 16, 63), palette.rock));
    EXPECT_TRUE(near(pixel(cliff, 16, 22), RallyArt::blend(palette.rock, palette.earth, 0.3)));
    EXPECT_TRUE(near(pixel(cliff, 16, 30), RallyArt::blend(palette.rock, palette.shoulder, 0.3)));
  }
  // The first ridge peaks at 79 + A over x = 0: A is 21 on alpine, 13 on
  // the canyon, 8 elsewhere. The top fully covered row lies just under it.
  const auto ridgeTop = [](RallyStage stage) {
    const RallyArt::Palette palette(stage);
    const QImage sky = RallyArt::skyImage(stage);
    for (int y = 255; y >= 0; --y)
      for (const double f : {0.15, 0.27, 0.39})
        if (near(pixel(sky, 0, y), RallyArt::blend(palette.haze, palette.rock, f))) return y;
    return -1;
  };
  for (const auto& [stage, amplitude] : {std::pair{RallyStage::alpine, 21}, std::pair{RallyStage::canyon, 13},
                                        std::pair{RallyStage::desert, 8}, std::pair{RallyStage::savanna, 8}}) {
    SCOPED_TRACE(std::string(rawValue(stage)));
    EXPECT_LE(ridgeTop(stage), 79 + amplitude);
    EXPECT_GE(ridgeTop(stage), 79 + amplitude - 3);
  }
}

TEST(RallyArt, SkylineRings) {
  const auto skyline = RallyArt::skyline(RallyStage::alpine);
  ASSERT_EQ(skyline->children().size(), 2u);
  for (int r = 0; r < 2; ++r) {
    const auto& ring = skyline->children()[std::size_t(r)];
    EXPECT_EQ(ring->renderingOrder, -20 + r);
    const auto& geometry = *ring->geometry;
    EXPECT_EQ(geometry.positions.size(), 130u);
    EXPECT_EQ(geometry.colors.size(), 130u);
    ASSERT_EQ(geometry.elements.size(), 1u);
    EXPECT_EQ(geometry.elements[0].indexCount(), 384u);
    EXPECT_EQ(geometry.elements[0].bytesPerIndex(), 4);
    EXPECT_NEAR(std::hypot(geometry.positions[0].x(), geometry.positions[0].z()), 90 - 5 * r, 1e-4);
    EXPECT_EQ(geometry.positions[1].y(), -180.0f);
    const auto material = geometry.firstMaterial();
    EXPECT_FALSE(material->writesToDepthBuffer);
    EXPECT_TRUE(material->doubleSided);
    EXPECT_EQ(material->lightingModel, SceneLightingModel::constant);
  }
}
