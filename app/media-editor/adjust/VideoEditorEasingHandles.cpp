/*
 * Shows a cubic Bézier easing curve and turns mouse drags on its two control points into edited
 * keyframes. Painting, hit testing and the accessible rectangles place the handles through
 * easingHandlePoint(), and easingHandleDragged() is its inverse, with clamping. The widget doesn't
 * alter its own keyframe during a drag: the owner has to pass each copy from `changed` back
 * through setKeyframe() for the handle to follow the pointer. A left press picks the handle, moves
 * report it, and the left release clears it and emits `ended`.
 */
#include "app/media-editor/adjust/VideoEditorEasingHandles.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/media-editor/adjust/VideoEditorPlotAccessible.h"

namespace Orvanta {

namespace {

constexpr double insetX = 10;
constexpr double insetY = 8;
// The square that takes a press and that assistive tools are given: up to 10 points from the
// centre on either axis, well beyond the visible dot.
constexpr double handleBox = 20;
constexpr double handleDot = 7;

// The floor of 1 keeps the divisions in easingHandleDragged() valid when the area is smaller than
// its insets: a width of 15 would otherwise give -5.
QSizeF plotExtent(QSizeF size) { return {std::max(size.width() - 2 * insetX, 1.0), std::max(size.height() - 2 * insetY, 1.0)}; }

double unit(double value) { return value <= 0 ? 0 : value > 1 ? 1 : value; }

QString handleName(VideoEditorEasingHandle handle) {
  return handle == VideoEditorEasingHandle::outgoing ? QObject::tr("Outgoing easing handle")
                                                     : QObject::tr("Incoming easing handle");
}

// Each handle is its own element for assistive tools, named for its role:
// the outgoing one first.
class EasingHandleAccessible : public VideoEditorPlotPointAccessible<VideoEditorEasingHandles> {
 public:
  using VideoEditorPlotPointAccessible::VideoEditorPlotPointAccessible;
  QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? handleName(handle()) : QString(); }
  QRect rect() const override {
    if (!plot_) return {};
    // Accessible rectangles are in screen coordinates, hence the mapping from the widget.
    const QPointF centre = plot_->mapToGlobal(plot_->handleCentre(handle()));
    return QRectF(centre.x() - handleBox / 2, centre.y() - handleBox / 2, handleBox, handleBox).toRect();
  }
  QAccessible::Role role() const override { return QAccessible::Graphic; }

 private:
  VideoEditorEasingHandle handle() const {
    // Indices 0 and 1 are the two that childCount() allows.
    return index_ == 0 ? VideoEditorEasingHandle::outgoing : VideoEditorEasingHandle::incoming;
  }
};

class EasingHandlesAccessible : public VideoEditorPlotAccessible {
 public:
  explicit EasingHandlesAccessible(VideoEditorEasingHandles* view) : VideoEditorPlotAccessible(view) {}
  int childCount() const override { return 2; }

 private:
  QAccessibleInterface* makePoint(std::size_t index) const override {
    // The cast holds because the constructor accepts no other type of widget.
    return new EasingHandleAccessible(static_cast<VideoEditorEasingHandles*>(widget()), index);
  }
};

}  // namespace

// In an area of 220 by 64 the plot is 200 by 48, so (0.25, 0.75) lands at (10 + 50, 8 + 12) = (60,
// 20).
QPointF easingHandlePoint(QSizeF size, double u, double v) {
  const QSizeF plot = plotExtent(size);
  return {insetX + u * plot.width(), insetY + (1 - v) * plot.height()};
}

// Position is first clamped to the unit square, then against the other handle, which may be met
// but not crossed. In an area of 220 by 64, dragging the outgoing handle to (160, 20) gives u =
// 0.75 and v = 0.75; with the incoming one at (0.5, 1), x1 stops at 0.5 and y1 becomes 0.75. The
// rest of the keyframe is copied unchanged.
VideoEditorKeyframe easingHandleDragged(const VideoEditorKeyframe& point, VideoEditorEasingHandle handle,
                                        QPointF location, QSizeF size) {
  const QSizeF plot = plotExtent(size);
  const double u = unit((location.x() - insetX) / plot.width());
  const double v = unit(1 - (location.y() - insetY) / plot.height());
  VideoEditorKeyframe edited = point;
  if (handle == VideoEditorEasingHandle::outgoing) {
    edited.curve.x1 = std::min(u, point.curve.x2);
    edited.curve.y1 = std::min(v, point.curve.y2);
  } else {
    edited.curve.x2 = std::max(u, point.curve.x1);
    edited.curve.y2 = std::max(v, point.curve.y1);
  }
  return edited;
}

VideoEditorEasingHandles::VideoEditorEasingHandles(QWidget* parent) : QWidget(parent) {
  installVideoEditorPlotAccessible<VideoEditorEasingHandles, EasingHandlesAccessible>();
  setObjectName(QStringLiteral("keyframeEasingHandles"));
  setFixedHeight(64);
  setToolTip(tr("Drag the handles to shape easing toward the next keyframe."));
}

// Leaves the drag state alone, so an edited copy can be passed straight back in the middle of a
// drag.
void VideoEditorEasingHandles::setKeyframe(const VideoEditorKeyframe& point) {
  if (point == point_) return;
  point_ = point;
  update();
}

void VideoEditorEasingHandles::setColors(const QColor& ink, const QColor& tint) {
  if (ink == ink_ && tint == tint_) return;
  ink_ = ink;
  tint_ = tint;
  update();
}

QPointF VideoEditorEasingHandles::handleCentre(VideoEditorEasingHandle handle) const {
  const auto& c = point_.curve;
  return handle == VideoEditorEasingHandle::outgoing ? easingHandlePoint(size(), c.x1, c.y1)
                                                     : easingHandlePoint(size(), c.x2, c.y2);
}

void VideoEditorEasingHandles::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF start = easingHandlePoint(size(), 0, 0);
  const QPointF end = easingHandlePoint(size(), 1, 1);
  const QPointF out = handleCentre(VideoEditorEasingHandle::outgoing);
  const QPointF in = handleCentre(VideoEditorEasingHandle::incoming);
  QPainterPath curve(start);
  // The handles are the curve's control points, so it leaves the start towards the outgoing one
  // and reaches the end from the incoming one.
  curve.cubicTo(out, in, end);
  QPen pen(tint_, 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setMiterLimit(10);
  painter.strokePath(curve, pen);
  QColor guide = ink_;
  guide.setAlphaF(0.3F);
  QPen dashed(guide, 1);
  dashed.setDashPattern({2, 2});
  painter.setPen(dashed);
  painter.drawLine(start, out);
  painter.drawLine(end, in);
  painter.setPen(Qt::NoPen);
  painter.setBrush(tint_);
  // This order decides which dot lies on top; the search in mousePressEvent() runs the opposite
  // way to match it.
  for (const QPointF& centre : {out, in}) painter.drawEllipse(centre, handleDot / 2, handleDot / 2);
}

void VideoEditorEasingHandles::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const QPointF at = event->position();
  // The incoming handle is drawn last, so it lies on top where they meet.
  for (const auto handle : {VideoEditorEasingHandle::incoming, VideoEditorEasingHandle::outgoing}) {
    const QPointF centre = handleCentre(handle);
    if (std::abs(at.x() - centre.x()) <= handleBox / 2 && std::abs(at.y() - centre.y()) <= handleBox / 2) {
      dragging_ = handle;
      // The press already counts as a drag position: the handle's centre goes to the pointer.
      // Pressing 6 points right of the outgoing centre in a width of 220 raises x1 by 0.03, unless
      // the incoming handle stops it.
      emit changed(easingHandleDragged(point_, handle, at, size()));
      return;
    }
  }
  QWidget::mousePressEvent(event);
}

void VideoEditorEasingHandles::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return QWidget::mouseMoveEvent(event);
  // Uses the pointer's absolute position, not the distance moved, so rounding can't build up.
  // Points outside the widget are clamped to the plot's edge.
  emit changed(easingHandleDragged(point_, *dragging_, event->position(), size()));
}

void VideoEditorEasingHandles::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing another button leaves the drag running.
  if (!dragging_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  // Cleared before the signal, so the drag is already over when a slot runs. No further `changed`
  // is sent here; the last press or move gave the final position.
  dragging_.reset();
  emit ended();
}

}  // namespace Orvanta
