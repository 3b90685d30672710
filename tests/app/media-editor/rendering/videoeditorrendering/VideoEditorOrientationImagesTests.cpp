/*
 * Checks how a video frame is turned, mirrored and fitted into a render rectangle. One entry
 * point, apply, takes a clip's quarter turns and mirroring; the other, upright, takes a source
 * track's transform. Either way the result has the rectangle's size, with the picture scaled to
 * fit, centred and surrounded by black. Most tests paint four coloured quadrants, run one of the
 * two and sample the quadrant centres, so a wrong direction or a wrong order of steps shows as
 * swapped colours.
 */
#include "app/media-editor/rendering/VideoEditorOrientationImages.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Orvanta::VideoEditorOrientation;
using Orvanta::VideoEditorOrientationImages;

// qRgb sets full alpha, which is why colourAt forces the alpha bits before values are compared
// with these.
const QRgb red = qRgb(255, 0, 0);
const QRgb green = qRgb(0, 255, 0);
const QRgb blue = qRgb(0, 0, 255);
const QRgb yellow = qRgb(255, 255, 0);
const QRgb black = qRgb(0, 0, 0);

// Top left red, top right green, bottom left blue, bottom right yellow: every
// turn and mirror of it looks different.
QImage quadrants(QSize size, QImage::Format format = QImage::Format_RGB32) {
  // A new QImage holds uninitialised pixels, so the four rectangles must cover all of it. The
  // right and bottom parts take the remainder: a height of 45 splits into 22 and 23 with no row
  // left out.
  QImage image(size, format);
  QPainter painter(&image);
  const int halfWidth = size.width() / 2;
  const int halfHeight = size.height() / 2;
  painter.fillRect(0, 0, halfWidth, halfHeight, QColor(red));
  painter.fillRect(halfWidth, 0, size.width() - halfWidth, halfHeight, QColor(green));
  painter.fillRect(0, halfHeight, halfWidth, size.height() - halfHeight, QColor(blue));
  painter.fillRect(halfWidth, halfHeight, size.width() - halfWidth, size.height() - halfHeight, QColor(yellow));
  return image;
}

QRgb colourAt(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xff000000u; }

// The colours at the centres of the four quadrants of `area` in `image`:
// top left, top right, bottom left, bottom right.
std::array<QRgb, 4> quadrantColours(const QImage& image, QRectF area) {
  // Takes a position as fractions of the area. Quadrant centres lie far from the colour edges, so
  // smoothing from scaling does not reach them, and fractional areas only need truncating: 54.6875
  // + 0.25 × 50.625 is read at x 67.
  const auto at = [&](double fx, double fy) {
    const QPointF spot(area.x() + fx * area.width(), area.y() + fy * area.height());
    return colourAt(image, static_cast<int>(spot.x()), static_cast<int>(spot.y()));
  };
  return {at(0.25, 0.25), at(0.75, 0.25), at(0.25, 0.75), at(0.75, 0.75)};
}

// Both images are converted to one format first, because an RGB32 source is compared with a
// premultiplied result.
bool samePixels(const QImage& a, const QImage& b) {
  const auto format = QImage::Format_ARGB32_Premultiplied;
  return a.size() == b.size() && a.convertToFormat(format) == b.convertToFormat(format);
}

// Alpha counts here, unlike in colourAt, so a transparent frame does not pass as black. An image
// without pixels does pass, so callers that need a real frame check the size as well.
bool isPlainBlack(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != qRgba(0, 0, 0, 255)) return false;
    }
  }
  return true;
}

TEST(VideoEditorOrientationImagesTest, TurnsAndMirrorsClockwiseAsSeenOnScreen) {
  // A square source fills the rectangle after any turn, so the whole result can be sampled.
  const QImage source = quadrants({64, 64});
  const QRect render(0, 0, 64, 64);
  struct Case {
    VideoEditorOrientation orientation;
    std::array<QRgb, 4> expected;
  };
  // Colours are listed top left, top right, bottom left, bottom right. One clockwise turn brings
  // blue from the bottom left to the top left and red to the top right. Mirroring that swaps the
  // columns, giving red, blue, green, yellow; mirroring before the turn would give yellow, green,
  // blue, red instead.
  const std::vector<Case> cases{
      {{1, false}, {blue, red, yellow, green}},
      {{2, false}, {yellow, blue, green, red}},
      {{3, false}, {green, yellow, red, blue}},
      {{0, true}, {green, red, yellow, blue}},
      // Turned first, then mirrored.
      {{1, true}, {red, blue, green, yellow}},
  };
  for (const auto& [orientation, expected] : cases) {
    SCOPED_TRACE(std::to_string(orientation.quarterTurns) + (orientation.flippedHorizontally ? " mirrored" : ""));
    const QImage result = VideoEditorOrientationImages::apply(orientation, source, render);
    // The samples below read pixels by the rectangle's coordinates, so a smaller result must stop
    // the test first.
    ASSERT_EQ(result.size(), render.size());
    EXPECT_EQ(result.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(quadrantColours(result, render), expected);
  }
}

TEST(VideoEditorOrientationImagesTest, QuarterTurnsCountModuloFour) {
  const QImage source = quadrants({64, 48});
  const QRect render(0, 0, 64, 48);
  struct Case {
    int turns;
    int sameAs;
  };
  for (const bool mirrored : {false, true}) {
    // Negative counts need more than C++'s remainder, which keeps the sign: -7 % 4 is -3, while
    // the turn meant is 1.
    for (const auto [turns, sameAs] : std::vector<Case>{{4, 0}, {-4, 0}, {5, 1}, {-1, 3}, {-2, 2}, {-7, 1}}) {
      SCOPED_TRACE(std::to_string(turns) + (mirrored ? " mirrored" : ""));
      const QImage turned = VideoEditorOrientationImages::apply({turns, mirrored}, source, render);
      const QImage reference = VideoEditorOrientationImages::apply({sameAs, mirrored}, source, render);
      EXPECT_TRUE(samePixels(turned, reference));
    }
  }
  // Four turns leave the frame as it is.
  EXPECT_TRUE(samePixels(VideoEditorOrientationImages::apply({4, false}, source, render), source));
  // One and three turns have the same outline and differ only in content. Without this check the
  // comparisons above would also pass if the turns were ignored.
  EXPECT_FALSE(samePixels(VideoEditorOrientationImages::apply({1, false}, source, render),
                          VideoEditorOrientationImages::apply({3, false}, source, render)));
}

TEST(VideoEditorOrientationImagesTest, MirroredClipIsCroppedToTheRectangleFirst) {
  // Past the rectangle's right edge lies a magenta stripe, which the crop
  // must remove before the mirror would bring it into view.
  QImage source(96, 64, QImage::Format_RGB32);
  source.fill(Qt::magenta);
  {
    // The inner scope ends the painter before the image is handed on.
    QPainter painter(&source);
    painter.drawImage(0, 0, quadrants({64, 64}));
  }
  const QRect render(0, 0, 64, 64);
  // If all 96 columns were mirrored, the stripe at x 64 to 95 would land at x 0 to 31, inside the
  // rectangle.
  const QImage result = VideoEditorOrientationImages::apply({0, true}, source, render);
  ASSERT_EQ(result.size(), render.size());
  EXPECT_EQ(quadrantColours(result, render), (std::array{green, red, yellow, blue}));
  // Scans a full row, since the four samples alone could miss a narrow strip of magenta at an
  // edge.
  for (int x = 0; x < result.width(); ++x) EXPECT_NE(colourAt(result, x, 10), qRgb(255, 0, 255)) << x;
}

TEST(VideoEditorOrientationImagesTest, QuarterTurnOfLandscapeIsASmallerPortraitOnBlack) {
  const QImage source = quadrants({160, 90});
  const QRect render(0, 0, 160, 90);
  const QImage result = VideoEditorOrientationImages::apply({1, false}, source, render);
  ASSERT_EQ(result.size(), render.size());
  // 90 x 160 fitted into 90 points of height: 50.625 wide, centred.
  const QRectF picture(80 - 50.625 / 2, 0, 50.625, 90);
  EXPECT_EQ(quadrantColours(result, picture), (std::array{blue, red, yellow, green}));
  // The picture spans x 54.69 to 105.31, so 52 and 108 sit just outside it and catch one drawn too
  // wide or off centre.
  for (const int x : {0, 40, 52, 108, 120, 159}) EXPECT_EQ(colourAt(result, x, 45), black) << x;
}

TEST(VideoEditorOrientationImagesTest, UntransformedFrameOfTheRectanglesSizePassesUnchanged) {
  const QImage source = quadrants({48, 32});
  // An identity transform and an equal size leave nothing to move or scale, so only the pixel
  // format may change. The default orientation passed to apply below must behave the same.
  const QImage upright = VideoEditorOrientationImages::upright(source, QTransform(), QRect(0, 0, 48, 32));
  EXPECT_EQ(upright.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_TRUE(samePixels(upright, source));
  EXPECT_TRUE(samePixels(VideoEditorOrientationImages::apply({}, source, QRect(0, 0, 48, 32)), source));
}

TEST(VideoEditorOrientationImagesTest, UnusableFramesBecomePlainBlack) {
  const double infinity = std::numeric_limits<double>::infinity();
  const double notANumber = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    QImage image;
    QTransform transform;
  };
  // None of these frames can be placed: two have no pixels, two have non-finite transforms, one is
  // scaled to zero width, and one has a perspective term of 0.01, which is not a plain turn, scale
  // or shift.
  const std::vector<Case> cases{
      {"null image", QImage(), QTransform()},
      {"empty image", QImage(0, 10, QImage::Format_RGB32), QTransform()},
      {"infinite transform", quadrants({32, 32}), QTransform::fromTranslate(infinity, 0)},
      {"not a number", quadrants({32, 32}), QTransform(notANumber, 0, 0, 1, 0, 0)},
      {"collapsing transform", quadrants({32, 32}), QTransform::fromScale(0, 1)},
      {"projective transform", quadrants({32, 32}), QTransform(1, 0, 0.01, 0, 1, 0, 0, 0, 1)},
  };
  const QRect render(0, 0, 40, 30);
  for (const auto& [name, image, transform] : cases) {
    SCOPED_TRACE(name);
    const QImage result = VideoEditorOrientationImages::upright(image, transform, render);
    // Needed beside the black check, which an empty image would pass.
    EXPECT_EQ(result.size(), render.size());
    EXPECT_TRUE(isPlainBlack(result));
  }
  // apply keeps the same rule when its source is null: a full black frame rather than a null one.
  EXPECT_TRUE(isPlainBlack(VideoEditorOrientationImages::apply({1, false}, QImage(), render)));
}

TEST(VideoEditorOrientationImagesTest, RotatedPortraitSourceIsShownUprightAndPillarBoxed) {
  // A portrait recording stored as a landscape frame with a quarter turn in
  // its track; the translation of the usual track matrix changes nothing,
  // since the turned frame is moved into place anyway.
  const QImage stored = quadrants({160, 90});
  struct Case {
    const char* name;
    QTransform transform;
    QRect render;
  };
  // The track matrix maps (x, y) to (90 - y, x), a clockwise quarter turn shifted back to positive
  // x. The bare rotation leaves the picture at x -90 to 0, and the last rectangle starts at (300,
  // 200). All three must give the same frame, because position is settled by the fit and the
  // result is addressed from its own origin.
  const std::vector<Case> cases{
      {"track matrix", QTransform(0, 1, -1, 0, 90, 0), QRect(0, 0, 160, 90)},
      {"bare rotation", QTransform().rotate(90), QRect(0, 0, 160, 90)},
      {"rectangle off the origin", QTransform(0, 1, -1, 0, 90, 0), QRect(300, 200, 160, 90)},
  };
  for (const auto& [name, transform, render] : cases) {
    SCOPED_TRACE(name);
    const QImage result = VideoEditorOrientationImages::upright(stored, transform, render);
    ASSERT_EQ(result.size(), render.size());
    EXPECT_EQ(result.format(), QImage::Format_ARGB32_Premultiplied);
    // Upright it is 90 x 160, fitted to 50.625 x 90 in the middle.
    const QRectF picture(80 - 50.625 / 2, 0, 50.625, 90);
    EXPECT_EQ(quadrantColours(result, picture), (std::array{blue, red, yellow, green}));
    // x 53 and x 107 lie just beyond the picture's edges at 54.69 and 105.31; the other points
    // cover the outer parts of the bars.
    for (const QPoint bar : {QPoint(0, 0), QPoint(30, 45), QPoint(53, 89), QPoint(107, 0), QPoint(159, 45)}) {
      EXPECT_EQ(colourAt(result, bar.x(), bar.y()), black) << bar.x() << "," << bar.y();
    }
  }
}

TEST(VideoEditorOrientationImagesTest, SmallerFrameIsScaledUpToFitAndCentred) {
  // 80 x 45 into 160 x 120: doubled to 160 x 90, with bars above and below.
  const QImage result = VideoEditorOrientationImages::upright(quadrants({80, 45}), QTransform(), QRect(0, 0, 160, 120));
  ASSERT_EQ(result.size(), QSize(160, 120));
  // The bars are (120 - 90) / 2 = 15 rows each, so the picture covers rows 15 to 104. Of the rows
  // checked below, 10 and 110 are the nearest to it.
  EXPECT_EQ(quadrantColours(result, QRectF(0, 15, 160, 90)), (std::array{red, green, blue, yellow}));
  for (const int y : {0, 10, 110, 119}) EXPECT_EQ(colourAt(result, 80, y), black) << y;
}

}  // namespace
