// The surface on the offscreen platform, where it paints with QPainter: its
// one-slot mailbox, its paint count and where it draws a frame.
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

#include "app/platform/media/MediaVideoSurface.h"
#include "tests/app/platform/media/mediaplayer/PlayerTestClips.h"

namespace {

using Orvanta::MediaVideoSurface;
using Gravity = MediaVideoSurface::Gravity;

QImage surfaceCard(QColor colour, QSize size = {64, 48}) {
  QImage card(size, QImage::Format_ARGB32_Premultiplied);
  card.fill(colour);
  return card;
}

// Lets queued repaints run, so that a count that should stay does: bounded
// in time, as what it proves is a repaint that does not come.
void surfaceSettle() { QTest::qWait(100); }

class SurfaceOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    surface_.resize(200, 200);
    surface_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface_));
    surfaceSettle();
  }
  MediaVideoSurface surface_;
};

TEST_F(SurfaceOnScreen, ManyPresentsFromAnotherThreadPaintTheNewestOnce) {
  EXPECT_FALSE(surface_.usesOpenGL());
  // Nothing presented yet: the black background is not a picture.
  EXPECT_EQ(surface_.paintCount(), 0U);
  std::thread presenter([this] {
    surface_.present(surfaceCard(Qt::red));
    surface_.present(surfaceCard(Qt::green));
    surface_.present(surfaceCard(Qt::blue));
  });
  presenter.join();
  EXPECT_TRUE(OrvantaTest::isMostlyBlue(OrvantaTest::centreOf(surface_.currentFrame())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return surface_.paintCount() >= 1; }, 5000));
  surfaceSettle();
  EXPECT_EQ(surface_.paintCount(), 1U);
  EXPECT_TRUE(OrvantaTest::isMostlyBlue(OrvantaTest::centreOf(surface_.grab().toImage())));

  // No new frame, no repaint; a resize repaints.
  const auto painted = surface_.paintCount();
  surfaceSettle();
  EXPECT_EQ(surface_.paintCount(), painted);
  surface_.resize(240, 200);
  ASSERT_TRUE(QTest::qWaitFor([&] { return surface_.paintCount() > painted; }, 5000));
}

TEST_F(SurfaceOnScreen, APresenterThatOutlivesTheSurfaceDoesNothing) {
  auto surface = std::make_unique<MediaVideoSurface>();
  auto present = surface->presenter();
  present(surfaceCard(Qt::red));
  EXPECT_TRUE(OrvantaTest::isMostlyRed(OrvantaTest::centreOf(surface->currentFrame())));
  // A repaint was queued for it; it is dropped with the surface.
  surface.reset();
  std::thread late([&] { present(surfaceCard(Qt::blue)); });
  late.join();
  surfaceSettle();
}

struct SurfaceGeometryCase {
  QSize frame;
  QSize area;
  Gravity gravity;
  QRect expected;
};

TEST(MediaVideoSurfaceGeometry, FitsInsideOrFillsByTheFramesAspect) {
  const SurfaceGeometryCase cases[] = {
      {{200, 100}, {200, 200}, Gravity::aspectFit, {0, 50, 200, 100}},
      {{200, 100}, {200, 200}, Gravity::aspectFill, {-100, 0, 400, 200}},
      {{100, 200}, {300, 200}, Gravity::aspectFit, {100, 0, 100, 200}},
      {{100, 200}, {300, 200}, Gravity::aspectFill, {0, -200, 300, 600}},
      {{320, 240}, {640, 480}, Gravity::aspectFit, {0, 0, 640, 480}},
      {{0, 0}, {640, 480}, Gravity::aspectFit, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MediaVideoSurface::pictureRect(c.frame, c.area, c.gravity), c.expected)
        << c.frame.width() << "x" << c.frame.height() << " in " << c.area.width() << "x" << c.area.height();
  }
}

TEST_F(SurfaceOnScreen, DrawsAWideFrameWithBandsWhenFittingAndCroppedWhenFilling) {
  surface_.present(surfaceCard(Qt::red, {200, 100}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return surface_.paintCount() >= 1; }, 5000));
  const QImage fitted = surface_.grab().toImage();
  EXPECT_EQ(fitted.pixelColor(100, 20), QColor(Qt::black));
  EXPECT_TRUE(OrvantaTest::isMostlyRed(fitted.pixelColor(100, 100)));
  EXPECT_EQ(fitted.pixelColor(100, 180), QColor(Qt::black));

  surface_.setGravity(Gravity::aspectFill);
  EXPECT_EQ(surface_.gravity(), Gravity::aspectFill);
  const QImage filled = surface_.grab().toImage();
  for (const QPoint at : {QPoint(2, 2), QPoint(100, 20), QPoint(197, 197)}) {
    EXPECT_TRUE(OrvantaTest::isMostlyRed(filled.pixelColor(at))) << at.x() << "," << at.y();
  }
}

}  // namespace
