/*
 * Lays out and drives the timeline: a column of headers beside a scrolled strip that holds the
 * ruler, loop band, scrub bar, caption and text lanes, one lane per displayed track and the
 * playhead. The model holds the project's state: gestures call it, and its signals return through
 * syncTracks, relayout, refreshLanes, refreshTextLane and placePlayhead. relayout computes scale_,
 * whose points per second turn seconds into positions and back, so it has to run before the lanes
 * are filled. Headers and lanes are separate widgets placed at the same heights, and the header
 * column copies the strip's vertical scroll.
 */
#include "app/media-editor/workbench/VideoEditorTimelineArea.h"
#include "app/kit/controls/SeeThroughScrollArea.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/dialogs/DestructiveMenuEntries.h"
#include "app/kit/dialogs/SheetOpening.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/timeline/MediaTimelineRuler.h"
#include "app/media-editor/adjust/VideoEditorCaptionLane.h"
#include "app/media-editor/timeline/VideoEditorClipMenu.h"
#include "app/media-editor/timeline/VideoEditorLoopBand.h"
#include "app/media-editor/timeline/VideoEditorTextTimelineLane.h"
#include "app/media-editor/timeline/VideoEditorTimelineLane.h"
#include "app/media-editor/timeline/VideoEditorTimelineViewport.h"
#include "app/media-editor/workbench/VideoEditorProgressBar.h"
#include "app/media-editor/workbench/VideoEditorTimelineToolbar.h"
#include "app/media-editor/workbench/VideoEditorWorkbenchLayout.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/platform/text/LiteralMnemonicText.h"

namespace Orvanta {

namespace {

// A lane header's name under its symbol, both centred.
class TrackNameButton final : public HoverButton {
 public:
  static constexpr int symbolSide = 10;
  using HoverButton::HoverButton;

  // The gap between the symbol and the name: 3 in a track's header.
  int spacing = 3;

  // As wide as the wider of symbol and name, and as high as both with the gap: with a font height
  // of 11 and a spacing of 3 that is 10 + 3 + 11 = 24.
  QSize sizeHint() const override {
    const QFontMetrics metrics(font());
    return {std::max(symbolSide, metrics.horizontalAdvance(shownText())), symbolSide + spacing + metrics.height()};
  }
  // The width may shrink to the symbol alone, so a long name is cut with "…" in paintEvent instead
  // of widening the fixed header column.
  QSize minimumSizeHint() const override { return {symbolSide, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = titleColor();
    const QFontMetrics metrics(font());
    // Centres the symbol and name as one block: in a height of 40 with a font height of 11 and a
    // spacing of 3 the symbol starts at (40 - 10 - 3 - 11) / 2 = 8.
    const int top = (height() - symbolSide - spacing - metrics.height()) / 2;
    drawSymbol(painter, leadingSymbol(), QRectF((width() - symbolSide) / 2.0, top, symbolSide, symbolSide), ink,
               QFont::Bold);
    painter.setPen(ink);
    painter.setFont(font());
    const QRect line(0, top + symbolSide + spacing, width(), metrics.height());
    painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(shownText(), Qt::ElideRight, width()));
  }
};

// Pixel measures that relayout builds the rows from: the ruler ends at 28, the scrub bar starts at
// 33 and the first lane at 52.
constexpr int headerWidth = 56;
constexpr int columnSpacing = 8;
constexpr int rulerHeight = 28;
constexpr int progressTop = 33;
// The ruler, the scrubber and the gaps above the lanes.
constexpr int lanesTop = 52;
constexpr int trailingPadding = 8;

// A selected track's or the text lane's header: the accent, a touch faded,
// in the palette's form that reads on a light surface as on a dark one.
QColor selectedHeaderColor(const AppModel& model) {
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model.usesDarkDesktopAppearance());
  return withAlpha(palette.textAccent(videoEditorAccent(model)), 0.9);
}

// The mark beside the caption lane: its symbol at 10 points.
QPixmap captionsMarkPicture(const QColor& ink, double pixelRatio) {
  return symbolIcon(QStringLiteral("captions.bubble"), ink, 10).pixmap(QSize(10, 10), pixelRatio);
}

// The room kept between lanesTop and the first track for the text and caption lanes. Tracks
// therefore start at 52 in audio mode, at 96 without captions and at 134 with them. relayout
// subtracts 44 again to place the text lane, so that number has to agree in both places.
double laneBase(const VideoEditorModel& editor) {
  if (editor.isAudioMode()) return 0;
  return editor.captions().empty() ? 44 : 82;
}

// Removing a selected clip removes the whole selection.
void removeClip(VideoEditorModel& editor, const QUuid& clipID) {
  // A clip outside the selection is selected first, so that deleteSelection reaches it.
  if (!editor.selectedClipIDs().contains(clipID)) editor.selectClip(clipID);
  editor.deleteSelection();
}

// The length of one frame in seconds, from a fraction: a value of 1 at a timescale of 25 gives
// 0.04.
double frameSeconds(VideoEditorFrameRate rate) {
  const auto frame = frameDuration(rate);
  return static_cast<double>(frame.value) / static_cast<double>(frame.timescale);
}

// The ruler's marker pins, drawn over it and the loop band.
class RulerMarks : public QWidget {
 public:
  // Lies over the ruler and the loop band, so it lets the mouse through; otherwise presses meant
  // for them would end here.
  RulerMarks(const VideoEditorModel& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  double pointsPerSecond = 1;
  QColor accent = Qt::cyan;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& marker : editor_.markers()) {
      // The pin is 10 wide and starts 4 left of its time: a marker at 2.5 s with 100 points per
      // second is drawn from 246 to 256.
      drawSymbol(painter, QStringLiteral("bookmark.fill"), QRectF(marker.time * pointsPerSecond - 4, 1, 10, 10), accent);
    }
  }

 private:
  const VideoEditorModel& editor_;
};

}  // namespace

VideoEditorTimelineCursor::VideoEditorTimelineCursor(VideoEditorModel& editor, VideoEditorTimelineViewport* viewport,
                                                     QWidget* parent)
    : QWidget(parent), editor_(editor), viewport_(viewport) {
  setObjectName(QStringLiteral("videoEditorPlayhead"));
  setToolTip(QCoreApplication::translate("VideoEditor", "Drag to seek"));
  autoscroll_.setInterval(33);
  connect(&autoscroll_, &QTimer::timeout, this, &VideoEditorTimelineCursor::autoscroll);
  // place also decides whether the cursor takes the mouse, so a change of tool runs it again at
  // the same scale and height.
  connect(&editor_, &VideoEditorModel::toolChanged, this, [this] { place(pointsPerSecond_, height()); });
}

VideoEditorTimelineCursor::~VideoEditorTimelineCursor() {
  // A scrub never stays open behind a cursor that went away.
  if (dragStart_) editor_.endScrubbing();
}

// Moves the cursor to the model's current time at the given scale, and keeps the scale for the
// drags that follow.
void VideoEditorTimelineCursor::place(double pointsPerSecond, int height) {
  pointsPerSecond_ = pointsPerSecond;
  // Written as a negation so that a duration that is not a number hides the cursor too, as zero
  // does. A running drag is ended first, so the scrub is closed before the widget goes.
  if (!(editor_.duration() > 0)) {
    if (dragStart_) endDrag();
    hide();
    return;
  }
  const double x = std::max(editor_.currentTime(), 0.0) * pointsPerSecond;
  setGeometry(static_cast<int>(std::lround(x)) - boxWidth / 2, 0, boxWidth, height);
  // In the split tool clicks reach the lanes beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents, editor_.tool() != VideoEditorTool::select);
  show();
  // Lanes made later by syncTracks are stacked above their older siblings, so the cursor is
  // brought back to the front at each placement.
  raise();
}

// The time for a drag of dx pixels, passed through the model's snapping. Starting at 4 s, 50
// pixels at 100 points per second ask for 4.5 s before snapping. The floor of 1e-9 keeps a zero
// scale from dividing by zero.
double VideoEditorTimelineCursor::dragTime(const VideoEditorModel& editor, double start, double dx,
                                           double pointsPerSecond) {
  const double time = start + dx / std::max(pointsPerSecond, 1e-9);
  return editor.snappedTime(time, std::nullopt, false, pointsPerSecond, true);
}

void VideoEditorTimelineCursor::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // The platform's red, as the meters and the cursor waveform have it.
  QColor red = systemRed();
  red.setAlphaF(0.78F);
  const double centre = boxWidth / 2.0;
  const double lineHeight = std::max(height() - 4.0, 0.0);
  painter.fillRect(QRectF(centre - 0.75, (height() - lineHeight) / 2 + 1, 1.5, lineHeight), red);
  painter.setBrush(systemRed());
  painter.drawEllipse(QRectF(centre - 3.5, 1, 7, 7));
}

void VideoEditorTimelineCursor::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || editor_.tool() != VideoEditorTool::select) {
    event->ignore();
    return;
  }
  // The drag is measured from the time and the content position at the press, not from the last
  // move, so snapping at one step does not add up over the next ones. dragStart_ being set is also
  // the sign that a drag is open.
  dragStart_ = editor_.currentTime();
  pressX_ = contentX(event->globalPosition());
  // The scrub is opened before the first seek, so that seek already belongs to it.
  editor_.beginScrubbing();
  seekBy(event->globalPosition());
  autoscroll_.start();
}

void VideoEditorTimelineCursor::mouseMoveEvent(QMouseEvent* event) {
  if (dragStart_) seekBy(event->globalPosition());
}

void VideoEditorTimelineCursor::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragStart_) return;
  // Takes the pointer's last position before the scrub is closed.
  seekBy(event->globalPosition());
  endDrag();
}

void VideoEditorTimelineCursor::hideEvent(QHideEvent* event) {
  // A cursor hidden in mid-drag gets no release of its own, so the scrub is closed here.
  if (dragStart_) endDrag();
  QWidget::hideEvent(event);
}

// Maps to the parent, the scrolled content, because the cursor itself moves with each seek and its
// own coordinates would shift under the pointer.
double VideoEditorTimelineCursor::contentX(QPointF globalPoint) const {
  return parentWidget() ? parentWidget()->mapFromGlobal(globalPoint).x() : globalPoint.x();
}

// Needs dragStart_ set, as it is read without a check; the callers set or test it first.
void VideoEditorTimelineCursor::seekBy(QPointF globalPoint) {
  // Travel over the content the cursor lies on, which it does not move: the
  // cursor following the seek never counts, the strip scrolling does.
  editor_.seek(dragTime(editor_, *dragStart_, contentX(globalPoint) - pressX_, pointsPerSecond_));
}

void VideoEditorTimelineCursor::autoscroll() {
  // The button let go outside any window leaves no release here.
  if (!dragStart_ || !(QGuiApplication::mouseButtons() & Qt::LeftButton) || !viewport_ || !viewport_->scrollArea()) {
    autoscroll_.stop();
    return;
  }
  // The edges that matter are those of the visible part, so the pointer is mapped to the viewport
  // and not to the long content.
  QWidget* shown = viewport_->scrollArea()->viewport();
  const QPoint pointer = QCursor::pos();
  const double step = timelineAutoscrollStep(shown->mapFromGlobal(pointer).x(), shown->width());
  // The timer keeps running, since the pointer may still reach an edge during the same drag.
  if (step == 0) return;
  const QScrollBar* bar = viewport_->scrollArea()->horizontalScrollBar();
  // Kept to see whether the bar really moved: at either end of its range it stays put, and a
  // further seek would change nothing.
  const int before = bar->value();
  viewport_->scrollToX(before + step);
  // The pointer stands still while the strip slides under it.
  if (bar->value() != before) seekBy(pointer);
}

// The drag is cleared before endScrubbing, so that whatever the model's signals set off, such as
// place or hideEvent, finds no open drag and does not end the scrub a second time.
void VideoEditorTimelineCursor::endDrag() {
  autoscroll_.stop();
  dragStart_.reset();
  editor_.endScrubbing();
}

VideoEditorTimelineArea::VideoEditorTimelineArea(AppModel& model, VideoEditorModel& editor, QWidget* parent)
    : QWidget(parent), model_(model), editor_(editor) {
  setObjectName(QStringLiteral("videoEditorTimelineArea"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(columnSpacing);
  // The column shows the headers of the rows the lanes' view shows: it is as
  // high as that view and its content follows the view's vertical scroll.
  headerColumn_ = new QWidget(this);
  headerColumn_->setObjectName(QStringLiteral("videoEditorTrackHeaders"));
  headerColumn_->setFixedWidth(headerWidth);
  row->addWidget(headerColumn_, 0, Qt::AlignTop);
  headerContent_ = new QWidget(headerColumn_);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("videoEditorTimelineScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Moving the content up by the scroll value keeps each header beside its lane.
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, headerContent_,
          [this](int value) { headerContent_->move(0, -value); });
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // relayout sizes the content itself; a resizable scroll area would stretch it to the viewport
  // and override the zoomed width.
  scroll_->setWidgetResizable(false);
  scroll_->viewport()->setAutoFillBackground(false);
  // Lets eventFilter see the viewport's resizes, which set the header column's height, and its
  // wheel events, which zoom with Ctrl.
  scroll_->viewport()->installEventFilter(this);
  headerColumn_->installEventFilter(this);
  row->addWidget(scroll_, 1);
  content_ = new QWidget(scroll_);
  content_->setObjectName(QStringLiteral("videoEditorTimelineContent"));
  scroll_->setWidget(content_);
  makeSeeThrough(*scroll_);
  viewport_ = new VideoEditorTimelineViewport(this);
  viewport_->attach(scroll_);

  ruler_ = new MediaTimelineRuler(content_);
  ruler_->followViewport(viewport_);
  ruler_->installEventFilter(this);
  loopBand_ = new VideoEditorLoopBand(editor_, content_);
  rulerMarks_ = new RulerMarks(editor_, content_);
  progress_ = new VideoEditorProgressBar(content_);
  // The callbacks below are kept by child widgets and hold this pointer, which turns null when the
  // model is destroyed; they then do nothing.
  QPointer<VideoEditorModel> target(&editor_);
  progress_->onSeek = [target](double seconds) {
    if (target) target->seek(seconds);
  };
  // A drag on the bar is one scrub: playback pauses and resumes around it.
  progress_->onEditingChanged = [target](bool editing) {
    if (!target) return;
    editing ? target->beginScrubbing() : target->endScrubbing();
  };
  VideoEditorTextTimelineLane::Callbacks text;
  // Takes the keyboard away from a focused text input before selecting. Ctrl toggles the title,
  // Shift extends the selection, and a click without either selects the title alone; with both
  // held, Ctrl wins. The keys are asked from the system at this moment and not taken from the last
  // event.
  text.onSelect = [target](const QUuid& id) {
    if (!target) return;
    if (VideoEditorTimelineToolbar::textInputHasFocus()) QApplication::focusWidget()->clearFocus();
    const auto modifiers = QGuiApplication::queryKeyboardModifiers();
    if (modifiers & Qt::ControlModifier) {
      target->toggleTextClipSelection(id);
    } else {
      target->selectTextClip(id, modifiers & Qt::ShiftModifier ? VideoEditorSelecting::extending
                                                               : VideoEditorSelecting::alone);
    }
  };
  text.onMove = [target](const QUuid& id, double start) {
    if (target) target->moveTextClip(id, start);
  };
  text.snapTargets = [target](const QUuid& id, bool moving) {
    return target ? target->textSnapTargets(id, moving) : std::vector<double>{};
  };
  text.onTrim = [target](const QUuid& id, double start, double end) {
    // A bound that is infinite or not a number is dropped here and does not reach the model.
    if (target && std::isfinite(start) && std::isfinite(end)) target->trimTextClip(id, start, end);
  };
  text.onTrimEnded = [target] {
    // Closes the undo step at the end of a trim, so the next change does not merge into it.
    if (target) target->breakUndoCoalescing();
  };
  text.onFadeIn = [target](double seconds, const QUuid& id) {
    if (target) target->setTextFadeIn(id, seconds);
  };
  text.onFadeOut = [target](double seconds, const QUuid& id) {
    if (target) target->setTextFadeOut(id, seconds);
  };
  // Removing or duplicating a title outside the selection takes it alone.
  auto onSelection = [target](auto work) {
    // Wraps an action on the selection into one that takes a title's id. With A and B selected,
    // removing A removes both, while removing C selects C first and leaves A and B alone.
    return [target, work](const QUuid& id) {
      if (!target) return;
      if (!target->selectedTextClipIDs().contains(id)) target->selectTextClip(id);
      work(*target);
    };
  };
  text.onDuplicate = onSelection([](VideoEditorModel& e) { e.duplicateSelection(); });
  text.onRemove = onSelection([](VideoEditorModel& e) { e.deleteSelection(); });
  text.onUnlink = [target](const QUuid& id) {
    if (target) target->unlinkTextClip(id);
  };
  // Asked during a gesture: holding Ctrl or Alt turns snapping off for as long as the key is down,
  // without changing the model's setting.
  text.snaps = [target] {
    const auto modifiers = QGuiApplication::queryKeyboardModifiers();
    return target && target->snappingEnabled() && !(modifiers & (Qt::ControlModifier | Qt::AltModifier));
  };
  textLane_ = new VideoEditorTextTimelineLane(std::move(text), content_);
  textLane_->setViewport(viewport_);
  captionLane_ = new VideoEditorCaptionLane(editor_, content_);
  auto* textHeader = new TrackNameButton(tr("TEXT"), headerContent_);
  textHeader->spacing = 2;
  textHeader_ = textHeader;
  textHeader_->setObjectName(QStringLiteral("videoEditorTextLaneHeader"));
  textHeader_->setLeadingSymbol(QStringLiteral("textformat"));
  // This button serves as a painted caption, so it takes neither the mouse nor the keyboard focus.
  textHeader_->setAttribute(Qt::WA_TransparentForMouseEvents);
  textHeader_->setFocusPolicy(Qt::NoFocus);
  // 7.5 is no whole pixel size: the kit's font carries it in the point size.
  textHeader_->setFont(fixedFont(7.5, QFont::Bold));
  // Beside the caption lane while cues exist.
  captionsMark_ = new QLabel(headerContent_);
  captionsMark_->setObjectName(QStringLiteral("videoEditorCaptionsMark"));
  captionsMark_->setAlignment(Qt::AlignCenter);
  captionsMark_->setAccessibleName(tr("Captions"));
  playhead_ = new VideoEditorTimelineCursor(editor_, viewport_, content_);

  // These can change which rows exist or how high the strip is, so they go through syncTracks,
  // which ends in a full relayout.
  for (auto signal : {&VideoEditorModel::tracksChanged, &VideoEditorModel::isAudioModeChanged,
                      &VideoEditorModel::captionsChanged, &VideoEditorModel::clipsChanged}) {
    connect(&editor_, signal, this, &VideoEditorTimelineArea::syncTracks);
  }
  // These leave the geometry as it is, so the lanes just get new contents. selectionChanged is
  // connected once more below, because the text lane has its own refresh.
  for (auto signal : {&VideoEditorModel::selectionChanged, &VideoEditorModel::toolChanged,
                      &VideoEditorModel::linkedMoveOffsetsChanged, &VideoEditorModel::groupMoveTrackOffsetChanged,
                      &VideoEditorModel::frameRateChanged, &VideoEditorModel::isTrimmingChanged,
                      &VideoEditorModel::isMovingChanged}) {
    connect(&editor_, signal, this, &VideoEditorTimelineArea::refreshLanes);
  }
  connect(&editor_, &VideoEditorModel::textClipsChanged, this, &VideoEditorTimelineArea::refreshTextLane);
  connect(&editor_, &VideoEditorModel::selectionChanged, this, &VideoEditorTimelineArea::refreshTextLane);
  connect(&editor_, &VideoEditorModel::snappingEnabledChanged, this, &VideoEditorTimelineArea::refreshTextLane);
  connect(&editor_, &VideoEditorModel::timelineExtentChanged, this, &VideoEditorTimelineArea::relayout);
  connect(&editor_, &VideoEditorModel::timelineZoomChanged, this, &VideoEditorTimelineArea::onZoomChanged);
  connect(&editor_, &VideoEditorModel::currentTimeChanged, this, &VideoEditorTimelineArea::placePlayhead);
  connect(&editor_, &VideoEditorModel::durationChanged, this, &VideoEditorTimelineArea::placePlayhead);
  // QWidget::update has several overloads; qOverload picks the one without arguments.
  connect(&editor_, &VideoEditorModel::markersChanged, rulerMarks_, qOverload<>(&QWidget::update));
  connect(&model_, &AppModel::usesDarkDesktopAppearanceChanged, this, &VideoEditorTimelineArea::applyAppearance);
  connect(&model_, &AppModel::tessarineThemeColorChanged, this, &VideoEditorTimelineArea::applyAppearance);
  connect(&model_, &AppModel::appFontSizeChanged, this, &VideoEditorTimelineArea::applyAppearance);
  shownZoom_ = editor_.timelineZoom();
  gestureStartZoom_ = shownZoom_;
  // Comes before applyAppearance, which refreshes the lanes and headers with the scale and the
  // widgets made here.
  syncTracks();
  applyAppearance();
}

VideoEditorTimelineArea::~VideoEditorTimelineArea() = default;

// Hands the colours and the font scale to the children that do not read them by themselves. Runs
// at construction and whenever the theme, the accent or the text size changes.
void VideoEditorTimelineArea::applyAppearance() {
  // The lanes' vertical bar, while they scroll: the same thin handle as the inspector's.
  makeThinScrollBar(*scroll_->verticalScrollBar(), videoEditorInk(model_, 0.25), 6, 24);
  ruler_->setInk(videoEditorInk(model_, 1));
  progress_->setInk(videoEditorInk(model_, 1));
  progress_->setAccent(videoEditorAccent(model_));
  static_cast<RulerMarks*>(rulerMarks_)->accent = videoEditorAccent(model_);
  loopBand_->setAccent(videoEditorAccent(model_));
  // A pixmap has its ink fixed when it is drawn, so a new appearance needs a new picture.
  captionsMark_->setPixmap(captionsMarkPicture(videoEditorInk(model_, 0.45), captionsMark_->devicePixelRatioF()));
  for (auto* header : std::as_const(headers_)) header->refresh();
  refreshLanes();
  refreshTextLane();
}

// Makes one lane and one header per displayed track, in the displayed order, then lays everything
// out. Widgets of tracks that stay are reused, so a lane keeps its own state when another track is
// added, removed or reordered.
void VideoEditorTimelineArea::syncTracks() {
  std::vector<QUuid> order;
  for (const auto& track : editor_.displayedTracks()) order.push_back(track.id);
  if (order != trackOrder_) {
    // The shown tracks changed: lanes and headers follow, the rest stay.
    QHash<QUuid, VideoEditorTimelineLane*> lanes;
    QHash<QUuid, VideoEditorTrackHeader*> headers;
    for (const auto& id : order) {
      // take removes the entry from the old map, so after the loop the old maps hold just the
      // tracks that are gone. From A, B, C to C, A, D: A and C move over, D is created, and B
      // stays behind to be deleted.
      auto* lane = lanes_.take(id);
      auto* header = headers_.take(id);
      if (!lane) {
        QPointer<VideoEditorModel> target(&editor_);
        QPointer<VideoEditorTimelineArea> area(this);
        VideoEditorTimelineLane::Callbacks callbacks;
        callbacks.onSelect = [target, area](const QUuid& clipID) {
          if (!target) return;
          if (VideoEditorTimelineToolbar::textInputHasFocus()) QApplication::focusWidget()->clearFocus();
          const auto modifiers = QGuiApplication::queryKeyboardModifiers();
          if (modifiers & Qt::ControlModifier) {
            target->toggleClipSelection(clipID);
          } else {
            target->selectClip(clipID, modifiers & Qt::ShiftModifier ? VideoEditorSelecting::extending
                                                                     : VideoEditorSelecting::alone);
          }
        };
        // Turns the drag's pixels into the model's units: the height into a number of tracks, the
        // width into seconds. At 50 points per second a drag of 150 pixels is 3 s. The scale is
        // read from the area at each call, so a zoom after the lane was made still counts.
        callbacks.onMovePreview = [target, area](const QUuid& clipID,
                                                 QSizeF translation) -> std::optional<VideoEditorModel::MoveDraft> {
          if (!target || !area) return std::nullopt;
          const double pps = area->scale_.pointsPerSecond;
          return target->updateMove(clipID, laneTrackOffset(translation.height()),
                                    translation.width() / std::max(pps, 1.0), pps);
        };
        callbacks.onMoveEnded = [target] {
          if (target) target->endMove();
        };
        callbacks.onMoveCancelled = [target] {
          if (target) target->cancelMove();
        };
        // Both edges share this code; isStart is fixed when each callback is made and tells the
        // model which end moves.
        auto trim = [target, area](bool isStart) {
          return [target, area, isStart](double value,
                                         const QUuid& clipID) -> std::optional<VideoEditorModel::TrimDraft> {
            if (!target || !area) return std::nullopt;
            return target->updateTrim(clipID, isStart, value, area->scale_.pointsPerSecond);
          };
        };
        callbacks.onTrimStart = trim(true);
        callbacks.onTrimEnd = trim(false);
        callbacks.onTrimEnded = [target] {
          if (target) target->endTrim();
        };
        callbacks.onToggleMute = [target](const QUuid& clipID) {
          if (target) target->toggleClipMute(clipID);
        };
        callbacks.onSplit = [target](const QUuid& clipID, double fraction) {
          if (target) target->splitClip(clipID, fraction);
        };
        callbacks.onSelectGap = [target](const QUuid& clipID) {
          if (!target) return;
          if (VideoEditorTimelineToolbar::textInputHasFocus()) QApplication::focusWidget()->clearFocus();
          target->selectGap(clipID);
        };
        callbacks.onDeleteGap = [target](const QUuid& clipID) {
          if (target) target->closeGap(clipID);
        };
        // Kept by value from the time the lane is made, for the comparison in the import callback.
        const QUuid projectID = editor_.currentProjectID();
        callbacks.onImport = [target, projectID](const QList<QUrl>& urls, const QUuid& trackID, double seconds) {
          // A drop that lands after a switch of project is not this lane's.
          if (target && target->currentProjectID() == projectID) target->importMedia(urls, trackID, seconds);
        };
        callbacks.onPlace = [target, area](const QUuid& clipID, double seconds, const QUuid& trackID) {
          if (target && area) target->placeClip(clipID, seconds, trackID, area->scale_.pointsPerSecond);
        };
        callbacks.onContextMenu = [area](const QUuid& clipID, QPoint globalPos) {
          if (area) area->showClipMenu(clipID, globalPos);
        };
        callbacks.onNudge = [target](const QUuid& clipID, int step) {
          if (target) target->nudgeClip(clipID, step);
        };
        callbacks.onRemove = [target](const QUuid& clipID) {
          if (target) removeClip(*target, clipID);
        };
        callbacks.onKeyframeSelect = [target](const QUuid& keyframeID, VideoEditorKeyframeProperty property,
                                              const QUuid& clipID) {
          if (target) target->selectKeyframe(keyframeID, property, clipID);
        };
        lane = new VideoEditorTimelineLane(std::move(callbacks), content_);
        lane->setViewport(viewport_);
        // A child added to a parent that is already on screen stays hidden until it is shown.
        lane->show();
      }
      if (!header) {
        header = new VideoEditorTrackHeader(model_, editor_, id, headerContent_);
        header->show();
      }
      lanes.insert(id, lane);
      headers.insert(id, header);
    }
    // A lane going away commits its drag first.
    for (auto* lane : std::as_const(lanes_)) delete lane;
    for (auto* header : std::as_const(headers_)) delete header;
    // The two maps and trackOrder_ are replaced together, because relayout looks up each id of
    // trackOrder_ in both maps and uses the result without a check.
    lanes_ = std::move(lanes);
    headers_ = std::move(headers);
    trackOrder_ = std::move(order);
  }
  // Runs even when the order is the same, as a track's name or flags may have changed.
  for (auto* header : std::as_const(headers_)) header->refresh();
  relayout();
}

// Asks for the height of all rows; relayout keeps fullHeight_ up to date.
QSize VideoEditorTimelineArea::sizeHint() const { return {QWidget::sizeHint().width(), fullHeight_}; }

// Works from the outside in: the full height, then whether the rows must scroll, then the scale
// for the width that remains, and last the position of each child. Lanes and playhead come at the
// end because they read the new scale_ and the content's new size.
void VideoEditorTimelineArea::relayout() {
  const bool audio = editor_.isAudioMode();
  const bool captions = !editor_.captions().empty();
  const double height = timelineHeight(audio, captions, trackOrder_.size());
  const int contentHeight = lanesTop + static_cast<int>(height);
  const int scrollBar = scroll_->horizontalScrollBar()->sizeHint().height();
  // The area asks for every row; given less (more tracks than the panel
  // holds), the rows scroll and the lanes' width leaves the bar its room.
  if (const int full = contentHeight + scrollBar; full != fullHeight_) {
    // Done only when the full height changes. updateGeometry makes the parent lay out again, and
    // the resize that may follow calls this method once more, so an unconditional call could go
    // round in circles.
    fullHeight_ = full;
    // At the least the ruler rows and one lane's pitch, so that the panel at
    // its smallest keeps the viewer beside the timeline.
    setMinimumHeight(lanesTop + static_cast<int>(videoEditorLanePitch) + scrollBar);
    setMaximumHeight(full);
    updateGeometry();
  }
  // this->height() is the widget's height; the local named height is the height of the rows.
  const bool scrollsDown = this->height() < fullHeight_;
  scroll_->setVerticalScrollBarPolicy(scrollsDown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  const int barWidth = scrollsDown ? scroll_->verticalScrollBar()->sizeHint().width() : 0;
  scale_ = timelineScale(width() - barWidth, editor_.timelineExtent(), editor_.timelineZoom());
  // The fraction is rounded up so the last pixel is not lost, and the padding leaves room after
  // the tracks: a width of 1200.3 gives 1201 + 8 = 1209.
  const int contentWidth = static_cast<int>(std::ceil(scale_.contentWidth)) + trailingPadding;
  content_->resize(contentWidth, contentHeight);
  headerContent_->resize(headerWidth, contentHeight);
  const int trackWidth = static_cast<int>(std::ceil(scale_.contentWidth));
  ruler_->setGeometry(0, 0, trackWidth, rulerHeight);
  ruler_->setDuration(scale_.secondsCovered);
  ruler_->setPointsPerSecond(scale_.pointsPerSecond);
  loopBand_->setGeometry(0, 0, trackWidth, rulerHeight);
  loopBand_->setPointsPerSecond(scale_.pointsPerSecond);
  loopBand_->refresh();
  rulerMarks_->setGeometry(0, 0, trackWidth, rulerHeight);
  static_cast<RulerMarks*>(rulerMarks_)->pointsPerSecond = scale_.pointsPerSecond;
  rulerMarks_->update();
  progress_->setGeometry(0, progressTop, trackWidth, VideoEditorProgressBar::barHeight);
  const double base = laneBase(editor_);
  // The text lane stands right above the tracks, below the caption lane's place.
  const bool showsText = !editor_.isAudioMode();
  textLane_->setVisible(showsText);
  textHeader_->setVisible(showsText);
  // 44 above the first track: 52 + 44 - 44 = 52 without captions, and 52 + 82 - 44 = 90 with them,
  // just below the caption lane's place at 52.
  const int textY = lanesTop + static_cast<int>(base) - 44;
  textLane_->move(0, textY);
  textHeader_->setGeometry(0, textY, headerWidth, VideoEditorTextTimelineLane::laneHeight);
  refreshTextLane();
  // The caption lane takes the place above the text lane while cues exist.
  captionLane_->setVisible(showsText && !editor_.captions().empty());
  captionLane_->move(0, lanesTop);
  // isVisibleTo answers as if the content were on screen, so the mark is set correctly even before
  // the area is first shown.
  captionsMark_->setVisible(captionLane_->isVisibleTo(content_));
  captionsMark_->setGeometry(0, lanesTop, headerWidth, 30);
  captionLane_->setScale(scale_.pointsPerSecond, scale_.contentWidth);
  captionLane_->setColors(videoEditorInk(model_, 1), videoEditorAccent(model_));
  // Rows stand 80 apart: without captions the first track is at 96 and the second at 176. Lane and
  // header get the same y, which keeps them side by side.
  for (std::size_t i = 0; i < trackOrder_.size(); ++i) {
    const int y = lanesTop + static_cast<int>(base) + static_cast<int>(i) * 80;
    lanes_.value(trackOrder_[i])->move(0, y);
    headers_.value(trackOrder_[i])->setGeometry(0, y, headerWidth, static_cast<int>(videoEditorLaneHeight));
  }
  refreshLanes();
  // Comes last so that the cursor gets the content's new height and is raised above the lanes.
  placePlayhead();
}

// Gives each lane a complete set of contents built from the model, so a lane has nothing to ask
// for and no partial update to combine. It does not move or size anything; that is relayout's
// work.
void VideoEditorTimelineArea::refreshLanes() {
  const auto tracks = editor_.displayedTracks();
  const QColor ink = videoEditorInk(model_, 1);
  const QColor accent = videoEditorAccent(model_);
  const QColor surface = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance()).surface;
  for (const auto& track : tracks) {
    auto* lane = lanes_.value(track.id);
    // The model may already show a track whose lane syncTracks has yet to make; that call
    // refreshes the lanes again.
    if (!lane) continue;
    VideoEditorTimelineLane::Contents contents;
    contents.track = track;
    contents.clips = editor_.clipsOnTrack(track.id);
    contents.layout = editor_.laneLayout(track.id, scale_.pointsPerSecond);
    contents.trackWidth = scale_.contentWidth;
    contents.pointsPerSecond = scale_.pointsPerSecond;
    contents.selectedClipIDs = editor_.selectedClipIDs();
    contents.linkedMoveOffsets = editor_.linkedMoveOffsets();
    contents.groupMoveTrackOffset = editor_.groupMoveTrackOffset();
    contents.tool = editor_.tool();
    contents.ink = ink;
    contents.accent = accent;
    contents.surface = surface;
    contents.frameStep = frameSeconds(editor_.frameRate());
    contents.selectedGapBeforeClipID = editor_.selectedGapBeforeClipID();
    contents.contentDuration = editor_.contentDuration();
    contents.audioMode = editor_.isAudioMode();
    for (const auto& clip : contents.clips) contents.playbackURLs.insert(clip.id, editor_.playbackURL(clip));
    // isTrimmingChanged and isMovingChanged both lead here, so the pause is lifted when the
    // gesture ends.
    contents.thumbnailsPaused = editor_.isTrimming() || editor_.isMoving();
    contents.fontScale = Orvanta::scale(model_.appFontSize());
    lane->setContents(std::move(contents));
    // A locked lane takes no clicks, drags or drops.
    const bool locked = track.locked.value_or(false);
    // The attribute covers mouse events alone, so drops are switched off separately.
    lane->setAttribute(Qt::WA_TransparentForMouseEvents, locked);
    lane->setAcceptDrops(!locked);
  }
  for (auto* header : std::as_const(headers_)) header->refresh();
}

void VideoEditorTimelineArea::refreshTextLane() {
  textLane_->setContents(editor_.textClips(), editor_.selectedTextClipIDs(), scale_.contentWidth,
                         scale_.pointsPerSecond, videoEditorInk(model_, 1), videoEditorAccent(model_));
  textLane_->setFontScale(Orvanta::scale(model_.appFontSize()));
  textLane_->setSurface(DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance()).surface);
  const bool textSelected = editor_.selectionKind() == VideoEditorSelectionKind::text;
  textHeader_->setLightInk(model_.usesDarkDesktopAppearance());
  textHeader_->setTitleColor(textSelected ? selectedHeaderColor(model_) : videoEditorInk(model_, 0.5));
}

// Runs at each change of the current time, so it moves the cursor and the scrub bar and leaves the
// lanes alone.
void VideoEditorTimelineArea::placePlayhead() {
  const double x = std::max(editor_.currentTime(), 0.0) * scale_.pointsPerSecond;
  playhead_->place(scale_.pointsPerSecond, content_->height());
  // The strip spans the lanes, so its length is the seconds they cover.
  progress_->setDuration(scale_.secondsCovered);
  progress_->setCurrentTime(editor_.currentTime());
  // The view follows during playback alone, and not while a clip is moved or trimmed or the cursor
  // is dragged, as scrolling would then pull the strip from under the pointer.
  if (followsPlayhead_ && editor_.isPlaying() && !editor_.isMoving() && !editor_.isTrimming() &&
      !playhead_->isDragging()) {
    viewport_->keepInView(x);
  }
}

void VideoEditorTimelineArea::setFollowsPlayhead(bool follows) {
  if (follows == followsPlayhead_) return;
  followsPlayhead_ = follows;
  emit followsPlayheadChanged();
}

void VideoEditorTimelineArea::setZoom(double zoom) {
  // Clamped before the comparison, so zooming further at a limit changes nothing and sends no
  // signal. A real change comes back through onZoomChanged, which does the layout.
  zoom = clampedTimelineZoom(zoom);
  if (zoom != editor_.timelineZoom()) editor_.setTimelineZoom(zoom);
}

void VideoEditorTimelineArea::zoomBy(double factor) {
  setZoom(editor_.timelineZoom() * factor);
  gestureStartZoom_ = editor_.timelineZoom();
}

void VideoEditorTimelineArea::zoomToFit() {
  setZoom(1);
  gestureStartZoom_ = 1;
}

void VideoEditorTimelineArea::zoomToSelection() {
  const auto [start, end] = editor_.selectionRange();
  setZoom(selectionZoom(editor_.timelineExtent(), start, end));
  gestureStartZoom_ = editor_.timelineZoom();
  // Once the content has its new width.
  QPointer<VideoEditorTimelineArea> area(this);
  // Runs on the next pass of the event loop and reads scale_ there, so the start is converted with
  // the scale after the zoom and not before it.
  QTimer::singleShot(0, this, [area, start] {
    if (area) area->viewport_->scrollToX(start * area->scale_.pointsPerSecond);
  });
}

void VideoEditorTimelineArea::onZoomChanged() {
  // Read before relayout overwrites it. The viewport gets both scales and the playhead's old
  // position: at 10 s, going from 50 to 100 points per second, that is x = 500, which the new
  // scale puts at 1000.
  const double oldPps = scale_.pointsPerSecond;
  relayout();
  const double newPps = scale_.pointsPerSecond;
  shownZoom_ = editor_.timelineZoom();
  if (oldPps > 0 && newPps > 0 && std::isfinite(editor_.currentTime())) {
    viewport_->rescale(oldPps, newPps, editor_.currentTime() * oldPps);
  }
}

// Turns a position on the ruler into a seek: 150 at 50 points per second is 3 s. A drag past the
// left edge gives a negative time and seeks to 0; a result that is not finite is dropped.
void VideoEditorTimelineArea::seekAt(double x) {
  const double seconds = x / std::max(scale_.pointsPerSecond, 1e-9);
  if (std::isfinite(seconds)) editor_.seek(std::max(seconds, 0.0));
}

void VideoEditorTimelineArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The scale depends on the width and the need for a vertical bar on the height, so each resize
  // lays out again.
  relayout();
}

bool VideoEditorTimelineArea::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      // A pinch reports its change since the last event, so each one multiplies the current zoom:
      // a value of 0.1 takes 2 to 2.2.
      setZoom(editor_.timelineZoom() * (1 + gesture->value()));
      return true;
    }
    if (gesture->gestureType() == Qt::EndNativeGesture) {
      gestureStartZoom_ = editor_.timelineZoom();
      return true;
    }
  }
  return QWidget::event(event);
}

bool VideoEditorTimelineArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
    // The viewport's height leaves out the horizontal scroll bar, so the headers end where the
    // lanes do.
    headerColumn_->setFixedHeight(scroll_->viewport()->height());
  }
  // The wheel over the headers scrolls the rows as over the lanes.
  if (watched == headerColumn_ && event->type() == QEvent::Wheel &&
      !(static_cast<QWheelEvent*>(event)->modifiers() & Qt::ControlModifier)) {
    // Sent straight to the vertical bar, whose change moves the lanes and, through valueChanged,
    // the headers. Returning true keeps the event from being handled a second time.
    QCoreApplication::sendEvent(scroll_->verticalScrollBar(), event);
    return true;
  }
  if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (wheel->modifiers() & Qt::ControlModifier) {
      // One wheel notch of 120 gives 1.0015 to the power of 120, about 1.2 times the zoom. A notch
      // back gives the inverse, so the two cancel out, except at the zoom limits.
      zoomBy(std::pow(1.0015, wheel->angleDelta().y()));
      return true;
    }
  }
  if (watched == ruler_) {
    // The ruler scrubs the playhead.
    if (event->type() == QEvent::MouseButtonPress || (scrubbing_ && event->type() == QEvent::MouseMove)) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (event->type() == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton) return false;
        scrubbing_ = true;
        editor_.beginScrubbing();
      }
      seekAt(mouse->position().x());
      return true;
    }
    if (scrubbing_ && event->type() == QEvent::MouseButtonRelease) {
      scrubbing_ = false;
      editor_.endScrubbing();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Opens the menu for one clip. Each action is bound to the clip's id and not to the clip itself,
// so it works on the model as it is when the action is chosen.
void VideoEditorTimelineArea::showClipMenu(const QUuid& clipID, QPoint globalPos) {
  QPointer<VideoEditorModel> target(&editor_);
  auto on = [target, clipID](auto work) {
    return [target, clipID, work] {
      if (target) work(*target, clipID);
    };
  };
  const auto found = std::find_if(editor_.clips().begin(), editor_.clips().end(),
                                  [&](const VideoEditorClip& clip) { return clip.id == clipID; });
  // The clip may have been removed since the lane was drawn; then no menu opens.
  if (found == editor_.clips().end()) return;
  const VideoEditorClip clip = *found;
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("videoEditorClipMenu"));
  // The counterpart of on for actions that carry a number, such as a volume or the length of a
  // fade.
  auto with = [target, clipID](auto work) {
    return [target, clipID, work](double value) {
      if (target) work(*target, clipID, value);
    };
  };
  VideoEditorClipMenuActions actions;
  actions.onVolume = with([](VideoEditorModel& e, const QUuid& id, double v) { e.setClipVolume(id, v); });
  actions.onFadeIn = with([](VideoEditorModel& e, const QUuid& id, double v) { e.setClipFadeIn(id, v); });
  actions.onFadeOut = with([](VideoEditorModel& e, const QUuid& id, double v) { e.setClipFadeOut(id, v); });
  actions.onOpacity = with([](VideoEditorModel& e, const QUuid& id, double v) { e.setClipOpacity(id, v); });
  actions.onReverse = on([](VideoEditorModel& e, const QUuid& id) { e.reverseClip(id); });
  actions.onRotate = on([](VideoEditorModel& e, const QUuid& id) { e.rotateClip(id); });
  actions.onFlipHorizontal = on([](VideoEditorModel& e, const QUuid& id) { e.flipClip(id); });
  actions.onDetachAudio = on([](VideoEditorModel& e, const QUuid& id) { e.detachAudio(id); });
  actions.onUnlinkMedia = on([](VideoEditorModel& e, const QUuid& id) { e.unlinkClip(id); });
  actions.onCopy = on([](VideoEditorModel& e, const QUuid& id) { e.copyClip(id); });
  // Pasting takes no clip, so the id is left unused.
  actions.onPaste = on([](VideoEditorModel& e, const QUuid&) { e.pasteClips(); });
  actions.onRemove = on(removeClip);
  fillClipMenu(*menu, clip, editor_.isAudioMode(), actions);
  popUpMenu(menu, globalPos);
}

// --- Track header ---

namespace {

// The key has three uses that must agree: the button's object name, by which flagButton finds it,
// the argument of toggleTrackFlag, and the test in flagIsOn.
struct FlagLook {
  const char* key;
  const char* title;
  // The symbols while the flag is on and off.
  const char* on;
  const char* off;
};
// The titles are marked for translation here and translated by tr where they are used. Solo has
// the same symbol in both states, so its button tells them apart by colour and accessible value.
constexpr FlagLook flagLooks[] = {
    {"mute", QT_TRANSLATE_NOOP("VideoEditorTrackHeader", "Mute Track"), "speaker.slash.fill", "speaker.wave.2"},
    {"solo", QT_TRANSLATE_NOOP("VideoEditorTrackHeader", "Solo Track"), "s.circle", "s.circle"},
    {"lock", QT_TRANSLATE_NOOP("VideoEditorTrackHeader", "Lock Track"), "lock.fill", "lock.open"},
};


// Returns a copy, which stays valid when the model's list changes, or nothing once the track has
// been deleted.
std::optional<VideoEditorTrack> findTrack(const VideoEditorModel& editor, const QUuid& id) {
  for (const auto& track : editor.tracks()) {
    if (track.id == id) return track;
  }
  return std::nullopt;
}

// Every key other than mute and solo is read as the lock, so another entry in flagLooks needs its
// own branch here. A flag the track does not store counts as off.
bool flagIsOn(const VideoEditorTrack& track, const QString& key) {
  if (key == QLatin1String("mute")) return track.muted.value_or(false);
  if (key == QLatin1String("solo")) return track.solo.value_or(false);
  return track.locked.value_or(false);
}

}  // namespace

VideoEditorTrackHeader::VideoEditorTrackHeader(AppModel& model, VideoEditorModel& editor, QUuid trackID,
                                               QWidget* parent)
    : QWidget(parent), model_(model), editor_(editor), trackID_(trackID) {
  setObjectName(QStringLiteral("videoEditorTrackHeader"));
  setAcceptDrops(true);
  setToolTip(tr("Ctrl-click or Shift-click to select multiple tracks, then split at the cursor."));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(2, 6, 2, 6);
  column->setSpacing(4);
  auto* name = new TrackNameButton(QString(), this);
  name->setObjectName(QStringLiteral("trackName"));
  name->setFocusPolicy(Qt::NoFocus);
  QPointer<VideoEditorModel> target(&editor_);
  connect(name, &QAbstractButton::clicked, this, [target, trackID] {
    if (!target) return;
    const auto modifiers = QGuiApplication::queryKeyboardModifiers();
    // Ctrl and Shift both extend here, unlike on a clip, where Ctrl toggles.
    target->selectTrack(trackID, modifiers & (Qt::ControlModifier | Qt::ShiftModifier)
                                     ? VideoEditorSelecting::extending
                                     : VideoEditorSelecting::alone);
  });
  name_ = name;
  column->addWidget(name, 1);
  auto* flags = new QHBoxLayout;
  flags->setSpacing(3);
  flags->setContentsMargins(0, 0, 0, 0);
  for (const auto& look : flagLooks) {
    auto* button = new HoverButton(QString(), this);
    button->setObjectName(QString::fromLatin1(look.key));
    markGivesAccessibleValue(*button);
    button->setFocusPolicy(Qt::NoFocus);
    // Three buttons of 15 with two gaps of 3 take 51 pixels, which just fits the 52 that the
    // margins leave of the 56-wide column.
    button->setFixedSize(15, 20);
    button->setSymbolSize(10);
    button->setCentersContent(true);
    button->setToolTip(tr(look.title));
    const QString key = QString::fromLatin1(look.key);
    connect(button, &QAbstractButton::clicked, this, [target, trackID, key] {
      if (target) target->toggleTrackFlag(trackID, key);
    });
    flags->addWidget(button);
  }
  column->addLayout(flags);
  refresh();
}

// Finds a button by the object name the constructor gave it; an unknown flag gives null.
QWidget* VideoEditorTrackHeader::flagButton(const QString& flag) const {
  return findChild<QWidget*>(flag, Qt::FindDirectChildrenOnly);
}

void VideoEditorTrackHeader::refresh() {
  const auto track = findTrack(editor_, trackID_);
  // The track can be gone while its header still stands, until syncTracks deletes it.
  if (!track) return;
  const bool dark = model_.usesDarkDesktopAppearance();
  const bool selected = editor_.selectedTrackIDs().contains(trackID_);
  auto* name = static_cast<HoverButton*>(name_);
  const bool audio = editor_.isAudioMode() || track->kind == VideoEditorMediaKind::audio;
  name->setLeadingSymbol(audio ? QStringLiteral("waveform") : QStringLiteral("film"));
  name->setText(literalMnemonicText(track->name));
  name->setLightInk(dark);
  name->setTitleColor(selected ? selectedHeaderColor(model_) : videoEditorInk(model_, 0.5));
  name->setFont(fixedFont(8, QFont::Bold));
  for (const auto& look : flagLooks) {
    // The cast holds because the constructor makes a HoverButton for each entry of this same
    // table.
    auto* button = static_cast<HoverButton*>(flagButton(QString::fromLatin1(look.key)));
    const bool on = flagIsOn(*track, QString::fromLatin1(look.key));
    button->setLeadingSymbol(QString::fromLatin1(on ? look.on : look.off));
    button->setLightInk(dark);
    button->setTitleColor(on ? videoEditorAccent(model_) : videoEditorInk(model_, 0.55));
    // The track's name is added because the same three buttons exist in each header and would
    // otherwise sound alike.
    button->setAccessibleName(tr(look.title) + QStringLiteral(" · ") + track->name);
    setAccessibleValue(*button, on ? tr("On") : tr("Off"));
  }
  update();
}

void VideoEditorTrackHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(videoEditorInk(model_, 0.035));
  painter.drawRoundedRect(rect(), 10, 10);
}

// Fills the menu from the track's present flags and the number of tracks, and leaves it empty when
// the track is gone.
void VideoEditorTrackHeader::fillMenu(QMenu& menu) {
  const auto track = findTrack(editor_, trackID_);
  if (!track) return;
  QPointer<VideoEditorModel> target(&editor_);
  const QUuid id = trackID_;
  for (const auto& look : flagLooks) {
    auto* toggle = menu.addAction(tr(look.title));
    toggle->setCheckable(true);
    toggle->setChecked(flagIsOn(*track, QString::fromLatin1(look.key)));
    const QString key = QString::fromLatin1(look.key);
    // The menu is the connection's context and the id is copied, so the handler does not depend on
    // this header, which may be deleted by the time it runs.
    connect(toggle, &QAction::triggered, &menu, [target, id, key] {
      if (target) target->toggleTrackFlag(id, key);
    });
  }
  menu.addSeparator();
  const std::size_t count = editor_.tracks().size();
  const QColor tint = menu.palette().color(QPalette::Text);
  // Enabled for up to three tracks, so duplicating can reach four but not pass it.
  menu.addAction(symbolIcon(QStringLiteral("plus.square.on.square"), tint), tr("Duplicate Track"), &menu, [target, id] {
        if (target) target->duplicateTrack(id);
      })->setEnabled(count <= 3);
  auto* remove = menu.addAction(tr("Delete Track"), &menu, [target, id] {
    if (target) target->deleteTrack(id);
  });
  // The last remaining track cannot be deleted from this menu.
  remove->setEnabled(count >= 2);
  markDestructive(menu, *remove, QStringLiteral("trash"));
  menu.addSeparator();
  if (!editor_.isAudioMode()) {
    menu.addAction(symbolIcon(QStringLiteral("film"), tint), tr("Add Video Track"), &menu, [target] {
          if (target) target->addTrack(VideoEditorMediaKind::video);
        })->setEnabled(count <= 3);
  }
  // Enabled below four tracks; in audio mode it also stays enabled at four or more when
  // reusableVideoTrackIndex names a track.
  menu.addAction(symbolIcon(QStringLiteral("waveform"), tint), tr("Add Audio Track"), &menu, [target] {
        if (target) target->addTrack(VideoEditorMediaKind::audio);
      })->setEnabled(count < 4 || (editor_.isAudioMode() && editor_.reusableVideoTrackIndex().has_value()));
}

void VideoEditorTrackHeader::contextMenuEvent(QContextMenuEvent* event) {
  // Not this header's child: Delete Track removes the header while the menu
  // is still handling the click that chose it.
  auto* menu = new QMenu(parentWidget() ? parentWidget() : this);
  fillMenu(*menu);
  // The open menu holds the pointer, so the button it was opened over never
  // hears it leave: a button no longer under the pointer drops its hover.
  connect(menu, &QMenu::aboutToHide, this, [this] {
    for (auto* button : findChildren<HoverButton*>()) {
      // Skips buttons that were not hovered and those still under the pointer, so the others alone
      // get the leave event.
      if (!button->isHovered() || button->rect().contains(button->mapFromGlobal(QCursor::pos()))) continue;
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(button, &leave);
    }
  });
  popUpMenu(menu, event->globalPos());
}

void VideoEditorTrackHeader::dragEnterEvent(QDragEnterEvent* event) {
  // Only a clip dragged inside this program.
  if (event->mimeData()->hasFormat(videoEditorClipMimeType) && event->source()) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void VideoEditorTrackHeader::dropEvent(QDropEvent* event) {
  const QUuid clipID = clipIDFromPayload(event->mimeData()->data(videoEditorClipMimeType));
  // A payload that yields no clip id is refused here, since dragEnterEvent looked at the format
  // and not at the data.
  if (!event->source() || clipID.isNull()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // A drop on a header chooses just the track, so the middle argument stays empty, whereas a drop
  // on a lane passes its seconds through onPlace.
  editor_.moveClip(clipID, std::nullopt, trackID_);
}

}  // namespace Orvanta
