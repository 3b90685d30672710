#include "app/shell/wallpapers/views/WallpaperPictures.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/shell/desktop/RasterBands.h"

namespace Orvanta {

namespace {

constexpr std::uint32_t lanes = 0x00ff00ffU;

// Premultiplied `paint` over the opaque `under`, as Qt's raster engine
// blends it.
inline std::uint32_t over(std::uint32_t paint, std::uint32_t under) {
  const std::uint32_t uncovered = 255 - (paint >> 24);
  std::uint32_t rb = (under & lanes) * uncovered;
  rb = ((rb + ((rb >> 8) & lanes) + 0x00800080U) >> 8) & lanes;
  std::uint32_t ag = ((under >> 8) & lanes) * uncovered;
  ag = (ag + ((ag >> 8) & lanes) + 0x00800080U) & ~lanes;
  return (paint + (rb | ag)) | 0xff000000U;
}

// A row of premultiplied paint laid over a row of the underlay, in place;
// four pixels at a time where SSE2 is there (the same arithmetic).
void overRow(std::uint32_t* line, const std::uint32_t* under, int count) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255), half = _mm_set1_epi16(0x80);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000U));
  for (; i + 4 <= count; i += 4) {
    const __m128i paint = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i));
    const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + i));
    __m128i alpha = _mm_srli_epi32(paint, 24);
    alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
    const __m128i uncovered = _mm_sub_epi16(full, alpha);
    const auto scaled = [&](__m128i channels, __m128i by) {
      __m128i t = _mm_mullo_epi16(channels, by);
      t = _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half);
      return _mm_srli_epi16(t, 8);
    };
    const __m128i low = scaled(_mm_unpacklo_epi8(below, zero), _mm_unpacklo_epi32(uncovered, uncovered));
    const __m128i high = scaled(_mm_unpackhi_epi8(below, zero), _mm_unpackhi_epi32(uncovered, uncovered));
    const __m128i laid = _mm_or_si128(_mm_add_epi8(paint, _mm_packus_epi16(low, high)), opaque);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line + i), laid);
  }
#endif
  for (; i < count; ++i) line[i] = over(line[i], under[i]);
}

const std::uint32_t* rowOf(const QImage& image, int y) {
  return reinterpret_cast<const std::uint32_t*>(image.constBits() + static_cast<std::ptrdiff_t>(y) * image.bytesPerLine());
}

// The underlay's pixels of one output row from `x` on: straight from the
// picture where the row lies inside it, else copied into `scratch` with its
// fill past the edge.
const std::uint32_t* underlayRow(const WallpaperUnderlay& underlay, std::uint32_t fill, int x, int y,
                                 std::vector<std::uint32_t>& scratch) {
  const QImage& picture = underlay.picture;
  const auto width = static_cast<int>(scratch.size());
  const bool rowInside = !picture.isNull() && y >= 0 && y < picture.height();
  if (rowInside && x >= 0 && x + width <= picture.width()) return rowOf(picture, y) + x;
  std::fill(scratch.begin(), scratch.end(), fill);
  if (rowInside) {
    const int from = std::clamp(x, 0, picture.width()), to = std::clamp(x + width, 0, picture.width());
    if (to > from) std::copy(rowOf(picture, y) + from, rowOf(picture, y) + to, scratch.begin() + (from - x));
  }
  return scratch.data();
}

// Two channels a word in lanes of 16 bits (red and blue, alpha and green),
// summed with weights in `unit`ths each way, back to a pixel.
// `swapped`: the lanes hold blue and red, as OpenGL reads them back.
template <int shift, bool swapped>
inline std::uint32_t pixelOf(std::uint32_t redBlue, std::uint32_t alphaGreen) {
  std::uint32_t rb = (redBlue >> shift) & lanes;
  if constexpr (swapped) rb = (rb >> 16) | (rb << 16);
  return rb | (((alphaGreen >> shift) & lanes) << 8);
}

// Each output pixel's centre lies between its own source pixel and the
// neighbour on one side: for 2, a quarter of the way to it; for 4, an
// eighth and three eighths (`unit`ths: 2 × factor). A sum of unit² channels
// still fits a lane. The rows have a copy of their outer pixel at each end,
// so that the loops hold no test.
template <int factor, bool laid, bool readBack>
QImage enlarged(const QImage& source, double ratio, const WallpaperUnderlay* underlay, QPoint at) {
  static_assert(factor == 2 || factor == 4);
  const int w = source.width(), h = source.height();
  QImage out(factor * w, factor * h, laid ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return {};
  out.setDevicePixelRatio(ratio * factor);
  constexpr std::uint32_t unit = 2 * factor;
  constexpr int shift = factor == 2 ? 4 : 6;
  constexpr std::uint32_t rounding = (unit * unit / 2) * 0x00010001U;
  const auto padded = static_cast<std::size_t>(w) + 2;
  std::vector<std::uint32_t> redBlue(padded), alphaGreen(padded), scratch(laid ? static_cast<std::size_t>(factor * w) : 0);
  const std::uint32_t fill = laid ? underlay->fill.rgb() : 0;
  for (int y = 0; y < factor * h; ++y) {
    // The same weights down the rows as along them.
    const int own = y / factor, phase = y % factor;
    const int side = 2 * phase + 1 - factor;  // signed, in unitths
    const std::uint32_t farWeight = static_cast<std::uint32_t>(std::abs(side)), nearWeight = unit - farWeight;
    const int other = std::clamp(side < 0 ? own - 1 : own + 1, 0, h - 1);
    const std::uint32_t* near = rowOf(source, readBack ? h - 1 - own : own);
    const std::uint32_t* far = rowOf(source, readBack ? h - 1 - other : other);
    std::uint32_t* rb = redBlue.data() + 1;
    std::uint32_t* ag = alphaGreen.data() + 1;
    for (int x = 0; x < w; ++x) {
      rb[x] = nearWeight * (near[x] & lanes) + farWeight * (far[x] & lanes);
      ag[x] = nearWeight * ((near[x] >> 8) & lanes) + farWeight * ((far[x] >> 8) & lanes);
    }
    rb[-1] = rb[0], rb[w] = rb[w - 1];
    ag[-1] = ag[0], ag[w] = ag[w - 1];
    const std::uint32_t* under = laid ? underlayRow(*underlay, fill, at.x(), at.y() + y, scratch) : nullptr;
    auto* line = reinterpret_cast<std::uint32_t*>(out.bits() + static_cast<std::ptrdiff_t>(y) * out.bytesPerLine());
    const auto put = [line](int index, std::uint32_t paint) { line[index] = paint; };
    for (int x = 0; x < w; ++x) {
      if constexpr (factor == 2) {
        const std::uint32_t rbOwn = 3 * rb[x] + rounding, agOwn = 3 * ag[x] + rounding;
        put(2 * x, pixelOf<shift, readBack>(rbOwn + rb[x - 1], agOwn + ag[x - 1]));
        put(2 * x + 1, pixelOf<shift, readBack>(rbOwn + rb[x + 1], agOwn + ag[x + 1]));
      } else {
        const std::uint32_t rb5 = 5 * rb[x] + rounding, ag5 = 5 * ag[x] + rounding;
        const std::uint32_t rb7 = 7 * rb[x] + rounding, ag7 = 7 * ag[x] + rounding;
        put(4 * x, pixelOf<shift, readBack>(rb5 + 3 * rb[x - 1], ag5 + 3 * ag[x - 1]));
        put(4 * x + 1, pixelOf<shift, readBack>(rb7 + rb[x - 1], ag7 + ag[x - 1]));
        put(4 * x + 2, pixelOf<shift, readBack>(rb7 + rb[x + 1], ag7 + ag[x + 1]));
        put(4 * x + 3, pixelOf<shift, readBack>(rb5 + 3 * rb[x + 1], ag5 + 3 * ag[x + 1]));
      }
    }
    if constexpr (laid) overRow(line, under, factor * w);
  }
  return out;
}

// Laid over at its own size.
QImage laidOver(const QImage& source, const WallpaperUnderlay& underlay, QPoint at) {
  QImage out(source.size(), QImage::Format_RGB32);
  if (out.isNull()) return {};
  out.setDevicePixelRatio(source.devicePixelRatio());
  std::vector<std::uint32_t> scratch(static_cast<std::size_t>(source.width()));
  const std::uint32_t fill = underlay.fill.rgb();
  for (int y = 0; y < source.height(); ++y) {
    const std::uint32_t* under = underlayRow(underlay, fill, at.x(), at.y() + y, scratch);
    auto* line = reinterpret_cast<std::uint32_t*>(out.bits() + static_cast<std::ptrdiff_t>(y) * out.bytesPerLine());
    std::copy_n(rowOf(source, y), source.width(), line);
    overRow(line, under, source.width());
  }
  return out;
}

}  // namespace

void WallpaperUnderlay::paint(QPainter& painter, const QRect& target) const {
  if (picture.isNull()) {
    painter.fillRect(target, fill.isValid() ? fill : QColor(Qt::gray));
    return;
  }
  painter.drawImage(QRectF(target), picture,
                    QRectF(target.x() * ratio, target.y() * ratio, target.width() * ratio, target.height() * ratio));
}

QImage enlargedPicture(const QImage& picture, int factor, const WallpaperUnderlay* underlay, QPoint at,
                       bool readBack) {
  const QImage source = readBack ? picture : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (source.isNull() || source.depth() != 32) return {};
  const double ratio = picture.devicePixelRatio();
  const auto made = [&]<int f>() {
    if (readBack)
      return underlay ? enlarged<f, true, true>(source, ratio, underlay, at) : enlarged<f, false, true>(source, ratio, nullptr, at);
    return underlay ? enlarged<f, true, false>(source, ratio, underlay, at) : enlarged<f, false, false>(source, ratio, nullptr, at);
  };
  switch (factor) {
    case 1:
      if (readBack) return {};
      return underlay ? laidOver(source, *underlay, at) : source;
    case 2:
      return made.template operator()<2>();
    case 4:
      return made.template operator()<4>();
    default:
      return {};
  }
}

void drawImageOnThisThread(QPainter& painter, const QRect& target, const QImage& image) {
  const double ratio = image.devicePixelRatio();
  const bool oneToOne = std::lround(target.width() * ratio) == image.width() &&
                        std::lround(target.height() * ratio) == image.height();
  // Whole rows of the image per band, a span each; the engine drops a band
  // outside the paint's region at once.
  constexpr int bandRows = 64;
  static_assert(bandRows < rasterEngineThreadedSpans);
  if (!oneToOne || image.height() <= bandRows || painter.transform().isScaling()) {
    painter.drawImage(QRectF(target), image);
    return;
  }
  for (int row = 0; row < image.height(); row += bandRows) {
    const int rows = std::min(bandRows, image.height() - row);
    painter.drawImage(QRectF(target.x(), target.y() + row / ratio, target.width(), rows / ratio), image,
                      QRectF(0, row, image.width(), rows));
  }
}

}  // namespace Orvanta
