#pragma once
// The timeline under the toolbar: a column of track headers (name, kind,
// mute, solo and lock, the track menu) beside a horizontally scrolled strip
// of the ruler with its marker pins and loop band, the playback scrubber and
// one lane per shown track, with the playhead over them. Rows the area has
// no room for scroll vertically, the headers with them. The zoomed scale
// comes from the area's width, the extent and the zoom; Ctrl+wheel and a
// pinch zoom it with the playhead kept in place.
//
// Owner: the workbench. Thread: main thread. Lanes are made or dropped only
// when the shown tracks change; every other change updates them in place.
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/media-editor/pipeline/VideoEditorTimelineScale.h"

class QLabel;
class QMenu;
class QScrollArea;

namespace Orvanta {

class HoverButton;

class AppModel;
class MediaTimelineRuler;
class VideoEditorLoopBand;
class VideoEditorModel;
class VideoEditorProgressBar;
class VideoEditorCaptionLane;
class VideoEditorTextTimelineLane;
class VideoEditorTimelineLane;
class VideoEditorTimelineViewport;
class VideoEditorTrackHeader;

// The playhead over the lanes: a red line with a round handle, 12 points
// wide around the playhead's x. In the select tool a drag seeks from the
// time the drag began by the pointer's travel over the timeline's content,
// through the editor's snapping and frame rounding, as one scrub; held near
// either end of the visible strip it scrolls the timeline. In the split
// tool clicks pass to the lanes. Nothing is drawn while the timeline has no
// length.
class VideoEditorTimelineCursor : public QWidget {
 public:
  VideoEditorTimelineCursor(VideoEditorModel& editor, VideoEditorTimelineViewport* viewport,
                            QWidget* parent = nullptr);
  ~VideoEditorTimelineCursor() override;
  // Places it for the zoom and the lanes' height.
  void place(double pointsPerSecond, int height);
  bool isDragging() const { return dragStart_.has_value(); }
  // The time a drag that began at `start` and travelled `dx` points seeks to.
  static double dragTime(const VideoEditorModel& editor, double start, double dx, double pointsPerSecond);
  static constexpr int boxWidth = 12;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // A global point's x in the timeline's content, the cursor's parent.
  double contentX(QPointF globalPoint) const;
  void seekBy(QPointF globalPoint);
  void autoscroll();
  void endDrag();

  VideoEditorModel& editor_;
  QPointer<VideoEditorTimelineViewport> viewport_;
  double pointsPerSecond_ = 1;
  std::optional<double> dragStart_;
  // The press's x in the timeline's content, so the strip scrolling under a
  // still pointer counts as travel.
  double pressX_ = 0;
  QTimer autoscroll_;
};

class VideoEditorTimelineArea : public QWidget {
  Q_OBJECT

 public:
  VideoEditorTimelineArea(AppModel& model, VideoEditorModel& editor, QWidget* parent = nullptr);
  ~VideoEditorTimelineArea() override;

  VideoEditorTimelineScale scale() const { return scale_; }
  VideoEditorTimelineLane* lane(const QUuid& trackID) const { return lanes_.value(trackID); }
  VideoEditorTrackHeader* trackHeader(const QUuid& trackID) const { return headers_.value(trackID); }
  MediaTimelineRuler* ruler() const { return ruler_; }
  VideoEditorTextTimelineLane* textLane() const { return textLane_; }
  VideoEditorCaptionLane* captionLane() const { return captionLane_; }
  QScrollArea* scrollArea() const { return scroll_; }
  QWidget* headerColumn() const { return headerColumn_; }
  VideoEditorTimelineViewport* viewport() const { return viewport_; }
  VideoEditorLoopBand* loopBand() const { return loopBand_; }
  VideoEditorTimelineCursor* cursor() const { return playhead_; }
  QLabel* captionsMark() const { return captionsMark_; }

  // The zoom commands: back to 1, and the selection over four fifths of the
  // lanes, scrolled to its start.
  void zoomToFit();
  void zoomToSelection();
  // Cleared by any control that wants the next edit to start a new step.
  std::function<void()> clearFocus;
  // Whether the playhead is kept in view while playing.
  bool followsPlayhead() const { return followsPlayhead_; }
  void setFollowsPlayhead(bool follows);

  // Every row; the area may be given less, down to the ruler and one lane.
  QSize sizeHint() const override;

 signals:
  void followsPlayheadChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void syncTracks();
  void relayout();
  void refreshLanes();
  void refreshTextLane();
  void placePlayhead();
  void zoomBy(double factor);
  void setZoom(double zoom);
  void onZoomChanged();
  void applyAppearance();
  void showClipMenu(const QUuid& clipID, QPoint globalPos);
  void seekAt(double x);

  AppModel& model_;
  VideoEditorModel& editor_;
  QWidget* headerColumn_;
  QWidget* headerContent_;
  QScrollArea* scroll_;
  QWidget* content_;
  MediaTimelineRuler* ruler_;
  QWidget* rulerMarks_;
  VideoEditorLoopBand* loopBand_;
  VideoEditorProgressBar* progress_;
  VideoEditorTextTimelineLane* textLane_;
  VideoEditorCaptionLane* captionLane_;
  HoverButton* textHeader_;
  QLabel* captionsMark_;
  VideoEditorTimelineCursor* playhead_;
  VideoEditorTimelineViewport* viewport_;
  std::vector<QUuid> trackOrder_;
  QHash<QUuid, VideoEditorTimelineLane*> lanes_;
  QHash<QUuid, VideoEditorTrackHeader*> headers_;
  VideoEditorTimelineScale scale_;
  int fullHeight_ = 0;
  double shownZoom_ = 1;
  double gestureStartZoom_ = 1;
  bool scrubbing_ = false;
  bool followsPlayhead_ = true;
};

// One track's header: its name and kind (a click selects the track), the
// mute, solo and lock flags, and the track menu.
class VideoEditorTrackHeader : public QWidget {
  Q_OBJECT

 public:
  VideoEditorTrackHeader(AppModel& model, VideoEditorModel& editor, QUuid trackID, QWidget* parent = nullptr);
  void refresh();
  QWidget* flagButton(const QString& flag) const;
  // The track menu's entries, enabled as the track count allows.
  void fillMenu(QMenu& menu);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  AppModel& model_;
  VideoEditorModel& editor_;
  QUuid trackID_;
  QWidget* name_;
};

}  // namespace Orvanta
