// The terrain's picture drawn at half the pixels on a software renderer is
// doubled on the render thread as a bilinear stretch would land on the
// pixel centres: its outer pixels held, its inner ones mixed by 9, 3, 3
// and 1 sixteenths, premultiplied paint kept exact where it is even.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "app/shell/wallpapers/views/WallpaperPictures.h"

using namespace Orvanta;

namespace {

TEST(DoubledPicture, CornersAreHeldAndInnerPixelsMixTheirNeighbours) {
  QImage picture(2, 2, QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(0.5);
  // Blue carries the pattern: 0 | 160 over 80 | 240; the rest stays opaque black.
  picture.setPixel(0, 0, qRgba(0, 0, 0, 255));
  picture.setPixel(1, 0, qRgba(0, 0, 160, 255));
  picture.setPixel(0, 1, qRgba(0, 0, 80, 255));
  picture.setPixel(1, 1, qRgba(0, 0, 240, 255));
  const QImage doubled = doubledPicture(picture);
  ASSERT_EQ(doubled.size(), QSize(4, 4));
  EXPECT_DOUBLE_EQ(doubled.devicePixelRatio(), 1.0);
  struct Case {
    int x, y, blue;
  };
  for (const Case c : {Case{0, 0, 0}, Case{3, 0, 160}, Case{0, 3, 80}, Case{3, 3, 240},
                       // Along the top edge: three parts the own pixel, one the neighbour.
                       Case{1, 0, 40}, Case{2, 0, 120},
                       // Inside: (9 × 0 + 3 × 160 + 3 × 80 + 240) / 16 and its mirror.
                       Case{1, 1, 60}, Case{2, 2, 180}}) {
    const QRgb pixel = doubled.pixel(c.x, c.y);
    EXPECT_EQ(qBlue(pixel), c.blue) << c.x << "," << c.y;
    EXPECT_EQ(qAlpha(pixel), 255) << c.x << "," << c.y;
  }
}

TEST(DoubledPicture, EvenTranslucentPaintStaysExact) {
  QImage picture(5, 3, QImage::Format_ARGB32_Premultiplied);
  const QRgb paint = qRgba(30, 20, 10, 60);  // premultiplied
  picture.fill(paint);
  const QImage doubled = doubledPicture(picture);
  ASSERT_EQ(doubled.size(), QSize(10, 6));
  EXPECT_DOUBLE_EQ(doubled.devicePixelRatio(), 2.0);
  for (int y = 0; y < doubled.height(); ++y) {
    for (int x = 0; x < doubled.width(); ++x) ASSERT_EQ(doubled.pixel(x, y), paint) << x << "," << y;
  }
}

// Translucent paint of many alphas, no two pixels alike.
QImage translucentPaint() {
  QImage paint(6, 5, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < paint.height(); ++y) {
    for (int x = 0; x < paint.width(); ++x) {
      const int alpha = (37 * x + 51 * y) % 256;
      paint.setPixel(x, y, qRgba(alpha * 3 / 4, alpha / 2, alpha / 5, alpha));
    }
  }
  return paint;
}

TEST(DoubledPicture, EveryPixelOfAWidePictureIsItsFourNeighboursWeighted) {
  // Wide enough for the rows' steps of several pixels and an odd rest.
  QImage paint(13, 4, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < paint.height(); ++y) {
    for (int x = 0; x < paint.width(); ++x) {
      const int alpha = 255 - (29 * x + 71 * y) % 200;
      paint.setPixel(x, y, qRgba((97 * x + 13 * y) % (alpha + 1), (31 * x * y) % (alpha + 1), (11 * x) % (alpha + 1), alpha));
    }
  }
  const auto clamped = [&](int x, int y) {
    return paint.pixel(std::clamp(x, 0, paint.width() - 1), std::clamp(y, 0, paint.height() - 1));
  };
  const QImage doubled = doubledPicture(paint);
  ASSERT_EQ(doubled.size(), paint.size() * 2);
  for (int y = 0; y < doubled.height(); ++y) {
    for (int x = 0; x < doubled.width(); ++x) {
      const int ox = x / 2, oy = y / 2, nx = x % 2 == 0 ? ox - 1 : ox + 1, ny = y % 2 == 0 ? oy - 1 : oy + 1;
      const QRgb a = clamped(ox, oy), b = clamped(nx, oy), c = clamped(ox, ny), d = clamped(nx, ny);
      const auto mix = [](int own, int row, int column, int far) { return (9 * own + 3 * row + 3 * column + far + 8) / 16; };
      const QRgb expected = qRgba(mix(qRed(a), qRed(b), qRed(c), qRed(d)), mix(qGreen(a), qGreen(b), qGreen(c), qGreen(d)),
                                  mix(qBlue(a), qBlue(b), qBlue(c), qBlue(d)), mix(qAlpha(a), qAlpha(b), qAlpha(c), qAlpha(d)));
      ASSERT_EQ(doubled.pixel(x, y), expected) << x << "," << y;
    }
  }
  EXPECT_EQ(doubledPicture(paint.mirrored().rgbSwapped(), true), doubled);
}

TEST(DoubledPicture, PixelsAsOpenGLReadsThemBackComeOutAsThePaintersOwn) {
  // Rows bottom up, red and blue swapped: what glReadPixels gives as RGBA.
  const QImage paint = translucentPaint();
  const QImage doubled = doubledPicture(paint.mirrored().rgbSwapped(), true);
  EXPECT_EQ(doubled.size(), paint.size() * 2);
  EXPECT_EQ(doubled, doubledPicture(paint));
}

// Mostly clear, as thin strokes leave a frame: lone pixels at the edges of
// the runs the doubling skips come out as the 9, 3, 3, 1 mix says, and the
// clear ones clear.
TEST(DoubledPicture, ASparsePictureMixesEachPixelAsADenseOne) {
  QImage picture(41, 4, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  for (const QPoint p : {QPoint(0, 0), QPoint(7, 1), QPoint(8, 2), QPoint(16, 0), QPoint(23, 3), QPoint(40, 1)})
    picture.setPixel(p, qRgba(200, 120, 40, 220));
  const QImage doubled = doubledPicture(picture);
  ASSERT_EQ(doubled.size(), QSize(82, 8));
  const auto channel = [&](int x, int y, int shift) {
    return static_cast<int>((picture.pixel(std::clamp(x, 0, 40), std::clamp(y, 0, 3)) >> shift) & 0xff);
  };
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 82; ++x) {
      const int ownX = x / 2, ownY = y / 2, nextX = x % 2 == 0 ? ownX - 1 : ownX + 1,
                nextY = y % 2 == 0 ? ownY - 1 : ownY + 1;
      for (const int shift : {0, 8, 16, 24}) {
        const int mixed = (9 * channel(ownX, ownY, shift) + 3 * channel(nextX, ownY, shift) +
                           3 * channel(ownX, nextY, shift) + channel(nextX, nextY, shift) + 8) /
                          16;
        ASSERT_EQ(static_cast<int>((doubled.pixel(x, y) >> shift) & 0xff), mixed) << x << "," << y;
      }
    }
  }
}

// Laid over an opaque backdrop while doubled: every pixel is what the
// painter's source-over of the doubled picture on that colour gives (within
// its rounding), opaque, clear runs included; read back as OpenGL reads it
// the same.
TEST(DoubledPicture, LaidOverABackdropIsThePaintersBlendOnIt) {
  QImage paint(37, 5, QImage::Format_ARGB32_Premultiplied);
  paint.fill(Qt::transparent);
  for (int y = 0; y < paint.height(); ++y) {
    for (int x = 0; x < 13; ++x) {
      const int alpha = (37 * x + 51 * y) % 256;
      paint.setPixel(x, y, qRgba(alpha * 3 / 4, alpha / 2, alpha / 5, alpha));
    }
  }
  paint.setPixel(30, 2, qRgba(250, 10, 120, 255));
  const QColor backdrop(40, 90, 200);
  QImage expected(paint.size() * 2, QImage::Format_RGB32);
  expected.fill(backdrop);
  {
    QImage doubled = doubledPicture(paint);
    doubled.setDevicePixelRatio(1);
    QPainter painter(&expected);
    painter.drawImage(0, 0, doubled);
  }
  for (const QImage& laid :
       {doubledPicture(paint, false, backdrop), doubledPicture(paint.mirrored().rgbSwapped(), true, backdrop)}) {
    ASSERT_EQ(laid.format(), QImage::Format_RGB32);
    ASSERT_EQ(laid.size(), expected.size());
    for (int y = 0; y < laid.height(); ++y) {
      for (int x = 0; x < laid.width(); ++x) {
        const QRgb got = laid.pixel(x, y), want = expected.pixel(x, y);
        ASSERT_EQ(qAlpha(got), 255) << x << "," << y;
        for (const int shift : {0, 8, 16})
          ASSERT_LE(std::abs(static_cast<int>((got >> shift) & 0xff) - static_cast<int>((want >> shift) & 0xff)), 1)
              << x << "," << y;
      }
    }
  }
  // A backdrop that is not opaque lays nothing.
  EXPECT_EQ(doubledPicture(paint, false, QColor(40, 90, 200, 100)), doubledPicture(paint));
}

// The tiles that hold paint: outside them every pixel is the target's clear
// pixel doubled (and laid over the backdrop), whatever that pixel is, and a
// clear stretch of tiles is left out.
TEST(DoubledPicture, OutsideItsPaintedTilesThePictureIsItsClearPixel) {
  struct Case {
    QRgb clear;
    std::optional<QColor> backdrop;
  };
  for (const Case c : {Case{0, std::nullopt}, Case{0, QColor(40, 90, 200)}, Case{qRgba(10, 20, 40, 60), std::nullopt},
                       Case{qRgba(10, 20, 40, 60), QColor(200, 40, 90)}}) {
    QImage picture(100, 40, QImage::Format_ARGB32_Premultiplied);
    picture.fill(c.clear);
    for (const QPoint p : {QPoint(0, 0), QPoint(33, 9), QPoint(99, 39)}) picture.setPixel(p, qRgba(200, 120, 40, 220));
    QRegion painted;
    const QImage doubled = doubledPicture(picture, false, c.backdrop, c.clear, &painted);
    ASSERT_FALSE(doubled.isNull());
    EXPECT_FALSE(painted.isEmpty());
    int area = 0;
    for (const QRect& part : painted) area += part.width() * part.height();
    EXPECT_LT(area, doubled.width() * doubled.height() / 2);
    const QRgb rest = doubled.pixel(100, 60);
    ASSERT_FALSE(painted.contains(QPoint(100, 60)));
    if (c.backdrop) {
      QImage one(1, 1, QImage::Format_RGB32);
      one.fill(*c.backdrop);
      QImage clear(1, 1, QImage::Format_ARGB32_Premultiplied);
      clear.fill(c.clear);
      QPainter(&one).drawImage(0, 0, clear);
      for (const int shift : {0, 8, 16})
        EXPECT_LE(std::abs(static_cast<int>((rest >> shift) & 0xff) - static_cast<int>((one.pixel(0, 0) >> shift) & 0xff)), 1);
    } else {
      EXPECT_EQ(rest, c.clear);
    }
    for (int y = 0; y < doubled.height(); ++y) {
      for (int x = 0; x < doubled.width(); ++x) {
        if (!painted.contains(QPoint(x, y))) ASSERT_EQ(doubled.pixel(x, y), rest) << x << "," << y;
      }
    }
    // Each painted pixel lies in the tiles.
    for (const QPoint p : {QPoint(0, 0), QPoint(66, 18), QPoint(67, 19), QPoint(198, 78)})
      EXPECT_TRUE(painted.contains(p)) << p.x() << "," << p.y();
  }
}

}  // namespace

// Eight pixels a step (where the processor has AVX2) and four give the same
// picture and the same painted tiles: dense and sparse paint, a clear pixel
// that is not transparent, laid over a backdrop, read back as OpenGL reads
// it, widths that leave rests of every length.
TEST(DoubledPicture, EightPixelsAStepAreFourPixelsAStep) {
  for (const int width : {1, 5, 8, 13, 31, 70}) {
    QImage dense(width, 6, QImage::Format_ARGB32_Premultiplied);
    QImage sparse(width, 6, QImage::Format_ARGB32_Premultiplied);
    const QRgb clear = qRgba(10, 20, 40, 60);
    sparse.fill(clear);
    for (int y = 0; y < dense.height(); ++y) {
      for (int x = 0; x < width; ++x) {
        const int alpha = (37 * x + 51 * y) % 256;
        dense.setPixel(x, y, qRgba(alpha * 3 / 4, (alpha * x) % (alpha + 1), alpha / 5, alpha));
        if ((11 * x + 7 * y) % 23 == 0) sparse.setPixel(x, y, qRgba(200, 120, 40, 220));
      }
    }
    for (const QImage& picture : {dense, sparse}) {
      for (const bool readBack : {false, true}) {
        const QImage source = readBack ? picture.mirrored().rgbSwapped() : picture;
        const QRgb sourceClear = picture == sparse ? clear : 0;
        for (const std::optional<QColor> backdrop : {std::optional<QColor>(), std::optional(QColor(40, 90, 200))}) {
          QRegion eight, four;
          const QImage wide = doubledPicture(source, readBack, backdrop, sourceClear, &eight);
          const QImage narrow = doubledPictureFourPixelsAStep(source, readBack, backdrop, sourceClear, &four);
          ASSERT_FALSE(wide.isNull()) << width;
          EXPECT_EQ(wide, narrow) << width << " " << readBack << " " << backdrop.has_value();
          EXPECT_EQ(eight, four) << width;
        }
      }
    }
  }
}
