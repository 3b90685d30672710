/*
 * Draws soft shadows in two ways: faint tinted copies of a picture laid under it, and a Gaussian
 * blur of a path's coverage. The widget effect renders its widget off screen through the same
 * function a moving canvas calls, so both get one look. For a whole tree, a single watcher object
 * under the root walks the children, gives still ones an effect and follows later ones through
 * event filters. The blurred shape stands apart: it draws a mask, blurs it in two passes and
 * colours the result.
 */
#include "app/kit/controls/ContentShadow.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QChildEvent>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QPainter>
#include <QPainterPathStroker>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Orvanta {

namespace {

// One pass of a Gaussian along rows or columns over coverage values.
void gaussianPass(std::vector<float>& values, int width, int height, const std::vector<float>& kernel, bool alongRows) {
  // The kernel has an odd length, 2 * half + 1, with its centre weight at index half.
  const int half = static_cast<int>(kernel.size() / 2);
  std::vector<float> out(values.size(), 0.0f);
  const int lines = alongRows ? height : width;
  const int length = alongRows ? width : height;
  for (int line = 0; line < lines; ++line) {
    for (int at = 0; at < length; ++at) {
      float sum = 0;
      for (int k = -half; k <= half; ++k) {
        const int from = at + k;
        // Samples beyond the picture count as zero and the sum is not rescaled, so coverage fades
        // at the border. The caller leaves an empty margin for that.
        if (from < 0 || from >= length) continue;
        const int index = alongRows ? line * width + from : from * width + line;
        sum += values[static_cast<std::size_t>(index)] * kernel[static_cast<std::size_t>(k + half)];
      }
      out[static_cast<std::size_t>(alongRows ? line * width + at : at * width + line)] = sum;
    }
  }
  values.swap(out);
}

// Qt's own drop shadow keeps every widget's last off-screen picture in the
// global pixmap cache, which it never reads back for a widget: hundreds of
// shadowed texts held about a megabyte there. This one draws the widget off
// screen for each paint and keeps nothing.
class UncachedDropShadow final : public QGraphicsDropShadowEffect {
 public:
  explicit UncachedDropShadow(QWidget& widget) : QGraphicsDropShadowEffect(&widget), widget_(widget) {}

 protected:
  void draw(QPainter* painter) override {
    if (widget_.size().isEmpty()) return;
    // Only the colour is read from the effect here. The blur radius and offset serve the base
    // class's bounding rectangle; the spread itself is fixed in paintWithContentShadow.
    paintWithContentShadow(*painter, widget_.size(), painter->device()->devicePixelRatioF(), color(),
                           [this](QPainter& offscreen) {
                             // Only the widget and its children: the window's ground stays out of the shape.
                             widget_.render(&offscreen, QPoint(), QRegion(), QWidget::DrawChildren);
                           });
  }

 private:
  QWidget& widget_;
};

}  // namespace

void setContentShadow(QWidget& widget, const QColor& colour) {
  auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(widget.graphicsEffect());
  // An effect of another kind does not pass the cast and is deleted by setGraphicsEffect when the
  // shadow takes its place.
  if (!shadow) {
    shadow = new UncachedDropShadow(widget);
    // Blur 2 and offset (0, 1) make the effect's area reach 2 to each side, 1 above and 3 below,
    // which is just how far the copies in paintWithContentShadow go. A wider spread there needs
    // larger values here, or it is cut off.
    shadow->setBlurRadius(2);
    shadow->setOffset(0, 1);
    widget.setGraphicsEffect(shadow);
  }
  shadow->setColor(colour);
}

void paintWithContentShadow(QPainter& painter, QSize size, double devicePixelRatio, const QColor& colour,
                            const std::function<void(QPainter&)>& paint) {
  // The image is in device pixels while `paint` works in points: a size of 100 by 20 at ratio 2
  // gives 200 by 40 pixels.
  QImage frame(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
  frame.setDevicePixelRatio(devicePixelRatio);
  frame.fill(Qt::transparent);
  {
    // The inner scope ends this painter, so the drawing is complete before the frame is copied.
    QPainter offscreen(&frame);
    paint(offscreen);
  }
  QImage shape = frame;
  {
    QPainter tint(&shape);
    // SourceIn keeps the alpha already drawn and replaces the colour, which leaves a silhouette in
    // the shadow's colour. The frame itself is untouched, since the copy detaches when painted on.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(QRectF(QPointF(), QSizeF(size)), colour);
  }
  // The shape 1 down, spread over 2 by faint copies around it.
  constexpr struct {
    QPointF offset;
    double opacity;
  } spread[] = {{{0, 1}, 0.4}, {{-1, 1}, 0.2}, {{1, 1}, 0.2}, {{0, 0}, 0.2}, {{0, 2}, 0.2},
                {{-2, 1}, 0.1}, {{2, 1}, 0.1}, {{0, 3}, 0.1}, {{0, -1}, 0.1}};
  const double opacity = painter.opacity();
  for (const auto& copy : spread) {
    // The copies multiply the caller's opacity instead of replacing it: at 0.5 the strongest is
    // drawn at 0.5 * 0.4 = 0.2. The caller's value is put back before the frame is drawn.
    painter.setOpacity(opacity * copy.opacity);
    painter.drawImage(copy.offset, shape);
  }
  painter.setOpacity(opacity);
  painter.drawImage(QPointF(), frame);
}

namespace {

constexpr char stillShadowName[] = "stillContentShadow";

class StillContentShadow final : public QObject {
 public:
  StillContentShadow(QWidget& root, QColor colour) : QObject(&root), root_(root), colour_(colour) {
    setObjectName(QLatin1String(stillShadowName));
  }

  void setColour(QColor colour) {
    colour_ = colour;
    shade(root_);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // ChildAdded also serves a finished widget moved here from another parent, which is polished
    // already and may send no second polish event.
    if (event->type() == QEvent::ChildPolished || event->type() == QEvent::ChildAdded) {
      auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
      // A child only now made is shaded once polished, when its class is whole.
      if (child && child->testAttribute(Qt::WA_WState_Polished) && !child->isWindow()) shade(*child);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  static bool isStill(const QWidget& widget) {
    return qobject_cast<const QLabel*>(&widget) || qobject_cast<const QAbstractButton*>(&widget) ||
           qobject_cast<const QAbstractSlider*>(&widget);
  }

  // Inside a widget that draws a shadow of its own, or one of other effects.
  bool coveredAbove(const QWidget& widget) const {
    // The loop stops below the root, whose own effect is asked for separately at the end.
    for (const QWidget* up = widget.parentWidget(); up && up != &root_; up = up->parentWidget())
      if (up->graphicsEffect()) return true;
    return root_.graphicsEffect() != nullptr;
  }

  void shade(QWidget& widget) {
    // A window parented inside the tree, such as a dialog, draws on its own surface and is left
    // out with its children.
    if (widget.isWindow() && &widget != &root_) return;
    // Installing the same filter again does not double it, so the walk can be repeated for each
    // colour change.
    widget.installEventFilter(this);
    if (&widget != &root_ && isStill(widget) && !coveredAbove(widget)) {
      // The name tells an effect set by this walk, which may be recoloured, from one the widget
      // brought along, which stays as it is.
      if (!widget.graphicsEffect() || widget.graphicsEffect()->objectName() == QLatin1String(stillShadowName)) {
        setContentShadow(widget, colour_);
        widget.graphicsEffect()->setObjectName(QLatin1String(stillShadowName));
      }
      // The children of a still widget are not walked: its effect draws them too, and a second one
      // would shade them twice.
      return;
    }
    if (widget.graphicsEffect() && &widget != &root_) return;
    for (QObject* object : widget.children())
      if (auto* child = qobject_cast<QWidget*>(object)) shade(*child);
  }

  QWidget& root_;
  QColor colour_;
};

}  // namespace

void shadeStillContent(QWidget& root, const QColor& colour) {
  // The one watcher of `root` is found by its name: it has no meta-object of its own.
  if (auto* shadow = root.findChild<QObject*>(QLatin1String(stillShadowName), Qt::FindDirectChildrenOnly)) {
    // The cast is unchecked and relies on no other direct child of the root bearing this name.
    static_cast<StillContentShadow*>(shadow)->setColour(colour);
    return;
  }
  (new StillContentShadow(root, colour))->setColour(colour);
}

void drawBlurredShape(QPainter& painter, const QPainterPath& shape, const std::optional<QPen>& pen, const QColor& colour,
                      double sigma) {
  const QTransform& world = painter.worldTransform();
  // The root of the determinant is the transform's mean linear scale: a painter scaled by 2 on a
  // screen of ratio 2 gives 4, and a rotation changes nothing.
  const double scale = painter.device()->devicePixelRatioF() * std::sqrt(std::abs(world.determinant()));
  // Three deviations hold nearly all of a Gaussian, and 2 points are added as slack: a sigma of
  // 1.5 gives ceil(4.5) + 2 = 7.
  const double margin = std::ceil(3 * sigma) + 2;
  const QRectF bounds = (pen ? QPainterPathStroker(*pen).createStroke(shape) : shape).boundingRect().adjusted(
      -margin, -margin, margin, margin);
  const QSize pixels(static_cast<int>(std::ceil(bounds.width() * scale)), static_cast<int>(std::ceil(bounds.height() * scale)));
  if (pixels.isEmpty()) return;
  QImage mask(pixels, QImage::Format_Alpha8);
  mask.fill(0);
  {
    QPainter draw(&mask);
    draw.setRenderHint(QPainter::Antialiasing);
    draw.scale(scale, scale);
    draw.translate(-bounds.topLeft());
    if (pen) {
      QPen opaque = *pen;
      // The mask holds coverage only. The colour's own alpha is multiplied in once, when the layer
      // is filled.
      opaque.setColor(Qt::black);
      draw.strokePath(shape, opaque);
    } else {
      draw.fillPath(shape, Qt::black);
    }
  }
  const int width = pixels.width();
  const int height = pixels.height();
  std::vector<float> coverage(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y) {
    // Image rows may be padded to a longer stride, so each is fetched by itself and packed tightly
    // for the passes.
    const uchar* row = mask.constScanLine(y);
    for (int x = 0; x < width; ++x) coverage[static_cast<std::size_t>(y * width + x)] = row[x] / 255.0f;
  }
  const double deviation = sigma * scale;
  // A blur this far below a pixel would not show, and skipping it keeps a sigma of zero from
  // dividing zero by zero in the weights.
  if (deviation > 0.05) {
    const int half = static_cast<int>(std::ceil(3 * deviation));
    std::vector<float> kernel(static_cast<std::size_t>(2 * half + 1));
    float total = 0;
    for (int k = -half; k <= half; ++k) {
      const float weight = static_cast<float>(std::exp(-(k * k) / (2 * deviation * deviation)));
      kernel[static_cast<std::size_t>(k + half)] = weight;
      total += weight;
    }
    // With weights that add up to 1 the inside of a large shape keeps its full coverage.
    for (float& weight : kernel) weight /= total;
    // A Gaussian splits into a row pass and a column pass. At deviation 2 the kernel has 13
    // weights, so a pixel costs 26 reads instead of 169.
    gaussianPass(coverage, width, height, kernel, true);
    gaussianPass(coverage, width, height, kernel, false);
  }
  QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
  const double alpha = colour.alphaF();
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const double a = std::clamp(static_cast<double>(coverage[static_cast<std::size_t>(y * width + x)]), 0.0, 1.0) * alpha;
      row[x] = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), static_cast<int>(std::lround(a * 255))));
    }
  }
  // Drawing into `bounds` brings the device pixels back to points under the painter's transform.
  painter.drawImage(bounds, layer);
}

}  // namespace Orvanta
