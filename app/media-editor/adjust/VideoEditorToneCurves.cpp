/*
 * Draws one tone curve at a time and turns presses, drags and assistive steps into signals,
 * leaving the stored curves as they are until setCurves() brings new ones. The setters store state
 * and ask for a repaint; paintEvent() and the accessible points read that same state. A press
 * fixes draggedPoint_, moves go through drag(), and the release clears it. Positions are taken
 * relative to plotArea(), so painting, hit testing and the accessible rectangles agree.
 */
#include "app/media-editor/adjust/VideoEditorToneCurves.h"

#include <QAccessibleActionInterface>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/media-editor/adjust/VideoEditorPlotAccessible.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/rendering/VideoEditorColorPass.h"

namespace Orvanta {

namespace {

// Leaves room for the dots: they have a radius of 3 and sit on the plot area's edge at output 0 or
// 1.
constexpr double padding = 5;
constexpr double pointStep = 0.025;

QString channelName(int channel) {
  switch (channel) {
    case 1: return QObject::tr("Red");
    case 2: return QObject::tr("Green");
    case 3: return QObject::tr("Blue");
    default: return QObject::tr("RGB");
  }
}

// One point of the plot for assistive tools: its input as the label, its
// output as the value, and a step up or down.
class CurvePointAccessible : public VideoEditorPlotPointAccessible<VideoEditorToneCurvePlot>,
                             public QAccessibleActionInterface {
 public:
  using VideoEditorPlotPointAccessible::VideoEditorPlotPointAccessible;
  QString text(QAccessible::Text t) const override {
    if (!plot_) return {};
    if (t == QAccessible::Name) return QObject::tr("Input %1 percent").arg(point() * 25);
    if (t == QAccessible::Value) {
      // Truncated, not rounded: an output of 0.567 reads as 56 percent.
      return QObject::tr("Output %1 percent").arg(static_cast<int>(std::trunc(plot_->output(point()) * 100)));
    }
    return {};
  }
  QRect rect() const override {
    if (!plot_) return {};
    const QRectF area = plot_->plotArea();
    // Five points split the width into four equal parts, and y is flipped because widget
    // coordinates grow downwards.
    const QPointF centre(area.left() + area.width() * point() / 4,
                         area.top() + area.height() * (1 - plot_->output(point())));
    return QRect(plot_->mapToGlobal(centre.toPoint()) - QPoint(3, 3), QSize(6, 6));
  }
  QAccessible::Role role() const override { return QAccessible::Slider; }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // Qt finds the actions through this cast; without it the step up and down could not be
    // reached.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
  void doAction(const QString& name) override {
    if (!plot_) return;
    // Sends a signed difference, not a new output, so the receiver does the adding and any
    // limiting.
    if (name == increaseAction()) emit plot_->pointStepped(point(), pointStep);
    if (name == decreaseAction()) emit plot_->pointStepped(point(), -pointStep);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  int point() const { return static_cast<int>(index_); }
};

class CurvePlotAccessible : public VideoEditorPlotAccessible {
 public:
  explicit CurvePlotAccessible(VideoEditorToneCurvePlot* plot) : VideoEditorPlotAccessible(plot) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return channelName(plot()->channel()) + QObject::tr(" tone curve");
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return 5; }

 private:
  QAccessibleInterface* makePoint(std::size_t index) const override { return new CurvePointAccessible(plot(), index); }
  VideoEditorToneCurvePlot* plot() const { return static_cast<VideoEditorToneCurvePlot*>(widget()); }
};

}  // namespace

// Starts with neutral curves so that painting and output() have a curve to index before the first
// setCurves().
VideoEditorToneCurvePlot::VideoEditorToneCurvePlot(QWidget* parent)
    : QWidget(parent), curves_(neutralColor().curves) {
  installVideoEditorPlotAccessible<VideoEditorToneCurvePlot, CurvePlotAccessible>();
  setFixedHeight(105 + 2 * static_cast<int>(padding));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void VideoEditorToneCurvePlot::setCurves(const std::vector<std::vector<double>>& curves) {
  if (curves == curves_) return;
  // Indexing by channel_ relies on four curves, so a list of another length is replaced by the
  // neutral set. The length of each inner curve is not checked here; output() copes with a short
  // one.
  curves_ = curves.size() == 4 ? curves : neutralColor().curves;
  update();
}

void VideoEditorToneCurvePlot::setChannel(int channel) {
  // Clamped before the comparison: a request for 7 counts as 3 and does nothing if 3 is already
  // shown.
  channel = std::clamp(channel, 0, 3);
  if (channel == channel_) return;
  channel_ = channel;
  update();
}

void VideoEditorToneCurvePlot::setColors(const QColor& ink, const QColor& accent) {
  if (ink == ink_ && accent == accent_) return;
  ink_ = ink;
  accent_ = accent;
  update();
}

QColor VideoEditorToneCurvePlot::curveColor() const {
  switch (channel_) {
    case 1: return QColor(0xFF, 0x3B, 0x30);
    case 2: return QColor(0x34, 0xC7, 0x59);
    case 3: return QColor(0x00, 0x7A, 0xFF);
    default: return accent_;
  }
}

double VideoEditorToneCurvePlot::output(int point) const {
  const auto& curve = curves_[std::size_t(channel_)];
  // A point the curve lacks falls back to the diagonal, where output equals input: point 3 gives
  // 0.75.
  return point >= 0 && point < static_cast<int>(curve.size()) ? curve[std::size_t(point)] : point * 0.25;
}

int VideoEditorToneCurvePlot::pointAt(double x, double width) {
  // Rounds to the nearest of the five points: at width 200, x = 60 gives 1.2 and so point 1, while
  // x = 75 gives 1.5 and so point 2. The clamp lets a press in the padding take an end point, and
  // the lower bound on the width avoids dividing by zero.
  return std::clamp(static_cast<int>(std::round(x / std::max(width, 1.0) * 4)), 0, 4);
}

double VideoEditorToneCurvePlot::outputAt(double y, double height) {
  // The top is 1 and the bottom 0: y = 21 of 105 gives 0.8. Dragging beyond the area holds the
  // output at its limit.
  return std::clamp(1 - y / std::max(height, 1.0), 0.0, 1.0);
}

QRectF VideoEditorToneCurvePlot::plotArea() const { return QRectF(rect()).adjusted(padding, padding, -padding, -padding); }

void VideoEditorToneCurvePlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto faded = [&](double opacity) {
    QColor colour = ink_;
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
  };
  painter.setPen(Qt::NoPen);
  painter.setBrush(faded(0.035));
  painter.drawRoundedRect(QRectF(rect()), 7, 7);

  const QRectF area = plotArea();
  const double w = area.width(), h = area.height();
  // From here on coordinates start at the plot area's corner; the background above had to be drawn
  // before this shift.
  painter.translate(area.topLeft());
  QPainterPath grid;
  for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    grid.moveTo(w * t, 0);
    grid.lineTo(w * t, h);
    grid.moveTo(0, h * t);
    grid.lineTo(w, h * t);
  }
  painter.strokePath(grid, QPen(faded(0.1), 0.5));
  QPen dashed(faded(0.15), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
  // Dash lengths count in pen widths, so a width of 1 gives dashes and gaps of 3. Flat caps keep
  // the dashes from growing into the gaps.
  dashed.setDashPattern({3, 3});
  painter.setPen(dashed);
  painter.drawLine(QPointF(0, h), QPointF(w, 0));

  const QColor colour = curveColor();
  const auto& curve = curves_[std::size_t(channel_)];
  QPainterPath line;
  line.moveTo(0, h * (1 - toneCurveValue(curve, 0)));
  // The curve is approximated by 128 short segments, so its bends between the five points show.
  for (int i = 1; i <= 128; ++i) {
    const double x = i / 128.0;
    line.lineTo(w * x, h * (1 - toneCurveValue(curve, x)));
  }
  painter.strokePath(line, QPen(colour, 1.5));
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  for (int i = 0; i < 5; ++i) painter.drawEllipse(QPointF(w * i / 4, h * (1 - output(i))), 3, 3);
}

void VideoEditorToneCurvePlot::drag(const QPointF& at) {
  const QRectF area = plotArea();
  // Needs draggedPoint_ to be set; the press sets it first and the move handler checks it.
  emit pointMoved(*draggedPoint_, outputAt(at.y() - area.top(), area.height()));
}

void VideoEditorToneCurvePlot::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const QRectF area = plotArea();
  // The point is chosen once, at the press, so drifting sideways does not jump to a neighbour. The
  // drag() that follows reports at once, so a plain click already moves the point.
  draggedPoint_ = pointAt(event->position().x() - area.left(), area.width());
  drag(event->position());
}

void VideoEditorToneCurvePlot::mouseMoveEvent(QMouseEvent* event) {
  if (draggedPoint_ && (event->buttons() & Qt::LeftButton)) drag(event->position());
}

void VideoEditorToneCurvePlot::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !draggedPoint_) return QWidget::mouseReleaseEvent(event);
  // Cleared before the signal, so a receiver that asks draggedPoint() finds no drag running. A
  // click without movement also ends in dragEnded().
  draggedPoint_.reset();
  emit dragEnded();
}

}  // namespace Orvanta
