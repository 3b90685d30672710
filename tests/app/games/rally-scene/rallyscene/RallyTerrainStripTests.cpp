// The terrain strip: its window, its rebuild rule, its walls and the flat
// rows of wide views.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <tuple>

#include "app/games/rally-engine/RallyCanyonTerrain.h"
#include "app/games/rally-engine/RallyEngine.h"
#include "app/games/rally-scene/RallyArt.h"
#include "app/games/rally-scene/RallyTerrainStrip.h"
#include "app/platform/scene/SceneGeometry.h"
#include "app/platform/scene/SceneMaterial.h"
#include "app/platform/scene/SceneNode.h"

using namespace Orvanta;
using namespace Orvanta::Rally;

namespace {

// Searches direct children and returns the first match, or null, which callers test to tell a wall
// with a skirt foot from one without.
std::shared_ptr<SceneNode> child(const SceneNode& node, const QString& name) {
  for (const auto& c : node.children())
    if (c->name == name) return c;
  return nullptr;
}

}  // namespace

TEST(RallyTerrainStrip, WindowAndRebuildRule) {
  RallyEngine engine(11, {RallySetup{}}, RallyStage::desert, 2000);
  RallyTerrainStrip strip(std::make_shared<SceneMaterial>());
  EXPECT_TRUE(strip.needsRebuild(100, 4, engine.seed)) << "a fresh strip is always built";
  strip.rebuild(engine, 100, 4, RallyArt::cliffImage(engine.stage));
  EXPECT_FALSE(strip.needsRebuild(100, 4, engine.seed));
  // Anchor, step and seed together decide whether the strip is still good. These three lines
  // change one of them at a time, so each is shown to be enough by itself.
  EXPECT_TRUE(strip.needsRebuild(101, 4, engine.seed));
  EXPECT_TRUE(strip.needsRebuild(100, 8, engine.seed));
  EXPECT_TRUE(strip.needsRebuild(100, 4, engine.seed + 1));
  // The same three values now count as stale. That is needed because a stage switch can leave them
  // unchanged while the ground's look differs.
  strip.invalidate();
  EXPECT_TRUE(strip.needsRebuild(100, 4, engine.seed)) << "a stage switch rebuilds";

  strip.rebuild(engine, 100, 4, RallyArt::cliffImage(engine.stage));
  const SceneNode& node = *strip.node();
  EXPECT_EQ(node.name, "rallyTerrain");
  // The node stands at anchor x step, 100 x 4 = 400.
  EXPECT_EQ(node.position.z(), 400.0f);
  const SceneGeometry& ground = *node.geometry;
  // 64 rows of 23 columns. Between them lie 63 x 22 cells, each of two triangles, hence the six
  // indices per cell below.
  ASSERT_EQ(ground.positions.size(), 64u * 23u);
  EXPECT_EQ(ground.colors.size(), ground.positions.size());
  EXPECT_EQ(ground.elements.at(0).indexCount(), 63u * 22u * 6u);
  // z from 360 to 612, stored relative to the node; x across the corridor.
  EXPECT_FLOAT_EQ(ground.positions.front().z() + 400, 360);
  // The window starts ten rows behind the anchor, 400 - 40 = 360, and ends 63 steps later at 360 +
  // 252 = 612.
  EXPECT_FLOAT_EQ(ground.positions.back().z() + 400, 612);
  EXPECT_FLOAT_EQ(ground.positions.front().x(), -31.68f);
  EXPECT_FLOAT_EQ(ground.positions[22].x(), 31.68f);
  // The ground is the race's ground.
  for (const std::size_t i : {1u, 500u, 1470u}) {
    const QVector3D p = ground.positions[i];
    // Where the engine has no ground the fallback of 1e9 makes the check fail instead of passing
    // unnoticed.
    EXPECT_NEAR(p.y(), engine.groundHeight(p.x(), p.z() + 400).value_or(1e9), 1e-2);
  }
  EXPECT_EQ(node.children().size(), 2u);
  strip.rebuild(engine, 120, 4, RallyArt::cliffImage(engine.stage));
  EXPECT_EQ(node.children().size(), 2u) << "the walls go with the ground";
}

TEST(RallyTerrainStrip, WallsPerStage) {
  for (const RallyStage stage : {RallyStage::desert, RallyStage::canyon, RallyStage::alpine}) {
    SCOPED_TRACE(std::string(rawValue(stage)));
    RallyEngine engine(4, {RallySetup{}}, stage, 2000);
    RallyTerrainStrip strip(std::make_shared<SceneMaterial>());
    strip.rebuild(engine, 30, 4, RallyArt::cliffImage(stage));
    const auto left = child(*strip.node(), "leftBoundary");
    const auto right = child(*strip.node(), "rightBoundary");
    ASSERT_TRUE(left && right);
    // Two vertices for each of the 64 rows, the upper one at 2j and the lower one at 2j + 1; the
    // 63 quads between them take six indices each.
    EXPECT_EQ(left->geometry->positions.size(), 128u);
    EXPECT_EQ(left->geometry->elements.at(0).indexCount(), 63u * 6u);
    // The right wall is on the negative x side. Both normals point inward to the track: +x from
    // the right, -x from the left.
    EXPECT_FLOAT_EQ(right->geometry->positions[0].x(), -31.68f);
    EXPECT_EQ(right->geometry->normals[0], QVector3D(1, 0, 0));
    EXPECT_EQ(left->geometry->normals[0], QVector3D(-1, 0, 0));
    EXPECT_TRUE(left->geometry->firstMaterial()->repeatsDiffuseHorizontally);
    // A skirt hangs 24 m: its top 2 m, and its foot as a child below them.
    const auto skirtDepth = [](const SceneNode& wall, std::size_t j) {
      const auto foot = child(wall, "skirtFoot");
      if (!foot) return -1.0f;
      const auto& top = wall.geometry->positions;
      const auto& below = foot->geometry->positions;
      EXPECT_NEAR(top[2 * j].y() - top[2 * j + 1].y(), 2, 1e-3);
      // The foot begins exactly where the top part ends, so no gap shows between the two meshes.
      EXPECT_EQ(below[2 * j], top[2 * j + 1]);
      EXPECT_EQ(below.size(), 128u);
      return top[2 * j].y() - below[2 * j + 1].y();
    };
    for (std::size_t j = 0; j < 64; ++j) {
      EXPECT_NEAR(skirtDepth(*right, j), 24, 1e-3);
      if (stage == RallyStage::canyon) {
        EXPECT_FALSE(child(*left, "skirtFoot")) << "the cliff stands on the ground";
        const float rise = left->geometry->positions[2 * j].y() - left->geometry->positions[2 * j + 1].y();
        // The cliff's height varies by up to 4.6 around 26, so it lies between 21.4 and 30.6.
        EXPECT_GE(rise, 26 - 4.6 - 1e-3);
        EXPECT_LE(rise, 26 + 4.6 + 1e-3);
      } else {
        EXPECT_NEAR(skirtDepth(*left, j), 24, 1e-3);
      }
    }
  }
}

TEST(RallyTerrainStrip, WideViewsHaveFlatRows) {
  RallyEngine engine(2, {RallySetup{}}, RallyStage::alpine, 2000);
  RallyTerrainStrip strip(std::make_shared<SceneMaterial>());
  strip.rebuild(engine, 3, 16, RallyArt::cliffImage(engine.stage));
  const SceneGeometry& ground = *strip.node()->geometry;
  for (int r = 0; r < 64; ++r) {
    // The node stands at 3 x 16 = 48, which is added back to get the position along the course.
    const float z = ground.positions[std::size_t(23 * r)].z() + 48;
    // The expected height depends on the row's z alone, so the 23 vertices of a row are level.
    for (int c = 0; c < 23; ++c)
      EXPECT_NEAR(ground.positions[std::size_t(23 * r + c)].y(), courseWaves(z) - 1.5, 1e-3) << r << " " << c;
  }
}

// Below the height `hidesBelow` gives, every ray from the eye to a ring
// point 85 m around it meets the strip's ground (its triangles, as drawn)
// on the way, and so does every ray to the skirts' feet; neither off the
// strip, too near the ground or before a build.
TEST(RallyTerrainStrip, TheGroundHidesTheRingBelowItsCut) {
  RallyEngine engine(2026, {RallySetup{}}, RallyStage::alpine, 4000);
  RallyTerrainStrip strip(std::make_shared<SceneMaterial>());
  EXPECT_FALSE(strip.hidesBelow({0, 50, 400}, 85)) << "nothing built yet";
  EXPECT_FALSE(strip.hidesSkirtFeet({0, 50, 400}));
  strip.rebuild(engine, 100, 4, RallyArt::cliffImage(engine.stage));
  const auto& positions = strip.node()->geometry->positions;
  constexpr int columns = RallyTerrainStrip::columns;
  // 23 columns have 22 gaps: 63.36 / 22 = 2.88 m.
  const double spacing = courseWidth / (columns - 1);
  // The drawn ground under (x, z): the triangles' split of each cell.
  const auto ground = [&](double x, double z) -> std::optional<double> {
    const double u = (x + courseHalfWidth) / spacing, v = (z - 360) / 4;
    if (u < 0 || v < 0 || u > columns - 1 || v > RallyTerrainStrip::rows - 1) return std::nullopt;
    // The far edge needs the clamp: at u = 22 the cell would be 22, but the last one is 21 and its
    // right side is column 22.
    const int c = std::min(int(u), columns - 2), r = std::min(int(v), RallyTerrainStrip::rows - 2);
    const double fu = u - c, fv = v - r;
    const auto h = [&](int row, int column) { return double(positions[std::size_t(row * columns + column)].y()); };
    // Triangles (r, c) (r+1, c) (r, c+1) and (r, c+1) (r+1, c) (r+1, c+1).
    if (fu + fv <= 1) return h(r, c) + fv * (h(r + 1, c) - h(r, c)) + fu * (h(r, c + 1) - h(r, c));
    // The far triangle is measured back from its own corner (r + 1, c + 1). On the diagonal, where
    // fu + fv = 1, both formulas give the same height, so the surface has no jump there.
    return h(r + 1, c + 1) + (1 - fv) * (h(r, c + 1) - h(r + 1, c + 1)) + (1 - fu) * (h(r + 1, c) - h(r + 1, c + 1));
  };
  int checked = 0;
  // Eyes at the middle, near either side and high above the ground. The positions lie within the
  // strip, so the ground lookup below has a value.
  for (const auto [x, z, above] : {std::tuple{0.0, 420.0, 3.0}, std::tuple{-20.0, 395.0, 3.0},
                                   std::tuple{25.0, 500.0, 8.0}, std::tuple{5.0, 560.0, 30.0}}) {
    SCOPED_TRACE(testing::Message() << x << ", " << z);
    const QVector3D eye(float(x), float(*ground(x, z) + above), float(z));
    const auto cut = strip.hidesBelow(eye, 85);
    ASSERT_TRUE(cut);
    EXPECT_LT(*cut, eye.y());
    for (int k = 0; k < 256; ++k) {
      const double a = k * 2 * pi / 256;
      // Just inside the ring and 1 cm under the cut: the highest point that still has to be
      // hidden.
      const QVector3D point(eye.x() + float(84.9 * std::sin(a)), float(*cut - 0.01), eye.z() + float(84.9 * std::cos(a)));
      bool met = false;
      // 2000 samples over 84.9 m are about 4 cm apart horizontally, fine enough not to step across
      // a thin crest.
      for (int i = 1; i <= 2000 && !met; ++i) {
        const QVector3D p = eye + (point - eye) * float(i / 2000.0);
        const auto g = ground(p.x(), p.z());
        // A ray that leaves the strip before it has met the ground counts as not hidden, since
        // nothing drawn is left to cover the point.
        if (!g) break;
        met = p.y() < *g;
      }
      EXPECT_TRUE(met) << "direction " << k;
      ++checked;
    }
    // The skirts' feet: rays to them pass under the ground before they
    // reach the strip's edge.
    EXPECT_TRUE(strip.hidesSkirtFeet(eye));
    for (const auto& wall : strip.node()->children()) {
      const auto foot = child(*wall, "skirtFoot");
      ASSERT_TRUE(foot);
      const auto& feet = foot->geometry->positions;
      // Steps of six land on even indices, the foot's upper edge and so its part nearest the
      // surface.
      for (std::size_t j = 0; j < feet.size(); j += 6) {
        // Foot vertices are relative to the strip's node, so its z of 400 is added.
        const QVector3D point = feet[j] + QVector3D(0, 0, 400);
        bool met = false;
        // Stops one sample short of the vertex, which lies on the strip's very edge: the ray has
        // to pass under the ground before that.
        for (int i = 1; i < 2000 && !met; ++i) {
          const QVector3D p = eye + (point - eye) * float(i / 2000.0);
          const auto g = ground(p.x(), p.z());
          met = g && p.y() < *g;
        }
        EXPECT_TRUE(met) << wall->name.toStdString() << " vertex " << j;
      }
    }
  }
  // Makes sure the loops really ran for 4 eyes and 256 directions.
  EXPECT_EQ(checked, 4 * 256);
  // The three refusals each break one condition: 0.5 m above the ground, x = 40 beyond the edge at
  // 31.68, and z = 300 before the first row at 360.
  const double y = *ground(0, 420);
  EXPECT_FALSE(strip.hidesBelow({0, float(y + 0.5), 420}, 85)) << "too near the ground";
  EXPECT_FALSE(strip.hidesBelow({40, float(y + 5), 420}, 85)) << "off the strip";
  EXPECT_FALSE(strip.hidesBelow({0, float(y + 5), 300}, 85)) << "behind the strip";
  for (const QVector3D eye : {QVector3D(0, float(y + 0.5), 420), QVector3D(40, float(y + 5), 420), QVector3D(0, float(y + 5), 300)})
    EXPECT_FALSE(strip.hidesSkirtFeet(eye));
}
