#include "app/shell/wallpapers/views/WallpaperPictures.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/shell/desktop/RasterBands.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Orvanta {

namespace {

const std::uint32_t* rowOf(const QImage& image, int y) {
  return reinterpret_cast<const std::uint32_t*>(image.constBits() + static_cast<std::ptrdiff_t>(y) * image.bytesPerLine());
}

// A pixel's four bytes in memory order; `swapped`: the first and third
// trade places (OpenGL reads red first, the painter blue).
template <bool swapped>
inline std::uint32_t channelOf(std::uint32_t pixel, int channel) {
  if constexpr (swapped) channel = channel == 0 ? 2 : (channel == 2 ? 0 : channel);
  return (pixel >> (8 * channel)) & 0xffU;
}

template <bool readBack>
QImage doubled(const QImage& source, double ratio) {
  const int w = source.width(), h = source.height();
  QImage out(2 * w, 2 * h, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return {};
  out.setDevicePixelRatio(ratio * 2);
  // Each channel in 16 bits: a row's pixels mix three parts their own and
  // one their neighbour's (x4), then along the row the same (x16, with 8 to
  // round), which still fits. The mixed row has a copy of its outer pixel
  // at each end, so that the loops hold no test. Four pixels a step where
  // the processor has SSE2 (every x86-64), the rest one by one, the same
  // sums either way.
  const auto padded = 4 * (static_cast<std::size_t>(w) + 2);
  std::vector<std::uint16_t> mixedRow(padded);
  std::uint16_t* mixed = mixedRow.data() + 4;
  const auto row = [&](int y) { return rowOf(source, readBack ? h - 1 - y : y); };
  for (int y = 0; y < 2 * h; ++y) {
    const int own = y / 2, neighbour = std::clamp(y % 2 == 0 ? own - 1 : own + 1, 0, h - 1);
    const std::uint32_t* near = row(own);
    const std::uint32_t* far = row(neighbour);
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const auto ordered = [](__m128i channels) {
      if constexpr (readBack) {
        channels = _mm_shufflelo_epi16(channels, _MM_SHUFFLE(3, 0, 1, 2));
        channels = _mm_shufflehi_epi16(channels, _MM_SHUFFLE(3, 0, 1, 2));
      }
      return channels;
    };
    for (; x + 4 <= w; x += 4) {
      const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(near + x));
      const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(far + x));
      const __m128i nLow = _mm_unpacklo_epi8(n, zero), nHigh = _mm_unpackhi_epi8(n, zero);
      const __m128i low = _mm_add_epi16(_mm_add_epi16(nLow, _mm_add_epi16(nLow, nLow)), _mm_unpacklo_epi8(f, zero));
      const __m128i high =
          _mm_add_epi16(_mm_add_epi16(nHigh, _mm_add_epi16(nHigh, nHigh)), _mm_unpackhi_epi8(f, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(mixed + 4 * x), ordered(low));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(mixed + 4 * x + 8), ordered(high));
    }
#endif
    for (; x < w; ++x)
      for (int c = 0; c < 4; ++c)
        mixed[4 * x + c] =
            static_cast<std::uint16_t>(3 * channelOf<readBack>(near[x], c) + channelOf<readBack>(far[x], c));
    std::copy_n(mixed, 4, mixed - 4);
    std::copy_n(mixed + 4 * (w - 1), 4, mixed + 4 * w);
    auto* line = reinterpret_cast<std::uint32_t*>(out.bits() + static_cast<std::ptrdiff_t>(y) * out.bytesPerLine());
    const auto mix = [&](int from, int to) {
      int x = from;
#if defined(__SSE2__)
      const __m128i eight = _mm_set1_epi16(8);
      for (; x + 2 <= to; x += 2) {
        const __m128i centre = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixed + 4 * x));
        const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixed + 4 * x - 4));
        const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixed + 4 * x + 4));
        const __m128i ownPart = _mm_add_epi16(_mm_add_epi16(centre, _mm_add_epi16(centre, centre)), eight);
        const __m128i even = _mm_srli_epi16(_mm_add_epi16(ownPart, left), 4);
        const __m128i odd = _mm_srli_epi16(_mm_add_epi16(ownPart, right), 4);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + 2 * x),
                         _mm_packus_epi16(_mm_unpacklo_epi64(even, odd), _mm_unpackhi_epi64(even, odd)));
      }
#endif
      for (; x < to; ++x) {
        std::uint32_t even = 0, odd = 0;
        for (int c = 0; c < 4; ++c) {
          const std::uint32_t ownPart = 3U * mixed[4 * x + c] + 8U;
          even |= ((ownPart + mixed[4 * x + c - 4]) >> 4) << (8 * c);
          odd |= ((ownPart + mixed[4 * x + c + 4]) >> 4) << (8 * c);
        }
        line[2 * x] = even;
        line[2 * x + 1] = odd;
      }
    };
    // Thin paint leaves most of a frame clear: a run of pixels with clear
    // neighbours doubles to clear pixels.
    constexpr int run = 8;
    x = 0;
    for (; x + run <= w; x += run) {
      std::uint16_t paint = 0;
      for (int k = 4 * (x - 1); k < 4 * (x + run + 1); ++k) paint |= mixed[k];
      if (paint == 0)
        std::fill_n(line + 2 * x, 2 * run, 0U);
      else
        mix(x, x + run);
    }
    mix(x, w);
  }
  return out;
}

}  // namespace

QImage doubledPicture(const QImage& picture, bool readBack) {
  const QImage source = readBack ? picture : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (source.isNull() || source.depth() != 32) return {};
  return readBack ? doubled<true>(source, picture.devicePixelRatio()) : doubled<false>(source, picture.devicePixelRatio());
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
