#pragma once
// The keyframe section of a clip's inspector: a divider, "KEYFRAMES", the
// crop-pan graph (a video clip outside audio mode) and the speed graph
// (always). It only decides which graphs show and what they are given;
// the speed graph keeps its own state whether or not the pan graph shows,
// and the pan graph starts afresh each time it is shown anew.
//
// Owner: the inspector column. Thread: main thread.
#include <QColor>
#include <QWidget>

#include "app/interfaces/media-editor/VideoEditorRecords.h"

class QFrame;
class QLabel;

namespace Orvanta {

class VideoEditorKeyframeGraph;
class VideoEditorModel;

class VideoEditorKeyframeInspector : public QWidget {
  Q_OBJECT
 public:
  explicit VideoEditorKeyframeInspector(VideoEditorModel& editor, QWidget* parent = nullptr);
  void setClip(const VideoEditorClip& clip, bool audioOnly);
  void setAppearance(const QColor& ink, const QColor& accent, double fontScale);

  VideoEditorKeyframeGraph* panGraph() const { return pan_; }
  VideoEditorKeyframeGraph* speedGraph() const { return speed_; }
  QLabel* header() const { return header_; }

 private:
  QFrame* divider_;
  QLabel* header_;
  VideoEditorKeyframeGraph* pan_;
  VideoEditorKeyframeGraph* speed_;
  bool panShown_ = false;
};

}  // namespace Orvanta
