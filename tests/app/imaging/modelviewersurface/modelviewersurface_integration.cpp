// The surface on a real OpenGL driver. The offscreen platform has none, so
// a second run of this executable goes on the two-screen dummy X server
// (Mesa's llvmpipe): the example box, drawn on the surface's frame thread,
// shaded and as lines against goldens, a drag that turns it, and no frame
// drawn while nothing changes, while it is hidden or while it is scrolled
// out of view, and the module's background where the scene is clear.
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "TestPaths.h"
#include "app/imaging/model-viewer/views/ModelViewerSurface.h"
#include "app/imaging/modelviewersurface/FakeModelViewer.h"
#include "app/support/DummyScreenChildRun.h"
#include "app/support/ImageGolden.h"
#include "app/support/TestProcesses.h"

namespace {

using namespace Orvanta;

constexpr const char* surfaceScreenVariable = "ORVANTA_SURFACE_ON_SCREEN";

QString surfaceGolden(const char* name) {
  return QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/imaging/modelviewersurface/goldens/") + name;
}

// False, and a failure under CI, where the display gave no 3.3 context.
bool drawnOn(ModelViewerSurface& surface) {
  if (!QTest::qWaitFor(
          [&] { return (surface.frameCount() > 0 && !surface.framePending()) || !surface.renderError().isEmpty(); },
          20000)) {
    ADD_FAILURE() << "no frame drawn";
    return false;
  }
  if (!surface.renderError().isEmpty()) {
    if (OrvantaTest::runsInCI()) ADD_FAILURE() << surface.renderError().toStdString();
    return false;
  }
  return true;
}

// The example box at the viewer's starting camera, shown at 320 x 200.
struct ShownSurface {
  OrvantaTest::FakeModelViewer viewer;
  ModelViewerSurface surface{&viewer, [this] { return viewer.node; }};

  ShownSurface() {
    viewer.showBox();
    viewer.yawValue = 0.5;
    viewer.pitchValue = 0.25;
    surface.resize(320, 200);
    surface.show();
  }
  bool drawn() { return drawnOn(surface); }
};

#define ORVANTA_SURFACE_CHILD_ONLY()                                                                  \
  if (qEnvironmentVariableIsEmpty(surfaceScreenVariable)) GTEST_SKIP() << "started by SurfaceOnDummyScreens"

TEST(SurfaceOnScreenChild, TheBoxShadedAndAsLinesMatchesItsGoldens) {
  ORVANTA_SURFACE_CHILD_ONLY();
  ShownSurface shown;
  if (!shown.drawn()) GTEST_SKIP() << "no OpenGL 3.3 core context on this display";
  const QImage shaded = shown.surface.picture();
  EXPECT_TRUE(OrvantaTest::matchesGolden(shaded, surfaceGolden("box-shaded.png")));
  const auto shadedFrames = shown.surface.frameCount();
  shown.viewer.setWireframe(true);
  shown.surface.refresh();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return shown.surface.frameCount() > shadedFrames && !shown.surface.framePending(); }, 10000));
  const QImage lines = shown.surface.picture();
  EXPECT_TRUE(OrvantaTest::matchesGolden(lines, surfaceGolden("box-lines.png")));
  EXPECT_NE(shaded, lines);
}

TEST(SurfaceOnScreenChild, ADragTurnsTheBoxAndIdleNothingIsDrawn) {
  ORVANTA_SURFACE_CHILD_ONLY();
  ShownSurface shown;
  if (!shown.drawn()) GTEST_SKIP() << "no OpenGL 3.3 core context on this display";
  const auto settled = shown.surface.frameCount();
  // Idle there is no condition to wait for: a quiet half second draws nothing.
  QTest::qWait(500);
  EXPECT_EQ(shown.surface.frameCount(), settled);
  const QImage before = shown.surface.picture();
  const auto grabbed = shown.surface.frameCount();
  QTest::mousePress(&shown.surface, Qt::LeftButton, Qt::NoModifier, {100, 100});
  QTest::mouseMove(&shown.surface, {160, 100});
  QTest::mouseRelease(&shown.surface, Qt::LeftButton, Qt::NoModifier, {160, 100});
  EXPECT_NEAR(shown.viewer.yawValue, 0.5 - 60 * 0.008, 1e-9);
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown.surface.frameCount() > grabbed; }, 10000));
  EXPECT_NE(shown.surface.picture(), before) << "the box turned";
}

TEST(SurfaceOnScreenChild, HiddenItDrawsNothingAndShownItDrawsWhatChangedMeanwhile) {
  ORVANTA_SURFACE_CHILD_ONLY();
  ShownSurface shown;
  if (!shown.drawn()) GTEST_SKIP() << "no OpenGL 3.3 core context on this display";
  const QImage before = shown.surface.picture();
  const auto frames = shown.surface.frameCount();
  shown.surface.hide();
  shown.viewer.yawValue = 1.5;
  shown.surface.refresh();
  // Hidden there is no condition to wait for: a quiet half second draws nothing.
  QTest::qWait(500);
  EXPECT_EQ(shown.surface.frameCount(), frames);
  shown.surface.show();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return shown.surface.frameCount() > frames && !shown.surface.framePending(); }, 10000));
  EXPECT_NE(shown.surface.picture(), before) << "the turn made while hidden";
}

// Where the scene is clear the module's own background shows: here a well
// of a known colour under the surface.
TEST(SurfaceOnScreenChild, WhereTheSceneIsClearTheWellUnderItShows) {
  ORVANTA_SURFACE_CHILD_ONLY();
  const QColor wellColour(200, 120, 40);
  OrvantaTest::FakeModelViewer viewer;
  QWidget well;
  well.setAutoFillBackground(true);
  QPalette colours = well.palette();
  colours.setColor(QPalette::Window, wellColour);
  well.setPalette(colours);
  auto* surface = new ModelViewerSurface(&viewer, [&viewer] { return viewer.node; }, &well);
  viewer.showBox();
  surface->setGeometry(0, 0, 320, 200);
  well.resize(320, 200);
  well.show();
  if (!drawnOn(*surface)) GTEST_SKIP() << "no OpenGL 3.3 core context on this display";
  const QImage shown = well.grab().toImage();
  EXPECT_EQ(shown.pixelColor(4, 4).name(QColor::HexArgb), wellColour.name(QColor::HexArgb));
  EXPECT_NE(shown.pixelColor(160, 100).name(QColor::HexArgb), wellColour.name(QColor::HexArgb)) << "the box";
}

// The surface at the top of a column taller than the scroll area around it,
// as a card in a desktop stack.
struct ScrolledSurface {
  OrvantaTest::FakeModelViewer viewer;
  QScrollArea area;
  QWidget* column = new QWidget;
  ModelViewerSurface* surface = new ModelViewerSurface(&viewer, [this] { return viewer.node; }, column);

  ScrolledSurface() {
    viewer.showBox();
    surface->setGeometry(0, 0, 320, 200);
    column->resize(320, 1200);
    area.setWidget(column);
    area.resize(340, 240);
    area.show();
  }
};

TEST(SurfaceOnScreenChild, ScrolledOutOfViewItDrawsNothingAndBackInItDrawsWhatChanged) {
  ORVANTA_SURFACE_CHILD_ONLY();
  ScrolledSurface scrolled;
  if (!drawnOn(*scrolled.surface)) GTEST_SKIP() << "no OpenGL 3.3 core context on this display";
  const QImage before = scrolled.surface->picture();
  const auto frames = scrolled.surface->frameCount();
  scrolled.area.verticalScrollBar()->setValue(scrolled.area.verticalScrollBar()->maximum());
  ASSERT_TRUE(scrolled.surface->visibleRegion().isEmpty());
  // An assistant's turns and a narrower column while it is out of view.
  for (const double yaw : {0.9, 1.5}) {
    scrolled.viewer.yawValue = yaw;
    scrolled.surface->refresh();
    EXPECT_FALSE(scrolled.surface->drawing()) << "yaw " << yaw;
  }
  scrolled.surface->resize(300, 200);
  EXPECT_FALSE(scrolled.surface->drawing()) << "resized";
  scrolled.area.verticalScrollBar()->setValue(0);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return scrolled.surface->frameCount() > frames && !scrolled.surface->framePending(); }, 10000));
  EXPECT_NE(scrolled.surface->picture(), before) << "the turn made out of view";
  EXPECT_EQ(scrolled.surface->picture().width(),
            qRound(300 * scrolled.surface->devicePixelRatioF())) << "the size taken out of view";
}

class SurfaceOnDummyScreens : public OrvantaTest::DummyScreensParentRun {
 protected:
  void SetUp() override { start(surfaceScreenVariable, {}, 191); }
};

TEST_F(SurfaceOnDummyScreens, TheSurfaceDrawsOnMesa) {
  OrvantaTest::runChildOnDummyScreens(server_, surfaceScreenVariable, "SurfaceOnScreenChild.*", 5);
}

}  // namespace
