/*
 * Doubles wallpaper pictures pixel by pixel and pastes finished ones in bands. Both public
 * doubling functions go through `doubledIn`, which settles the source format and turns the
 * read-back and backdrop choices into template arguments; `doubled` then picks one of two builds
 * of the same include, by step width. The pasting functions are separate from this and share only
 * `bandRows`, cutting an image into short strips drawn top to bottom.
 */
#include "app/shell/wallpapers/views/WallpaperPictures.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "app/kit/cards/RasterBands.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Orvanta {

namespace {

// Four pixels a step at most, as every x86-64 runs it.
namespace doublingSse2 {
// The include is compiled twice with this macro set differently, and the namespaces keep the two
// sets of equally named templates apart.
#define ORVANTA_DOUBLING_AVX2 0
#include "app/shell/wallpapers/views/WallpaperDoubling.inc"
#undef ORVANTA_DOUBLING_AVX2
}  // namespace doublingSse2

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// Eight pixels a step where the processor has AVX2 (chosen as it runs).
#define ORVANTA_DOUBLES_WIDE 1
#pragma GCC push_options
#pragma GCC target("avx2")
namespace doublingAvx2 {
#define ORVANTA_DOUBLING_AVX2 1
#include "app/shell/wallpapers/views/WallpaperDoubling.inc"
#undef ORVANTA_DOUBLING_AVX2
}  // namespace doublingAvx2
#pragma GCC pop_options
#endif

template <bool readBack, bool over>
QImage doubled(const QImage& source, double ratio, std::uint32_t backdrop, std::uint32_t clear, QRegion* painted,
               bool wide) {
#if defined(ORVANTA_DOUBLES_WIDE)
  if (wide) return doublingAvx2::doubled<readBack, over>(source, ratio, backdrop, clear, painted);
#endif
  (void)wide;
  return doublingSse2::doubled<readBack, over>(source, ratio, backdrop, clear, painted);
}

QImage doubledIn(const QImage& picture, bool readBack, std::optional<QColor> backdrop, QRgb clear, QRegion* painted,
                 bool wide) {
  // Emptied before the early return below, so a caller's region never keeps tiles of an earlier
  // picture.
  if (painted) *painted = QRegion();
  // A read-back picture skips the conversion, since its bytes are not in the order its format
  // claims.
  const QImage source = readBack ? picture : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (source.isNull() || source.depth() != 32) return {};
  const double ratio = picture.devicePixelRatio();
  // A translucent backdrop counts as none: the result then keeps its own alpha.
  if (backdrop && backdrop->alpha() == 255) {
    const std::uint32_t under = backdrop->rgb() | 0xff000000U;
    return readBack ? doubled<true, true>(source, ratio, under, clear, painted, wide)
                    : doubled<false, true>(source, ratio, under, clear, painted, wide);
  }
  return readBack ? doubled<true, false>(source, ratio, 0, clear, painted, wide)
                  : doubled<false, false>(source, ratio, 0, clear, painted, wide);
}

}  // namespace

QImage doubledPicture(const QImage& picture, bool readBack, std::optional<QColor> backdrop, QRgb clear,
                      QRegion* painted) {
#if defined(ORVANTA_DOUBLES_WIDE)
  // Asked of the processor once, at the first call; initialising a local static is thread-safe, so
  // callers may race here.
  static const bool wide = __builtin_cpu_supports("avx2");
#else
  constexpr bool wide = false;
#endif
  return doubledIn(picture, readBack, backdrop, clear, painted, wide);
}

QImage doubledPictureFourPixelsAStep(const QImage& picture, bool readBack, std::optional<QColor> backdrop,
                                     QRgb clear, QRegion* painted) {
  return doubledIn(picture, readBack, backdrop, clear, painted, false);
}

// Whole rows of the image per band, a span each; the engine drops a band
// outside the paint's region at once.
constexpr int bandRows = 64;
static_assert(bandRows < rasterEngineThreadedSpans);

void drawImagePartsOnThisThread(QPainter& painter, QPoint at, const QImage& image, const QRegion& parts) {
  for (const QRect& part : parts) {
    for (int top = part.top(); top <= part.bottom(); top += bandRows) {
      // `bottom()` is the last row inside the part, hence the 1: a part of 100 rows from row 10
      // gives bands of 64 rows at 10 and 36 at 74.
      const QRect band(part.left(), top, part.width(), std::min(bandRows, part.bottom() + 1 - top));
      painter.drawImage(band, image, band.translated(-at));
    }
  }
}

void drawImageOnThisThread(QPainter& painter, const QRect& target, const QImage& image) {
  const double ratio = image.devicePixelRatio();
  // Rounded, as a fractional ratio rarely gives whole pixels: a target 101 wide at 1.5 matches an
  // image of 152.
  const bool oneToOne = std::lround(target.width() * ratio) == image.width() &&
                        std::lround(target.height() * ratio) == image.height();
  if (!oneToOne || image.height() <= bandRows || painter.transform().isScaling()) {
    painter.drawImage(QRectF(target), image);
    return;
  }
  for (int row = 0; row < image.height(); row += bandRows) {
    const int rows = std::min(bandRows, image.height() - row);
    // The target is in logical units and the source in image pixels: at ratio 2, row 64 lands 32
    // below the target's top.
    painter.drawImage(QRectF(target.x(), target.y() + row / ratio, target.width(), rows / ratio), image,
                      QRectF(0, row, image.width(), rows));
  }
}

}  // namespace Orvanta

#undef ORVANTA_DOUBLES_WIDE
