#pragma once
// The caption lane at the top of the timeline: the project's cues as blocks
// at their times. A press on a cue selects it and moves the playhead to its
// start; a sideways drag of more than 2 points moves the whole cue at the
// release, its start snapped, its length kept. Text and exact times are the
// caption panel's.
//
// Owner: the timeline area (video mode, while captions exist). Thread: main
// thread.
#include <QColor>
#include <QWidget>

#include <optional>

#include "app/interfaces/media-editor/VideoEditorRecords.h"

namespace Orvanta {

class VideoEditorModel;

class VideoEditorCaptionLane : public QWidget {
  Q_OBJECT
 public:
  static constexpr int laneHeight = 30;

  explicit VideoEditorCaptionLane(VideoEditorModel& editor, QWidget* parent = nullptr);
  void setScale(double pointsPerSecond, double width);
  void setColors(const QColor& ink, const QColor& accent);
  // The cue under `seconds`: the last starting at or before it, if it has
  // not ended by then.
  static std::optional<VideoEditorCaption> captionAt(const std::vector<VideoEditorCaption>& captions, double seconds);
  QRectF blockRect(const VideoEditorCaption& caption) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  VideoEditorModel& editor_;
  double pointsPerSecond_ = 1;
  QColor ink_ = Qt::white;
  QColor accent_ = QColor(0x0A, 0x84, 0xFF);
  std::optional<VideoEditorCaption> held_;
  double pressX_ = 0;
};

}  // namespace Orvanta
