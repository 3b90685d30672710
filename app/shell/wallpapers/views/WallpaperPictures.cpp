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

// `count` pixels (a multiple of four) of one value, four a step: the
// compiler leaves a plain fill one by one.
inline void fillPixels(std::uint32_t* pixels, int count, std::uint32_t value) {
#if defined(__SSE2__)
  const __m128i four = _mm_set1_epi32(static_cast<int>(value));
  for (int k = 0; k + 4 <= count; k += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + k), four);
#else
  std::fill_n(pixels, count, value);
#endif
}

template <bool over>
inline std::uint32_t laidChannel(std::uint32_t paint, std::uint32_t alpha, std::uint32_t backdrop, int channel) {
  if constexpr (!over) return paint;
  const std::uint32_t product = (255U - alpha) * ((backdrop >> (8 * channel)) & 0xffU) + 128U;
  return std::min(255U, paint + ((product + (product >> 8)) >> 8));
}

// `over`: the doubled pixels laid over `backdrop` (opaque, 0xffRRGGBB) as
// the painter's source-over would, each channel p + (255 - alpha) × b / 255
// rounded, so the picture comes out opaque.
template <bool readBack, bool over>
QImage doubled(const QImage& source, double ratio, std::uint32_t backdrop, std::uint32_t clear, QRegion* painted) {
  const int w = source.width(), h = source.height();
  QImage out(2 * w, 2 * h, over ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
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
  // The clear pixel as the source holds it, and as it comes out.
  const std::uint32_t sourceClear =
      readBack ? (clear & 0xff00ff00U) | ((clear >> 16) & 0xffU) | ((clear & 0xffU) << 16) : clear;
  std::uint32_t rest = 0;
  for (int c = 0; c < 4; ++c) rest |= laidChannel<over>((clear >> (8 * c)) & 0xffU, clear >> 24, backdrop, c) << (8 * c);
  // Which tiles of the rows under way hold paint.
  std::vector<std::uint8_t> tiles(static_cast<std::size_t>((2 * w + paintedTile - 1) / paintedTile));
  std::vector<QRect> tileRects;
  const auto row = [&](int y) { return rowOf(source, readBack ? h - 1 - y : y); };
  // Which groups of four pixels of each source row are clear (a clear
  // group each side of a row): a run's test reads two words.
  const int groups = (w + 3) / 4;
  const auto stride = static_cast<std::size_t>(groups) + 2;
  std::vector<std::uint8_t> clearGroups(static_cast<std::size_t>(h) * stride, 1);
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* pixels = row(y);
    std::uint8_t* flags = clearGroups.data() + static_cast<std::size_t>(y) * stride + 1;
    int k = 0;
#if defined(__SSE2__)
    const __m128i clears = _mm_set1_epi32(static_cast<int>(sourceClear));
    for (; k + 4 <= w; k += 4) {
      const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + k));
      flags[k / 4] = _mm_movemask_epi8(_mm_cmpeq_epi32(four, clears)) == 0xffff ? 1 : 0;
    }
#endif
    for (; k < w; ++k) {
      if (k % 4 == 0) flags[k / 4] = 1;
      if (pixels[k] != sourceClear) flags[k / 4] = 0;
    }
  }
  // The groups from the one before a run of eight at `x` to the one after.
  const auto clearAround = [&](int y, int x) {
    std::uint32_t four = 0;
    std::memcpy(&four, clearGroups.data() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x / 4), 4);
    return four == 0x01010101U;
  };
  for (int y = 0; y < 2 * h; ++y) {
    const int own = y / 2, neighbour = std::clamp(y % 2 == 0 ? own - 1 : own + 1, 0, h - 1);
    const std::uint32_t* near = row(own);
    const std::uint32_t* far = row(neighbour);
    // The rows mixed for the pixels `from` to `to`, with the outer pixel's
    // copy at an end they reach.
    const auto mixRows = [&](int from, int to) {
      int x = from;
#if defined(__SSE2__)
      const __m128i zero = _mm_setzero_si128();
      const auto ordered = [](__m128i channels) {
        if constexpr (readBack) {
          channels = _mm_shufflelo_epi16(channels, _MM_SHUFFLE(3, 0, 1, 2));
          channels = _mm_shufflehi_epi16(channels, _MM_SHUFFLE(3, 0, 1, 2));
        }
        return channels;
      };
      for (; x + 4 <= to; x += 4) {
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
      for (; x < to; ++x)
        for (int c = 0; c < 4; ++c)
          mixed[4 * x + c] =
              static_cast<std::uint16_t>(3 * channelOf<readBack>(near[x], c) + channelOf<readBack>(far[x], c));
      if (from == 0) std::copy_n(mixed, 4, mixed - 4);
      if (to == w) std::copy_n(mixed + 4 * (w - 1), 4, mixed + 4 * w);
    };
    auto* line = reinterpret_cast<std::uint32_t*>(out.bits() + static_cast<std::ptrdiff_t>(y) * out.bytesPerLine());
    const auto mix = [&](int from, int to) __attribute__((always_inline)) {
      int x = from;
#if defined(__SSE2__)
      const __m128i eight = _mm_set1_epi16(8);
      const __m128i under = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(backdrop)), _mm_setzero_si128());
      const __m128i full = _mm_set1_epi16(255), half = _mm_set1_epi16(128);
      // (255 - alpha) × b / 255 rounded, exact for every product up to 255².
      const auto laid = [&](__m128i paint) {
        if constexpr (!over) return paint;
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(paint, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        const __m128i product = _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(full, alpha), under), half);
        return _mm_add_epi16(paint, _mm_srli_epi16(_mm_add_epi16(product, _mm_srli_epi16(product, 8)), 8));
      };
      for (; x + 2 <= to; x += 2) {
        const __m128i centre = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixed + 4 * x));
        const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixed + 4 * x - 4));
        const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixed + 4 * x + 4));
        const __m128i ownPart = _mm_add_epi16(_mm_add_epi16(centre, _mm_add_epi16(centre, centre)), eight);
        const __m128i even = laid(_mm_srli_epi16(_mm_add_epi16(ownPart, left), 4));
        const __m128i odd = laid(_mm_srli_epi16(_mm_add_epi16(ownPart, right), 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + 2 * x),
                         _mm_packus_epi16(_mm_unpacklo_epi64(even, odd), _mm_unpackhi_epi64(even, odd)));
      }
#endif
      for (; x < to; ++x) {
        std::uint32_t even = 0, odd = 0;
        const std::uint32_t evenAlpha = (3U * mixed[4 * x + 3] + 8U + mixed[4 * x - 1]) >> 4,
                            oddAlpha = (3U * mixed[4 * x + 3] + 8U + mixed[4 * x + 7]) >> 4;
        for (int c = 0; c < 4; ++c) {
          const std::uint32_t ownPart = 3U * mixed[4 * x + c] + 8U;
          even |= laidChannel<over>((ownPart + mixed[4 * x + c - 4]) >> 4, evenAlpha, backdrop, c) << (8 * c);
          odd |= laidChannel<over>((ownPart + mixed[4 * x + c + 4]) >> 4, oddAlpha, backdrop, c) << (8 * c);
        }
        line[2 * x] = even;
        line[2 * x + 1] = odd;
      }
    };
    // Thin paint leaves most of a frame clear: a run of pixels whose own
    // and neighbouring pixels in both rows are clear doubles to clear
    // pixels (laid over the backdrop), unmixed.
    constexpr int run = 8;
    int x = 0;
    // The rows are mixed only where a run needs them (its pixels and one
    // each side), each pixel once a row: a row of thin paint costs its
    // painted runs, a clear one none.
    int mixedTo = -1;
    const auto needMixed = [&](int from, int to) {
      from = std::max({from - 1, mixedTo, 0});
      to = std::min(to + 1, w);
      if (from < to) mixRows(from, to);
      mixedTo = std::max(mixedTo, to);
    };
    for (; x + run <= w; x += run) {
      if (clearAround(own, x) && clearAround(neighbour, x)) {
        int end = x + run;
        while (end + run <= w && clearAround(own, end) && clearAround(neighbour, end)) end += run;
        fillPixels(line + 2 * x, 2 * (end - x), rest);
        x = end - run;
        continue;
      }
      needMixed(x, x + run);
      mix(x, x + run);
      tiles[static_cast<std::size_t>(x / (paintedTile / 2))] = 1;
    }
    if (x < w) {
      needMixed(x, w);
      mix(x, w);
      tiles.back() = 1;
    }
    if (painted && (y % paintedTile == paintedTile - 1 || y == 2 * h - 1)) {
      const int top = y - y % paintedTile, rows = y - top + 1;
      // Painted tiles a short gap apart go as one: a part costs the paste
      // and the X server a call of its own, a short gap little more to copy.
      constexpr std::size_t gap = 4;
      for (std::size_t tile = 0; tile < tiles.size(); ++tile) {
        if (!tiles[tile]) continue;
        const std::size_t from = tile;
        for (std::size_t next = tile + 1; next < tiles.size() && next <= tile + gap; ++next) {
          if (tiles[next]) tile = next;
        }
        const int left = static_cast<int>(from) * paintedTile;
        tileRects.emplace_back(left, top, std::min(static_cast<int>(tile + 1) * paintedTile, 2 * w) - left, rows);
      }
      std::fill(tiles.begin(), tiles.end(), 0);
    }
  }
  if (painted) painted->setRects(tileRects.data(), static_cast<int>(tileRects.size()));
  return out;
}

}  // namespace

QImage doubledPicture(const QImage& picture, bool readBack, std::optional<QColor> backdrop, QRgb clear,
                      QRegion* painted) {
  if (painted) *painted = QRegion();
  const QImage source = readBack ? picture : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (source.isNull() || source.depth() != 32) return {};
  const double ratio = picture.devicePixelRatio();
  if (backdrop && backdrop->alpha() == 255) {
    const std::uint32_t under = backdrop->rgb() | 0xff000000U;
    return readBack ? doubled<true, true>(source, ratio, under, clear, painted)
                    : doubled<false, true>(source, ratio, under, clear, painted);
  }
  return readBack ? doubled<true, false>(source, ratio, 0, clear, painted)
                  : doubled<false, false>(source, ratio, 0, clear, painted);
}

// Whole rows of the image per band, a span each; the engine drops a band
// outside the paint's region at once.
constexpr int bandRows = 64;
static_assert(bandRows < rasterEngineThreadedSpans);

void drawImagePartsOnThisThread(QPainter& painter, QPoint at, const QImage& image, const QRegion& parts) {
  for (const QRect& part : parts) {
    for (int top = part.top(); top <= part.bottom(); top += bandRows) {
      const QRect band(part.left(), top, part.width(), std::min(bandRows, part.bottom() + 1 - top));
      painter.drawImage(band, image, band.translated(-at));
    }
  }
}

void drawImageOnThisThread(QPainter& painter, const QRect& target, const QImage& image) {
  const double ratio = image.devicePixelRatio();
  const bool oneToOne = std::lround(target.width() * ratio) == image.width() &&
                        std::lround(target.height() * ratio) == image.height();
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
