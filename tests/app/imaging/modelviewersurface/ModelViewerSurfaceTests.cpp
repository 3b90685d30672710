// The surface as data, without a GPU: the camera it hands its frame thread
// for a viewport and zoom, the frames it asks for only on a change, the
// content it swaps by identity into the thread's own scene (own geometries
// and materials, so a restyle reaches it only through the state), and drags,
// arrows, the wheel and pinches turned into the viewer's moves.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/imaging/model-viewer/views/ModelViewerSurface.h"
#include "app/imaging/modelviewersurface/FakeModelViewer.h"
#include "app/support/ManualClock.h"

namespace {

using namespace Orvanta;

// The surface keeps a pointer to the viewer and a closure over `this`, so the viewer must be
// declared first, to be built before the surface and destroyed after it, and the struct must not
// be copied or moved.
struct SurfaceUnderTest {
  OrvantaTest::FakeModelViewer viewer;
  ModelViewerSurface surface{&viewer, [this] { return viewer.node; }};

  double scale() const { return surface.frameState().orthographicScale; }
  // The frame thread's scene brought up to the surface's state.
  const ModelViewerFrameScene& drawn() {
    // State reaches this scene only here, so a test sees the old scene until it calls drawn(),
    // even after a refresh.
    frameScene.apply(surface.frameState());
    return frameScene;
  }
  ModelViewerFrameScene frameScene;
  // Hidden, the widget takes the size at once and refresh reads it.
  void resize(QSize size) {
    surface.resize(size);
    surface.refresh();
  }
  void mouse(QEvent::Type type, QPointF at) {
    // As in Qt's own events, a move names no button of its own and a release no longer lists the
    // left one as held. A move here reports the left button held even when no press was sent, so
    // the surface has to remember the press itself.
    QMouseEvent event(type, at, at, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&surface, &event);
  }
  bool key(int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&surface, &event);
    // Tells whether the surface took the key: a widget that ignores the event clears this flag.
    return event.isAccepted();
  }
  void wheel(QPoint pixels, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The two deltas are separate: `pixels` is in points, `angle` in eighths of a degree, so a
    // usual wheel notch of 15 degrees is 120.
    QWheelEvent event({10, 10}, {10, 10}, pixels, angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&surface, &event);
  }
  void pinch(double magnification) {
    QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, {10, 10}, {10, 10},
                              {10, 10}, magnification, {});
    QCoreApplication::sendEvent(&surface, &event);
  }
};

TEST(ModelViewerSurface, TheOrthographicScaleKeepsTheShorterSideAt4Point2OverZoom) {
  SurfaceUnderTest test;
  // Created before any layout: empty bounds fall back to an aspect of 0.1.
  EXPECT_DOUBLE_EQ(test.scale(), 21.0);
  // Construction already counts as one request, which is why the other tests compare against a
  // count they took first.
  EXPECT_EQ(test.surface.frameRequests(), 1U);
  struct Case {
    QSize size;
    double zoom;
    double scale;
  };
  // A height of zero alone behaves like a wide view and gives 2.1; only with the width at zero too
  // does the 0.1 aspect return, 2.1 / 0.1 = 21.
  for (const Case& c : {Case{{300, 200}, 1, 2.1}, Case{{200, 400}, 1, 4.2}, Case{{300, 0}, 1, 2.1},
                        Case{{0, 0}, 1, 21.0}, Case{{300, 200}, 2, 1.05}, Case{{100, 400}, 0.25, 33.6}}) {
    test.viewer.zoomValue = c.zoom;
    test.resize(c.size);
    EXPECT_NEAR(test.scale(), c.scale, 1e-12) << c.size.width() << "x" << c.size.height() << " zoom " << c.zoom;
  }
}

TEST(ModelViewerSurface, AFrameIsAskedForOnlyWhenACameraInputChanged) {
  SurfaceUnderTest test;
  test.resize({300, 200});
  const auto after = [&] { return test.surface.frameRequests(); };
  const auto frames = after();
  test.surface.refresh();
  test.resize({300, 200});
  EXPECT_EQ(after(), frames) << "nothing changed";
  // Wireframe on and off with the camera unchanged asks each time.
  test.viewer.setWireframe(true);
  test.surface.refresh();
  test.viewer.setWireframe(false);
  test.surface.refresh();
  EXPECT_EQ(after(), frames + 2);
  // The unary plus turns each lambda into a plain function pointer. Without it the three would
  // have different types and the braced list could not be deduced.
  for (auto change : {+[](OrvantaTest::FakeModelViewer& v) { v.yawValue = 0.3; },
                      +[](OrvantaTest::FakeModelViewer& v) { v.pitchValue = 0.2; },
                      +[](OrvantaTest::FakeModelViewer& v) { v.zoomValue = 2; }}) {
    const auto before = after();
    change(test.viewer);
    test.surface.refresh();
    // The second refresh finds nothing new, so the count below must rise by one, not two.
    test.surface.refresh();
    EXPECT_EQ(after(), before + 1);
  }
  test.resize({300, 150});
  // Two wireframe changes, three camera values and this resize make six. The scale is 2.1 at both
  // sizes, so only the aspect, going from 1.5 to 2, can have caused the last request.
  EXPECT_EQ(after(), frames + 6) << "a new aspect";
}

// A fast drag changes the camera at every move; the frame thread is asked
// for at most 30 pictures a second, the moves that come sooner drawn by one
// picture at the interval's end, with the camera they left.
TEST(ModelViewerSurface, PicturesAreAskedForAtMostThirtyTimesASecond) {
  auto clock = std::make_shared<OrvantaTest::ManualClock>();
  SurfaceUnderTest test;
  // Set before the resize, so that the picture the resize asks for is timed by the manual clock
  // and the interval below is measured from it.
  test.surface.setClock(clock);
  test.resize({300, 200});
  const auto asked = test.surface.picturesAsked();
  const auto changes = test.surface.frameRequests();
  // The clock stands still during these moves, so all five fall into one interval. They end at a
  // yaw of 0.5.
  for (int move = 1; move <= 5; ++move) {
    test.viewer.yawValue = 0.1 * move;
    test.surface.refresh();
  }
  EXPECT_EQ(test.surface.frameRequests(), changes + 5) << "every move changes the frame state";
  EXPECT_EQ(test.surface.picturesAsked(), asked) << "within the interval of the last picture";
  // No refresh follows: the advance alone must release the picture that was held back.
  clock->advance(ModelViewerSurface::pictureInterval);
  EXPECT_EQ(test.surface.picturesAsked(), asked + 1) << "one picture for all five";
  // With pitch at 0 the eye is at (8 sin yaw, 0, 8 cos yaw), so atan2 of x and z gives the yaw
  // back. It must be the last move's 0.5, not the first one's 0.1.
  EXPECT_NEAR(std::atan2(test.surface.frameState().eye.x(), test.surface.frameState().eye.z()), 0.5, 1e-6);
  clock->advance(1);
  EXPECT_EQ(test.surface.picturesAsked(), asked + 1) << "nothing more is asked without a change";
  test.viewer.yawValue = 1;
  test.surface.refresh();
  EXPECT_EQ(test.surface.picturesAsked(), asked + 2) << "a change after the interval asks at once";
  // A second of moves every 10 ms asks 30 pictures, or 31 with the first.
  const auto second = test.surface.picturesAsked();
  for (int move = 1; move <= 100; ++move) {
    clock->advance(0.01);
    test.viewer.yawValue = 1 + 0.01 * move;
    test.surface.refresh();
  }
  // The bounds leave room for one picture more or less, as the 10 ms steps do not divide the
  // interval evenly.
  EXPECT_LE(test.surface.picturesAsked() - second, 31U);
  EXPECT_GE(test.surface.picturesAsked() - second, 29U);
}

TEST(ModelViewerSurface, TheCameraOrbitsTheOriginAtRadiusEightLookingAtIt) {
  SurfaceUnderTest test;
  // The reference is kept across later calls of drawn(), so the scene has to move this camera node
  // and not replace it.
  const auto& eye = *test.drawn().cameraNode();
  EXPECT_NEAR((eye.position - QVector3D(0, 0, 8)).length(), 0, 1e-5);
  const auto looksAtOrigin = [&] {
    // A camera looks along its own -z. When it faces the origin, that direction is the exact
    // opposite of its unit position, so the two add up to zero.
    const QVector3D forward = eye.worldTransform().mapVector({0, 0, -1}).normalized();
    return (forward + eye.position.normalized()).length();
  };
  EXPECT_NEAR(looksAtOrigin(), 0, 1e-5);
  test.viewer.yawValue = 0.5;
  // The highest pitch the viewer allows, just short of π/2 (about 1.571). The eye is then at a
  // height of about 7.94 of 8, and its up vector still has a positive y; past π/2 it would turn
  // over.
  test.viewer.pitchValue = 1.45;
  test.surface.refresh();
  test.drawn();
  EXPECT_GT(eye.position.x(), 0) << "a larger yaw swings toward +x";
  EXPECT_NEAR(eye.position.y(), 8 * std::sin(1.45), 1e-5) << "a larger pitch raises it";
  EXPECT_NEAR(eye.position.length(), 8, 1e-5);
  EXPECT_NEAR(looksAtOrigin(), 0, 1e-5);
  EXPECT_GT(eye.worldTransform().mapVector({0, 1, 0}).y(), 0) << "+y stays up";
}

TEST(ModelViewerSurface, ContentIsSwappedByIdentityIntoAnOwnCopyOfMeshAndMaterial) {
  SurfaceUnderTest test;
  test.resize({300, 200});
  EXPECT_TRUE(test.drawn().contentRoot()->children().empty());
  test.viewer.showBox();
  // Taken after the box is made but before the refresh, to show that making content asks for no
  // frame by itself.
  const auto frames = test.surface.frameRequests();
  test.surface.refresh();
  ASSERT_EQ(test.drawn().contentRoot()->children().size(), 1U);
  // Holding the old node keeps it alive, so a later node cannot reuse its address and the
  // comparison of identities stays meaningful.
  const auto shown = test.drawn().contentRoot()->children().front();
  EXPECT_NE(shown, test.viewer.node);
  ASSERT_TRUE(shown->geometry);
  EXPECT_NE(shown->geometry, test.viewer.node->geometry) << "the thread uploads a geometry of its own";
  EXPECT_EQ(shown->geometry->positions, test.viewer.node->geometry->positions);
  const auto material = shown->geometry->firstMaterial();
  ASSERT_TRUE(material);
  EXPECT_NE(material, test.viewer.material);
  EXPECT_EQ(material->diffuse, test.viewer.material->diffuse);
  EXPECT_EQ(test.surface.frameRequests(), frames + 1) << "the surface draws only when asked";
  // The viewer restyles its own material; the copy follows the state alone.
  test.viewer.material->fillMode = SceneFillMode::lines;
  // Applies the state again without a refresh. The state still says fill, so the copy must too,
  // although the viewer's material already says lines.
  test.drawn();
  EXPECT_EQ(material->fillMode, SceneFillMode::fill);
  test.viewer.setWireframe(true);
  test.surface.refresh();
  test.drawn();
  EXPECT_EQ(material->fillMode, SceneFillMode::lines);
  EXPECT_EQ(test.drawn().contentRoot()->children().front(), shown) << "the same content stays";
  test.surface.refresh();
  // One request for the box and one for the wireframe; the refresh just before added none.
  EXPECT_EQ(test.surface.frameRequests(), frames + 2);
  // A new node around the same material, which is still in line mode. The surface must swap the
  // content, and the new copy must start out as lines.
  test.viewer.showBox();
  test.surface.refresh();
  ASSERT_EQ(test.drawn().contentRoot()->children().size(), 1U);
  EXPECT_NE(test.drawn().contentRoot()->children().front(), shown);
  EXPECT_EQ(test.drawn().contentRoot()->children().front()->geometry->firstMaterial()->fillMode, SceneFillMode::lines);
  test.viewer.node.reset();
  test.surface.refresh();
  EXPECT_TRUE(test.drawn().contentRoot()->children().empty());
}

TEST(ModelViewerSurface, DragsAndArrowsOrbitTheWayTheyName) {
  SurfaceUnderTest test;
  test.mouse(QEvent::MouseMove, {50, 50});
  EXPECT_EQ(test.viewer.yawValue, 0) << "no press on the surface, no drag";
  test.mouse(QEvent::MouseButtonPress, {50, 50});
  test.mouse(QEvent::MouseMove, {150, 50});
  // 100 points to the right at 0.008 radians a point, with the sign reversed.
  EXPECT_NEAR(test.viewer.yawValue, -0.8, 1e-12) << "a drag right lowers yaw";
  test.mouse(QEvent::MouseMove, {150, -50});
  EXPECT_NEAR(test.viewer.pitchValue, -0.8, 1e-12) << "a drag upward lowers pitch";
  // Another 150 points upward would bring pitch to -2.0, so the viewer's clamp holds it at -1.45.
  // The frame state has to follow without a refresh from the test.
  test.mouse(QEvent::MouseMove, {150, -200});
  EXPECT_DOUBLE_EQ(test.viewer.pitchValue, -1.45);
  EXPECT_NEAR(test.surface.frameState().eye.y(), 8 * std::sin(-1.45), 1e-5) << "asked for at once";
  test.mouse(QEvent::MouseButtonRelease, {150, -200});
  test.mouse(QEvent::MouseMove, {400, 400});
  EXPECT_NEAR(test.viewer.yawValue, -0.8, 1e-12) << "released: moves do nothing";

  test.viewer.yawValue = 0;
  test.viewer.pitchValue = 0;
  struct Case {
    int key;
    double yaw;
    double pitch;
  };
  // The cases build on one another: Right takes back the 0.15 that Left turned, and Down takes
  // back Up's. Reordering them would change the expected values.
  for (const Case& c : {Case{Qt::Key_Left, -0.15, 0}, Case{Qt::Key_Right, 0, 0}, Case{Qt::Key_Up, 0, 0.15},
                        Case{Qt::Key_Down, 0, 0}}) {
    EXPECT_TRUE(test.key(c.key));
    EXPECT_NEAR(test.viewer.yawValue, c.yaw, 1e-12) << c.key;
    EXPECT_NEAR(test.viewer.pitchValue, c.pitch, 1e-12) << c.key;
  }
  EXPECT_FALSE(test.key(Qt::Key_A)) << "other keys travel on";
  EXPECT_FALSE(test.key(Qt::Key_Escape));
}

TEST(ModelViewerSurface, TheWheelZoomsByABoundedFactorAndPinchesByTheirMagnification) {
  SurfaceUnderTest test;
  test.resize({300, 200});
  struct Case {
    const char* what;
    std::function<void(SurfaceUnderTest&)> send;
    double factor;
  };
  // Plain scrolling zooms by exp(0.015 * points), with the exponent held within ±0.3: 10 points
  // give 0.15, while 1,000 would give 15 and are cut to 0.3. A notch of 120 counts as 15 points,
  // hence 0.225. A pinch multiplies by 1 + magnification but by no less than 0.1, so -1 and -3
  // give the same factor.
  const Case cases[] = {
      {"1000 points up", [](auto& t) { t.wheel({0, 1000}, {0, 0}); }, std::exp(0.3)},
      {"1000 points down", [](auto& t) { t.wheel({0, -1000}, {0, 0}); }, std::exp(-0.3)},
      {"10 points", [](auto& t) { t.wheel({0, 10}, {0, 0}); }, std::exp(0.15)},
      {"a wheel notch", [](auto& t) { t.wheel({}, {0, 120}); }, std::exp(0.225)},
      {"horizontal only", [](auto& t) { t.wheel({}, {120, 0}); }, 1.0},
      {"Ctrl and a notch, as a pinch", [](auto& t) { t.wheel({}, {0, 120}, Qt::ControlModifier); }, 1.1},
      {"Ctrl and a notch back", [](auto& t) { t.wheel({}, {0, -120}, Qt::ControlModifier); }, 0.9},
      {"a pinch out", [](auto& t) { t.pinch(0.25); }, 1.25},
      {"a pinch of -1", [](auto& t) { t.pinch(-1); }, 0.1},
      {"a pinch of -3", [](auto& t) { t.pinch(-3); }, 0.1},
  };
  for (const Case& c : cases) {
    test.viewer.zoomValue = 1;
    // Cleared so that each case must produce a call of its own; even the horizontal scroll has to
    // arrive, as a factor of 1.
    test.viewer.lastFactor.reset();
    c.send(test);
    ASSERT_TRUE(test.viewer.lastFactor) << c.what;
    EXPECT_NEAR(*test.viewer.lastFactor, c.factor, 1e-12) << c.what;
    // At 300x200 the scale is 2.1 / zoom. It is compared with the clamped zoom, not the factor,
    // and without a refresh from the test.
    EXPECT_NEAR(test.scale(), 2.1 / test.viewer.zoomValue, 1e-9) << c.what << ": asked for at once";
  }
  // Left by the last case: 1 * 0.1 is below the lower limit of 0.25.
  EXPECT_DOUBLE_EQ(test.viewer.zoomValue, 0.25) << "the viewer clamps";
}

TEST(ModelViewerSurface, WithTheViewerGoneNothingMovesButArrowsAreStillTaken) {
  SurfaceUnderTest test;
  const auto frames = test.surface.frameRequests();
  // The fake itself stays alive, so any call that still reached it would show in the values
  // checked below.
  test.surface.forgetViewer();
  test.mouse(QEvent::MouseButtonPress, {0, 0});
  test.mouse(QEvent::MouseMove, {100, 100});
  test.wheel({0, 100}, {});
  test.pinch(0.5);
  // The arrow must still be accepted though it turns nothing, so it does not travel on to another
  // handler.
  EXPECT_TRUE(test.key(Qt::Key_Left));
  EXPECT_FALSE(test.viewer.lastFactor);
  EXPECT_EQ(test.viewer.yawValue, 0);
  EXPECT_EQ(test.viewer.pitchValue, 0);
  EXPECT_EQ(test.surface.frameRequests(), frames);
}

}  // namespace
