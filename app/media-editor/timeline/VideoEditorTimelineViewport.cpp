#include "app/media-editor/timeline/VideoEditorTimelineViewport.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace Orvanta {

double timelineAutoscrollStep(double d, double width) {
  constexpr double zone = 36;
  constexpr double fastest = 18;
  if (!std::isfinite(d)) return 0;
  if (d < zone) return -std::min((zone - d) * 0.5, fastest);
  if (d > width - zone) return std::min((d - (width - zone)) * 0.5, fastest);
  return 0;
}

VideoEditorTimelineViewport::VideoEditorTimelineViewport(QObject* parent) : QObject(parent) {}

void VideoEditorTimelineViewport::attach(QAbstractScrollArea* area) {
  if (area == nullptr || area == area_) return;
  if (area_) {
    disconnect(scrolled_);
    if (areaViewport_) areaViewport_->removeEventFilter(this);
  }
  area_ = area;
  areaViewport_ = area->viewport();
  scrolled_ = connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                      [this] { publishVisibleRange(); });
  // A wider or narrower window moves the right end without a scroll.
  area->viewport()->installEventFilter(this);
  publishVisibleRange();
}

bool VideoEditorTimelineViewport::eventFilter(QObject* watched, QEvent* event) {
  // Compared by the viewport's own pointer: the area may be half destroyed
  // when its children's last events arrive.
  if (event->type() == QEvent::Resize && areaViewport_ && watched == areaViewport_) publishVisibleRange();
  return QObject::eventFilter(watched, event);
}

void VideoEditorTimelineViewport::publishVisibleRange() {
  // Views that read the range repaint: never from inside the scroll bar's
  // own change, and once for all the moves of one turn.
  if (!area_ || publishing_) return;
  publishing_ = true;
  QTimer::singleShot(0, this, [this] {
    publishing_ = false;
    if (!area_) return;
    const double lower = area_->horizontalScrollBar()->value();
    const VideoEditorVisibleRange range{lower, lower + area_->viewport()->width()};
    if (range == visibleRange_) return;
    visibleRange_ = range;
    emit visibleRangeChanged();
  });
}

void VideoEditorTimelineViewport::scrollToX(double x) {
  if (!area_) return;
  QScrollBar* bar = area_->horizontalScrollBar();
  // The bar's maximum is the content's width less the visible width, or 0.
  const double target = std::clamp(std::isnan(x) ? 0.0 : x, 0.0, double(std::max(bar->maximum(), 0)));
  bar->setValue(int(std::lround(target)));
}

void VideoEditorTimelineViewport::keepInView(double x) {
  const double width = visibleRange_.upper - visibleRange_.lower;
  if (x < visibleRange_.lower || x > visibleRange_.upper - 24) scrollToX(x - width * 0.2);
}

void VideoEditorTimelineViewport::rescale(double oldScale, double newScale, double anchorX) {
  const double width = visibleRange_.upper - visibleRange_.lower;
  double offset = anchorX - visibleRange_.lower;
  offset = std::isnan(offset) ? 0.0 : std::clamp(offset, 0.0, std::max(width, 0.0));
  // The content takes its new width first.
  QTimer::singleShot(0, this, [this, oldScale, newScale, anchorX, offset] {
    scrollToX(anchorX * newScale / oldScale - offset);
  });
}

}  // namespace Orvanta
