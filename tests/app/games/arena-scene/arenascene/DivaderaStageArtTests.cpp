/*
 * Checks the generated art a stage is built from: the octahedron, surface and glow materials, sky,
 * rock, ridge, stars and glow mask. Each test calls a maker with fixed arguments and reads the
 * returned geometry, material or image directly, so no scene or renderer is needed. Expected
 * numbers are written out by hand, which pins vertex order, winding and colour as well as counts.
 * The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/games/arena-scene/DivaderaSceneParts.h"
#include "app/games/arena-scene/DivaderaStageArt.h"

namespace {

using namespace Orvanta;
using namespace Orvanta::Arena;

// Uses EXPECT for each axis, so one failing vertex reports all its wrong coordinates at once.
void expectNear(const QVector3D& actual, const QVector3D& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x(), expected.x(), tolerance);
  EXPECT_NEAR(actual.y(), expected.y(), tolerance);
  EXPECT_NEAR(actual.z(), expected.z(), tolerance);
}

TEST(DivaderaSceneParts, OctahedronSpansItsRadiusInOneElementWithoutMaterial) {
  const auto octahedron = makeOctahedron(0.5f);
  ASSERT_EQ(octahedron->positions.size(), 6u);
  ASSERT_EQ(octahedron->elements.size(), 1u);
  // Eight faces of three corners make 24 indices over only six shared vertices.
  EXPECT_EQ(octahedron->elements[0].indexCount(), 24u);
  EXPECT_TRUE(octahedron->normals.empty());
  EXPECT_TRUE(octahedron->materials.empty());
  const auto [low, high] = octahedron->boundingBox();
  expectNear(low, {-0.5f, -0.5f, -0.5f});
  expectNear(high, {0.5f, 0.5f, 0.5f});
  // Eight faces, one per octant, all wound the same way round.
  for (std::size_t t = 0; t < 8; ++t) {
    const QVector3D a = octahedron->positions[octahedron->elements[0].index(3 * t)];
    const QVector3D b = octahedron->positions[octahedron->elements[0].index(3 * t + 1)];
    const QVector3D c = octahedron->positions[octahedron->elements[0].index(3 * t + 2)];
    // For a solid centred on the origin, a + b + c points outward through the face. A negative
    // product therefore means the corners run clockwise seen from outside. With a = (0.5, 0, 0), b
    // = (0, 0, 0.5), c = (0, 0.5, 0) the cross product is (-0.25, -0.25, -0.25) and the result
    // -0.375. Reversing one face would flip its sign.
    EXPECT_LT(QVector3D::dotProduct(QVector3D::crossProduct(b - a, c - a), a + b + c), 0) << "face " << t;
  }
}

TEST(DivaderaSceneParts, SurfaceGlowsOnlyWithEmissionAndGlowAddsWithoutDepth) {
  // Zero and negative emission both have to leave the material's emission defaults untouched.
  for (const double emission : {0.0, -1.0}) {
    const auto plain = makeSurfaceMaterial(0x5F6488, emission);
    EXPECT_EQ(plain->emission, SceneMaterial().emission);
    EXPECT_EQ(plain->emissionIntensity, SceneMaterial().emissionIntensity);
  }
  const auto surface = makeSurfaceMaterial(0x5F6488, 0.3);
  EXPECT_EQ(surface->lightingModel, SceneLightingModel::blinn);
  EXPECT_EQ(surface->diffuse, QColor(0x5F, 0x64, 0x88));
  EXPECT_EQ(surface->emission, surface->diffuse);
  EXPECT_DOUBLE_EQ(surface->emissionIntensity, 0.3);
  // The tolerance leaves room for 8-bit rounding: the nearest step to 0.25 is 64/255, about 0.251.
  EXPECT_NEAR(surface->specular.redF(), 0.25, 0.005);
  EXPECT_DOUBLE_EQ(surface->shininess, 0.65);

  const auto glow = makeGlowMaterial(0xFFAD54);
  EXPECT_EQ(glow->lightingModel, SceneLightingModel::constant);
  EXPECT_EQ(glow->diffuse, QColor(0xFF, 0xAD, 0x54));
  EXPECT_TRUE(glow->doubleSided);
  // Additive glows must not write depth, or one drawn first would cut away whatever is drawn
  // behind it later.
  EXPECT_FALSE(glow->writesToDepthBuffer);
  EXPECT_EQ(glow->blendMode, SceneBlendMode::add);
  EXPECT_TRUE(glow->needsBlending());
}

TEST(DivaderaSceneParts, SkyGradientRunsFromTopToBottomColourInEqualRows) {
  const struct {
    DivaderaStage stage;
    QRgb top, bottom;
  } cases[] = {{DivaderaStage::shrine, 0x172C57, 0xD6989D},
               {DivaderaStage::grove, 0x081729, 0x397D88},
               {DivaderaStage::foundry, 0x11172C, 0x994F6A}};
  for (const auto& c : cases) {
    const QImage sky = makeSkyGradient(c.stage);
    ASSERT_EQ(sky.size(), QSize(8, 256));
    // The table holds plain RGB while pixel() returns ARGB, so full alpha is added before
    // comparing.
    EXPECT_EQ(sky.pixel(0, 0), 0xFF000000 | c.top);
    EXPECT_EQ(sky.pixel(7, 255), 0xFF000000 | c.bottom);
    // Steps of 17 sample 16 rows and land exactly on the last one, since 15 * 17 = 255. In these
    // rows every column must equal the first.
    for (int y = 0; y < 256; y += 17)
      for (int x = 1; x < 8; ++x) ASSERT_EQ(sky.pixel(x, y), sky.pixel(0, y)) << x << "," << y;
    // Half way down is half way between.
    EXPECT_NEAR(qRed(sky.pixel(0, 128)), (qRed(c.top) + qRed(c.bottom)) / 2.0, 1.5);
  }
}

TEST(DivaderaStageArt, RockIsTwelveFlatWedgesOverThreeShades) {
  const auto rock = makeRockGeometry(0x465570, 0, 18, 4.4, 4.5);
  // Twelve wedges of six triangles give 12 * 18 = 216 vertices. Corners are not shared between
  // triangles, because flat shading needs a separate normal per face.
  ASSERT_EQ(rock->positions.size(), 216u);
  ASSERT_EQ(rock->normals.size(), 216u);
  ASSERT_EQ(rock->elements.size(), 12u);
  for (std::size_t e = 0; e < 12; ++e) {
    ASSERT_EQ(rock->elements[e].indexCount(), 18u);
    // Wedge e owns the run from 18e to 18e + 17, so wedge 3 covers vertices 54 to 71.
    EXPECT_EQ(rock->elements[e].index(0), 18 * e);
    EXPECT_EQ(rock->elements[e].index(17), 18 * e + 17);
  }
  ASSERT_EQ(rock->materials.size(), 3u);
  const double shades[] = {0.7, 0.88, 1.06};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(rock->materials[k]->diffuseIntensity, shades[k], 1e-12);
    EXPECT_EQ(rock->materials[k]->diffuse, QColor(0x46, 0x55, 0x70));
    EXPECT_EQ(rock->materials[k]->lightingModel, SceneLightingModel::blinn);
  }
  EXPECT_NE(rock->materials[0], rock->materials[1]);

  // Seed 0 has no jitter at angle 0: the three ring points and the tip.
  expectNear(rock->positions[0], {9.54f, -0.45f, 0});
  // The ring points follow from the first one, x = 0.53 * 18 = 9.54. Here the radius is 0.88 of
  // that, 8.3952, at a depth of 0.44 * 4.5 = 1.98. The next ring has 0.34 of it, 3.2436, at 0.86 *
  // 4.5 = 3.87.
  expectNear(rock->positions[2], {8.3952f, -1.98f, 0});
  expectNear(rock->positions[8], {3.2436f, -3.87f, 0});
  expectNear(rock->positions[17], {0, -4.5f, 0});
  // Steps triangle by triangle: three equal unit normals are what make a face look flat.
  for (std::size_t v = 0; v < 216; v += 3) {
    EXPECT_EQ(rock->normals[v], rock->normals[v + 1]);
    EXPECT_EQ(rock->normals[v], rock->normals[v + 2]);
    EXPECT_NEAR(rock->normals[v].length(), 1.0f, 1e-5f);
  }
  // Every face turns away from a point inside, so culling keeps the outside.
  const QVector3D inside(0, -2.25f, 0);
  for (std::size_t v = 0; v < 216; v += 3) {
    const QVector3D centre = (rock->positions[v] + rock->positions[v + 1] + rock->positions[v + 2]) / 3;
    EXPECT_GT(QVector3D::dotProduct(rock->normals[v], centre - inside), 0) << "triangle " << v / 3;
  }
  const auto [low, high] = rock->boundingBox();
  EXPECT_NEAR(low.y(), -4.5f, 1e-5f);
  EXPECT_NEAR(high.y(), -0.45f, 1e-5f);
  // Jitter may widen the unjittered radius of 9.54 by less than 14 percent, so x stays under about
  // 10.88.
  EXPECT_LT(high.x(), 0.53f * 18 * 1.14f);
}

TEST(DivaderaStageArt, RocksDifferBySeedAndRepeatForOne) {
  const auto a = makeRockGeometry(0x20394F, 3, 4.5, 2.8, 3.0);
  const auto b = makeRockGeometry(0x20394F, 3, 4.5, 2.8, 3.0);
  const auto c = makeRockGeometry(0x20394F, 4, 4.5, 2.8, 3.0);
  // Exact equality on purpose: the shape may depend only on the arguments, not on state left by an
  // earlier call.
  EXPECT_EQ(a->positions, b->positions);
  EXPECT_NE(a->positions, c->positions);
}

TEST(DivaderaStageArt, RidgeBandFadesFromCrestToFoot) {
  for (const int layer : {0, 1}) {
    const auto ridge = makeRidgeGeometry(0x827A95, 0xD6989D, layer);
    // 33 columns of a crest and a foot vertex make 66, and the 32 gaps between them take two
    // triangles each, 32 * 6 = 192 indices.
    ASSERT_EQ(ridge->positions.size(), 66u);
    ASSERT_EQ(ridge->colors.size(), 66u);
    ASSERT_EQ(ridge->elements.size(), 1u);
    EXPECT_EQ(ridge->elements[0].indexCount(), 192u);
    EXPECT_FLOAT_EQ(ridge->positions.front().x(), -96);
    EXPECT_FLOAT_EQ(ridge->positions.back().x(), 96);
    const float z = -65.0f - 20.0f * layer;
    for (std::size_t v = 0; v < 66; ++v) {
      EXPECT_FLOAT_EQ(ridge->positions[v].z(), z);
      // Even vertices are the crest in the first colour, odd ones the foot in the second.
      const QColor expected = v % 2 ? QColor(0xD6, 0x98, 0x9D) : QColor(0x82, 0x7A, 0x95);
      EXPECT_NEAR(ridge->colors[v].x(), expected.redF(), 1e-6);
      if (v % 2) {
        EXPECT_FLOAT_EQ(ridge->positions[v].y(), -140);
      }
    }
    // The first column's crest height depends on the layer: 3 * sin(0) - 8 = -8 for layer 0, and 3
    // * sin(1) - 8, about -5.48, for layer 1.
    EXPECT_NEAR(ridge->positions[0].y(), 3 * std::sin(layer) + 2 - 10, 1e-5);
    const auto& material = *ridge->firstMaterial();
    // White and unlit, so the vertex colours alone decide the tint.
    EXPECT_EQ(material.diffuse, QColor(Qt::white));
    EXPECT_EQ(material.lightingModel, SceneLightingModel::constant);
    EXPECT_TRUE(material.doubleSided);
  }
}

TEST(DivaderaStageArt, StarFieldHasNinetyDiamondsFacingTheCamera) {
  const auto stars = makeStarFieldGeometry(0xF4D7C9);
  // Four corners and two triangles per star: 90 * 4 = 360 vertices and 90 * 6 = 540 indices.
  ASSERT_EQ(stars->positions.size(), 360u);
  ASSERT_EQ(stars->elements.size(), 1u);
  ASSERT_EQ(stars->elements[0].indexCount(), 540u);
  EXPECT_TRUE(stars->normals.empty());
  for (int k = 0; k < 90; ++k) {
    const QVector3D left = stars->positions[4 * k];
    const QVector3D up = stars->positions[4 * k + 1];
    // The left corner lies at the star's centre height, so the rise to the top corner is half the
    // diamond's height.
    const float half = up.y() - left.y();
    // Every eleventh star, from 0 to 88, is a large one.
    EXPECT_NEAR(half, k % 11 == 0 ? 0.14f : 0.055f, 1e-5f) << k;
    // Both triangles face +z.
    for (int t = 0; t < 2; ++t) {
      const auto& e = stars->elements[0];
      const QVector3D a = stars->positions[e.index(6 * k + 3 * t)];
      const QVector3D b = stars->positions[e.index(6 * k + 3 * t + 1)];
      const QVector3D c = stars->positions[e.index(6 * k + 3 * t + 2)];
      EXPECT_GT(QVector3D::crossProduct(b - a, c - a).z(), 0) << k;
    }
  }
  // Corners 0 and 2 are opposite each other, so their mean is the star's centre.
  expectNear((stars->positions[0] + stars->positions[2]) / 2, {0, 9, -72});
  EXPECT_EQ(stars->firstMaterial()->diffuse, QColor(0xF4, 0xD7, 0xC9));
  EXPECT_EQ(stars->firstMaterial()->lightingModel, SceneLightingModel::constant);
}

TEST(DivaderaStageArt, GlowImageFallsOffSymmetricallyToZeroAtTheRim) {
  const QImage glow = makeGlowImage();
  ASSERT_EQ(glow.size(), QSize(64, 64));
  const auto value = [&](int c, int r) { return qAlpha(glow.pixel(c, r)); };
  // The centre, 31.5, falls between pixels, so the four middle ones are equally far from it and
  // must share the peak.
  for (const auto& [c, r] : {std::pair{31, 31}, {32, 31}, {31, 32}, {32, 32}}) EXPECT_EQ(value(c, r), 254);
  EXPECT_EQ(value(31, 16), 54);
  // Distance counts, not rows: (31, 16) lies about 0.49 of the radius out and has 54, while (16,
  // 16) on the diagonal lies about 0.70 out and has 8.
  EXPECT_EQ(value(16, 16), 8);
  for (int r = 0; r < 64; ++r) {
    for (int c = 0; c < 64; ++c) {
      const QRgb pixel = glow.pixel(c, r);
      // With all channels equal, the mask reads the same whichever channel is sampled.
      ASSERT_TRUE(qRed(pixel) == qAlpha(pixel) && qGreen(pixel) == qAlpha(pixel) && qBlue(pixel) == qAlpha(pixel));
      ASSERT_EQ(pixel, glow.pixel(63 - c, r));
      ASSERT_EQ(pixel, glow.pixel(c, 63 - r));
      const double u = (c - 31.5) / 31.5, v = (r - 31.5) / 31.5;
      // Border pixels all fall here: (0, 31) gives 1 + 0.00025. A sprite using the image therefore
      // shows no square edge.
      if (u * u + v * v >= 1) {
        ASSERT_EQ(qAlpha(pixel), 0) << c << "," << r;
      }
    }
  }
}

}  // namespace
