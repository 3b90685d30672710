/*
 * Converts between source time and a clip's own timeline, and uses this to draw, pick and drag
 * volume points. Points are stored in source time, so an x on the graph comes from
 * automationPointTime and a pointer position goes back through automationSourceTime. The widget
 * keeps a copy of the clip and does not edit it: a press emits pointChosen and, if a point was
 * found, pointDragged; moves emit pointDragged and the release dragEnded. A dragged point moves on
 * screen once setClip brings in the changed clip.
 */
#include "app/media-editor/adjust/VideoEditorLevelAutomation.h"

#include <QAccessibleActionInterface>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/media-editor/adjust/VideoEditorPlotAccessible.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"

namespace Orvanta {

namespace {

// Gain at the top edge of the plot, and the highest gain a drag can ask for.
constexpr double maxGain = 3;
constexpr std::size_t maxPoints = 64;

// Gain 0 lies on the bottom edge and maxGain on the top, as y grows downwards. At height 82, gain
// 1 gives 82 * (1 - 1/3), about 54.7. drag() computes the inverse, so the two must change
// together.
double gainY(double gain, double height) { return height * (1 - gain / maxGain); }

// One automation point for assistive tools: its clip time as the label, its
// level as the value, and a press that selects it.
class LevelPointAccessible : public VideoEditorPlotPointAccessible<VideoEditorLevelAutomationGraph>,
                             public QAccessibleActionInterface {
 public:
  using VideoEditorPlotPointAccessible::VideoEditorPlotPointAccessible;
  // A new clip may have fewer points than when this interface was made, so validity is tested on
  // each call, not stored.
  bool isValid() const override { return point() != nullptr; }
  QString text(QAccessible::Text t) const override {
    const VideoEditorVolumePoint* at = point();
    if (at == nullptr) return {};
    if (t == QAccessible::Name) {
      return QObject::tr("Level point at %1 seconds")
          .arg(QLocale().toString(automationPointTime(plot_->clip(), *at), 'f', 2));
    }
    if (t == QAccessible::Value) {
      // Drops the fraction instead of rounding: a gain of 1.239 reads as 123 percent.
      return QObject::tr("%1 percent").arg(static_cast<qlonglong>(std::trunc(at->gain * 100)));
    }
    return {};
  }
  QRect rect() const override {
    const VideoEditorVolumePoint* at = point();
    if (at == nullptr) return {};
    const QRectF area = plot_->plotArea();
    const double length = automationClipLength(plot_->clip());
    // Same mapping as paintEvent, with the plot's offset added because no painter translation
    // applies here. The 0.001 floor avoids dividing by zero for a clip without length.
    const QPointF centre(area.left() + area.width() * automationPointTime(plot_->clip(), *at) / std::max(length, 0.001),
                         area.top() + gainY(at->gain, area.height()));
    return QRect(plot_->mapToGlobal(centre.toPoint()) - QPoint(3, 3), QSize(7, 7));
  }
  QAccessible::Role role() const override { return QAccessible::Button; }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    // Emits pointPicked rather than pointChosen, so a press from an assistive tool selects without
    // starting a drag.
    if (const VideoEditorVolumePoint* at = point(); at != nullptr && name == pressAction()) {
      emit plot_->pointPicked(at->id);
    }
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // Looks the point up by index each time. The pointer refers into the widget's own clip, so it
  // must not be kept across a setClip.
  const VideoEditorVolumePoint* point() const {
    if (!plot_) return nullptr;
    const auto& points = plot_->clip().sound.volumePoints;
    return index_ < points.size() ? &points[index_] : nullptr;
  }
};

class LevelGraphAccessible : public VideoEditorPlotAccessible {
 public:
  explicit LevelGraphAccessible(VideoEditorLevelAutomationGraph* graph) : VideoEditorPlotAccessible(graph) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return QObject::tr("Level automation");
    return QAccessibleWidget::text(t);
  }
  // Counts the stored points, since the index given to makePoint is a position in volumePoints.
  int childCount() const override { return static_cast<int>(graph()->clip().sound.volumePoints.size()); }

 private:
  QAccessibleInterface* makePoint(std::size_t index) const override { return new LevelPointAccessible(graph(), index); }
  VideoEditorLevelAutomationGraph* graph() const { return static_cast<VideoEditorLevelAutomationGraph*>(widget()); }
};

}  // namespace

double automationClipLength(const VideoEditorClip& clip) { return timelineLength(clip.timeMap); }

double automationPointTime(const VideoEditorClip& clip, const VideoEditorVolumePoint& point) {
  return timelineTimeAt(clip.timeMap.fullSegments, point.sourceTime, clip.timeMap.origin);
}

double automationSourceTime(const VideoEditorClip& clip, double clipTime) {
  return sourceTimeAt(clip.timeMap.segments, clipTime);
}

// With sourceDuration 10, trimStart 2 and trimEnd 3 the window runs from 2 to 7: a point at 7 is
// shown, one at 7.1 is not.
bool automationPointShown(const VideoEditorClip& clip, const VideoEditorVolumePoint& point) {
  return point.sourceTime >= clip.trimStart && point.sourceTime <= clip.sourceDuration - clip.trimEnd;
}

std::optional<QUuid> automationPointNear(const VideoEditorClip& clip, const VideoEditorSound& sound, double x,
                                         double width) {
  const double length = std::max(automationClipLength(clip), 0.001);
  std::optional<QUuid> nearest;
  double best = 0;
  for (const auto& point : sound.volumePoints) {
    if (!automationPointShown(clip, point)) continue;
    const double distance = std::abs(width * automationPointTime(clip, point) / length - x);
    // Distance is measured across only, so the height of the press plays no part. best means
    // nothing until nearest is set, hence the order of the test.
    if (!nearest || distance < best) {
      nearest = point.id;
      best = distance;
    }
  }
  return nearest;
}

// Works on its own copy of the sound, so nothing changes until the caller stores the result.
VideoEditorSound soundWithPointAt(const VideoEditorClip& clip, VideoEditorSound sound, double clipTime, QUuid& picked) {
  const double source = automationSourceTime(clip, std::clamp(clipTime, 0.0, automationClipLength(clip)));
  auto& points = sound.volumePoints;
  if (points.empty()) {
    // Both ends are seeded before the search below. If the clip time maps to trimStart, the search
    // then picks this new point instead of adding a third on top of it.
    points.push_back({QUuid::createUuid(), clip.trimStart, 1});
    points.push_back({QUuid::createUuid(), clip.sourceDuration - clip.trimEnd, 1});
  }
  if (const auto near = std::find_if(points.begin(), points.end(),
                                     [&](const auto& point) { return std::abs(point.sourceTime - source) < 0.0001; });
      near != points.end()) {
    picked = near->id;
    return sound;
  }
  // On the curve as it stands, so adding a point never changes the level.
  const double gain = gainAt(sound, source);
  // The id is made first so that picked and the stored point share it. The point goes to the end
  // of the list, whatever its time.
  picked = QUuid::createUuid();
  points.push_back({picked, source, gain});
  return sound;
}

std::optional<double> automationCursorX(double localTime, double length, double width) {
  // The negated range test also turns NaN into no line. Time 2 in a clip of length 8 and a width
  // of 200 gives x = 50.
  if (!(localTime >= 0 && localTime <= length)) return std::nullopt;
  return localTime / std::max(length, 0.001) * width;
}

VideoEditorLevelAutomationGraph::VideoEditorLevelAutomationGraph(QWidget* parent) : QWidget(parent) {
  installVideoEditorPlotAccessible<VideoEditorLevelAutomationGraph, LevelGraphAccessible>();
  // 82 plus 4 on either side makes 90, which leaves plotArea() exactly plotHeight high.
  setFixedHeight(static_cast<int>(plotHeight + 2 * padding));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void VideoEditorLevelAutomationGraph::setClip(const VideoEditorClip& clip) {
  // Compares the whole clip, so setting an unchanged one costs no repaint.
  if (clip == clip_) return;
  clip_ = clip;
  update();
}

void VideoEditorLevelAutomationGraph::setSelected(const std::optional<QUuid>& point) {
  if (point == selected_) return;
  selected_ = point;
  update();
}

void VideoEditorLevelAutomationGraph::setPlayhead(std::optional<double> localTime) {
  if (localTime == playhead_) return;
  playhead_ = localTime;
  update();
}

void VideoEditorLevelAutomationGraph::setColors(const QColor& ink, const QColor& accent) {
  if (ink == ink_ && accent == accent_) return;
  ink_ = ink;
  accent_ = accent;
  update();
}

std::optional<double> VideoEditorLevelAutomationGraph::cursorX() const {
  if (!playhead_) return std::nullopt;
  return automationCursorX(*playhead_, automationClipLength(clip_), plotArea().width());
}

QRectF VideoEditorLevelAutomationGraph::plotArea() const {
  return QRectF(rect()).adjusted(padding, padding, -padding, -padding);
}

void VideoEditorLevelAutomationGraph::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor ground = ink_;
  ground.setAlphaF(0.035F);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ground);
  painter.drawRoundedRect(QRectF(rect()), 7, 7);

  const QRectF area = plotArea();
  const double w = area.width();
  const double h = area.height();
  // From here on coordinates are local to the plot, so the padding is not added again below.
  painter.translate(area.topLeft());
  QColor grid = ink_;
  grid.setAlphaF(0.1F);
  painter.setPen(QPen(grid, 0.5));
  // The lines mark gains 3, 2, 1 and 0 from top to bottom; the thirds depend on maxGain being 3.
  for (double y : {0.0, h / 3, 2 * h / 3, h}) painter.drawLine(QPointF(0, y), QPointF(w, y));

  const double length = automationClipLength(clip_);
  QPainterPath curve;
  // 101 samples at even steps of clip time, each mapped to source time before the gain is read, so
  // the curve follows the clip's speed as well as its points.
  for (int i = 0; i <= 100; ++i) {
    const double f = i / 100.0;
    const QPointF at(w * f, gainY(gainAt(clip_.sound, automationSourceTime(clip_, f * length)), h));
    if (i == 0) {
      curve.moveTo(at);
    } else {
      curve.lineTo(at);
    }
  }
  painter.setPen(QPen(accent_, 1.5));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(curve);

  painter.setPen(Qt::NoPen);
  QColor handle = ink_;
  handle.setAlphaF(0.7F);
  for (const auto& point : clip_.sound.volumePoints) {
    if (!automationPointShown(clip_, point)) continue;
    painter.setBrush(point.id == selected_ ? accent_ : handle);
    const QPointF centre(w * automationPointTime(clip_, point) / std::max(length, 0.001), gainY(point.gain, h));
    painter.drawEllipse(centre, 3.5, 3.5);
  }

  if (const auto x = cursorX()) {
    QColor line = ink_;
    line.setAlphaF(0.25F);
    // Inside the plot's w × h, centred on its middle, not over the padding.
    painter.fillRect(QRectF(*x - 0.5, 0, 1, h), line);
  }
}

void VideoEditorLevelAutomationGraph::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A plain click counts as a drag: it moves the nearest point to it.
  pressedAt_ = event->position() - plotArea().topLeft();
  dragging_.reset();
  // The point is fixed at the press and kept by id, so dragging past another point does not switch
  // to that one.
  const auto chosen = automationPointNear(clip_, clip_.sound, pressedAt_->x(), plotArea().width());
  dragging_ = chosen;
  emit pointChosen(chosen);
  drag(event->position());
}

void VideoEditorLevelAutomationGraph::mouseMoveEvent(QMouseEvent* event) {
  if (pressedAt_) drag(event->position());
}

void VideoEditorLevelAutomationGraph::mouseReleaseEvent(QMouseEvent* event) {
  // pressedAt_ is set even when the press found no point, so dragEnded is emitted then too,
  // without any pointDragged before it.
  if (event->button() != Qt::LeftButton || !pressedAt_) return;
  pressedAt_.reset();
  dragging_.reset();
  emit dragEnded();
}

void VideoEditorLevelAutomationGraph::drag(const QPointF& at) {
  if (!dragging_) return;
  const QRectF area = plotArea();
  const QPointF local = at - area.topLeft();
  const double length = automationClipLength(clip_);
  // Clamping pins the point to an end of the clip when the pointer leaves the plot. At width 200
  // and length 8, x = 50 gives time 2, and x = -10 gives 0.
  const double time = std::clamp(local.x() / std::max(area.width(), 1.0) * length, 0.0, length);
  // Inverse of gainY: halfway down the plot gives (1 - 0.5) * 3 = 1.5.
  const double gain = std::clamp((1 - local.y() / std::max(area.height(), 1.0)) * maxGain, 0.0, maxGain);
  emit pointDragged(*dragging_, automationSourceTime(clip_, time), gain);
}

}  // namespace Orvanta
