#include "app/shell/wallpapers/views/WallpaperPictures.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/shell/desktop/RasterBands.h"

namespace Orvanta {

namespace {

constexpr std::uint32_t lanes = 0x00ff00ffU;

const std::uint32_t* rowOf(const QImage& image, int y) {
  return reinterpret_cast<const std::uint32_t*>(image.constBits() + static_cast<std::ptrdiff_t>(y) * image.bytesPerLine());
}

// `swapped`: the lanes hold blue and red, as OpenGL reads them back.
template <bool swapped>
inline std::uint32_t pixelOf(std::uint32_t redBlue, std::uint32_t alphaGreen) {
  std::uint32_t rb = (redBlue >> 4) & lanes;
  if constexpr (swapped) rb = (rb >> 16) | (rb << 16);
  return rb | (((alphaGreen >> 4) & lanes) << 8);
}

template <bool readBack>
QImage doubled(const QImage& source, double ratio) {
  const int w = source.width(), h = source.height();
  QImage out(2 * w, 2 * h, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return {};
  out.setDevicePixelRatio(ratio * 2);
  // Two channels a word in lanes of 16 bits (red and blue, alpha and
  // green): a sum of sixteen channels still fits one. A row's pixels mix
  // three parts their own and one their neighbour's (×4); the rows have a
  // copy of their outer pixel at each end, so that the loops hold no test.
  const auto padded = static_cast<std::size_t>(w) + 2;
  std::vector<std::uint32_t> redBlue(padded), alphaGreen(padded);
  const auto row = [&](int y) { return rowOf(source, readBack ? h - 1 - y : y); };
  for (int y = 0; y < 2 * h; ++y) {
    const int own = y / 2, neighbour = std::clamp(y % 2 == 0 ? own - 1 : own + 1, 0, h - 1);
    const std::uint32_t* near = row(own);
    const std::uint32_t* far = row(neighbour);
    std::uint32_t* rb = redBlue.data() + 1;
    std::uint32_t* ag = alphaGreen.data() + 1;
    for (int x = 0; x < w; ++x) {
      rb[x] = 3 * (near[x] & lanes) + (far[x] & lanes);
      ag[x] = 3 * ((near[x] >> 8) & lanes) + ((far[x] >> 8) & lanes);
    }
    rb[-1] = rb[0], rb[w] = rb[w - 1];
    ag[-1] = ag[0], ag[w] = ag[w - 1];
    auto* line = reinterpret_cast<std::uint32_t*>(out.bits() + static_cast<std::ptrdiff_t>(y) * out.bytesPerLine());
    const auto mix = [&](int from, int to) {
      for (int x = from; x < to; ++x) {
        const std::uint32_t rbOwn = 3 * rb[x] + 0x00080008U, agOwn = 3 * ag[x] + 0x00080008U;
        line[2 * x] = pixelOf<readBack>(rbOwn + rb[x - 1], agOwn + ag[x - 1]);
        line[2 * x + 1] = pixelOf<readBack>(rbOwn + rb[x + 1], agOwn + ag[x + 1]);
      }
    };
    // Thin paint leaves most of a frame clear: a run of pixels with clear
    // neighbours doubles to clear pixels.
    constexpr int run = 8;
    int x = 0;
    for (; x + run <= w; x += run) {
      std::uint32_t paint = 0;
      for (int k = x - 1; k <= x + run; ++k) paint |= rb[k] | ag[k];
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
