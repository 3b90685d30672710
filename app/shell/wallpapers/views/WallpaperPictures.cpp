#include "app/shell/wallpapers/views/WallpaperPictures.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/shell/desktop/RasterBands.h"

namespace Orvanta {

QImage doubledPicture(const QImage& picture) {
  const QImage source = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int w = source.width(), h = source.height();
  QImage doubled(2 * w, 2 * h, QImage::Format_ARGB32_Premultiplied);
  if (doubled.isNull()) return {};
  doubled.setDevicePixelRatio(picture.devicePixelRatio() * 2);
  // Two channels a word in lanes of 16 bits (red and blue, alpha and
  // green): a sum of sixteen channels still fits one. A row's pixels mix
  // three parts their own and one their neighbour's (×4); the rows have a
  // copy of their outer pixel at each end, so that the loops hold no test.
  constexpr std::uint32_t lanes = 0x00ff00ffU;
  const auto padded = static_cast<std::size_t>(w) + 2;
  std::vector<std::uint32_t> redBlue(padded), alphaGreen(padded);
  const auto row = [](const QImage& image, int y) {
    return reinterpret_cast<const std::uint32_t*>(image.constBits() + static_cast<std::ptrdiff_t>(y) * image.bytesPerLine());
  };
  for (int y = 0; y < 2 * h; ++y) {
    const int own = y / 2, neighbour = std::clamp(y % 2 == 0 ? own - 1 : own + 1, 0, h - 1);
    const std::uint32_t* near = row(source, own);
    const std::uint32_t* far = row(source, neighbour);
    std::uint32_t* rb = redBlue.data() + 1;
    std::uint32_t* ag = alphaGreen.data() + 1;
    for (int x = 0; x < w; ++x) {
      rb[x] = 3 * (near[x] & lanes) + (far[x] & lanes);
      ag[x] = 3 * ((near[x] >> 8) & lanes) + ((far[x] >> 8) & lanes);
    }
    rb[-1] = rb[0], rb[w] = rb[w - 1];
    ag[-1] = ag[0], ag[w] = ag[w - 1];
    auto* out = reinterpret_cast<std::uint32_t*>(doubled.bits() + static_cast<std::ptrdiff_t>(y) * doubled.bytesPerLine());
    for (int x = 0; x < w; ++x) {
      const std::uint32_t rbOwn = 3 * rb[x] + 0x00080008U, agOwn = 3 * ag[x] + 0x00080008U;
      out[2 * x] = (((rbOwn + rb[x - 1]) >> 4) & lanes) | ((((agOwn + ag[x - 1]) >> 4) & lanes) << 8);
      out[2 * x + 1] = (((rbOwn + rb[x + 1]) >> 4) & lanes) | ((((agOwn + ag[x + 1]) >> 4) & lanes) << 8);
    }
  }
  return doubled;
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
