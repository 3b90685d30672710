#pragma once
// The timeline's row of titles: one block per text clip at its start (at
// least 28 points wide), moved by a drag that snaps its start or end to the
// model's targets, trimmed by a handle at either end, and a context menu of
// fades, duplicate, unlink and remove. "ADD TEXT" while there is none. The
// lane edits nothing itself: every gesture goes out through its callbacks.
//
// Owner: the timeline area. Thread: main thread only.
#include <QColor>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "app/interfaces/media-editor/VideoEditorRecords.h"

namespace Orvanta {

class VideoEditorTimelineViewport;

// A move's start: p snapped, within 7 points, to a target (the clip's start)
// or to a target less the duration (its end); the nearest wins, a later one
// on a tie. Not finite or negative p is 0; targets that are not are skipped.
double snappedTextStart(double p, double duration, const std::vector<double>& targets, double pointsPerSecond,
                        bool snaps);
struct VideoEditorTextRange {
  double start = 0;
  double end = 0;
  bool operator==(const VideoEditorTextRange&) const = default;
};
// A trim's range: the moving edge by dx points, snapped to the nearest target
// within 7 points (the earlier on a tie), keeping 0.05 s and a start >= 0.
VideoEditorTextRange trimmedTextRange(VideoEditorTextRange range, bool isStart, double dx,
                                      const std::vector<double>& targets, double pointsPerSecond, bool snaps);

class VideoEditorTextTimelineLane : public QWidget {
  Q_OBJECT

 public:
  static constexpr int laneHeight = 36;
  struct Callbacks {
    std::function<void(const QUuid&)> onSelect;
    std::function<void(const QUuid&, double start)> onMove;
    std::function<std::vector<double>(const QUuid&, bool moving)> snapTargets;
    std::function<void(const QUuid&, double start, double end)> onTrim;
    std::function<void()> onTrimEnded;
    std::function<void(double seconds, const QUuid&)> onFadeIn;
    std::function<void(double seconds, const QUuid&)> onFadeOut;
    std::function<void(const QUuid&)> onDuplicate;
    std::function<void(const QUuid&)> onUnlink;
    std::function<void(const QUuid&)> onRemove;
    // Snapping is on and no modifier bypasses it now.
    std::function<bool()> snaps;
  };

  explicit VideoEditorTextTimelineLane(Callbacks callbacks, QWidget* parent = nullptr);
  ~VideoEditorTextTimelineLane() override;

  void setContents(std::vector<VideoEditorTextClip> clips, QSet<QUuid> selected, double trackWidth,
                   double pointsPerSecond, QColor ink, QColor accent);
  void setViewport(VideoEditorTimelineViewport* viewport);
  // The desktop's surface colour, under each block's tint.
  void setSurface(QColor surface);
  // The application's text size, as a factor of the lane's label sizes.
  void setFontScale(double scale);
  double fontScale() const { return fontScale_; }
  // Where a title's block stands now, in the lane.
  QRectF blockRect(const QUuid& id) const;
  // Where its two trim handles are drawn: the edges of this frame.
  QRectF handlesRect(const QUuid& id) const;
  // The help at a point: a trim handle's own, else the lane's.
  QString helpAt(QPointF point) const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  enum class Part { body, leading, trailing };
  struct Drag {
    QUuid id;
    Part part = Part::body;
    double pressX = 0;
    double pointsPerSecond = 1;
    VideoEditorTextRange range;
    std::vector<double> targets;
    std::optional<double> draftStart;
    std::optional<VideoEditorTextRange> draftRange;
  };
  const VideoEditorTextClip* clip(const QUuid& id) const;
  void updateDrag(double x);
  void finishDrag(std::optional<double> x);

  Callbacks callbacks_;
  std::vector<VideoEditorTextClip> clips_;
  QSet<QUuid> selected_;
  double trackWidth_ = 0;
  double pointsPerSecond_ = 1;
  double fontScale_ = 1;
  QColor ink_ = Qt::white;
  QColor accent_ = Qt::cyan;
  QColor surface_ = QColor(28, 28, 30);
  QPointer<VideoEditorTimelineViewport> viewport_;
  std::optional<Drag> drag_;
};

}  // namespace Orvanta
