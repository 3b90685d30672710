#pragma once
// The loop range over the ruler: a thin band from its In to its Out point
// with a handle at each end. Dragging a handle moves that end, from where
// it stood when the drag began, kept within the timeline and at least a
// frame (or the range's own shorter length) from the other end; each drag
// is one undo step. Assistive technology steps an end by one frame.
//
// Owner: the timeline area; the band draws, the two handles are its
// siblings so the rest of the ruler still scrubs. Thread: main thread.
// Failures: an end the model finds invalid is ignored by it.
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>

#include "app/interfaces/media-editor/VideoEditorRecords.h"

namespace Orvanta {

class VideoEditorModel;

// The range a handle drag of dx points asks for, from the range the drag
// began with.
std::pair<double, double> loopBandDragRange(const VideoEditorLoopRange& origin, bool isIn, double dx,
                                            double pointsPerSecond, double duration, double frame);

class VideoEditorLoopBandHandle;

class VideoEditorLoopBand : public QWidget {
  Q_OBJECT

 public:
  static constexpr double bandHeight = 12;
  static constexpr double handleWidth = 7;
  static constexpr double handleHeight = 16;

  // The handles are made in `parent` beside the band.
  VideoEditorLoopBand(VideoEditorModel& editor, QWidget* parent);

  void setPointsPerSecond(double pointsPerSecond);
  void setAccent(const QColor& accent);
  // Follows the model's loop range: the band and handles show only while there is one.
  void refresh();
  VideoEditorLoopBandHandle* handle(bool isIn) const { return isIn ? in_ : out_; }
  double pointsPerSecond() const { return pointsPerSecond_; }
  QColor accent() const { return accent_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  VideoEditorModel& editor_;
  double pointsPerSecond_ = 1;
  QColor accent_ = Qt::cyan;
  VideoEditorLoopBandHandle* in_;
  VideoEditorLoopBandHandle* out_;
};

class VideoEditorLoopBandHandle : public QWidget {
  Q_OBJECT

 public:
  VideoEditorLoopBandHandle(VideoEditorModel& editor, VideoEditorLoopBand& band, bool isIn, QWidget* parent);
  bool isIn() const { return isIn_; }
  // One frame later (+1) or earlier (−1), one undo step each.
  void adjust(int direction);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void endDrag();

  QPointer<VideoEditorModel> editor_;
  VideoEditorLoopBand& band_;
  bool isIn_;
  std::optional<double> pressX_;
  std::optional<VideoEditorLoopRange> dragOrigin_;
};

}  // namespace Orvanta
