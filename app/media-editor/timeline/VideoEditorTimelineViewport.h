#pragma once
// Which part of the horizontally scrolled timeline is on screen, and the
// handle through which the timeline's views scroll it. The timeline's
// content x is time × points per second.
//
// Owner: the editor view, for its whole life; the scroll area is its host's
// and is held weakly. Thread: main thread only.
// Failures: without a scroll area (or once it has gone) scrolling does
// nothing and the range keeps its last value.
#include <QAbstractScrollArea>
#include <QObject>
#include <QPointer>

#include <limits>



namespace Orvanta {

// Content x, in points. The default is everything, so that a view outside
// any timeline treats every x as visible.
struct VideoEditorVisibleRange {
  double lower = -std::numeric_limits<double>::max();
  double upper = std::numeric_limits<double>::max();
  bool operator==(const VideoEditorVisibleRange&) const = default;
};

// The autoscroll step of one tick for a pointer d points right of the visible
// left edge of a view `width` wide: half its depth into the 36-point zone at
// either end, at most 18; 0 in between.
double timelineAutoscrollStep(double d, double width);

class VideoEditorTimelineViewport : public QObject {
  Q_OBJECT

 public:
  explicit VideoEditorTimelineViewport(QObject* parent = nullptr);

  // 0...1200 until a scroll area reports its own.
  VideoEditorVisibleRange visibleRange() const { return visibleRange_; }

  // Follows the area's horizontal scrolling, published one event-loop turn
  // after it moved (never inside the scroll bar's own signal), and only
  // when a bound changed. Attaching
  // the area already followed changes nothing; another replaces it.
  void attach(QAbstractScrollArea* area);
  QAbstractScrollArea* scrollArea() const { return area_; }

  // Puts the visible left edge at x, within 0...content width − visible width.
  void scrollToX(double x);
  // Scrolls only when x is left of the range or within 24 points of its
  // right end; then x stands a fifth of the visible width from the left.
  void keepInView(double x);
  // After a zoom from oldScale to newScale: the anchor (its x at the old
  // scale) keeps its distance from the left edge, one turn later.
  void rescale(double oldScale, double newScale, double anchorX);

 signals:
  void visibleRangeChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void publishVisibleRange();

  VideoEditorVisibleRange visibleRange_{0, 1200};
  QPointer<QAbstractScrollArea> area_;
  QPointer<QWidget> areaViewport_;
  QMetaObject::Connection scrolled_;
  bool publishing_ = false;
};

}  // namespace Orvanta
