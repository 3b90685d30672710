/*
 * Turns a source frame upright or applies a clip's turns and mirroring, with both steps sharing
 * one routine that fits a transformed image onto a black canvas. The public methods settle the
 * simple and unusable cases first and otherwise hand over a transform with the bounding box it
 * gives. That pair has to match, since the box is what gets scaled and centred.
 */
#include "app/media-editor/rendering/VideoEditorOrientationImages.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace Orvanta {

namespace {

constexpr auto orientationFormat = QImage::Format_ARGB32_Premultiplied;

// A null image stands for an empty size; orientationFitOnBlack() tests for it before painting.
QImage orientationBlack(QSize size) {
  if (size.isEmpty()) return {};
  QImage black(size, orientationFormat);
  black.fill(Qt::black);
  return black;
}

bool orientationIsFinite(const QRectF& rect) {
  return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) &&
         std::isfinite(rect.height());
}

bool orientationIsFiniteAffine(const QTransform& transform) {
  const std::array elements{transform.m11(), transform.m12(), transform.m13(), transform.m21(), transform.m22(),
                            transform.m23(), transform.m31(), transform.m32(), transform.m33()};
  return transform.isAffine() && std::ranges::all_of(elements, [](double value) { return std::isfinite(value); });
}

// Draws `image` through `toExtent`, which maps it onto `extent`, then scales
// that extent to fit inside `size` and centres it there, on black.
QImage orientationFitOnBlack(const QImage& image, const QTransform& toExtent, const QRectF& extent, QSize size) {
  QImage canvas = orientationBlack(size);
  // Finiteness is tested on its own because a NaN width would pass the `<= 0` checks.
  if (canvas.isNull() || !orientationIsFinite(extent) || extent.width() <= 0 || extent.height() <= 0) return canvas;
  const double scale = std::min(size.width() / extent.width(), size.height() / extent.height());
  // A tiny extent can overflow the quotient to infinity, and a huge one can underflow it to 0.
  if (!std::isfinite(scale) || scale <= 0) return canvas;
  const QPointF centre = extent.center();
  const QTransform placed = toExtent * QTransform::fromTranslate(-centre.x(), -centre.y()) *
                            QTransform::fromScale(scale, scale) *
                            QTransform::fromTranslate(size.width() / 2.0, size.height() / 2.0);
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setTransform(placed);
  painter.drawImage(QPointF(0, 0), image);
  return canvas;
}

}  // namespace

QImage VideoEditorOrientationImages::upright(const QImage& image, const QTransform& sourceTransform,
                                             const QRect& renderRect) {
  const QSize size = renderRect.size();
  if (image.isNull() || image.size().isEmpty()) return orientationBlack(size);
  if (image.size() == size && sourceTransform.isIdentity()) return image.convertToFormat(orientationFormat);
  if (!orientationIsFiniteAffine(sourceTransform)) return orientationBlack(size);
  // Qt's y-down image space is the one the track's transform is defined in,
  // so it applies as it is; fitting moves its bounding box into place.
  const QRectF extent = sourceTransform.mapRect(QRectF(image.rect()));
  return orientationFitOnBlack(image, sourceTransform, extent, size);
}

QImage VideoEditorOrientationImages::apply(const VideoEditorOrientation& orientation, const QImage& image,
                                           const QRect& renderRect) {
  const int quarterTurns = orientation.quarterTurns & 3;
  if (quarterTurns == 0 && !orientation.flippedHorizontally) return image.convertToFormat(orientationFormat);
  const QSize size = renderRect.size();
  const QRect cropped = image.rect().intersected(QRect(QPoint(0, 0), size));
  if (image.isNull() || cropped.isEmpty()) return orientationBlack(size);
  QTransform turned;
  turned.rotate(90.0 * quarterTurns);
  // Applied after the turn, so it mirrors the picture as seen on screen; before a quarter turn it
  // would come out as a flip top to bottom.
  if (orientation.flippedHorizontally) turned *= QTransform::fromScale(-1, 1);
  const QImage croppedImage = cropped == image.rect() ? image : image.copy(cropped);
  // A 1280x720 image turned once spans x -720...0 and y 0...1280. Centring on the box takes care
  // of the negative side, and in a 1280x720 rectangle the scale 0.5625 leaves 405x720 between
  // bars.
  return orientationFitOnBlack(croppedImage, turned, turned.mapRect(QRectF(croppedImage.rect())), size);
}

}  // namespace Orvanta
