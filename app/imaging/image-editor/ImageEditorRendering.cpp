// ImageEditorWorker::render: the pixel pipeline and the marks.
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "app/imaging/image-editor/ImageEditorFonts.h"
#include "app/imaging/image-editor/ImageEditorWorker.h"
#include "app/media-editor/rendering/VideoEditorColorPass.h"
#include "app/platform/media/MediaImageScaling.h"

namespace Orvanta {

namespace {

// Upper bound on an export's width times height, tested in render before the output is allocated.
constexpr double maximumOutputPixels = 40'000'000;

ImageEditorResult<QImage> renderFailure(ImageEditorFailure failure) {
  return std::unexpected(ImageEditorError::of(failure));
}

// Maps y to height - y, so with height 100 a y of 30 becomes 70. It switches between Qt's downward
// y axis and the upward one of the edit geometry.
QTransform flipped(double height) { return QTransform(1, 0, 0, -1, 0, height); }

// The straightened and cropped picture, one pixel per frame pixel.
QImage straightenedCrop(const QImage& source, const ImageEditRecipe& recipe, const ImageEditGeometry& g,
                        QSize size) {
  // The crop rectangle counts y upward, so its bottom() is the upper edge: with a frame 1000 high
  // and a crop from 100 to 700, the copy starts 300 rows down.
  const double top = g.frameHeight - g.crop.bottom();
  if (recipe.angle == 0) {
    // Quarter turns and mirrors move whole pixels: no resampling at all.
    QImage turned = source.transformed(QTransform().rotate(-90.0 * double(recipe.turns)));
    // Mirroring comes after the turn, so flipX and flipY act on the turned picture; the other
    // order would swap their axes on odd turns.
    turned = turned.mirrored(recipe.flipX, recipe.flipY);
    const QRect area(int(std::lround(g.crop.left())), int(std::lround(top)), size.width(), size.height());
    return turned.copy(area).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  QImage stage(size, QImage::Format_ARGB32_Premultiplied);
  if (stage.isNull()) return stage;
  stage.fill(Qt::transparent);
  // Qt applies the leftmost transform first: y up, the edit's own transform, y down again, then
  // the crop's corner to the origin.
  const QTransform frame = flipped(source.height()) * QTransform(g.a, g.b, g.c, g.d, g.tx, g.ty) *
                           flipped(g.frameHeight) * QTransform::fromTranslate(-g.crop.left(), -top);
  QPainter painter(&stage);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setTransform(frame);
  painter.drawImage(QPointF(0, 0), source);
  return stage;
}

// Unsharp mask on luma: the brightness detail is raised, the colours kept.
void sharpenLuminance(QImage& image, double amount) {
  const int w = image.width(), h = image.height();
  // All luma is read before any pixel is written, since each result needs its unchanged
  // neighbours.
  std::vector<float> luma(std::size_t(w) * h), blurred(luma.size()), pass(luma.size());
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x)
      luma[std::size_t(y) * w + x] = 0.2126f * qRed(row[x]) + 0.7152f * qGreen(row[x]) + 0.0722f * qBlue(row[x]);
  }
  // The weights add up to 1, so a flat area blurs to itself and is not changed. A row pass and a
  // column pass together give a 5 by 5 blur, with edge pixels repeated beyond the border.
  constexpr std::array<float, 5> kernel{0.0545f, 0.2442f, 0.4026f, 0.2442f, 0.0545f};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float sum = 0;
      for (int k = -2; k <= 2; ++k) sum += kernel[std::size_t(k + 2)] * luma[std::size_t(y) * w + std::clamp(x + k, 0, w - 1)];
      pass[std::size_t(y) * w + x] = sum;
    }
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float sum = 0;
      for (int k = -2; k <= 2; ++k) sum += kernel[std::size_t(k + 2)] * pass[std::size_t(std::clamp(y + k, 0, h - 1)) * w + x];
      blurred[std::size_t(y) * w + x] = sum;
    }
  }
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int alpha = qAlpha(row[x]);
      if (alpha == 0) continue;
      const std::size_t i = std::size_t(y) * w + x;
      // With amount 0.5, luma 120 and blurred 100, 10 is added to red, green and blue alike, which
      // keeps the differences between them.
      const float delta = float(amount) * (luma[i] - blurred[i]);
      // The pixels are premultiplied, so a channel may not exceed alpha: at alpha 200 a sum of 210
      // is stored as 200.
      auto lift = [&](int c) { return std::clamp(int(std::lround(c + delta)), 0, alpha); };
      row[x] = qRgba(lift(qRed(row[x])), lift(qGreen(row[x])), lift(qBlue(row[x])), alpha);
    }
  }
}

// Mark positions are fractions of the canvas and mark widths are fractions of its width, so
// preview and export place them alike. Marks are painted in list order, later ones on top.
void drawMarks(QImage& canvas, const std::vector<ImageMarkup>& marks) {
  const double wc = canvas.width(), hc = canvas.height();
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  for (const ImageMarkup& mark : marks) {
    if (mark.points.empty()) continue;
    std::vector<QPointF> points;
    points.reserve(mark.points.size());
    for (const QPointF p : mark.points) points.emplace_back(p.x() * wc, p.y() * hc);
    const QColor color = QColor::fromRgbF(float(mark.red), float(mark.green), float(mark.blue), 1);
    // On a canvas 2000 wide a mark width of 0.005 gives 10 pixels; the floor of 1 keeps thin marks
    // visible in small previews.
    const double lineWidth = std::max(mark.width * wc, 1.0);
    painter.setPen(QPen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    if (mark.kind == markText) {
      const double size = std::max(mark.width * 7 * wc, 10.0);
      painter.setFont(markFont(mark.fontName, size));
      // drawText takes the baseline, so the point is moved down by the font size to put the text
      // below it.
      painter.drawText(QPointF(points.front().x(), points.front().y() + size), mark.text);
      continue;
    }
    if (mark.kind == markRectangle) {
      // Only the first and last points count, as opposite corners in either order.
      const QPointF a = points.front(), b = points.back();
      painter.drawRect(QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()),
                              std::abs(b.y() - a.y())));
      continue;
    }
    QPainterPath path(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    if (points.size() == 1) path.lineTo(points.front());
    painter.drawPath(path);
    if (mark.kind == markArrow) {
      const QPointF first = points.front(), last = points.back();
      // Direction from the first point to the last, not of the final segment. For an arrow
      // pointing right to (100, 50) with length 20, the barbs start near (82, 60) and (82, 40).
      const double phi = std::atan2(last.y() - first.y(), last.x() - first.x());
      const double length = std::max(mark.width * wc * 5, 8.0);
      QPainterPath head(QPointF(last.x() - length * std::cos(phi - 0.5), last.y() - length * std::sin(phi - 0.5)));
      head.lineTo(last);
      head.lineTo(QPointF(last.x() - length * std::cos(phi + 0.5), last.y() - length * std::sin(phi + 0.5)));
      painter.drawPath(head);
    }
  }
}

}  // namespace

// The picture is cropped at its own scale, coloured, sharpened, resized and only then marked, so
// marks are neither recoloured nor resampled. A preview ignores width; opaque puts white behind
// transparent parts.
ImageEditorResult<QImage> ImageEditorWorker::render(const QImage& image, const ImageEditRecipe& recipe, int width,
                                                    bool preview, bool opaque) {
  if (!recipe.validate()) return renderFailure(ImageEditorFailure::invalid);
  if (image.isNull()) return renderFailure(ImageEditorFailure::invalid);
  const ImageEditGeometry g = recipe.geometry(image.width(), image.height());
  const QRectF crop = g.crop;
  if (!std::isfinite(crop.width()) || !std::isfinite(crop.height()) || crop.width() < 1 || crop.height() < 1)
    return renderFailure(ImageEditorFailure::render);
  double scale = 1;
  if (!preview) {
    const int target = std::clamp(width, 1, maximumExportWidth);
    scale = double(target) / crop.width();
    // A crop of 1000 by 8000 at a width of 2500 would be 2500 by 20000, or 50 million pixels, and
    // is refused.
    if (crop.width() * crop.height() * scale * scale > maximumOutputPixels)
      return renderFailure(ImageEditorFailure::tooLarge);
  } else {
    // A preview is shrunk to fit thumbnailSide but never enlarged.
    scale = std::min(1.0, double(thumbnailSide) / std::max(crop.width(), crop.height()));
  }
  const QSize stageSize(std::max(int(std::floor(crop.width())), 1), std::max(int(std::floor(crop.height())), 1));
  // An export is exactly the width asked for: (W / cw) × cw can fall just
  // short of W, so the height is computed as ch × W / cw and the width kept.
  const QSize canvasSize =
      preview ? QSize(std::max(int(std::floor(crop.width() * scale)), 1),
                      std::max(int(std::floor(crop.height() * scale)), 1))
              : QSize(std::clamp(width, 1, maximumExportWidth),
                      std::max(int(std::floor(crop.height() * double(std::clamp(width, 1, maximumExportWidth)) /
                                              crop.width())),
                               1));

  QImage picture = straightenedCrop(image, recipe, g, stageSize);
  if (picture.isNull()) return renderFailure(ImageEditorFailure::render);
  applyPictureSettings(picture, VideoEditorPictureSettings{.color = recipe.color});
  if (recipe.exposure != 0) {
    // Exposure runs as a second pass with neutral colour, so the recipe's colour settings are not
    // applied twice.
    VideoEditorPictureSettings exposure;
    exposure.exposure = recipe.exposure;
    exposure.color = ImageEditRecipe::neutral().color;
    applyPictureSettings(picture, exposure);
  }
  if (recipe.sharpness != 0) sharpenLuminance(picture, recipe.sharpness);
  if (picture.size() != canvasSize) {
    if (preview) {
      picture = picture.scaled(canvasSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
      auto scaled = lanczosScaled(picture, canvasSize);
      if (!scaled) return renderFailure(ImageEditorFailure::render);
      picture = std::move(*scaled);
    }
  }
  QImage canvas(canvasSize, QImage::Format_RGBA8888_Premultiplied);
  if (canvas.isNull() || picture.isNull()) return renderFailure(ImageEditorFailure::render);
  canvas.fill(opaque ? Qt::white : Qt::transparent);
  {
    QPainter painter(&canvas);
    // Source copies the pixels with their alpha; SourceOver blends them onto the white fill.
    painter.setCompositionMode(opaque ? QPainter::CompositionMode_SourceOver : QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), picture);
  }
  drawMarks(canvas, recipe.marks);
  return canvas;
}

}  // namespace Orvanta
