#pragma once
// A clip's level automation: where its points fall in the clip's own time,
// which point a drag takes, the point "At playhead" adds or picks, and the
// graph that draws the level curve, the points and the playhead line.
// The graph only reports; the sound panel writes the clip through the model.
//
// Thread: main thread.
#include <QColor>
#include <QUuid>
#include <QWidget>

#include <optional>

#include "app/interfaces/media-editor/VideoEditorRecords.h"

namespace Orvanta {

// The clip's length on its own timeline (after trim and speed); 0 without
// segments.
double automationClipLength(const VideoEditorClip& clip);
// A point's place on the clip's own timeline.
double automationPointTime(const VideoEditorClip& clip, const VideoEditorVolumePoint& point);
// The source time at a clip time.
double automationSourceTime(const VideoEditorClip& clip, double clipTime);
// Inside the trimmed source window, both ends included: only these get a
// handle and can be dragged.
bool automationPointShown(const VideoEditorClip& clip, const VideoEditorVolumePoint& point);
// The shown point whose x lies nearest to `x` in a graph `width` wide; on a
// tie the earlier point.
std::optional<QUuid> automationPointNear(const VideoEditorClip& clip, const VideoEditorSound& sound, double x,
                                         double width);
// The sound after "At playhead" at clip time `clipTime` (clamped to the
// clip): an empty automation first gets 100 % at both ends of the window;
// a point within 0.0001 s is picked, else one is added on the curve.
// `picked` is the point to select.
VideoEditorSound soundWithPointAt(const VideoEditorClip& clip, VideoEditorSound sound, double clipTime, QUuid& picked);
// The playhead line's x in a graph `width` wide, none outside the clip.
std::optional<double> automationCursorX(double localTime, double length, double width);

class VideoEditorLevelAutomationGraph : public QWidget {
  Q_OBJECT
 public:
  static constexpr double padding = 4;
  static constexpr double plotHeight = 82;

  explicit VideoEditorLevelAutomationGraph(QWidget* parent = nullptr);
  void setClip(const VideoEditorClip& clip);
  void setSelected(const std::optional<QUuid>& point);
  // The playhead on the clip's own timeline, none when not known.
  void setPlayhead(std::optional<double> localTime);
  void setColors(const QColor& ink, const QColor& accent);
  const QColor& accent() const { return accent_; }

  const VideoEditorClip& clip() const { return clip_; }
  std::optional<QUuid> draggingPoint() const { return dragging_; }
  std::optional<double> cursorX() const;
  // The area inside the padding, in the widget's coordinates.
  QRectF plotArea() const;

 signals:
  // A drag's first move chose `point` (none when no point is shown).
  void pointChosen(const std::optional<QUuid>& point);
  void pointDragged(const QUuid& point, double sourceTime, double gain);
  void dragEnded();
  // An assistive tool chose the point.
  void pointPicked(const QUuid& point);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void drag(const QPointF& at);

  VideoEditorClip clip_;
  std::optional<QUuid> selected_;
  std::optional<double> playhead_;
  QColor ink_ = Qt::white;
  QColor accent_ = QColor(0x0A, 0x84, 0xFF);
  std::optional<QPointF> pressedAt_;
  std::optional<QUuid> dragging_;
};

}  // namespace Orvanta
