#include "app/media-editor/adjust/VideoEditorEasingHandles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <array>
#include <cmath>

namespace Orvanta {

namespace {

constexpr double insetX = 10;
constexpr double insetY = 8;
constexpr double handleBox = 20;
constexpr double handleDot = 7;

QSizeF plotExtent(QSizeF size) { return {std::max(size.width() - 2 * insetX, 1.0), std::max(size.height() - 2 * insetY, 1.0)}; }

double unit(double value) { return value <= 0 ? 0 : value > 1 ? 1 : value; }

QString handleName(VideoEditorEasingHandle handle) {
  return handle == VideoEditorEasingHandle::outgoing ? QObject::tr("Outgoing easing handle")
                                                     : QObject::tr("Incoming easing handle");
}

// Each handle is its own element for assistive tools, named for its role.
class EasingHandleAccessible : public QAccessibleInterface {
 public:
  EasingHandleAccessible(VideoEditorEasingHandles* view, VideoEditorEasingHandle handle) : view_(view), handle_(handle) {}
  bool isValid() const override { return view_; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? handleName(handle_) : QString(); }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!view_) return {};
    const QPointF centre = view_->mapToGlobal(view_->handleCentre(handle_));
    return QRectF(centre.x() - handleBox / 2, centre.y() - handleBox / 2, handleBox, handleBox).toRect();
  }
  QAccessible::Role role() const override { return QAccessible::Graphic; }
  QAccessible::State state() const override { return {}; }

 private:
  QPointer<VideoEditorEasingHandles> view_;
  VideoEditorEasingHandle handle_;
};

class EasingHandlesAccessible : public QAccessibleWidget {
 public:
  explicit EasingHandlesAccessible(VideoEditorEasingHandles* view)
      : QAccessibleWidget(view, QAccessible::Graphic),
        handles_{new EasingHandleAccessible(view, VideoEditorEasingHandle::outgoing),
                 new EasingHandleAccessible(view, VideoEditorEasingHandle::incoming)} {
    for (auto* handle : handles_) QAccessible::registerAccessibleInterface(handle);
  }
  ~EasingHandlesAccessible() override {
    for (auto* handle : handles_) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(handle));
  }
  int childCount() const override { return 2; }
  QAccessibleInterface* child(int index) const override {
    return index >= 0 && index < 2 ? handles_[static_cast<std::size_t>(index)] : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < 2; ++i) {
      if (handles_[static_cast<std::size_t>(i)] == child) return i;
    }
    return -1;
  }

 private:
  std::array<QAccessibleInterface*, 2> handles_;
};

QAccessibleInterface* easingHandlesAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String("Orvanta::VideoEditorEasingHandles")) return nullptr;
  return new EasingHandlesAccessible(static_cast<VideoEditorEasingHandles*>(object));
}

}  // namespace

QPointF easingHandlePoint(QSizeF size, double u, double v) {
  const QSizeF plot = plotExtent(size);
  return {insetX + u * plot.width(), insetY + (1 - v) * plot.height()};
}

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
  static const bool installed = [] {
    QAccessible::installFactory(easingHandlesAccessible);
    return true;
  }();
  (void)installed;
  setObjectName(QStringLiteral("keyframeEasingHandles"));
  setFixedHeight(64);
  setToolTip(tr("Drag the handles to shape easing toward the next keyframe."));
}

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
      emit changed(easingHandleDragged(point_, handle, at, size()));
      return;
    }
  }
  QWidget::mousePressEvent(event);
}

void VideoEditorEasingHandles::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return QWidget::mouseMoveEvent(event);
  emit changed(easingHandleDragged(point_, *dragging_, event->position(), size()));
}

void VideoEditorEasingHandles::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  dragging_.reset();
  emit ended();
}

}  // namespace Orvanta
