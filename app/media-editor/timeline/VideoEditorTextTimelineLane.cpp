/*
 * Shows text clips as blocks on a timeline lane and turns mouse gestures into callbacks that move,
 * trim, select or edit them. The lane keeps a copy of the clips given to setContents() and does
 * not change it itself. A press opens a drag, moves update only its draft, and finishDrag()
 * reports the result once. blockRect() lays that draft over the clip's own times, and painting,
 * hit testing and help all go through it, so they agree on where a block is. Snapping and trimming
 * are plain functions in seconds, with the pointer's distance converted by the scale.
 */
#include "app/media-editor/timeline/VideoEditorTextTimelineLane.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "app/kit/dialogs/DestructiveMenuEntries.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/media-editor/timeline/VideoEditorTimelineLane.h"
#include "app/media-editor/timeline/VideoEditorTimelineViewport.h"
#include "app/platform/text/LiteralMnemonicText.h"

namespace Orvanta {

namespace {

constexpr double titleHeight = 30;
constexpr double titleTop = (VideoEditorTextTimelineLane::laneHeight - titleHeight) / 2;
constexpr double titleHandleWidth = 12;
// Leaves 4 points of body between the two 12-point ends, so even the shortest title can still be
// moved.
constexpr double titleMinimumWidth = 28;

// Negative, infinite and NaN times all become 0.
double atLeastZero(double value) { return std::isfinite(value) && value >= 0 ? value : 0; }
bool usable(double target) { return std::isfinite(target) && target >= 0; }

}  // namespace

// Either edge of the title may land on a target, but the result is its start. At 100 points per
// second the reach of 7 points is 0.07 s: a 2 s title proposed at 2.95 with a target at 5 would
// end at 4.95, so it starts at 3 instead.
double snappedTextStart(double p, double duration, const std::vector<double>& targets, double pointsPerSecond,
                        bool snaps) {
  p = atLeastZero(p);
  if (!snaps) return p;
  double best = p;
  double tolerance = 7 / std::max(pointsPerSecond, 1.0);
  for (double t : targets) {
    if (!usable(t)) continue;
    if (std::abs(t - p) <= tolerance) {
      best = t;
      // The reach shrinks to the best distance so far, so the nearest target wins whatever their
      // order; on a tie the later one does.
      tolerance = std::abs(t - p);
    }
    const double e = t - duration;
    // Lining up the end is dropped when the title would have to start before 0.
    if (e >= 0 && std::abs(e - p) <= tolerance) {
      best = e;
      tolerance = std::abs(e - p);
    }
  }
  return best;
}

// Moves one end and leaves the other as it was. Snapping comes first and the 0.05 s minimum length
// last, so a target can't make a title shorter than that. For a range of 1 to 3 at 100 points per
// second, dragging the start by 250 points asks for 3.5 and gets 2.95. The end has no upper limit
// here.
VideoEditorTextRange trimmedTextRange(VideoEditorTextRange range, bool isStart, double dx,
                                      const std::vector<double>& targets, double pointsPerSecond, bool snaps) {
  const double scale = std::max(pointsPerSecond, 1.0);
  double p = atLeastZero((isStart ? range.start : range.end) + (std::isfinite(dx) ? dx : 0) / scale);
  if (snaps) {
    std::optional<double> nearest;
    for (double t : targets) {
      if (usable(t) && (!nearest || std::abs(t - p) < std::abs(*nearest - p))) nearest = t;
    }
    if (nearest && std::abs(*nearest - p) <= 7 / scale) p = *nearest;
  }
  if (isStart) return {std::max(std::min(p, range.end - 0.05), 0.0), range.end};
  return {range.start, std::max(p, range.start + 0.05)};
}

VideoEditorTextTimelineLane::VideoEditorTextTimelineLane(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
  setObjectName(QStringLiteral("videoEditorTextLane"));
  setAccessibleName(tr("Text clips"));
  setFixedHeight(laneHeight);
  // Needed for the cursor to change over a block's ends while no button is down.
  setMouseTracking(true);
  setToolTip(tr("Text snaps to video edges · hold Ctrl for precise movement"));
}

// An open drag is committed with its last draft, so the callbacks can still run here and what they
// reach must be alive.
VideoEditorTextTimelineLane::~VideoEditorTextTimelineLane() { finishDrag(std::nullopt); }

void VideoEditorTextTimelineLane::setViewport(VideoEditorTimelineViewport* viewport) {
  viewport_ = viewport;
  if (viewport_) {
    // Painting skips blocks outside the visible range, so scrolling has to repaint the lane.
    connect(viewport_, &VideoEditorTimelineViewport::visibleRangeChanged, this, qOverload<>(&QWidget::update));
  }
}

void VideoEditorTextTimelineLane::setSurface(QColor surface) {
  if (surface == surface_) return;
  surface_ = surface;
  update();
}

void VideoEditorTextTimelineLane::setContents(std::vector<VideoEditorTextClip> clips, QSet<QUuid> selected,
                                              double trackWidth, double pointsPerSecond, QColor ink, QColor accent) {
  clips_ = std::move(clips);
  selected_ = std::move(selected);
  trackWidth_ = trackWidth;
  pointsPerSecond_ = pointsPerSecond;
  ink_ = ink;
  accent_ = accent;
  setFixedWidth(static_cast<int>(std::ceil(std::max(trackWidth_, 1.0))));
  // A title that went away ends its gesture as committed.
  if (drag_ && !clip(drag_->id)) finishDrag(std::nullopt);
  update();
}

const VideoEditorTextClip* VideoEditorTextTimelineLane::clip(const QUuid& id) const {
  const auto found = std::find_if(clips_.begin(), clips_.end(), [&](const auto& c) { return c.id == id; });
  return found == clips_.end() ? nullptr : &*found;
}

// Where the block shows now, with the draft of a drag applied. The width has a floor: 0.1 s at 100
// points per second would be 10 points and shows as 28. An unknown id gives an empty rectangle.
QRectF VideoEditorTextTimelineLane::blockRect(const QUuid& id) const {
  const VideoEditorTextClip* c = clip(id);
  if (!c) return {};
  double start = c->timelineStart;
  double duration = c->duration;
  if (drag_ && drag_->id == id) {
    if (drag_->draftStart) start = *drag_->draftStart;
    if (drag_->draftRange) {
      start = drag_->draftRange->start;
      duration = drag_->draftRange->end - drag_->draftRange->start;
    }
  }
  return {start * pointsPerSecond_, titleTop, std::max(duration * pointsPerSecond_, titleMinimumWidth), titleHeight};
}

QRectF VideoEditorTextTimelineLane::handlesRect(const QUuid& id) const {
  const VideoEditorTextClip* c = clip(id);
  if (!c) return {};
  // At the title's own start, as wide as its block shows: a move's preview
  // leaves them, a trim's moves only the trailing one.
  const QRectF block = blockRect(id);
  return {c->timelineStart * pointsPerSecond_, block.top(), block.width(), block.height()};
}

QString VideoEditorTextTimelineLane::helpAt(QPointF point) const {
  // The topmost block there, as a press finds it.
  for (auto it = clips_.rbegin(); it != clips_.rend(); ++it) {
    const QRectF block = blockRect(it->id);
    if (!block.contains(point)) continue;
    if (point.x() < block.left() + titleHandleWidth) return tr("Adjust clip start");
    if (point.x() >= block.right() - titleHandleWidth) return tr("Adjust clip end");
    // A press on this block's body would move it, so an end hidden beneath it is not offered.
    break;
  }
  return toolTip();
}

// The help depends on the place within the lane, so the tooltip is shown here and the event not
// passed on to QWidget.
bool VideoEditorTextTimelineLane::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  QToolTip::showText(help->globalPos(), helpAt(help->pos()), this);
  return true;
}

// A scale that is zero, negative or not finite is ignored and the last good one stays.
void VideoEditorTextTimelineLane::setFontScale(double scale) {
  if (!std::isfinite(scale) || scale <= 0 || scale == fontScale_) return;
  fontScale_ = scale;
  update();
}

void VideoEditorTextTimelineLane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(timelineTint(ink_, 0.035));
  painter.drawRoundedRect(rect(), 8, 8);
  QFont font = painter.font();
  // Kept to at least one point, however small the scale.
  const auto size = [this](double points) { return std::max(points * fontScale_, 1.0); };
  if (clips_.empty()) {
    setLayoutPointSize(font, size(7));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(timelineTint(ink_, 0.28));
    painter.drawText(rect(), Qt::AlignCenter, tr("ADD TEXT"));
    return;
  }
  setLayoutPointSize(font, size(7.5));
  font.setWeight(QFont::DemiBold);
  painter.setFont(font);
  const auto range = viewport_ ? viewport_->visibleRange() : VideoEditorVisibleRange{};
  for (const auto& c : clips_) {
    const bool selected = selected_.contains(c.id);
    const QRectF block = blockRect(c.id);
    // Blocks more than 160 points outside the visible range are skipped, except selected ones.
    if (!selected && (block.right() < range.lower - 160 || block.left() > range.upper + 160)) continue;
    QPainterPath shape;
    shape.addRoundedRect(block, 6, 6);
    // The surface and its tint are one layer at 0.95.
    QColor fill = surface_;
    const QColor tint = selected ? timelineTint(accent_, 0.2) : timelineTint(ink_, 0.07);
    const double a = tint.alphaF();
    // The tint is laid over the surface by hand: with a tint alpha of 0.2 each channel is 0.8 of
    // the surface plus 0.2 of the tint. The combined alpha is then scaled, so an opaque surface
    // ends at 0.95.
    fill.setRgbF(fill.redF() * (1 - a) + tint.redF() * a, fill.greenF() * (1 - a) + tint.greenF() * a,
                 fill.blueF() * (1 - a) + tint.blueF() * a, 0.95 * (fill.alphaF() + a * (1 - fill.alphaF())));
    painter.fillPath(shape, fill);
    painter.setPen(selected ? QPen(timelineTint(accent_, 0.8), 1.5) : QPen(timelineTint(ink_, 0.1), 1));
    painter.drawPath(shape);
    painter.setPen(timelineTint(ink_, 0.68));
    // An inset of 14 keeps the label clear of the 12-point handle at each end.
    QRectF label = block.adjusted(14, 0, -14, 0);
    // The symbol at the text's height, then four points to the text.
    const double side = painter.fontMetrics().height();
    // A block too narrow for the symbol goes without it. One just wide enough can leave the text a
    // negative width, which is why the elision below is limited to 0.
    if (label.width() > side) {
      drawSymbol(painter, c.linkedClipID ? QStringLiteral("link") : QStringLiteral("textformat"),
                 QRectF(label.left(), label.center().y() - side / 2, side, side), painter.pen().color());
      label.setLeft(label.left() + side + 4);
    }
    const QString text = c.text.isEmpty() ? tr("Text") : c.text;
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text, Qt::ElideRight, static_cast<int>(std::max(label.width(), 0.0))));
    painter.setPen(Qt::NoPen);
    painter.setBrush(selected ? accent_ : timelineTint(ink_, 0.55));
    const QRectF handles = handlesRect(c.id);
    for (double centre : {handles.left() + titleHandleWidth / 2, handles.right() - titleHandleWidth / 2}) {
      painter.drawRoundedRect(QRectF(centre - 2, block.center().y() - 10, 4, 20), 2, 2);
    }
  }
}

void VideoEditorTextTimelineLane::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPointF point = event->position();
  // Later clips are painted over earlier ones, so the search runs backwards to find the block on
  // top.
  for (auto it = clips_.rbegin(); it != clips_.rend(); ++it) {
    const QRectF block = blockRect(it->id);
    if (!block.contains(point)) continue;
    Drag drag;
    drag.id = it->id;
    drag.part = point.x() < block.left() + titleHandleWidth    ? Part::leading
                : point.x() >= block.right() - titleHandleWidth ? Part::trailing
                                                           : Part::body;
    drag.pressX = point.x();
    // The scale and the clip's range are fixed at the press, so a zoom or new contents during the
    // drag do not change what the pointer's distance is measured against.
    drag.pointsPerSecond = pointsPerSecond_;
    drag.range = {it->timelineStart, it->timelineStart + it->duration};
    if (callbacks_.onSelect) callbacks_.onSelect(it->id);
    if (callbacks_.snapTargets) drag.targets = callbacks_.snapTargets(it->id, drag.part == Part::body);
    drag_ = std::move(drag);
    updateDrag(point.x());
    return;
  }
}

void VideoEditorTextTimelineLane::mouseMoveEvent(QMouseEvent* event) {
  if (drag_) {
    updateDrag(event->position().x());
    return;
  }
  bool onHandle = false;
  for (const auto& c : clips_) {
    const QRectF block = blockRect(c.id);
    if (block.contains(event->position()) &&
        (event->position().x() < block.left() + titleHandleWidth || event->position().x() >= block.right() - titleHandleWidth)) {
      onHandle = true;
    }
  }
  onHandle ? setCursor(Qt::SizeHorCursor) : unsetCursor();
}

// Changes only the draft, always from the range at the press, so snapping on one move does not
// build up into the next. At 100 points per second, 150 points take a title from 2 to 3.5 before
// snapping.
void VideoEditorTextTimelineLane::updateDrag(double x) {
  if (!drag_) return;
  const VideoEditorTextClip* c = clip(drag_->id);
  if (!c) return;
  // Asked on each update, so snapping can be switched on or off in the middle of a drag.
  const bool snaps = callbacks_.snaps && callbacks_.snaps();
  const double dx = x - drag_->pressX;
  if (drag_->part == Part::body) {
    const double scale = std::max(drag_->pointsPerSecond, 1.0);
    drag_->draftStart = snappedTextStart(drag_->range.start + dx / scale, c->duration, drag_->targets,
                                         drag_->pointsPerSecond, snaps);
  } else {
    drag_->draftRange = trimmedTextRange(drag_->range, drag_->part == Part::leading, dx, drag_->targets,
                                         drag_->pointsPerSecond, snaps);
  }
  update();
}

void VideoEditorTextTimelineLane::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) finishDrag(event->position().x());
}

// With a position the draft is brought up to date first; without one, as when the title has gone
// or the lane is destroyed, the last draft counts.
void VideoEditorTextTimelineLane::finishDrag(std::optional<double> x) {
  if (!drag_) return;
  if (x) updateDrag(*x);
  // Copied and cleared before any callback runs, so one that calls setContents() finds no open
  // drag and can't finish it a second time.
  const Drag ended = *drag_;
  drag_.reset();
  // A press that moved nothing records nothing.
  if (ended.part == Part::body) {
    if (ended.draftStart && *ended.draftStart != ended.range.start && callbacks_.onMove) {
      callbacks_.onMove(ended.id, *ended.draftStart);
    }
  } else if (ended.draftRange && *ended.draftRange != ended.range && callbacks_.onTrim) {
    callbacks_.onTrim(ended.id, ended.draftRange->start, ended.draftRange->end);
  }
  // Sent at the end of every gesture, including moves and presses that changed nothing.
  if (callbacks_.onTrimEnded) callbacks_.onTrimEnded();
  update();
}

void VideoEditorTextTimelineLane::contextMenuEvent(QContextMenuEvent* event) {
  for (auto it = clips_.rbegin(); it != clips_.rend(); ++it) {
    if (!blockRect(it->id).contains(event->pos())) continue;
    // A copy, because popup() returns at once and the clips may be replaced while the menu is
    // open. The entries keep only the id, which the receiver looks up when one is chosen.
    const VideoEditorTextClip c = *it;
    // A child of the lane, so it can't outlive the `this` its entries capture. It is deleted
    // through deleteLater() when it hides, which leaves time for the chosen entry to fire.
    auto* menu = new QMenu(this);
    menu->addAction(literalMnemonicText(c.text))->setEnabled(false);
    const QColor tint = menu->palette().color(QPalette::Text);
    const auto symbol = [&tint](const char* name) { return symbolIcon(QString::fromLatin1(name), tint); };
    for (auto [title, send, name] : {std::tuple{tr("Fade In"), callbacks_.onFadeIn, "waveform.path"},
                                     std::tuple{tr("Fade Out"), callbacks_.onFadeOut, "waveform"}}) {
      QMenu* fades = menu->addMenu(symbol(name), title);
      for (double seconds : {0.0, 0.25, 0.5, 1.0, 2.0}) {
        // A fixed form with a point, whatever the user's number format.
        const QString label = seconds == 0 ? tr("None") : QString::number(seconds, 'f', 2) + QStringLiteral(" s");
        // The callback is captured by value along with the seconds and the id, so the entry does
        // not depend on this loop's variables.
        fades->addAction(label, menu, [send, seconds, id = c.id] {
          if (send) send(seconds, id);
        });
      }
    }
    menu->addAction(symbol("plus.square.on.square"), tr("Duplicate Clip"), menu, [this, id = c.id] {
      if (callbacks_.onDuplicate) callbacks_.onDuplicate(id);
    });
    if (c.linkedClipID) {
      menu->addAction(symbol("link.badge.minus"), tr("Unlink Clip"), menu, [this, id = c.id] {
        if (callbacks_.onUnlink) callbacks_.onUnlink(id);
      });
    }
    menu->addSeparator();
    auto* remove = menu->addAction(tr("Remove Clip"), menu, [this, id = c.id] {
      if (callbacks_.onRemove) callbacks_.onRemove(id);
    });
    markDestructive(*menu, *remove, QStringLiteral("trash"));
    // Without a loop of its own: the lane can be rebuilt while it is open.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->popup(event->globalPos());
    return;
  }
}

}  // namespace Orvanta
