#pragma once
// One track's lane of the timeline: its clip blocks (title, duration, the
// thumbnails or waveform, the level with its mute button, the trim grips), the
// gaps between them, and the gestures on them: click selection, moves,
// trims of either end, the split tool's click, and drops of files or of a
// clip dragged inside this program. The lane edits nothing itself: every
// gesture goes out through its callbacks.
//
// Owner: the timeline area. Thread: main thread only.
// Failures: a clip that vanishes while dragged, or the lane going away, ends
// the drag as committed; drops it cannot read are refused.
#include <QColor>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "app/interfaces/media-editor/VideoEditorControlling.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/rendering/VideoEditorLaneLayout.h"
#include "app/media-editor/timeline/VideoEditorTimelineKeyframes.h"
#include "app/media-editor/timeline/VideoEditorTimelineStrips.h"
#include "app/media-editor/timeline/VideoEditorTimelineViewport.h"

class QMenu;

namespace Orvanta {

// The in-app clip drag's payload type; its data is "videoEditorClip:" and the id.
inline const QString videoEditorClipMimeType = QStringLiteral("application/x-orvanta-video-editor-clip");
// The clip a payload names; null for anything else.
QUuid clipIDFromPayload(const QByteArray& payload);

// The colour at `opacity`, as the timeline's blocks draw in it.
QColor timelineTint(QColor color, double opacity);

// Lanes stand this far apart; a move's vertical drag counts in them.
constexpr double videoEditorLanePitch = 80;
constexpr double videoEditorLaneHeight = 72;
constexpr double videoEditorClipBlockHeight = 66;

// Lanes from a vertical drag, halves away from zero; 0 when not finite.
int laneTrackOffset(double dy);

enum class VideoEditorTrimEdge { leading, trailing };

// The absolute trim a handle drag asks for: the edge's source time moved by
// dx points of timeline through the clip's whole-source time map, so a clip
// at twice the speed trims two source seconds per timeline second. The new
// trimStart (leading) or trimEnd (trailing), within 0...sourceDuration.
double trimRequest(VideoEditorTrimEdge edge, double initialValue, double sourceDuration,
                   const VideoEditorTimeMap& fullTimeMap, double dx, double pointsPerSecond);

// A font made smaller, down to `smallest` of its size, until
// `text` fits `width`; a text still too long is then cut by its drawer.
QFont shrunkToFit(QFont font, const QString& text, double width, double smallest);

// The level control of a block whose grips are `handle` wide: the mute
// button's 18-point frame, then 1 apart the level text `levelWidth` wide,
// ending 7 before the content's end and 8 above the block's bottom. When the
// two do not fit the content, the text is left out and the button stands
// alone at that end.
struct VideoEditorLevelControl {
  QRectF button;
  bool showsLevel = false;
};
VideoEditorLevelControl levelControl(const QRectF& block, double handle, double levelWidth);

// A block's labels: the title row over the info row, 5 apart, the stack
// centred in the block's content (between its grips), 7 in from its sides.
struct VideoEditorBlockLabelRows {
  QRectF title;
  QRectF info;
};
VideoEditorBlockLabelRows blockLabelRows(const QRectF& content, double titleHeight, double infoHeight);

// Width of a block: its timeline length at the scale, at least 1 point; the
// grip zones at each end, min(width / 3, 18).
double clipBlockWidth(double duration, double pointsPerSecond);
double clipHandleWidth(double blockWidth);

class VideoEditorTimelineLane : public QWidget {
  Q_OBJECT

 public:
  using MoveDraft = VideoEditorModel::MoveDraft;
  using TrimDraft = VideoEditorModel::TrimDraft;
  struct Callbacks {
    std::function<void(const QUuid&)> onSelect;
    std::function<std::optional<MoveDraft>(const QUuid&, QSizeF translation)> onMovePreview;
    std::function<void()> onMoveEnded;
    // A move carried past the timeline's leading edge (over the track
    // headers) becomes a drag of the clip; the move so far is dropped.
    std::function<void()> onMoveCancelled;
    std::function<std::optional<TrimDraft>(double value, const QUuid&)> onTrimStart;
    std::function<std::optional<TrimDraft>(double value, const QUuid&)> onTrimEnd;
    std::function<void()> onTrimEnded;
    std::function<void(const QUuid&)> onToggleMute;
    std::function<void(const QUuid&, double fraction)> onSplit;
    std::function<void(const QUuid&)> onSelectGap;
    // The gap's menu: "Delete gap" before that clip.
    std::function<void(const QUuid&)> onDeleteGap;
    std::function<void(const QList<QUrl>&, const QUuid& trackID, double seconds)> onImport;
    std::function<void(const QUuid&, double seconds, const QUuid& trackID)> onPlace;
    // The block's context menu, at a global position.
    std::function<void(const QUuid&, QPoint)> onContextMenu;
    // One frame earlier (−1) or later (+1), committed at once.
    std::function<void(const QUuid&, int step)> onNudge;
    std::function<void(const QUuid&)> onRemove;
    // A keyframe diamond of the selected clip clicked.
    std::function<void(const QUuid& keyframeID, VideoEditorKeyframeProperty, const QUuid& clipID)> onKeyframeSelect;
  };

  struct Contents {
    VideoEditorTrack track;
    // In timeline order.
    std::vector<VideoEditorClip> clips;
    std::optional<VideoEditorLaneLayout> layout;
    double trackWidth = 0;
    double pointsPerSecond = 1;
    QSet<QUuid> selectedClipIDs;
    QHash<QUuid, double> linkedMoveOffsets;
    int groupMoveTrackOffset = 0;
    VideoEditorTool tool = VideoEditorTool::select;
    QColor ink = Qt::white;
    QColor accent = Qt::cyan;
    // The palette's opaque surface, under each block's tint.
    QColor surface = QColor(28, 28, 30);
    double frameStep = 1.0 / 30;
    std::optional<QUuid> selectedGapBeforeClipID;
    // Where the timeline's content ends: a lane ending earlier marks the rest.
    double contentDuration = 0;
    bool audioMode = false;
    // The media each block's strips read, by clip.
    QHash<QUuid, QUrl> playbackURLs;
    // While a clip is trimmed or moved anywhere on the timeline.
    bool thumbnailsPaused = false;
    // The application's text size, as a factor of the blocks' label sizes.
    double fontScale = 1;
  };

  VideoEditorTimelineLane(Callbacks callbacks, QWidget* parent = nullptr);
  ~VideoEditorTimelineLane() override;

  // Repaints; a drag of a clip that is no longer here ends committed.
  void setContents(Contents contents);
  const Contents& contents() const { return contents_; }
  // Culls blocks to the range and scrolls while a drag nears its edges.
  void setViewport(VideoEditorTimelineViewport* viewport);

  // Where a clip's block stands now, in the lane (below or above its band
  // while moved to another track); empty when not laid out.
  QRectF blockRect(const QUuid& clipID) const;
  // The duration its info row shows: the trim's draft while trimmed, else the clip's.
  QString durationLabel(const QUuid& clipID) const;
  // The raised blocks that stand off this lane's band, for the layer above
  // the lanes, in this lane's coordinates.
  void paintLifted(QPainter& painter);
  // The layer they are drawn on, while it shows.
  QWidget* liftLayer() const { return lift_ && lift_->isVisible() ? lift_.data() : nullptr; }
  bool isDragging() const { return drag_.has_value(); }
  VideoEditorTimelineStrips& strips() { return *strips_; }

  // The blocks' actions without the pointer, as assistive technology runs
  // them: a nudge of a frame, an end trimmed a frame more (+1) or less (−1),
  // removal. Each selects an unselected clip first.
  void nudge(const QUuid& clipID, int step);
  void adjustTrim(const QUuid& clipID, VideoEditorTrimEdge edge, int direction);
  void removeClip(const QUuid& clipID);
  void selectClip(const QUuid& clipID);
  // As the block's mute button: selects, then mutes or unmutes.
  void toggleMute(const QUuid& clipID);
  // As a click on one of a selected clip's keyframe diamonds.
  void selectKeyframe(const QUuid& clipID, const QUuid& keyframeID, VideoEditorKeyframeProperty property);
  QRectF muteButtonRect(const QUuid& clipID) const;
  // The diamonds drawn on a selected clip's block; none for another clip.
  std::vector<VideoEditorTimelineDiamond> keyframeDiamonds(const QUuid& clipID) const;
  // The gap before a clip (drawn whenever the clip starts after the previous
  // one ends) and the clip after the gap under a point.
  QRectF gapRect(const QUuid& beforeClipID) const;
  std::optional<QUuid> gapAt(QPointF point) const;
  void fillGapMenu(QMenu& menu, const QUuid& beforeClipID);
  // The gap's length in seconds (0 for none) and, as a click on it, its selection.
  double gapSeconds(const QUuid& beforeClipID) const;
  void selectGap(const QUuid& beforeClipID);
  // The empty lane's "DROP FILES", else the area after the last clip with
  // the dashed box where the lane ends before the timeline does.
  struct TrailingArea {
    QRectF area;
    double gapLength = 0;
    bool empty = false;
  };
  TrailingArea trailingArea() const;
  // That dashed box, cut at the lane's end; empty when there is none.
  QRectF timelineGapRect() const;
  // The drop marker's x while something is dragged over the lane.
  std::optional<double> dropMarkerX() const { return dropX_; }
  // A drop's time at lane x: no snapping, never negative.
  static double dropTime(double x, double pointsPerSecond);
  // The clip's description for assistive technology: kind and duration.
  QString accessibleValue(const QUuid& clipID) const;
  // The clip of that id here, found through the layout's index; null when none.
  const VideoEditorClip* clip(const QUuid& id) const;
  // Counts setContents calls, so what is made from the contents knows when to make it again.
  quint64 contentsRevision() const { return contentsRevision_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool event(QEvent* event) override;

 private:
  enum class Part { content, title, mute, leadingHandle, trailingHandle };
  struct Hit {
    QUuid clipID;
    Part part = Part::content;
  };
  struct Drag {
    QUuid clipID;
    Part part = Part::content;
    QPointF pressPoint;
    bool started = false;
    // The trim's start, kept for the whole gesture.
    double initialValue = 0;
    double initialDuration = 0;
    double pointsPerSecond = 1;
    double sourceDuration = 0;
    VideoEditorTimeMap fullTimeMap;
    double moveOrigin = 0;
    // The content x under the press, so scrolling counts as movement.
    double pressContentX = 0;
    std::optional<MoveDraft> moveDraft;
    std::optional<TrimDraft> trimDraft;
  };

  // The selected clip's diamond under `point`, in the select tool.
  struct DiamondHit {
    QUuid clipID;
    QUuid keyframeID;
    VideoEditorKeyframeProperty property;
    QString help;
  };
  std::optional<DiamondHit> diamondAt(QPointF point) const;
  std::optional<Hit> hitAt(QPointF point) const;
  void updateDrag(QPointF globalPoint);
  void finishDrag();
  bool leftTheTimeline() const;
  void dragClipOut(const QUuid& clipID);
  void autoscroll();
  bool acceptsDrop(const QDropEvent* event) const;
  // The font at `size` layout points times the application's text size.
  void setLabelSize(QFont& font, double size) const;
  // The info row's and the level's font.
  QFont infoFont() const;
  double blockDuration(const VideoEditorClip& clip) const;
  // The clip's level control in its block, trailing in the content.
  VideoEditorLevelControl clipLevelControl(const QUuid& clipID, const QRectF& block) const;
  // Dragged, trimmed or carried by a group move: drawn over the neighbours.
  bool isRaised(const QUuid& clipID) const;
  QSet<QUuid> pinnedClipIDs() const;
  void paintBlock(QPainter& painter, const VideoEditorClip& clip, const VideoEditorVisibleRange& range);
  // The clip whose mute button is under the pointer.
  void setHoveredMute(std::optional<QUuid> clipID);
  // Shows the lift layer while a raised block stands off this lane's band.
  void refreshLift();
  void paintThumbnails(QPainter& painter, const VideoEditorClip& clip, const QRectF& inner,
                       const VideoEditorVisibleRange& range);
  void paintWaveform(QPainter& painter, const VideoEditorClip& clip, const QRectF& strip, const QColor& color);

  Callbacks callbacks_;
  Contents contents_;
  quint64 contentsRevision_ = 0;
  QPointer<VideoEditorTimelineViewport> viewport_;
  std::optional<Drag> drag_;
  std::optional<QUuid> hoveredMute_;
  QTimer autoscroll_;
  std::optional<double> dropX_;
  bool targeted_ = false;
  VideoEditorTimelineStrips* strips_ = nullptr;
  // Over every lane, for the blocks moved to another track; made on first need.
  QPointer<QWidget> lift_;
};

}  // namespace Orvanta
