/*
 * Paints a rounded rectangle as a small coverage mask, blurs the mask as floats, colours it black
 * or white and scales the result up to device pixels. The work runs in that order within
 * stackTintBackdrop(), with boxBlur() called for rows and columns in turn. No state is kept, so
 * equal arguments give an equal image.
 */
#include "app/shell/desktop/DesktopStackTintBackdrop.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Orvanta {

namespace {

constexpr double insetX = 64;
constexpr double insetY = 48;
constexpr double cornerRadius = 72;
constexpr double blurRadius = 72;
// Blurred at a quarter of the size: a shade this soft loses nothing by it.
constexpr int reduction = 4;

// One pass of a running-sum box blur of `radius` along rows (`stride` 1) or
// columns (`stride` width), edges treated as clear.
void boxBlur(std::vector<float>& values, int width, int height, int radius, bool alongRows) {
  const int lines = alongRows ? height : width;
  const int length = alongRows ? width : height;
  const int step = alongRows ? 1 : width;
  std::vector<float> line(static_cast<std::size_t>(length));
  // The divisor is the full window even at the edges, where part of it lies outside and counts as
  // 0, so the shade fades there.
  const float scale = 1.0f / static_cast<float>(2 * radius + 1);
  for (int l = 0; l < lines; ++l) {
    const int start = alongRows ? l * width : l;
    // Outside the line reads as 0, which lets the running sum pass both ends without special
    // cases.
    const auto at = [&](int i) { return i < 0 || i >= length ? 0.0f : values[static_cast<std::size_t>(start + i * step)]; };
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += at(i);
    for (int i = 0; i < length; ++i) {
      line[static_cast<std::size_t>(i)] = sum * scale;
      sum += at(i + radius + 1) - at(i - radius);
    }
    // Written back after the whole line is done, because the sum still subtracts unblurred values
    // that it has passed.
    for (int i = 0; i < length; ++i) values[static_cast<std::size_t>(start + i * step)] = line[static_cast<std::size_t>(i)];
  }
}

}  // namespace

QImage stackTintBackdrop(QSize size, qreal ratio, DesktopWallpaperTintStyle style, double opacity) {
  // NaN fails the comparison too.
  if (style == DesktopWallpaperTintStyle::off || !(opacity > 0)) return {};
  const QRectF shape(insetX, insetY, size.width() - 2 * insetX, size.height() - 2 * insetY);
  // A size 128 wide leaves a width of 0 and so gives no image.
  if (shape.width() <= 0 || shape.height() <= 0) return {};
  // At ratio 2 this is 0.5, so a column 300 points wide is blurred at 150 pixels and ends up 600
  // wide.
  const double pixelsPerPoint = std::max(ratio, 1.0) / reduction;
  const int width = std::max(1, static_cast<int>(std::ceil(size.width() * pixelsPerPoint)));
  const int height = std::max(1, static_cast<int>(std::ceil(size.height() * pixelsPerPoint)));
  QImage coverage(width, height, QImage::Format_Alpha8);
  coverage.fill(0);
  {
    QPainter painter(&coverage);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixelsPerPoint, pixelsPerPoint);
    QPainterPath path;
    // A small shape gets a smaller corner: 72 by 104 gives a radius of 36, half its shorter side.
    const double radius = std::min({cornerRadius, shape.width() / 2, shape.height() / 2});
    path.addRoundedRect(shape, radius, radius);
    painter.fillPath(path, Qt::white);
  }
  std::vector<float> alpha(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const uchar* row = coverage.constScanLine(y);
    for (int x = 0; x < width; ++x) alpha[static_cast<std::size_t>(y * width + x)] = row[x] / 255.0f;
  }
  // Three box passes each way come close to a Gaussian whose spread is
  // half the blur radius.
  const int box = std::max(1, static_cast<int>(std::lround(blurRadius / 2 * pixelsPerPoint)));
  for (int pass = 0; pass < 3; ++pass) {
    boxBlur(alpha, width, height, box, true);
    boxBlur(alpha, width, height, box, false);
  }
  const int level = style == DesktopWallpaperTintStyle::white ? 255 : 0;
  const float strength = static_cast<float>(std::min(opacity, 1.0));
  QImage small(width, height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(small.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int a = std::clamp(static_cast<int>(std::lround(alpha[static_cast<std::size_t>(y * width + x)] * strength * 255)), 0, 255);
      // The format is premultiplied, so a colour channel may not exceed alpha: at alpha 128 white
      // is stored as 128 and black as 0.
      const int c = level * a / 255;
      row[x] = qRgba(c, c, c, a);
    }
  }
  QImage shade = small.scaled(QSize(static_cast<int>(std::ceil(size.width() * ratio)),
                                    static_cast<int>(std::ceil(size.height() * ratio))),
                              Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // Marks the image as device pixels, so that it draws at `size` in points.
  shade.setDevicePixelRatio(ratio);
  return shade;
}

}  // namespace Orvanta
