/*
 * Draws the loop range as a tinted strip and lets two handle widgets move its ends by mouse or by
 * assistive technology. The model owns the range: a handle works out a new one, hands it to
 * setLoopRange(), and the widgets move when loopRangeChanged brings refresh() round. The band
 * holds the scale and colour that the handles read back, so a change of either goes through the
 * band. A drag runs press, move, release, with a break in undo coalescing at its start and end.
 */
#include "app/media-editor/timeline/VideoEditorLoopBand.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/kit/controls/AccessibilityHidden.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"

namespace Orvanta {

namespace {

// One frame in seconds: a duration of 1001 over a timescale of 30000 gives about 0.0334.
double frameSeconds(const VideoEditorModel& editor) {
  const auto frame = frameDuration(editor.frameRate());
  return static_cast<double>(frame.value) / static_cast<double>(frame.timescale);
}

// Each handle reads as an adjustable control a screen reader steps by frames.
class LoopHandleAccessible final : public QAccessibleWidget {
 public:
  explicit LoopHandleAccessible(VideoEditorLoopBandHandle* handle)
      : QAccessibleWidget(handle, QAccessible::Slider), handle_(handle) {}
  QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
  void doAction(const QString& name) override {
    if (name == increaseAction()) handle_->adjust(1);
    if (name == decreaseAction()) handle_->adjust(-1);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  VideoEditorLoopBandHandle* handle_;
};

// Qt offers a factory the class name with its namespace, and the cast relies on that exact match.
// Returning null leaves other objects to the remaining factories.
QAccessibleInterface* loopHandleAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String("Orvanta::VideoEditorLoopBandHandle") && object && object->isWidgetType()) {
    return new LoopHandleAccessible(static_cast<VideoEditorLoopBandHandle*>(object));
  }
  return nullptr;
}

}  // namespace

// The delta is seconds: 50 points at 100 points per second is 0.5. With a range of 2 to 5 and a
// frame of 0.04, dragging In by 400 points asks for 6 and gets 4.96. The negated comparisons also
// catch NaN, which sends In to 0. For Out the shortest length is applied last, so it wins over the
// duration.
std::pair<double, double> loopBandDragRange(const VideoEditorLoopRange& origin, bool isIn, double dx,
                                            double pointsPerSecond, double duration, double frame) {
  const double delta = dx / std::max(std::isfinite(pointsPerSecond) ? pointsPerSecond : 1, 1.0);
  // The shortest length a drag leaves: a frame, or the range's own if shorter.
  const double shortest = std::min(origin.end - origin.start, frame);
  if (isIn) {
    double start = origin.start + delta;
    if (!(start >= 0)) start = 0;
    if (!(start < origin.end - shortest)) start = origin.end - shortest;
    return {start, origin.end};
  }
  double end = std::min(origin.end + delta, duration);
  if (std::isnan(end) || origin.start + shortest > end) end = origin.start + shortest;
  return {origin.start, end};
}

VideoEditorLoopBand::VideoEditorLoopBand(VideoEditorModel& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
  // Installed once per process, however many bands are made.
  static const bool installed = [] {
    QAccessible::installFactory(loopHandleAccessible);
    return true;
  }();
  (void)installed;
  setObjectName(QStringLiteral("videoEditorLoopBand"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The band is drawn; its two handles are the controls and carry the names.
  hideNewWidgetFromAccessibility(*this);
  // Made in `parent`, since children of the band would share its mouse transparency and never
  // receive a press.
  in_ = new VideoEditorLoopBandHandle(editor, *this, true, parent);
  out_ = new VideoEditorLoopBandHandle(editor, *this, false, parent);
  connect(&editor, &VideoEditorModel::loopRangeChanged, this, &VideoEditorLoopBand::refresh);
  refresh();
}

void VideoEditorLoopBand::setPointsPerSecond(double pointsPerSecond) {
  if (pointsPerSecond_ == pointsPerSecond) return;
  pointsPerSecond_ = pointsPerSecond;
  refresh();
}

// The handles read accent() when they paint, so they need repainting along with the band.
void VideoEditorLoopBand::setAccent(const QColor& accent) {
  if (accent_ == accent) return;
  accent_ = accent;
  update();
  in_->update();
  out_->update();
}

void VideoEditorLoopBand::refresh() {
  const auto& loop = editor_.loopRange();
  in_->setVisible(loop.has_value());
  out_->setVisible(loop.has_value());
  update();
  if (!loop) return;
  const double left = loop->start * pointsPerSecond_;
  const double width = std::max((loop->end - loop->start) * pointsPerSecond_, 1.0);
  // The handles live in the parent's coordinates, so the band's own position is added. For a loop
  // of 2 to 5 at 100 points per second, In sits at 200 and Out at 493, its right edge on the
  // band's end at 500.
  const QPoint offset = pos();
  in_->move(offset + QPoint(static_cast<int>(std::lround(left)), 0));
  out_->move(offset + QPoint(static_cast<int>(std::lround(left + width - handleWidth)), 0));
  in_->raise();
  out_->raise();
}

void VideoEditorLoopBand::paintEvent(QPaintEvent*) {
  const auto& loop = editor_.loopRange();
  if (!loop) return;
  QPainter painter(this);
  QColor fill = accent_;
  // A disabled loop stays visible, only fainter.
  fill.setAlphaF(loop->enabled ? 0.22F : 0.06F);
  const double width = std::max((loop->end - loop->start) * pointsPerSecond_, 1.0);
  painter.fillRect(QRectF(loop->start * pointsPerSecond_, (handleHeight - bandHeight) / 2, width, bandHeight), fill);
}

VideoEditorLoopBandHandle::VideoEditorLoopBandHandle(VideoEditorModel& editor, VideoEditorLoopBand& band, bool isIn,
                                                     QWidget* parent)
    : QWidget(parent), editor_(&editor), band_(band), isIn_(isIn) {
  setObjectName(isIn ? QStringLiteral("videoEditorLoopIn") : QStringLiteral("videoEditorLoopOut"));
  setAccessibleName(isIn ? tr("Loop In") : tr("Loop Out"));
  setFixedSize(static_cast<int>(VideoEditorLoopBand::handleWidth), static_cast<int>(VideoEditorLoopBand::handleHeight));
  setCursor(Qt::SizeHorCursor);
}

void VideoEditorLoopBandHandle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 2, 2);
  painter.fillPath(shape, band_.accent());
}

void VideoEditorLoopBandHandle::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Global, because the handle moves under the pointer during the drag and local positions would
  // shift with it.
  pressX_ = event->globalPosition().x();
}

void VideoEditorLoopBandHandle::mouseMoveEvent(QMouseEvent* event) {
  if (!pressX_ || !editor_) return;
  const double dx = event->globalPosition().x() - *pressX_;
  if (!dragOrigin_) {
    // Under one point of travel is still a click. Once the drag has begun this is no longer
    // checked, so the end can return to where it started.
    if (std::abs(dx) < 1) return;
    // The drag opens its own undo step, and every change counts from here.
    dragOrigin_ = editor_->loopRange();
    editor_->breakUndoCoalescing();
    if (!dragOrigin_) return;
  }
  // Worked out from the range at the start of the drag, not the current one, so clamping on one
  // move does not carry into the next.
  const auto [start, end] = loopBandDragRange(*dragOrigin_, isIn_, dx, band_.pointsPerSecond(), editor_->duration(),
                                              frameSeconds(*editor_));
  editor_->setLoopRange(start, end);
}

void VideoEditorLoopBandHandle::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  endDrag();
}

void VideoEditorLoopBandHandle::endDrag() {
  pressX_.reset();
  if (!dragOrigin_) return;
  dragOrigin_.reset();
  if (editor_) editor_->breakUndoCoalescing();
}

void VideoEditorLoopBandHandle::adjust(int direction) {
  if (!editor_) return;
  const auto loop = editor_->loopRange();
  if (!loop) return;
  // Not clamped: the model ignores a step that leaves the timeline.
  const double step = direction * frameSeconds(*editor_);
  // Breaking before and after keeps repeated steps from merging with each other or with a
  // neighbouring drag.
  editor_->breakUndoCoalescing();
  if (isIn_) {
    editor_->setLoopRange(loop->start + step, loop->end);
  } else {
    editor_->setLoopRange(loop->start, loop->end + step);
  }
  editor_->breakUndoCoalescing();
}

}  // namespace Orvanta
