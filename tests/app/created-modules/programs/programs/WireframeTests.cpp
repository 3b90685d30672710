/*
 * Projects wire solids of a one-entity program and checks the strokes that come out. The machine
 * supplies the camera angles and z, the entity supplies shape and size, and each stroke carries
 * two end points and an opacity. Most tests compare two projections instead of fixed coordinates,
 * so they state which inputs must look alike. The last one paints into an image and looks for ink.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <numbers>

#include "app/created-modules/programs/ModuleWireframe.h"
#include "ProgramOperands.h"

using namespace Orvanta;

namespace {

using OrvantaTest::lit;
using OrvantaTest::var;

// Yaw, elevation and z are variables so that a test can move them on the machine. Their ranges are
// wider than what the projection uses: z may be stored as 5000 although it is drawn as 1000.
ModuleProgram program(std::string shape) {
  ModuleProgram p;
  p.mode = "game";
  p.variables = {{"yaw", "", 0.5, -100, 100, false}, {"elevation", "", 0.5, -100, 100, false},
                 {"z", "", 0, -10000, 10000, false}};
  p.camera = ModuleProgram::Camera{var("yaw"), var("elevation")};
  p.entities = {{"solid", "", std::move(shape), lit(400), lit(400), 200, 200, lit(1), var("z"), 200.0, lit(0.3)}};
  return p;
}

// By default the solid is still, so the light pulse changes no opacity and two lists can be
// compared directly.
std::vector<ModuleWireframe::Stroke> strokes(const ModuleProgramMachine& m, std::int64_t phase = 0,
                                             bool still = true) {
  std::vector<ModuleWireframe::Stroke> out;
  ModuleWireframe::project(m.program.entities[0], m, phase, still, [&](const auto& s) { out.push_back(s); });
  return out;
}

void expectSame(const std::vector<ModuleWireframe::Stroke>& a, const std::vector<ModuleWireframe::Stroke>& b,
                const char* what) {
  // Strokes are compared by position, so the sizes must match before b is indexed. A failure here
  // leaves only this helper, and the calling test goes on.
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(a[i].from.x(), b[i].from.x(), 1e-9) << what;
    EXPECT_NEAR(a[i].to.y(), b[i].to.y(), 1e-9) << what;
    EXPECT_NEAR(a[i].alpha, b[i].alpha, 1e-12) << what;
  }
}

}  // namespace

TEST(Wireframe, EdgeListsOfTheFourSolids) {
  EXPECT_EQ(ModuleWireframe::edges("wireCube").size(), 12u);
  EXPECT_EQ(ModuleWireframe::edges("wirePyramid").size(), 8u);
  EXPECT_EQ(ModuleWireframe::edges("wireSphere").size(), 48u);
  EXPECT_EQ(ModuleWireframe::edges("wireCylinder").size(), 30u);
  EXPECT_TRUE(ModuleWireframe::edges("wireTorus").empty());
  // The y axis points down, so the apex at y = -1 is above the base.
  EXPECT_EQ(ModuleWireframe::edges("wirePyramid")[4].b, (std::array<double, 3>{0, -1, 0})) << "the apex is the top";
  // The same lists every time.
  EXPECT_EQ(ModuleWireframe::edges("wireSphere").data(), ModuleWireframe::edges("wireSphere").data());
}

TEST(Wireframe, DrawsOnlyCompleteSolids) {
  ModuleProgramMachine m(program("wireCube"));
  EXPECT_EQ(strokes(m).size(), 12u);
  auto noCamera = program("wireCube");
  noCamera.camera.reset();
  EXPECT_TRUE(strokes(ModuleProgramMachine(noCamera)).empty());
  auto noDepth = program("wireCube");
  noDepth.entities[0].depth.reset();
  EXPECT_TRUE(strokes(ModuleProgramMachine(noDepth)).empty());
  EXPECT_TRUE(strokes(ModuleProgramMachine(program("rectangle"))).empty());
}

TEST(Wireframe, AnglesAndDepthAreClamped) {
  struct Case {
    const char* name;
    const char* variable;
    double value;
    double equivalent;
  };
  // Elevation is held between 0.15 and 1.2, and a NaN ends at the lower bound. Yaw is not cut off
  // but repeats: a full turn plus 0.5 gives the same picture as 0.5.
  const std::vector<Case> cases = {
      {"elevation above 1.2", "elevation", 2.0, 1.2},
      {"elevation below 0.15", "elevation", -1, 0.15},
      {"elevation NaN", "elevation", std::nan(""), 0.15},
      {"yaw beyond a turn", "yaw", 2 * std::numbers::pi + 0.5, 0.5},
      {"z beyond 1000", "z", 5000, 1000},
  };
  for (const auto& c : cases) {
    ModuleProgramMachine a(program("wireSphere"));
    ModuleProgramMachine b(program("wireSphere"));
    // NaN is not a storable value; write it straight into the values.
    a.values[std::size_t(a.indices.at(c.variable))] = c.value;
    b.setValue(c.variable, c.equivalent);
    expectSame(strokes(a), strokes(b), c.name);
  }
}

TEST(Wireframe, OpacityAndTheLightPulse) {
  ModuleProgramMachine m(program("wireSphere"));
  // Phase 37 must have no effect on a still solid, whose opacities stay between 0.2 and 0.85.
  const auto still = strokes(m, 37, true);
  bool someFainter = false;
  for (const auto& s : still) {
    EXPECT_GE(s.alpha, 0.2 - 1e-12);
    EXPECT_LE(s.alpha, 0.85 + 1e-12);
    someFainter = someFainter || s.alpha < 0.5;
  }
  EXPECT_TRUE(someFainter) << "the far side is fainter";
  const auto moving = strokes(m, 0, false);
  const auto stillAtZero = strokes(m, 0, true);
  const std::size_t n = moving.size();
  // At phase 0 the lit band is centred on the first stroke, which gains the full factor of 1.12.
  // The band wraps round the list, so the last stroke gains part of it, while the middle keeps
  // exactly its still opacity.
  EXPECT_NEAR(moving[0].alpha, stillAtZero[0].alpha * 1.12, 1e-12) << "the band's centre";
  EXPECT_GT(moving[n - 1].alpha, stillAtZero[n - 1].alpha);
  EXPECT_LE(moving[n - 1].alpha, stillAtZero[n - 1].alpha * 1.12 + 1e-12);
  EXPECT_EQ(moving[n / 2].alpha, stillAtZero[n / 2].alpha) << "the middle is not lit";
}

TEST(Wireframe, ASolidWithoutExtentIsDrawnFaint) {
  auto p = program("wireCube");
  p.entities[0].width = p.entities[0].height = 0;
  // Zero is a depth, unlike the reset one that draws nothing. With all points at one distance
  // there is no near or far side to scale by; a NaN from such a division would fail the
  // comparison.
  p.entities[0].depth = 0;
  for (const auto& s : strokes(ModuleProgramMachine(p))) EXPECT_DOUBLE_EQ(s.alpha, 0.2);
}

TEST(Wireframe, DrawStrokesIntoAPainter) {
  QImage image(1000, 1000, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so without the fill the count of inked pixels would mean
  // nothing.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
  ModuleProgramMachine m(program("wireCube"));
  ModuleWireframe::draw(m.program.entities[0], m, 0, true, painter);
  // Painting must be finished before the image is read.
  painter.end();
  int inked = 0;
  // Looks at every second pixel in both directions, which is enough to find lines drawn 3 wide.
  for (int y = 0; y < 1000; y += 2)
    for (int x = 0; x < 1000; x += 2) inked += qAlpha(image.pixel(x, y)) > 0;
  EXPECT_GT(inked, 100);
  EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0);
}
