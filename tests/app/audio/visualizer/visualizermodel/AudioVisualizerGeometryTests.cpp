/*
 * Checks the geometry behind the visualizer's terrain, Julia set, 3D points, star hash and hue by
 * calling the functions directly and comparing numbers; nothing is painted. A list of levels
 * becomes an AudioVisualizerSignal, which goes with a size and a time into a frame function, and
 * the tests inspect the points, cells or bands that come back. Grid sizes are tested on both sides
 * of their limits through parameter tables. The terrain tests rebuild the expected elevation from
 * its formula, so a changed constant in the geometry has to be changed here as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/audio/visualizer/AudioVisualizerGeometry.h"
#include "app/terrain/FractalTerrainHeightMap.h"

using namespace Orvanta;

namespace {

// One area height with the number of cells per side expected for it.
struct TerrainGridCase {
  double height;
  int grid;
};

class AudioTerrainGrid : public ::testing::TestWithParam<TerrainGridCase> {};

// A grid of n cells per side has n + 1 points per side: 12 gives 169 points and 144 cells, 18
// gives 361 points and 324 cells. The width stays at 300, so only the height decides.
TEST_P(AudioTerrainGrid, SwitchesAtNinetyPoints) {
  const auto [height, grid] = GetParam();
  const auto terrain = projectedAudioTerrain(QSizeF(300, height), AudioVisualizerSignal(std::vector<double>(28, 0.4)), 42);
  EXPECT_EQ(terrain.gridSize, grid);
  EXPECT_EQ(terrain.points.size(), static_cast<std::size_t>((grid + 1) * (grid + 1)));
  EXPECT_EQ(terrain.cells.size(), static_cast<std::size_t>(grid * grid));
  // Painter's order: far cells first.
  EXPECT_TRUE(std::is_sorted(terrain.cells.begin(), terrain.cells.end(), terrainCellPrecedes));
}

// 89 and 90 stand on either side of the switch, while 54 and 340 show that the grid stays the same
// further out.
INSTANTIATE_TEST_SUITE_P(Heights, AudioTerrainGrid,
                         ::testing::Values(TerrainGridCase{54, 12}, TerrainGridCase{89, 12}, TerrainGridCase{90, 18},
                                           TerrainGridCase{340, 18}));

TEST(AudioTerrain, SilenceKeepsTheReliefAndTimeFoldsAt120Seconds) {
  const QSizeF size(400, 200);
  const AudioVisualizerSignal silence(std::vector<double>(28, 0.0));
  const auto terrain = projectedAudioTerrain(size, silence, 7);
  const auto& heights = audioTerrainHeightMap();
  // The shared map must equal one built afresh from the same two arguments, so building it has to
  // be repeatable.
  EXPECT_EQ(heights, FractalTerrainHeightMap(7319, 0.55));
  for (int r = 0; r <= terrain.gridSize; ++r) {
    for (int c = 0; c <= terrain.gridSize; ++c) {
      // Points are stored row by row with gridSize + 1 to a row, so row 1 starts at index gridSize
      // + 1.
      const auto& point = terrain.points[static_cast<std::size_t>(r * (terrain.gridSize + 1) + c)];
      const double u = static_cast<double>(c) / terrain.gridSize;
      // With all levels at 0 the audio term vanishes and only 0.72 of the relief is left.
      EXPECT_DOUBLE_EQ(point.elevation, 0.72 * heights.sample(u, static_cast<double>(r) / terrain.gridSize));
      EXPECT_DOUBLE_EQ(point.frequency, u);
    }
  }
  // 127 is 7 + 120, so it must give the same picture as time 7.
  const auto later = projectedAudioTerrain(size, silence, 127);
  ASSERT_EQ(later.points.size(), terrain.points.size());
  for (std::size_t i = 0; i < later.points.size(); ++i) {
    EXPECT_DOUBLE_EQ(later.points[i].position.x(), terrain.points[i].position.x());
    EXPECT_DOUBLE_EQ(later.points[i].position.y(), terrain.points[i].position.y());
  }
  // It still turns with time.
  const auto turned = projectedAudioTerrain(size, silence, 17);
  // Time 17 is 10 seconds after 7 and within the same fold, so the first point must have moved.
  EXPECT_NE(turned.points.front().position, terrain.points.front().position);
}

// With one level there is nothing to interpolate between columns: each column gets 0.8. Amplitude
// and bass are both 0.8 too, which is why that number recurs in the gains.
TEST(AudioTerrain, ASingleLevelLiftsEveryColumnAlike) {
  const AudioVisualizerSignal one(std::vector<double>{0.8});
  const AudioVisualizerSignal none(std::vector<double>{0.0});
  const auto lifted = projectedAudioTerrain(QSizeF(200, 60), one, 0);
  const auto flat = projectedAudioTerrain(QSizeF(200, 60), none, 0);
  // At time 0 the wave depends on the row and the column; the lift over the
  // bare relief is the audio term alone.
  const double audioGain = 0.18 + 0.12 * 0.8 + 0.42 * 0.8;
  const double heightGain = 0.72 + 0.12 * 0.8;
  const auto& heights = audioTerrainHeightMap();
  for (std::size_t i = 0; i < lifted.points.size(); ++i) {
    // Height 60 is below 90, so the grid has 12 cells and 13 points per side. Index 14, for
    // example, is row 1, column 1.
    const int r = static_cast<int>(i) / 13, c = static_cast<int>(i) % 13;
    const double u = c / 12.0, v = r / 12.0;
    // The sine is brought from -1..1 to 0..1 and then to 0.38..1, so a sounding column is lifted
    // even in the trough of the wave.
    const double wave = (std::sin(2 * M_PI * (2.7 * v) + 0.7 * M_PI * u) * 0.5 + 0.5) * 0.62 + 0.38;
    EXPECT_NEAR(lifted.points[i].elevation, heightGain * heights.sample(u, v) + audioGain * wave * 0.8, 1e-12);
    EXPECT_NEAR(flat.points[i].elevation, 0.72 * heights.sample(u, v), 1e-12);
  }
}

TEST(AudioTerrainCell, Opacity) {
  // Sets the elevation alone and leaves the other fields at zero, so the opacity can depend on
  // nothing else in the corners.
  const auto corner = [](double elevation) { return ProjectedAudioTerrainPoint{{}, 0, elevation, 0}; };
  // Light 0.75, slope 0.5: 0.18 + 0.28 × 0.75 + 0.1 plus the amplitude's 0.05.
  const ProjectedAudioTerrainCell level{corner(0.5), corner(0.5), corner(0.5), corner(0.5)};
  // Adds up to 0.05 + 0.18 + 0.21 + 0.1 = 0.54.
  EXPECT_NEAR(level.opacity(0.5), 0.05 + 0.18 + 0.28 * 0.75 + 0.2 * 0.5, 1e-12);
  // Deep and tilted away: light below 0 gives 0.18, a negative slope nothing.
  const ProjectedAudioTerrainCell dark{corner(-3), corner(-3), corner(0), corner(0)};
  EXPECT_NEAR(dark.opacity(0), 0.18, 1e-12);
}

// The scale is 4 divided by the distance to the eye, and that distance is never taken as less than
// 1.5. Without the floor a point close to the eye would grow without bound.
TEST(AudioVisualizerPoint3D, ProjectsWithAnEyeDistanceFloor) {
  const std::array<double, 3> none{0, 0, 0};
  // Straight ahead, 4 units away: no change of scale.
  EXPECT_EQ((AudioVisualizerPoint3D{1, 0, 0}.projected(none, 10, QPointF(50, 50))), QPointF(60, 50));
  // z = 3 puts it 1 unit from the eye, drawn as if 1.5 away.
  const QPointF near = AudioVisualizerPoint3D{1, 0, 3}.projected(none, 10, QPointF(0, 0));
  // 10 × 4 / 1.5 is about 26.7; the true distance of 1 would have given 40.
  EXPECT_DOUBLE_EQ(near.x(), 10 * 4 / 1.5);
  // A quarter turn about z swaps x into y.
  const QPointF turned = AudioVisualizerPoint3D{1, 0, 0}.projected(std::array<double, 3>{M_PI / 2, 0, 0}, 10, QPointF(0, 0));
  // Compared with a tolerance because the cosine of M_PI / 2 is not exactly 0 in floating point.
  EXPECT_NEAR(turned.x(), 0, 1e-12);
  EXPECT_NEAR(turned.y(), 10, 1e-12);
}

struct JuliaCase {
  QSizeF size;
  int columns, rows;
};

class AudioVisualizerJuliaCells : public ::testing::TestWithParam<JuliaCase> {};

// Columns stay within 72 to 136 and rows within 42 to 84, whatever the size. Treble at 0.5 adds 9
// to the base limit of 42, half of the 18 that full treble adds.
TEST_P(AudioVisualizerJuliaCells, GridIsClamped) {
  const auto& c = GetParam();
  const AudioVisualizerSignal signal(std::vector<double>(28, 0.5));
  const auto frame = audioVisualizerJuliaFrame(c.size, signal, 3);
  EXPECT_EQ(frame.columns, c.columns);
  EXPECT_EQ(frame.rows, c.rows);
  EXPECT_EQ(frame.iterationLimit, 42 + 9);
  std::size_t drawn = frame.interior.size();
  for (const auto& band : frame.bands) drawn += band.size();
  EXPECT_GT(drawn, 0U);
  // Interior and bands together may not exceed the grid, so no cell may be counted twice; a
  // smaller sum is allowed.
  EXPECT_LE(drawn, static_cast<std::size_t>(c.columns * c.rows));
  for (const auto& band : frame.bands) {
    for (const auto& cell : band) {
      // Each cell is 0.4 larger than its grid step and so overlaps its neighbour: 300 / 83 + 0.4
      // is about 4.01 wide.
      EXPECT_NEAR(cell.width(), c.size.width() / c.columns + 0.4, 1e-9);
      EXPECT_NEAR(cell.height(), c.size.height() / c.rows + 0.4, 1e-9);
    }
  }
}

// The first size falls under both minimums and the last goes over both maximums. 300 by 54 has a
// free column count but the minimum of rows.
INSTANTIATE_TEST_SUITE_P(Sizes, AudioVisualizerJuliaCells,
                         ::testing::Values(JuliaCase{QSizeF(10, 10), 72, 42}, JuliaCase{QSizeF(300, 54), 83, 42},
                                           JuliaCase{QSizeF(620, 340), 136, 84},
                                           JuliaCase{QSizeF(2000, 1200), 136, 84}));

TEST(AudioVisualizerJulia, IterationLimitRoundsTreble) {
  std::vector<double> levels(28, 0.0);
  // Bands 18 to 27 are the treble part of 28 bands, so their mean is 1 and the limit becomes 42 +
  // 18 = 60.
  for (int i = 18; i < 28; ++i) levels[static_cast<std::size_t>(i)] = 1.0;
  EXPECT_EQ(audioVisualizerJuliaFrame(QSizeF(300, 54), AudioVisualizerSignal(levels), 0).iterationLimit, 60);
  EXPECT_EQ(audioVisualizerJuliaFrame(QSizeF(300, 54), AudioVisualizerSignal(std::vector<double>(28, 0.0)), 0)
                .iterationLimit,
            42);
}

// The negative argument matters: a remainder that kept its sign would break the lower bound.
// Repeated calls must agree exactly, so the same input always lands on the same value.
TEST(AudioVisualizerStarHash, IsAFractionAndRepeats) {
  for (const double x : {0.0, 12.9898, 15.31, 1e6, -4.2}) {
    const double value = audioVisualizerStarHash(x);
    EXPECT_GE(value, 0);
    EXPECT_LT(value, 1);
    EXPECT_EQ(value, audioVisualizerStarHash(x));
  }
  EXPECT_DOUBLE_EQ(audioVisualizerStarHash(0), 0);
}

// The position is clamped to 0..1 and then mapped to 0.02 + 0.72 × position, so 0.5 gives 0.38 and
// 3 gives the end value 0.74.
TEST(AudioVisualizerHue, RunsFromRedToViolet) {
  EXPECT_DOUBLE_EQ(audioVisualizerHue(-1), 0.02);
  EXPECT_DOUBLE_EQ(audioVisualizerHue(0), 0.02);
  EXPECT_DOUBLE_EQ(audioVisualizerHue(0.5), 0.38);
  EXPECT_DOUBLE_EQ(audioVisualizerHue(3), 0.74);
}

}  // namespace
