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
template <int factor, bool readBack>
QImage enlarged(const QImage& source, double ratio) {
  static_assert(factor == 2 || factor == 4);
  const int w = source.width(), h = source.height();
  QImage out(factor * w, factor * h, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return {};
  out.setDevicePixelRatio(ratio * factor);
  constexpr std::uint32_t unit = 2 * factor;
  constexpr int shift = factor == 2 ? 4 : 6;
  constexpr std::uint32_t rounding = (unit * unit / 2) * 0x00010001U;
  const auto padded = static_cast<std::size_t>(w) + 2;
  std::vector<std::uint32_t> redBlue(padded), alphaGreen(padded);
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
    auto* line = reinterpret_cast<std::uint32_t*>(out.bits() + static_cast<std::ptrdiff_t>(y) * out.bytesPerLine());
    for (int x = 0; x < w; ++x) {
      if constexpr (factor == 2) {
        const std::uint32_t rbOwn = 3 * rb[x] + rounding, agOwn = 3 * ag[x] + rounding;
        line[2 * x] = pixelOf<shift, readBack>(rbOwn + rb[x - 1], agOwn + ag[x - 1]);
        line[2 * x + 1] = pixelOf<shift, readBack>(rbOwn + rb[x + 1], agOwn + ag[x + 1]);
      } else {
        const std::uint32_t rb5 = 5 * rb[x] + rounding, ag5 = 5 * ag[x] + rounding;
        const std::uint32_t rb7 = 7 * rb[x] + rounding, ag7 = 7 * ag[x] + rounding;
        line[4 * x] = pixelOf<shift, readBack>(rb5 + 3 * rb[x - 1], ag5 + 3 * ag[x - 1]);
        line[4 * x + 1] = pixelOf<shift, readBack>(rb7 + rb[x - 1], ag7 + ag[x - 1]);
        line[4 * x + 2] = pixelOf<shift, readBack>(rb7 + rb[x + 1], ag7 + ag[x + 1]);
        line[4 * x + 3] = pixelOf<shift, readBack>(rb5 + 3 * rb[x + 1], ag5 + 3 * ag[x + 1]);
      }
    }
  }
  return out;
}

}  // namespace

QImage enlargedPicture(const QImage& picture, int factor, bool readBack) {
  const QImage source = readBack ? picture : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (source.isNull() || source.depth() != 32) return {};
  const double ratio = picture.devicePixelRatio();
  switch (factor) {
    case 2:
      return readBack ? enlarged<2, true>(source, ratio) : enlarged<2, false>(source, ratio);
    case 4:
      return readBack ? enlarged<4, true>(source, ratio) : enlarged<4, false>(source, ratio);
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
