#pragma once
// The small curve editor of an eased keyframe: its easing toward the next
// keyframe drawn in a unit square, with the outgoing (x1, y1) and incoming
// (x2, y2) handles to drag. It never touches the model: each drag position
// is reported as an edited copy of the keyframe, and the drag's end once.
// The outgoing handle never passes the incoming one to the right or above,
// nor the incoming the outgoing to the left or below.
//
// Owner: the keyframe graph. Thread: main thread.
#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <optional>

#include "app/interfaces/media-editor/VideoEditorRecords.h"

namespace Orvanta {

enum class VideoEditorEasingHandle { outgoing, incoming };

// Where the unit point (u, v) lies in an area of `size` (inset 10 points
// left and right, 8 top and bottom; v grows upwards).
QPointF easingHandlePoint(QSizeF size, double u, double v);
// The keyframe after a drag of `handle` to `location` in an area of `size`.
VideoEditorKeyframe easingHandleDragged(const VideoEditorKeyframe& point, VideoEditorEasingHandle handle,
                                        QPointF location, QSizeF size);

class VideoEditorEasingHandles : public QWidget {
  Q_OBJECT
 public:
  explicit VideoEditorEasingHandles(QWidget* parent = nullptr);
  void setKeyframe(const VideoEditorKeyframe& point);
  void setColors(const QColor& ink, const QColor& tint);
  const VideoEditorKeyframe& keyframe() const { return point_; }
  // The handle's centre in the widget.
  QPointF handleCentre(VideoEditorEasingHandle handle) const;

 signals:
  void changed(const VideoEditorKeyframe& edited);
  void ended();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  VideoEditorKeyframe point_;
  QColor ink_ = Qt::white;
  QColor tint_ = QColor(0x0A, 0x84, 0xFF);
  std::optional<VideoEditorEasingHandle> dragging_;
};

}  // namespace Orvanta
