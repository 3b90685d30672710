#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "app/created-modules/worlds/ModuleTerrainCrawler.h"

using namespace Orvanta;

namespace {

// The lander's terrain square: +-40 m on both axes, 40 m itself inside.
ModuleTerrainCrawler::Ground flatSquare(double height = 0) {
  return [height](double x, double z) -> std::optional<double> {
    if (std::abs(x) > 40 || std::abs(z) > 40) return std::nullopt;
    return height;
  };
}

constexpr double up = -1;  // the session's forward input for the up key

ModuleTerrainCrawler crawlerOnFlatGround(double limit = 4) {
  ModuleTerrainCrawler c(QUuid::createUuid(), limit);
  c.drive(0, 0, false, flatSquare());
  return c;
}

}  // namespace

TEST(TerrainCrawler, SpeedLimitAndEquality) {
  const QUuid id = QUuid::createUuid();
  EXPECT_EQ(ModuleTerrainCrawler(id, 0.5).maximumSpeed, 1);
  EXPECT_EQ(ModuleTerrainCrawler(id, 7).maximumSpeed, 4);
  EXPECT_EQ(ModuleTerrainCrawler(id, std::nan("")).maximumSpeed, 2);
  EXPECT_EQ(ModuleTerrainCrawler(id, INFINITY).maximumSpeed, 2);
  ModuleTerrainCrawler a(id, 3), b(id, 3);
  EXPECT_EQ(a, b);
  b.wheelHeights[7] = 0.1;
  EXPECT_NE(a, b) << "every lane counts";
}

TEST(TerrainCrawler, AcceleratesToItsLimitAndBrakes) {
  auto c = crawlerOnFlatGround(4);
  for (int i = 0; i < 199; ++i) c.drive(up, 0, false, flatSquare());
  EXPECT_LT(c.speed, 4);
  c.drive(up, 0, false, flatSquare());
  EXPECT_NEAR(c.speed, 4, 1e-9) << "1.2 m/s² for 10/3 s";
  EXPECT_GT(c.z, 0) << "up drives towards +z at heading 0";
  EXPECT_NEAR(c.y, 1.0, 1e-12);

  // Up and down together: input 0, slowing at 5 m/s².
  c.drive(0, 0, false, flatSquare());
  EXPECT_NEAR(c.speed, 4 - 5.0 / 60, 1e-9);
  // Space brakes whatever the other keys say.
  c.drive(up, 0, true, flatSquare());
  EXPECT_NEAR(c.speed, 4 - 10.0 / 60, 1e-9);
  EXPECT_GT(c.distance, 0);
}

// Coasting or braking to rest, forwards or backwards, the speed is +0, so
// that the readout shows "0.0 m/s" and not "-0.0 m/s".
TEST(TerrainCrawler, ComesToRestAtPlusZero) {
  for (const double input : {up, -up}) {
    for (const bool brake : {false, true}) {
      auto c = crawlerOnFlatGround(4);
      for (int i = 0; i < 30; ++i) c.drive(input, 0, false, flatSquare());
      ASSERT_NE(c.speed, 0);
      for (int i = 0; i < 60 && c.speed != 0; ++i) c.drive(0, 0, brake, flatSquare());
      ASSERT_EQ(c.speed, 0) << input << brake;
      EXPECT_FALSE(std::signbit(c.speed)) << input << brake;
      char shown[16];
      std::snprintf(shown, sizeof shown, "%.1f", c.speed);
      EXPECT_STREQ(shown, "0.0");
    }
  }
}

TEST(TerrainCrawler, TurnsInPlaceAndTheSpokesStayStill) {
  auto c = crawlerOnFlatGround();
  const double distance = c.distance;
  for (int i = 0; i < 60; ++i) c.drive(0, 1, false, flatSquare());
  EXPECT_NEAR(c.heading, -0.85, 1e-9) << "left turns towards decreasing heading";
  EXPECT_EQ(c.distance, distance);
  for (int i = 0; i < 600; ++i) c.drive(0, -1, false, flatSquare());
  EXPECT_LE(std::abs(c.heading), std::numbers::pi) << "wrapped";
}

TEST(TerrainCrawler, EdgeAndSlopeLimits) {
  auto c = crawlerOnFlatGround();
  c.z = 38.7;  // the front wheels stand 1.2 m ahead: 39.9 m
  c.drive(up, 0, false, flatSquare());
  c.drive(up, 0, false, flatSquare());
  for (int i = 0; i < 400 && !c.blocked; ++i) c.drive(up, 0, false, flatSquare());
  EXPECT_TRUE(c.blocked);
  EXPECT_EQ(c.speed, 0);
  EXPECT_LE(c.z + 1.2, 40);
  c.drive(1, 0, false, flatSquare());
  EXPECT_FALSE(c.blocked) << "reversing away is accepted at once";

  // Slopes: a ramp along z within the 0.8 pitch limit is accepted, a
  // steeper one refused; non-finite ground refuses the step.
  const auto ramp = [](double slope) {
    return [slope](double, double z) -> std::optional<double> { return slope * z; };
  };
  auto onRamp = crawlerOnFlatGround();
  onRamp.drive(0, 0, false, ramp(0.79));
  EXPECT_FALSE(onRamp.blocked);
  EXPECT_NEAR(onRamp.pitch, -std::atan(0.79), 1e-9);
  onRamp.drive(0, 0, false, ramp(0.81));
  EXPECT_TRUE(onRamp.blocked);
  auto onNaN = crawlerOnFlatGround();
  onNaN.drive(0, 0, false, [](double, double) -> std::optional<double> { return std::nan(""); });
  EXPECT_TRUE(onNaN.blocked);

  // A side slope lifts the right wheels: roll follows it.
  auto sideways = crawlerOnFlatGround();
  sideways.drive(0, 0, false, [](double x, double) -> std::optional<double> { return 0.5 * x; });
  EXPECT_FALSE(sideways.blocked);
  EXPECT_NEAR(sideways.roll, std::atan(0.5), 1e-9);

  // Non-finite inputs skip the step entirely.
  auto skipped = crawlerOnFlatGround();
  const auto before = skipped;
  skipped.drive(std::nan(""), 0, false, flatSquare());
  EXPECT_EQ(skipped, before);
}

TEST(TerrainCrawler, WheelPositionsAndDrawing) {
  auto c = crawlerOnFlatGround();
  c.heading = std::numbers::pi / 2;  // facing +x
  const auto front = c.wheelPosition(5);
  EXPECT_NEAR(front.x, 1.2, 1e-9);
  EXPECT_NEAR(front.z, -1.0, 1e-9);
  EXPECT_NEAR(front.y, 0.38, 1e-12);

  QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  QPainter painter(&image);
  LunarLanderCamera camera;
  camera.elevation = 0.5;
  camera.baseElevation = 0.5;
  camera.zoom = 5;
  c.draw(painter, QSizeF(400, 300), 0, camera, 0.6);
  painter.end();
  int lit = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) lit += qGreen(image.pixel(x, y)) > 40;
  EXPECT_GT(lit, 20) << "the crawler is drawn near the centre";
  EXPECT_EQ(qGreen(image.pixel(5, 5)), 0);
}
