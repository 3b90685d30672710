/*
 * Draws one timeline track and turns pointer input on it into callbacks; clips are not edited
 * here. Content arrives whole through setContents, and blockRect places a block from the layout
 * plus any running drag or group move, so painting, hit testing and tooltips agree on where it is.
 * A press fills drag_, updateDrag sends requests out and stores the drafts that come back, and
 * finishDrag or dragClipOut ends the gesture. Callbacks may re-enter setContents and end the drag,
 * so drag_ is tested again after them. Blocks carried to another track are painted by a sibling
 * layer.
 */
#include "app/media-editor/timeline/VideoEditorTimelineLane.h"
#include "app/media-editor/timeline/VideoEditorTimelineKeyframes.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QLocale>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QMenu>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/media-editor/pipeline/VideoEditorTimelineScale.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "app/media-editor/timeline/MediaTimelineRuler.h"
#include "app/media-editor/timeline/VideoEditorClipMenu.h"
#include "app/media-editor/timeline/VideoEditorThumbnailCache.h"
#include "app/media-editor/timeline/VideoEditorTimelineViewport.h"
#include "app/media-editor/timeline/VideoEditorTimelineWaveform.h"

namespace Orvanta {

namespace {

// Equal space above and below the block. blockRect returns exactly this top while a block stays on
// its own track, since a track offset of 0 adds exactly 0. The == and != comparisons with it
// further down rely on that to choose between the lane and the lift layer.
constexpr double blockTop = (videoEditorLaneHeight - videoEditorClipBlockHeight) / 2;
// A press must travel this far before it moves a clip.
constexpr double moveThreshold = 2;
// Near these many points of the visible edge a drag scrolls the timeline.
// Strips this far beyond the visible edges load too, as the blocks are kept.
constexpr double stripLoadMargin = 160;

// Above every lane, taking no input: the blocks a lane moves to another
// track are drawn here, over the other lanes.
class LaneLiftLayer final : public QWidget {
 public:
  // The layer is a sibling of the lane, not its child, so the lane's bounds do not cut it. It can
  // therefore outlive the lane for a while, which is why the lane is held in a QPointer.
  LaneLiftLayer(VideoEditorTimelineLane& lane, QWidget* parent) : QWidget(parent), lane_(&lane) {
    setObjectName(QStringLiteral("videoEditorLaneLift"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Positions are comparable only under one parent. After the lane moves to another parent, this
    // layer draws nothing until refreshLift replaces it.
    if (!lane_ || lane_->parentWidget() != parentWidget()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves the origin to the lane's top left corner, so paintLifted can use the same lane
    // coordinates as paintEvent.
    painter.translate(lane_->pos() - pos());
    lane_->paintLifted(painter);
  }

 private:
  QPointer<VideoEditorTimelineLane> lane_;
};

}  // namespace

// In VideoEditorTimelineLaneAccess.cpp.
void installTimelineLaneAccessibility();

// Reads back the text dragClipOut writes. A missing prefix or an unreadable ID both give a null
// QUuid, which dropEvent takes as "no clip".
QUuid clipIDFromPayload(const QByteArray& payload) {
  const QString text = QString::fromUtf8(payload);
  const QString prefix = QStringLiteral("videoEditorClip:");
  return text.startsWith(prefix) ? QUuid(QStringView(text).mid(prefix.size())) : QUuid();
}

QColor timelineTint(QColor color, double opacity) {
  // Replaces the colour's alpha; an alpha it already had is not multiplied in.
  color.setAlphaF(static_cast<float>(opacity));
  return color;
}

// Rounds to the nearest track, so a block changes track once it is half a lane pitch away. A dy of
// 0.6 pitches gives 1, and -0.4 pitches gives 0. Without the finite check, lround would have no
// defined result for NaN or infinity.
int laneTrackOffset(double dy) {
  if (!std::isfinite(dy)) return 0;
  return static_cast<int>(std::lround(dy / videoEditorLanePitch));
}

// Turns a pointer distance into a trim amount by way of the time maps, so the edge follows the
// pointer where the clip's speed varies. For a trailing trim of 2 s on a 10 s source, the edge
// starts at source second 8. Where timeline and source run at the same speed, dragging 50 points
// left at 50 points per second lands on second 7, and the result is a trim of 3 s.
double trimRequest(VideoEditorTrimEdge edge, double initialValue, double sourceDuration,
                   const VideoEditorTimeMap& fullTimeMap, double dx, double pointsPerSecond) {
  const bool leading = edge == VideoEditorTrimEdge::leading;
  const double s0 = leading ? initialValue : sourceDuration - initialValue;
  // A distance that is not finite counts as no movement, and the scale is held at 1 or more so the
  // division cannot blow up.
  const double dt = (std::isfinite(dx) ? dx : 0) / std::max(std::isfinite(pointsPerSecond) ? pointsPerSecond : 1, 1.0);
  const double t = timelineTimeAt(fullTimeMap.fullSegments, s0, fullTimeMap.origin) + dt;
  // The request stays within the source. The inner max keeps the upper bound from falling below
  // the lower one, which std::clamp does not allow.
  const double s1 = std::clamp(sourceTimeAt(fullTimeMap.segments, t), 0.0, std::max(sourceDuration, 0.0));
  return leading ? s1 : sourceDuration - s1;
}

// Text 200 wide in a width of 160 gives a factor of 0.8, so 10 points become 8. In a width of 100
// the factor would be 0.5 and is held at smallest, so the text can still be too wide; the caller
// has to elide it.
QFont shrunkToFit(QFont font, const QString& text, double width, double smallest) {
  const double natural = QFontMetricsF(font).horizontalAdvance(text);
  if (!(natural > width)) return font;
  const double factor = std::max(smallest, width / natural);
  // The lane's labels carry their size in points, fractions kept.
  if (font.pointSizeF() > 0) {
    font.setPointSizeF(font.pointSizeF() * factor);
  } else if (font.pixelSize() > 0) {
    // Pixel sizes are whole numbers. Rounding down keeps the text from growing past the width
    // again, and 1 is the lowest size Qt accepts.
    font.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * factor))));
  }
  return font;
}

// Lays the button and the percentage out from the trailing grip inwards. A block from 0 to 200
// with 18-point handles and a 20-point label has 164 points of content and needs 46, so both fit:
// the button spans 136 to 154 and the label starts at 155. When they do not fit, the button takes
// the label's place at the end and showsLevel is false.
VideoEditorLevelControl levelControl(const QRectF& block, double handle, double levelWidth) {
  // The frame is what the button takes clicks on.
  constexpr double side = 18;
  constexpr double padding = 7;
  constexpr double spacing = 1;
  const double content = block.width() - 2 * handle;
  const double level = std::max(levelWidth, 0.0);
  const bool fits = side + spacing + level + padding <= content;
  const double right = block.right() - handle - padding - (fits ? level + spacing : 0);
  return {QRectF(right - side, block.bottom() - 8 - side, side, side), fits};
}

// Centres the two rows as one group. With heights 12 and 11 the group is 28 tall, so the title
// starts 14 above the centre and the info row starts 3 below it. A content narrower than the
// padding gives rows of zero width, not negative ones.
VideoEditorBlockLabelRows blockLabelRows(const QRectF& content, double titleHeight, double infoHeight) {
  constexpr double padding = 7;
  constexpr double gap = 5;
  const double top = content.center().y() - (titleHeight + gap + infoHeight) / 2;
  const double width = std::max(content.width() - 2 * padding, 0.0);
  const QRectF title(content.left() + padding, top, width, titleHeight);
  return {title, QRectF(title.left(), title.bottom() + gap, width, infoHeight)};
}

// At least 1 point wide, so a very short clip still has a block to draw and hit. A product that is
// not finite gives 1 as well.
double clipBlockWidth(double duration, double pointsPerSecond) {
  const double width = duration * pointsPerSecond;
  return std::isfinite(width) ? std::max(width, 1.0) : 1.0;
}

// Each handle takes at most a third, which leaves the middle third of a narrow block for selecting
// and moving. A 30-point block gets handles of 10; from 54 points on they stay at 18.
double clipHandleWidth(double blockWidth) { return std::min(blockWidth / 3, 18.0); }

VideoEditorTimelineLane::VideoEditorTimelineLane(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
  setObjectName(QStringLiteral("videoEditorTimelineLane"));
  setAcceptDrops(true);
  // Hover changes to the cursor and the mute button need move events while no button is held.
  setMouseTracking(true);
  setFixedHeight(static_cast<int>(videoEditorLaneHeight));
  // In milliseconds, so roughly 30 scroll steps a second while a drag runs.
  autoscroll_.setInterval(33);
  connect(&autoscroll_, &QTimer::timeout, this, &VideoEditorTimelineLane::autoscroll);
  installTimelineLaneAccessibility();
  strips_ = new VideoEditorTimelineStrips(this);
  connect(strips_, &VideoEditorTimelineStrips::changed, this, [this] {
    // A strip that has just loaded may belong to a block on the lift layer, so both widgets
    // repaint.
    update();
    if (lift_) lift_->update();
  });
}

// A running gesture is ended first, so the receiver still gets its end callback. finishDrag can
// call refreshLift and so touch the layer, which is why the delete comes after it. The layer
// belongs to the parent widget and would otherwise stay behind; if the parent has already
// destroyed it, the QPointer is null and the delete does nothing.
VideoEditorTimelineLane::~VideoEditorTimelineLane() {
  finishDrag();
  delete lift_.data();
}

// Shows the layer while at least one raised block is off this track and hides it otherwise. Call
// it after a change to the drag, the contents or the parent.
void VideoEditorTimelineLane::refreshLift() {
  bool needed = false;
  if (contents_.layout && parentWidget() && isVisible()) {
    for (const QUuid& id : pinnedClipIDs()) {
      // The pinned set also holds the clip after the selected gap, which is not raised, so
      // isRaised has to be asked too.
      if (isRaised(id) && clip(id) && blockRect(id).top() != blockTop) {
        needed = true;
        break;
      }
    }
  }
  if (!needed) {
    if (lift_) lift_->hide();
    return;
  }
  // A layer made under a former parent uses that parent's coordinates, so it is replaced and not
  // moved.
  if (!lift_ || lift_->parentWidget() != parentWidget()) {
    delete lift_.data();
    lift_ = new LaneLiftLayer(*this, parentWidget());
  }
  // Covers the whole parent, as a block may be carried over another of its lanes. Raising it again
  // on each refresh keeps it above siblings added since.
  lift_->setGeometry(parentWidget()->rect());
  lift_->raise();
  lift_->show();
  lift_->update();
}

void VideoEditorTimelineLane::setViewport(VideoEditorTimelineViewport* viewport) {
  if (viewport_ == viewport) return;
  // Cuts just the connections from the old viewport to this lane; its other listeners are
  // untouched.
  if (viewport_) disconnect(viewport_, nullptr, this, nullptr);
  viewport_ = viewport;
  if (viewport_) {
    // Painting skips what lies outside the visible range, so a scroll needs a repaint and not just
    // a shift of pixels.
    connect(viewport_, &VideoEditorTimelineViewport::visibleRangeChanged, this, qOverload<>(&QWidget::update));
  }
  update();
}

void VideoEditorTimelineLane::setContents(Contents contents) {
  contents_ = std::move(contents);
  ++contentsRevision_;
  // Rounded up so the last part of a point is not cut off, and at least 1 so an empty track still
  // has a width.
  setFixedWidth(static_cast<int>(std::ceil(std::max(contents_.trackWidth, 1.0))));
  // The lookup runs on the new contents: if the dragged clip has been removed, the gesture ends
  // here. This is how a callback made from updateDrag can leave drag_ empty.
  if (drag_ && !clip(drag_->clipID)) finishDrag();
  update();
  refreshLift();
}

// The pointer leads into contents_.clips and is invalid after the next setContents, so do not keep
// it across a callback. An unknown ID gives null.
const VideoEditorClip* VideoEditorTimelineLane::clip(const QUuid& id) const {
  // Every block's and element's lookup comes here: the layout's index keeps
  // it from walking the clips, which it does only for a layout that no
  // longer matches them.
  if (contents_.layout) {
    if (const auto index = contents_.layout->indices.constFind(id); index != contents_.layout->indices.constEnd()) {
      // indices leads from an ID to a layout entry, and the entry's index to a place in clips. A
      // negative index turns into a huge unsigned number here and fails the bounds test below.
      const auto place = static_cast<std::size_t>(contents_.layout->entries[static_cast<std::size_t>(*index)].index);
      if (place < contents_.clips.size() && contents_.clips[place].id == id) return &contents_.clips[place];
    }
  }
  const auto found = std::find_if(contents_.clips.begin(), contents_.clips.end(),
                                  [&](const VideoEditorClip& c) { return c.id == id; });
  return found == contents_.clips.end() ? nullptr : &*found;
}

// The single source for where a block is drawn and hit. An unknown clip, or one the layout does
// not hold, gives an empty rectangle, which contains no point.
QRectF VideoEditorTimelineLane::blockRect(const QUuid& clipID) const {
  if (!contents_.layout) return {};
  const auto index = contents_.layout->indices.constFind(clipID);
  const VideoEditorClip* found = clip(clipID);
  if (index == contents_.layout->indices.constEnd() || !found) return {};
  const auto& entry = contents_.layout->entries[static_cast<std::size_t>(*index)];
  const double pps = contents_.pointsPerSecond;
  double x = entry.offset;
  double y = blockTop;
  const double duration = blockDuration(*found);
  if (drag_ && drag_->clipID == clipID) {
    if (drag_->part == Part::leadingHandle && drag_->started) {
      // The trailing edge stays while the leading one follows the pointer.
      x += clipBlockWidth(drag_->initialDuration, drag_->pointsPerSecond) - clipBlockWidth(duration, pps);
    }
    if (drag_->moveDraft) {
      // The draft gives an absolute start in seconds, and moveOrigin is the layout's start at the
      // press. At 50 points per second, a draft of 6 s from an origin of 4 s shifts the block by
      // 100 points. The dragged clip takes this path even when it also has a linked offset, so it
      // is not shifted twice.
      x += (drag_->moveDraft->start - drag_->moveOrigin) * pps;
      y += drag_->moveDraft->trackOffset * videoEditorLanePitch;
    }
  } else if (const auto linked = contents_.linkedMoveOffsets.constFind(clipID);
             linked != contents_.linkedMoveOffsets.constEnd()) {
    // Carried by a group move: along in time, and to the group's new track.
    x += *linked * pps;
    y += contents_.groupMoveTrackOffset * videoEditorLanePitch;
  }
  return {x, y, clipBlockWidth(duration, pps), videoEditorClipBlockHeight};
}

// While a clip is being trimmed, its draft length replaces the stored one, so the block, its width
// and its time label change together.
double VideoEditorTimelineLane::blockDuration(const VideoEditorClip& clip) const {
  if (drag_ && drag_->clipID == clip.id && drag_->trimDraft) return drag_->trimDraft->duration;
  return timelineLength(clip.timeMap);
}

QString VideoEditorTimelineLane::durationLabel(const QUuid& clipID) const {
  const VideoEditorClip* c = clip(clipID);
  return c ? MediaTimelineRuler::timeLabel(blockDuration(*c), RoundingRule::towardZero) : QString();
}

// Walks the entries backwards, so the later one wins where blocks overlap. Under the select tool
// the grips are tested first, then the mute button, then the title band; a block from 100 to 160
// has its leading grip up to 118 and its trailing grip from 142. Under another tool the whole
// block counts as content.
std::optional<VideoEditorTimelineLane::Hit> VideoEditorTimelineLane::hitAt(QPointF point) const {
  if (!contents_.layout) return std::nullopt;
  for (auto it = contents_.layout->entries.rbegin(); it != contents_.layout->entries.rend(); ++it) {
    const QRectF block = blockRect(it->id);
    if (!block.contains(point)) continue;
    const double handle = clipHandleWidth(block.width());
    Part part = Part::content;
    if (contents_.tool == VideoEditorTool::select) {
      if (point.x() < block.left() + handle) {
        part = Part::leadingHandle;
      } else if (point.x() >= block.right() - handle) {
        part = Part::trailingHandle;
      } else if (clipLevelControl(it->id, block).button.contains(point)) {
        part = Part::mute;
      } else if (point.y() < block.top() + 40) {
        part = Part::title;
      }
    }
    return Hit{it->id, part};
  }
  return std::nullopt;
}

void VideoEditorTimelineLane::setLabelSize(QFont& font, double size) const {
  // A scale that is zero, negative or not finite counts as 1, and the final size is held at 1 or
  // more because Qt refuses point sizes of zero or less.
  const double scale = std::isfinite(contents_.fontScale) && contents_.fontScale > 0 ? contents_.fontScale : 1;
  setLayoutPointSize(font, std::max(size * scale, 1.0));
}

// Used both for drawing the percentage and for measuring it in hit tests. A different font in one
// of them would move the mute button away from where it takes clicks.
QFont VideoEditorTimelineLane::infoFont() const {
  QFont info = font();
  setLabelSize(info, 7.5);
  info.setWeight(QFont::Bold);
  return info;
}

// Must measure the same label in the same font as paintBlock, which passes its own measurement to
// levelControl.
VideoEditorLevelControl VideoEditorTimelineLane::clipLevelControl(const QUuid& clipID, const QRectF& block) const {
  const VideoEditorClip* c = clip(clipID);
  const double level = c ? QFontMetricsF(infoFont()).horizontalAdvance(clipPercentLabel(c->volume)) : 0;
  return levelControl(block, clipHandleWidth(block.width()), level);
}

void VideoEditorTimelineLane::paintEvent(QPaintEvent*) {
  if (!contents_.layout) return;
  // Opens the pass before any strip is asked for. The guard object below closes it on leaving the
  // function, however that happens.
  strips_->beginPass();
  // Whatever this pass drew no strip for stops loading.
  const struct PassEnd {
    VideoEditorTimelineStrips* strips;
    ~PassEnd() { strips->endPass(); }
  } passEnd{strips_};
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto range = viewport_ ? viewport_->visibleRange() : VideoEditorVisibleRange{};
  const QColor& ink = contents_.ink;
  const QColor& accent = contents_.accent;

  // The lane's own ground behind its gaps, trailing area and blocks, over
  // the 3-point bands above and below them too.
  painter.setPen(Qt::NoPen);
  painter.setBrush(timelineTint(ink, 0.035));
  painter.drawRoundedRect(QRectF(0, 0, contents_.trackWidth, videoEditorLaneHeight), 10, 10);

  // The gaps before clips, the selected one in the accent.
  const auto dashed = [](const QColor& color) {
    QPen pen(color, 1);
    pen.setDashPattern({4, 3});
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
  };
  for (const auto& entry : contents_.layout->entries) {
    if (!(entry.gap > 0)) continue;
    const QRectF gap = gapRect(entry.id);
    const bool selected = contents_.selectedGapBeforeClipID == entry.id;
    // A selected gap is drawn even outside the visible range; the others are skipped there.
    if (!selected && (gap.right() < range.lower || gap.left() > range.upper)) continue;
    painter.fillRect(gap, selected ? timelineTint(accent, 0.22) : timelineTint(ink, 0.025));
    painter.setPen(dashed(selected ? accent : timelineTint(ink, 0.15)));
    painter.setBrush(Qt::NoBrush);
    // Half a point inwards, so the one-point line lies inside the gap and not across its edge.
    painter.drawRect(gap.adjusted(0.5, 0.5, -0.5, -0.5));
  }
  // After the last clip: the empty lane's drop hint, else the drop area and
  // where this lane ends before the timeline does.
  if (const auto trailing = trailingArea(); !trailing.area.isEmpty()) {
    painter.setPen(Qt::NoPen);
    // Stronger while something is dragged over the lane, except on an empty lane, which shows the
    // words instead.
    painter.setBrush(timelineTint(ink, !trailing.empty && targeted_ ? 0.1 : 0.025));
    painter.drawRoundedRect(trailing.area, 8, 8);
    QFont small = painter.font();
    setLabelSize(small, 8);
    if (trailing.empty) {
      small.setWeight(QFont::Bold);
      painter.setFont(small);
      painter.setPen(timelineTint(ink, 0.32));
      painter.drawText(trailing.area, Qt::AlignCenter, tr("DROP FILES"));
    } else if (const QRectF box = timelineGapRect(); !box.isEmpty()) {
      painter.setPen(dashed(timelineTint(ink, 0.15)));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
      // A shorter gap keeps its dashed box without the words.
      if (trailing.gapLength > 70) {
        small.setWeight(QFont::Medium);
        painter.setFont(small);
        painter.setPen(timelineTint(ink, 0.4));
        painter.drawText(box, Qt::AlignCenter, tr("Timeline gap"));
      }
    }
  }

  // The dragged, trimmed and carried blocks lie over their neighbours; those
  // moved to another track are drawn by the lift layer, over the other lanes.
  std::vector<const VideoEditorClip*> raised;
  for (const auto& entry : contents_.layout->visibleEntries(pinnedClipIDs(), range.lower, range.upper)) {
    const VideoEditorClip* c = clip(entry.id);
    if (!c) continue;
    if (!isRaised(entry.id)) {
      paintBlock(painter, *c, range);
    } else if (blockRect(entry.id).top() == blockTop) {
      // Held back until the ordinary blocks are painted, so that it covers them.
      raised.push_back(c);
    } else {
      // Another widget draws this block, so this pass asks for none of its strips. Without the
      // call, the end of the pass would stop their loading.
      strips_->keep(entry.id);
    }
  }
  for (const VideoEditorClip* c : raised) paintBlock(painter, *c, range);
  // Painted last, so the drop marker stays visible over the blocks.
  if (dropX_) {
    painter.fillRect(QRectF(*dropX_, blockTop, 2, videoEditorClipBlockHeight), accent);
  }
}

bool VideoEditorTimelineLane::isRaised(const QUuid& clipID) const {
  // A press that has not yet moved does not raise its block. Clips carried by a group move are
  // raised as long as they have an offset, even when the drag was begun elsewhere.
  return (drag_ && drag_->clipID == clipID && drag_->started) || contents_.linkedMoveOffsets.contains(clipID);
}

QSet<QUuid> VideoEditorTimelineLane::pinnedClipIDs() const {
  // Built even when scrolled away: what is dragged or carried, and the clip
  // after the selected gap.
  QSet<QUuid> pinned;
  if (drag_) pinned.insert(drag_->clipID);
  for (auto it = contents_.linkedMoveOffsets.cbegin(); it != contents_.linkedMoveOffsets.cend(); ++it) {
    pinned.insert(it.key());
  }
  if (contents_.selectedGapBeforeClipID) pinned.insert(*contents_.selectedGapBeforeClipID);
  return pinned;
}

// Works from the bottom up: body and outline, then pictures, waveform and labels clipped between
// the grips, then keyframes, grips and the reorder mark over the whole block. Both paintEvent and
// paintLifted call it, so it must rely on nothing but the painter being in lane coordinates.
void VideoEditorTimelineLane::paintBlock(QPainter& painter, const VideoEditorClip& clip,
                                         const VideoEditorVisibleRange& range) {
  const VideoEditorClip* c = &clip;
  const QColor& ink = contents_.ink;
  const QColor& accent = contents_.accent;
  const QRectF block = blockRect(c->id);
  const bool selected = contents_.selectedClipIDs.contains(c->id);
  const double handle = clipHandleWidth(block.width());
  QPainterPath shape;
  shape.addRoundedRect(block, 8, 8);
  painter.setOpacity(0.95);
  painter.fillPath(shape, contents_.surface);
  painter.fillPath(shape, selected ? timelineTint(accent, 0.2) : timelineTint(ink, 0.065));
  painter.setOpacity(1);
  painter.setPen(selected ? QPen(timelineTint(accent, 0.72), 1.5) : QPen(timelineTint(ink, 0.09), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(shape);

  const QRectF inner = block.adjusted(handle, 0, -handle, 0);
  painter.save();
  // Keeps pictures and text off the grips until the matching restore below.
  painter.setClipRect(inner);
  // A video clip shows its waveform in audio mode alone, and only if it has sound; an audio clip
  // shows it in both modes.
  const bool showsWaveform = c->kind == VideoEditorMediaKind::audio || (contents_.audioMode && c->hasAudio);
  if (c->isOffline) {
    painter.setPen(timelineTint(ink, 0.7));
    // The one text of the block that keeps its size at any text size.
    QFont font = painter.font();
    setLayoutPointSize(font, 10);
    painter.setFont(font);
    // The warning symbol and the words, centred together.
    const QString words = tr("Missing Media");
    const double side = QFontMetricsF(font).ascent();
    const double width = side + 4 + QFontMetricsF(font).horizontalAdvance(words);
    const QRectF symbol(inner.center().x() - width / 2, inner.center().y() - side / 2, side, side);
    drawSymbol(painter, QStringLiteral("exclamationmark.triangle"), symbol, painter.pen().color());
    // As wide as the block's inside, so it reaches past the end when the symbol takes room; the
    // clip rectangle cuts it there.
    painter.drawText(QRectF(symbol.right() + 4, inner.top(), inner.width(), inner.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, words);
  } else if (c->kind == VideoEditorMediaKind::video && !contents_.audioMode) {
    paintThumbnails(painter, *c, inner, range);
  }
  if (showsWaveform) {
    paintWaveform(painter, *c,
                  QRectF(inner.left() + 12, block.bottom() - 25 + 2, std::max(inner.width() - 24, 0.0), 25),
                  selected ? accent : ink);
  }
  // Title and duration.
  QFont title = painter.font();
  setLabelSize(title, 8);
  title.setWeight(QFont::DemiBold);
  painter.setFont(title);
  const QColor titleInk = timelineTint(ink, 0.86);
  painter.setPen(titleInk);
  // Symbols as tall as the title's line, 5 apart.
  const double side = QFontMetricsF(title).height();
  const QFont info = infoFont();
  // The minimum heights keep the rows from moving together when the font is very small.
  const auto rows = blockLabelRows(inner, std::max(12.0, side), std::max(11.0, QFontMetricsF(info).height()));
  const QRectF& titleRow = rows.title;
  const auto symbolAt = [&](double x) { return QRectF(x, titleRow.center().y() - side / 2, side, side); };
  QStringList flags;
  if (c->isReversed) flags << QStringLiteral("backward.end.fill");
  if (c->fadeIn > 0 || c->fadeOut > 0) flags << QStringLiteral("waveform.path");
  // The marks keep the trailing end; the title shrinks, then is cut, before them.
  QRectF titleArea = titleRow;
  double trailing = titleRow.right();
  // Runs from the last flag to the first while moving left, so the marks read in list order. In a
  // row from 0 to 100 with 12-point symbols, two flags land at 88 and 71, and the title must end
  // at 66.
  for (auto flag = flags.crbegin(); flag != flags.crend(); ++flag) {
    trailing -= side;
    // The first mark without room ends the loop, so the earlier flags in the list are the ones
    // left out.
    if (trailing < titleRow.left()) break;
    drawSymbol(painter, *flag, symbolAt(trailing), titleInk);
    trailing -= 5;
  }
  titleArea.setRight(std::max(titleRow.left(), trailing));
  const QString kindSymbol =
      c->kind == VideoEditorMediaKind::audio ? QStringLiteral("waveform") : QStringLiteral("play.rectangle.fill");
  // Without room for more than the symbol itself, it is left out and the title keeps what width
  // there is.
  if (titleArea.width() > side) {
    drawSymbol(painter, kindSymbol, symbolAt(titleArea.left()), titleInk);
    titleArea.setLeft(titleArea.left() + side + 5);
  }
  // Shrinks to no less than 72 percent of the size; what is still too long is elided below.
  const QFont fitted = shrunkToFit(title, c->title, titleArea.width(), 0.72);
  painter.setFont(fitted);
  painter.drawText(titleArea, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(fitted).elidedText(c->title, Qt::ElideRight, static_cast<int>(titleArea.width())));
  painter.setFont(info);
  painter.setPen(timelineTint(ink, 0.44));
  // From the seconds, not the block's width: a width in whole points loses part of the last second.
  const QString infoText = MediaTimelineRuler::timeLabel(blockDuration(*c), RoundingRule::towardZero);
  QRectF infoRow = rows.info;
  // The level and its mute button keep the row's trailing end.
  infoRow.setWidth(std::max(infoRow.width() - 46, 0.0));
  painter.drawText(infoRow, Qt::AlignLeft | Qt::AlignVCenter, infoText);
  if (c->trimStart > 0 || c->trimEnd > 0) {
    const double infoSide = QFontMetricsF(info).ascent();
    const double x = infoRow.left() + QFontMetricsF(info).horizontalAdvance(infoText) + 3;
    // The trim mark is drawn whole or not at all, so it cannot run into the mute button's part of
    // the row.
    if (x + infoSide <= infoRow.right()) {
      drawSymbol(painter, QStringLiteral("arrow.left.and.right"),
                 QRectF(x, infoRow.center().y() - infoSide / 2, infoSide, infoSide), painter.pen().color());
    }
  }
  // The level and its mute button.
  const QString levelText = clipPercentLabel(c->volume);
  const double levelWidth = QFontMetricsF(info).horizontalAdvance(levelText);
  // The same geometry clipLevelControl uses for hits, from the same handle width, label and font.
  const auto level = levelControl(block, handle, levelWidth);
  const QRectF& mute = level.button;
  // A hover button: the symbol turns to the hover colour under the pointer.
  const QColor muteInk = hoverForegroundColor(painter.pen().color(), true, hoveredMute_ == c->id, isEnabled(),
                                              ink.lightnessF() > 0.5F);
  drawSymbol(painter, levelSymbol(c->volume), mute.adjusted(5, 5, -5, -5), muteInk);
  // A cut-off percentage would read as another level: none when it does not fit.
  if (level.showsLevel) {
    painter.drawText(QRectF(mute.right() + 1, mute.top(), levelWidth + 1, mute.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, levelText);
  }
  // Ends the clipping between the grips; what follows may touch the block's edges.
  painter.restore();

  if (selected) {
    // Computed from the same inputs as in diamondAt, and for selected clips in both places, so a
    // diamond that can be clicked is one that is shown.
    for (const auto& diamond : timelineKeyframeDiamonds(*c, block.width(), contents_.audioMode)) {
      paintKeyframeDiamond(painter, block.topLeft() + diamond.centre, 7,
                           diamond.property == VideoEditorKeyframeProperty::cropPan ? accent : keyframeSpeedColor());
    }
  }
  // Trim grips.
  if (contents_.tool == VideoEditorTool::select) {
    // Comes to 5 points, or a third of the block below 15: a 9-point block gets grips 3 wide. They
    // are drawn under the select tool alone, the one in which hitAt reports handles.
    const double grip = std::min({block.width() / 3, 18.0, 5.0});
    painter.setPen(Qt::NoPen);
    painter.setBrush(selected ? timelineTint(accent, 0.82) : timelineTint(ink, 0.28));
    for (double centre : {block.left() + handle / 2, block.right() - handle / 2}) {
      painter.drawRoundedRect(QRectF(centre - grip / 2, block.center().y() - 19, grip, 38), 2, 2);
    }
  }
  // Marks the leading edge while the draft says the drop will reorder clips.
  if (drag_ && drag_->clipID == c->id && drag_->moveDraft && drag_->moveDraft->isReordering) {
    painter.fillRect(QRectF(block.left(), block.top(), 3, block.height()), accent);
  }
}

// The counterpart of paintEvent for the lift layer: it takes exactly the raised blocks whose top
// differs from blockTop. If the two conditions drift apart, a block is drawn twice or not at all.
void VideoEditorTimelineLane::paintLifted(QPainter& painter) {
  if (!contents_.layout) return;
  const auto range = viewport_ ? viewport_->visibleRange() : VideoEditorVisibleRange{};
  for (const auto& entry : contents_.layout->visibleEntries(pinnedClipIDs(), range.lower, range.upper)) {
    const VideoEditorClip* c = clip(entry.id);
    if (c && isRaised(entry.id) && blockRect(entry.id).top() != blockTop) paintBlock(painter, *c, range);
  }
}

void VideoEditorTimelineLane::paintThumbnails(QPainter& painter, const VideoEditorClip& clip, const QRectF& inner,
                                              const VideoEditorVisibleRange& range) {
  // While its own trim runs, the strip keeps the width the gesture began
  // with and samples the whole source.
  double width = inner.width();
  const VideoEditorTimeMap* timeMap = &clip.timeMap;
  if (drag_ && drag_->clipID == clip.id && drag_->trimDraft) {
    // With 10 s at 50 points per second at the press, the block was 500 wide and the strip is 464
    // after two 18-point handles. A width that stays fixed keeps the same batches and times, so
    // pictures need not reload at each step of the trim.
    const double initial = std::max(drag_->initialDuration * drag_->pointsPerSecond, 1.0);
    width = std::max(initial - 2 * clipHandleWidth(initial), 0.0);
    timeMap = &drag_->fullTimeMap;
  }
  const int batches = thumbnailBatchCount(thumbnailCount(width));
  // A playback URL set for the clip is preferred to the clip's own.
  const QUrl url = contents_.playbackURLs.value(clip.id, clip.url);
  painter.save();
  painter.setOpacity(0.95);
  for (int b = 0; b < batches; ++b) {
    const auto span = thumbnailBatchSpan(width, b);
    const double left = inner.left() + videoEditorThumbnailSlot * span.first;
    // Only batches near the screen load anything.
    if (left > range.upper + stripLoadMargin || left + span.width < range.lower - stripLoadMargin) continue;
    // The URL and the sample times make up the request, so a change to either asks for other
    // pictures than those shown.
    const auto& frames = strips_->thumbnails(clip.id, b, {url, thumbnailBatchTimes(width, *timeMap, b)},
                                             contents_.thumbnailsPaused);
    const QRectF batchRect(left, inner.top(), span.width, inner.height());
    // setClipRect replaces the clip that paintBlock set, so the block's inside has to be
    // intersected in again.
    painter.setClipRect(batchRect.intersected(inner));
    for (std::size_t k = 0; k < frames.size(); ++k) {
      const QImage& frame = frames[k];
      // A frame without a picture leaves its cell showing the block's body.
      if (frame.isNull()) continue;
      const QRectF cell(left + videoEditorThumbnailSlot * double(k), inner.top(), videoEditorThumbnailFrameWidth,
                        inner.height());
      // Filled to the cell, keeping its aspect, the overflow cropped about the centre.
      const double scale = std::max(cell.width() / frame.width(), cell.height() / frame.height());
      const QSizeF seen(cell.width() / scale, cell.height() / scale);
      const QRectF source((frame.width() - seen.width()) / 2, (frame.height() - seen.height()) / 2, seen.width(),
                          seen.height());
      painter.drawImage(cell, frame, source);
    }
  }
  painter.restore();
}

void VideoEditorTimelineLane::paintWaveform(QPainter& painter, const VideoEditorClip& clip, const QRectF& strip,
                                            const QColor& color) {
  if (strip.width() <= 0) return;
  const int count = static_cast<int>(waveformBarCount(strip.width()));
  const VideoEditorWaveformRequest request{contents_.playbackURLs.value(clip.id, clip.url), count, clip.timeMap, true};
  // Null while no detailed peaks are there; the peaks stored with the clip are then cut to its
  // trim and drawn instead.
  const std::vector<float>* detailed = strips_->detailedPeaks(clip.id, request);
  const std::vector<float> stored =
      detailed ? std::vector<float>{}
               : storedWaveformPeaks(clip.waveformPeaks, clip.trimStart, clip.trimEnd, clip.sourceDuration,
                                     clip.timeMap);
  const auto rects = waveformBarRects(detailed ? *detailed : stored, count, strip.width(), strip.height());
  if (rects.empty()) return;
  QPainterPath path;
  for (const QRectF& bar : rects) {
    // Corners of half the bar's width give round ends.
    path.addRoundedRect(bar.translated(strip.topLeft()), bar.width() / 2, bar.width() / 2);
  }
  painter.fillPath(path, timelineTint(color, 0.68));
}

std::optional<VideoEditorTimelineLane::DiamondHit> VideoEditorTimelineLane::diamondAt(QPointF point) const {
  // The split tool's surface covers the block; the trim grips lie above the diamonds.
  if (contents_.tool != VideoEditorTool::select) return std::nullopt;
  const auto hit = hitAt(point);
  if (!hit || hit->part == Part::leadingHandle || hit->part == Part::trailingHandle) return std::nullopt;
  // Diamonds are drawn on selected clips alone, so on others the press must reach the block.
  if (!contents_.selectedClipIDs.contains(hit->clipID)) return std::nullopt;
  const VideoEditorClip* c = clip(hit->clipID);
  if (!c) return std::nullopt;
  const QRectF block = blockRect(hit->clipID);
  const auto diamonds = timelineKeyframeDiamonds(*c, block.width(), contents_.audioMode);
  const auto found = timelineDiamondAt(diamonds, point - block.topLeft());
  if (!found) return std::nullopt;
  return DiamondHit{c->id, found->id, found->property, timelineDiamondHelp(*found)};
}

// Lets a keyframe be selected without a pointer position; an ID that is not on this lane is
// ignored.
void VideoEditorTimelineLane::selectKeyframe(const QUuid& clipID, const QUuid& keyframeID,
                                             VideoEditorKeyframeProperty property) {
  if (callbacks_.onKeyframeSelect && clip(clipID)) callbacks_.onKeyframeSelect(keyframeID, property, clipID);
}

// The gap ends where its clip begins: an offset of 300 with a 2 s gap at 50 points per second
// gives 200 to 300. It uses the layout's offset and not blockRect, so it stays in place while the
// clip is dragged.
QRectF VideoEditorTimelineLane::gapRect(const QUuid& beforeClipID) const {
  if (!contents_.layout) return {};
  const auto index = contents_.layout->indices.constFind(beforeClipID);
  if (index == contents_.layout->indices.constEnd()) return {};
  const auto& entry = contents_.layout->entries[static_cast<std::size_t>(*index)];
  if (!(entry.gap > 0)) return {};
  const double width = entry.gap * contents_.pointsPerSecond;
  return {entry.offset - width, blockTop, width, videoEditorClipBlockHeight};
}

double VideoEditorTimelineLane::gapSeconds(const QUuid& beforeClipID) const {
  if (!contents_.layout) return 0;
  const auto index = contents_.layout->indices.constFind(beforeClipID);
  if (index == contents_.layout->indices.constEnd()) return 0;
  const double gap = contents_.layout->entries[static_cast<std::size_t>(*index)].gap;
  // Written so that a NaN gap also gives 0.
  return gap > 0 ? gap : 0;
}

void VideoEditorTimelineLane::selectGap(const QUuid& beforeClipID) {
  if (gapSeconds(beforeClipID) > 0 && callbacks_.onSelectGap) callbacks_.onSelectGap(beforeClipID);
}

std::optional<QUuid> VideoEditorTimelineLane::gapAt(QPointF point) const {
  // A block dragged over a gap covers it, so a point on the block does not count as the gap.
  if (!contents_.layout || hitAt(point)) return std::nullopt;
  for (const auto& entry : contents_.layout->entries) {
    if (gapRect(entry.id).contains(point)) return entry.id;
  }
  return std::nullopt;
}

// Remembers the gap by the clip after it, not by its position, so the choice still names the same
// gap if the lane scrolls while the menu is open.
void VideoEditorTimelineLane::fillGapMenu(QMenu& menu, const QUuid& beforeClipID) {
  QPointer<VideoEditorTimelineLane> lane(this);
  menu.addAction(tr("Delete gap"), this, [lane, beforeClipID] {
    if (lane && lane->callbacks_.onDeleteGap) lane->callbacks_.onDeleteGap(beforeClipID);
  });
}

// Three results: no layout or no room after the last clip gives an empty area; a lane without
// clips gives its whole width with empty set; otherwise it is the rest of the track after the
// content.
VideoEditorTimelineLane::TrailingArea VideoEditorTimelineLane::trailingArea() const {
  if (!contents_.layout) return {};
  const double height = videoEditorClipBlockHeight;
  if (contents_.clips.empty()) return {QRectF(0, blockTop, contents_.trackWidth, height), 0, true};
  const double content = contents_.layout->width;
  const double trailing = std::max(contents_.trackWidth - content, 0.0);
  if (!(trailing > 0)) return {};
  // How much earlier this lane ends than the whole timeline, in points. If the timeline lasts 20 s
  // and this lane 14 s, that is 300 points at 50 per second; a lane that ends last gives 0.
  const double gap = contents_.pointsPerSecond * std::max(contents_.contentDuration - contents_.layout->duration, 0.0);
  return {QRectF(content, blockTop, trailing, height), gap, false};
}

QRectF VideoEditorTimelineLane::timelineGapRect() const {
  const auto trailing = trailingArea();
  if (trailing.empty || !(trailing.gapLength > 0)) return {};
  // The track may be narrower than the gap's length, so the box is cut to the area.
  return {trailing.area.left(), trailing.area.top(), std::min(trailing.gapLength, trailing.area.width()),
          trailing.area.height()};
}

// 250 points at 50 per second are 5 s. A position left of the lane gives 0, and a scale below 1
// counts as 1.
double VideoEditorTimelineLane::dropTime(double x, double pointsPerSecond) {
  const double time = x / std::max(pointsPerSecond, 1.0);
  return std::isfinite(time) ? std::max(time, 0.0) : 0.0;
}

bool VideoEditorTimelineLane::event(QEvent* event) {
  // No move event follows once the pointer has left, so the mute button would otherwise keep its
  // hover colour.
  if (event->type() == QEvent::Leave) setHoveredMute(std::nullopt);
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  if (gapAt(help->pos())) {
    QToolTip::showText(help->globalPos(), tr("Click to select gap, then press Delete"), this);
    return true;
  }
  if (const auto diamond = diamondAt(help->pos())) {
    QToolTip::showText(help->globalPos(), diamond->help, this);
    return true;
  }
  const auto hit = hitAt(help->pos());
  const VideoEditorClip* c = hit ? clip(hit->clipID) : nullptr;
  if (!c) {
    QToolTip::hideText();
    // Tells Qt that there is no tooltip here, although the event has been dealt with.
    event->ignore();
    return true;
  }
  const QString text =
      hit->part == Part::mute ? muteButtonHelp(c->volume)
      : hit->part == Part::leadingHandle  ? tr("Adjust clip start")
      : hit->part == Part::trailingHandle ? tr("Adjust clip end")
                                          : tr("Shift-click or Ctrl+click to select multiple clips, then drag a "
                                               "selected clip to move them together.");
  QToolTip::showText(help->globalPos(), text, this);
  return true;
}

void VideoEditorTimelineLane::hideEvent(QHideEvent* event) {
  // An unseen lane loads nothing and holds no frames; the cache keeps its copy.
  strips_->clear();
  if (lift_) lift_->hide();
  setHoveredMute(std::nullopt);
  QWidget::hideEvent(event);
}

// Tests from the smallest target outwards: keyframe, then gap or block, then the tool, then the
// mute button. What is left starts a drag, and whether it turns into a click is decided on
// release.
void VideoEditorTimelineLane::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  if (const auto diamond = diamondAt(event->position())) {
    if (callbacks_.onKeyframeSelect) callbacks_.onKeyframeSelect(diamond->keyframeID, diamond->property, diamond->clipID);
    return;
  }
  const auto hit = hitAt(event->position());
  if (!hit) {
    // A press in the empty span before a clip selects that gap.
    if (const auto gap = gapAt(event->position()); gap && callbacks_.onSelectGap) callbacks_.onSelectGap(*gap);
    return;
  }
  // Not null, since hitAt can only report a clip that blockRect found. It is read further down
  // before a callback runs, which matters because a callback may replace the clips it points into.
  const VideoEditorClip* c = clip(hit->clipID);
  const bool selected = contents_.selectedClipIDs.contains(hit->clipID);
  if (contents_.tool == VideoEditorTool::split) {
    const QRectF block = blockRect(hit->clipID);
    if (!selected && callbacks_.onSelect) callbacks_.onSelect(hit->clipID);
    if (callbacks_.onSplit) {
      // The place of the cut as a fraction of the block: a click at 350 on a block from 300 to 500
      // gives 0.25.
      callbacks_.onSplit(hit->clipID, (event->position().x() - block.left()) / std::max(block.width(), 1.0));
    }
    return;
  }
  if (hit->part == Part::mute) {
    // Selected or not, the clip is selected first (a plain click takes it alone).
    if (callbacks_.onSelect) callbacks_.onSelect(hit->clipID);
    if (callbacks_.onToggleMute) callbacks_.onToggleMute(hit->clipID);
    return;
  }
  Drag drag;
  drag.clipID = hit->clipID;
  drag.part = hit->part;
  drag.pressPoint = event->position();
  // Kept from the press, so a zoom during the gesture does not change what the distance already
  // covered means.
  drag.pointsPerSecond = contents_.pointsPerSecond;
  drag.pressContentX = event->position().x();
  if (hit->part == Part::leadingHandle || hit->part == Part::trailingHandle) {
    drag.initialValue = hit->part == Part::leadingHandle ? c->trimStart : c->trimEnd;
    drag.initialDuration = timelineLength(c->timeMap);
    drag.sourceDuration = c->sourceDuration;
    // Built over the whole source and not the trimmed part, so a handle can also be pulled
    // outwards to bring trimmed material back.
    drag.fullTimeMap = buildTimeMap(0, c->sourceDuration, c->animation);
  }
  if (contents_.layout) {
    if (const auto index = contents_.layout->indices.constFind(hit->clipID); index != contents_.layout->indices.constEnd()) {
      drag.moveOrigin = contents_.layout->entries[static_cast<std::size_t>(*index)].start;
    }
  }
  // Must come before the timer and the first updateDrag, as both do nothing without drag_.
  drag_ = drag;
  autoscroll_.start();
  // A handle trims from the press on.
  if (hit->part == Part::leadingHandle || hit->part == Part::trailingHandle) updateDrag(event->position());
}

void VideoEditorTimelineLane::setHoveredMute(std::optional<QUuid> clipID) {
  // Pointer moves arrive in great numbers; without this test each would repaint the lane.
  if (clipID == hoveredMute_) return;
  hoveredMute_ = clipID;
  update();
}

void VideoEditorTimelineLane::mouseMoveEvent(QMouseEvent* event) {
  if (!drag_) {
    const auto hit = hitAt(event->position());
    setHoveredMute(hit && hit->part == Part::mute ? std::optional(hit->clipID) : std::nullopt);
    if (hit && (hit->part == Part::leadingHandle || hit->part == Part::trailingHandle)) {
      setCursor(Qt::SizeHorCursor);
    } else if (hit && contents_.tool == VideoEditorTool::split) {
      setCursor(Qt::CrossCursor);
    } else {
      unsetCursor();
    }
    return;
  }
  updateDrag(event->position());
}

void VideoEditorTimelineLane::updateDrag(QPointF point) {
  if (!drag_) return;
  // A copy, because a callback below may clear drag_ while the ID is still needed.
  const QUuid id = drag_->clipID;
  // Measured from the press and not from the last move, so rounding does not add up and dragging
  // back to the start restores the original value.
  const QPointF translation = point - drag_->pressPoint;
  if (drag_->part == Part::leadingHandle || drag_->part == Part::trailingHandle) {
    const bool leading = drag_->part == Part::leadingHandle;
    if (!drag_->started) {
      drag_->started = true;
      // Every trim selects its clip, selected or not; the receiver applies
      // the held modifiers as for a click.
      if (callbacks_.onSelect) callbacks_.onSelect(id);
    }
    // The selection callback may have replaced the contents and ended the gesture.
    if (!drag_) return;
    const double value = trimRequest(leading ? VideoEditorTrimEdge::leading : VideoEditorTrimEdge::trailing,
                                     drag_->initialValue, drag_->sourceDuration, drag_->fullTimeMap, translation.x(),
                                     drag_->pointsPerSecond);
    auto& send = leading ? callbacks_.onTrimStart : callbacks_.onTrimEnd;
    // The receiver decides: it gets the wanted value and returns the draft to show. Without a
    // draft the block falls back to its stored length.
    auto draft = send ? send(value, id) : std::nullopt;
    if (drag_) drag_->trimDraft = draft;
  } else {
    if (!drag_->started) {
      // A move of 1 by 1 is about 1.4 points and still a click; 0 by 2 starts the drag.
      if (std::hypot(translation.x(), translation.y()) < moveThreshold) return;
      drag_->started = true;
      // Selected first, so the model's move takes this clip with the selection.
      if (!contents_.selectedClipIDs.contains(id) && callbacks_.onSelect) callbacks_.onSelect(id);
    }
    if (!drag_) return;
    if (leftTheTimeline()) {
      dragClipOut(id);
      // The gesture has been taken over by the system drag and drag_ is empty, so nothing below
      // may run.
      return;
    }
    auto draft = callbacks_.onMovePreview ? callbacks_.onMovePreview(id, QSizeF(translation.x(), translation.y()))
                                          : std::nullopt;
    if (drag_) drag_->moveDraft = draft;
  }
  update();
  refreshLift();
}

void VideoEditorTimelineLane::mouseReleaseEvent(QMouseEvent* event) {
  if (!drag_ || event->button() != Qt::LeftButton) return;
  const bool clickOnly = !drag_->started;
  const auto hitPart = drag_->part;
  const QUuid id = drag_->clipID;
  // Applies the last position before the gesture closes, as the release can lie beyond the last
  // move event.
  if (drag_->started) updateDrag(event->position());
  // Clears drag_, so what the click test needs was copied above.
  finishDrag();
  // A plain click selects and moves nothing.
  if (clickOnly && (hitPart == Part::title || hitPart == Part::content) && callbacks_.onSelect) callbacks_.onSelect(id);
}

void VideoEditorTimelineLane::finishDrag() {
  autoscroll_.stop();
  if (!drag_) return;
  const Drag ended = *drag_;
  // Cleared before the callbacks run. If one of them calls setContents, the nested finishDrag
  // finds no drag and the end is reported once.
  drag_.reset();
  // A press that never became a drag ends without a callback, as nothing was begun on the
  // receiver's side.
  if (ended.started) {
    if (ended.part == Part::leadingHandle || ended.part == Part::trailingHandle) {
      if (callbacks_.onTrimEnded) callbacks_.onTrimEnded();
    } else if (callbacks_.onMoveEnded) {
      callbacks_.onMoveEnded();
    }
  }
  update();
  refreshLift();
}

bool VideoEditorTimelineLane::leftTheTimeline() const {
  if (!viewport_ || !viewport_->scrollArea()) return false;
  // Measured against the visible part of the timeline, not the lane, whose own left edge moves
  // away when scrolled. Leaving by another side does not count.
  return viewport_->scrollArea()->viewport()->mapFromGlobal(QCursor::pos()).x() < 0;
}

// clipID must not refer into drag_, which is reset before the ID is used below; updateDrag passes
// its own copy. The move within the timeline is cancelled, not ended, and the clip carries on as a
// system drag.
void VideoEditorTimelineLane::dragClipOut(const QUuid& clipID) {
  const QRect block = blockRect(clipID).toAlignedRect();
  autoscroll_.stop();
  drag_.reset();
  if (callbacks_.onMoveCancelled) callbacks_.onMoveCancelled();
  update();
  auto* data = new QMimeData;
  // The form clipIDFromPayload expects: the prefix, then the ID without braces.
  data->setData(videoEditorClipMimeType,
                QStringLiteral("videoEditorClip:%1").arg(clipID.toString(QUuid::WithoutBraces).toUpper()).toUtf8());
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  if (!block.isEmpty()) drag->setPixmap(grab(block).scaledToHeight(std::min(block.height(), 48)));
  // Does not return until the drag is over, and events are handled meanwhile, so no state of this
  // lane may be relied on afterwards.
  drag->exec(Qt::MoveAction);
}

// Runs on the timer through the whole drag and scrolls when the pointer is near an edge of the
// visible part.
void VideoEditorTimelineLane::autoscroll() {
  if (!drag_ || !viewport_ || !viewport_->scrollArea()) return;
  QWidget* shown = viewport_->scrollArea()->viewport();
  const QPoint cursor = shown->mapFromGlobal(QCursor::pos());
  const auto range = viewport_->visibleRange();
  // The button let go outside any window leaves no release here.
  if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
    autoscroll_.stop();
    return;
  }
  const double delta = timelineAutoscrollStep(cursor.x(), shown->width());
  if (delta == 0) return;
  const double before = viewport_->scrollArea()->horizontalScrollBar()->value();
  viewport_->scrollToX(range.lower + delta);
  // At either end of the range the bar does not move, and then neither has the lane under the
  // pointer.
  if (viewport_->scrollArea()->horizontalScrollBar()->value() == before) return;
  // The pointer stands still while the lane slides under it.
  if (drag_->started || drag_->part != Part::content) updateDrag(mapFromGlobal(QCursor::pos()));
}

void VideoEditorTimelineLane::contextMenuEvent(QContextMenuEvent* event) {
  if (const auto gap = gapAt(event->pos())) {
    auto* menu = new QMenu(this);
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillGapMenu(*menu, *gap);
    menu->popup(event->globalPos());
    return;
  }
  const auto hit = hitAt(event->pos());
  if (!hit || !callbacks_.onContextMenu) return;
  // The menu acts on its clip as it is: opening it selects nothing (its
  // removal selects the clip itself).
  callbacks_.onContextMenu(hit->clipID, event->globalPos());
}

namespace {

// Items that are no local file are left out; one is enough to take the drop.
bool carriesLocalFiles(const QMimeData& data) {
  if (!data.hasUrls()) return false;
  const auto urls = data.urls();
  return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

// Only a drag this process started carries the private clip payload.
bool carriesOwnClip(const QDropEvent& event) {
  return event.mimeData()->hasFormat(videoEditorClipMimeType) && event.source() != nullptr;
}

}  // namespace

bool VideoEditorTimelineLane::acceptsDrop(const QDropEvent* event) const {
  const QMimeData* data = event->mimeData();
  // Any text is taken: a clip's payload places it, other text is let go.
  return carriesLocalFiles(*data) || carriesOwnClip(*event) || data->hasText();
}

// Entering and moving have the same conditions and the same marker; QDragEnterEvent derives from
// QDragMoveEvent.
void VideoEditorTimelineLane::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void VideoEditorTimelineLane::dragMoveEvent(QDragMoveEvent* event) {
  if (!acceptsDrop(event)) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  const double x = event->position().x();
  // Keeps the marker on the track; a position that is not finite puts it at the start.
  dropX_ = std::clamp(std::isfinite(x) ? x : 0.0, 0.0, std::max(contents_.trackWidth, 0.0));
  targeted_ = true;
  update();
}

void VideoEditorTimelineLane::dragLeaveEvent(QDragLeaveEvent*) {
  dropX_.reset();
  targeted_ = false;
  update();
}

void VideoEditorTimelineLane::dropEvent(QDropEvent* event) {
  // Cleared before the drop is judged, so the marker goes away for a refused drop too.
  dropX_.reset();
  targeted_ = false;
  update();
  if (!acceptsDrop(event)) {
    event->ignore();
    return;
  }
  const double seconds = dropTime(event->position().x(), contents_.pointsPerSecond);
  const QMimeData* data = event->mimeData();
  // Files come before any text the drop also carries.
  if (carriesLocalFiles(*data)) {
    event->acceptProposedAction();
    QList<QUrl> files;
    // A mixed selection is taken without its remote entries.
    for (const QUrl& url : data->urls()) {
      if (url.isLocalFile()) files << url;
    }
    if (callbacks_.onImport) callbacks_.onImport(files, contents_.track.id, seconds);
    return;
  }
  // A clip's payload can also arrive as plain text in the same form. Text without the prefix gives
  // a null ID, and the drop then places nothing.
  const QUuid id = carriesOwnClip(*event) ? clipIDFromPayload(data->data(videoEditorClipMimeType))
                                          : clipIDFromPayload(data->text().toUtf8());
  event->acceptProposedAction();
  if (!id.isNull() && callbacks_.onPlace) callbacks_.onPlace(id, seconds, contents_.track.id);
}

}  // namespace Orvanta
