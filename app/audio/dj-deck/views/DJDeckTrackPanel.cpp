/*
 * Builds and updates one track's panel: title, tempo, buttons, waveform and time, with drops
 * coming in and, for Track 2, a drag going out. The constructor lays out the widgets and wires
 * them; a refresh then gives the panel its deck, state and colours, and until then the deck
 * controls do nothing. Clicks go straight to the deck, while loading, promotion and drop
 * highlights go through the caller's callbacks. The panel does not change its own state on a
 * click: what it shows follows at the next refresh.
 */
#include "app/audio/dj-deck/views/DJDeckTrackPanel.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

#include "app/interfaces/audio/DJDeckControlling.h"
#include "app/audio/dj-deck/views/DJDeckCardStyle.h"
#include "app/audio/dj-deck/views/DJDeckWaveformView.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/controls/DragPreview.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/text/ModuleText.h"

namespace Orvanta {

namespace {

// The Track 2 handle: a drag of its plain text.
class Track2Handle final : public QLabel {
 public:
  // The preview is a function, not a picture, so it is drawn when a drag starts and shows the
  // title and colours of that moment.
  Track2Handle(std::function<QPixmap()> preview, QWidget* parent)
      : QLabel(parent), preview_(std::move(preview)) {
    setToolTip(tr("Drag Track 2 onto Track 1"));
    setAccessibleName(toolTip());
    setFixedSize(18, 22);
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::OpenHandCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override { pressedAt_ = event->position().toPoint(); }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton)) return;
    // Small movements during a click stay below the platform's drag distance and start nothing.
    if ((event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setText(QString::fromLatin1(djTrack2DragText));
    // The drag takes ownership of the data, so it is not deleted here.
    drag->setMimeData(data);
    if (preview_) {
      const QPixmap pixmap = preview_();
      drag->setPixmap(pixmap);
      // The pixmap's size is in device pixels and the hot spot in logical ones: 120 by 40 at a
      // ratio of 2 puts it at 30, 10, the middle.
      drag->setHotSpot(QPoint(pixmap.width() / 2, pixmap.height() / 2) / pixmap.devicePixelRatio());
    }
    // Returns when the drag has ended. The result is not needed, since the panel dropped on does
    // the work.
    drag->exec(Qt::MoveAction);
  }

 private:
  std::function<QPixmap()> preview_;
  QPoint pressedAt_;
};

}  // namespace

DJDeckTrackPanel::DJDeckTrackPanel(QString title, DJDeckSlot slot, Actions actions, QWidget* parent)
    : QFrame(parent), slot_(slot), actions_(std::move(actions)) {
  setAcceptDrops(true);
  setToolTip(tr("Drop an MP3 or other audio file onto this track"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 6, 8, 6);
  column->setSpacing(4);
  auto* row = new QHBoxLayout;
  row->setSpacing(7);
  title_ = new QLabel(title, this);
  row->addWidget(title_);
  auto* info = new QVBoxLayout;
  info->setSpacing(1);
  trackTitle_ = new ElidedLineLabel(this);
  trackTitle_->setTextFormat(Qt::PlainText);
  bpm_ = new QLabel(this);
  // Beside the handle a matched tempo may need a second line.
  bpm_->setWordWrap(true);
  // The card's height is fixed: a track's tempo line must not push the mix
  // row out of it, so its place is kept while there is none.
  QSizePolicy keepsPlace = bpm_->sizePolicy();
  keepsPlace.setRetainSizeWhenHidden(true);
  bpm_->setSizePolicy(keepsPlace);
  info->addWidget(trackTitle_);
  info->addWidget(bpm_);
  row->addLayout(info, 1);
  row->addSpacing(3);
  load_ = new HoverButton(QString(), this);
  connect(load_, &QAbstractButton::clicked, this, [this] {
    // Callbacks may be left empty, so each is checked before it is called.
    if (actions_.load) actions_.load(slot_);
  });
  row->addWidget(load_);
  highPass_ = new HoverButton(QStringLiteral("HP"), this);
  markGivesAccessibleValue(*highPass_);
  highPass_->setToolTip(tr("High-pass filter"));
  highPass_->setAccessibleName(tr("High-pass filter"));
  connect(highPass_, &QAbstractButton::clicked, this, [this] {
    // The button knows just on and off: an amount such as 0.3 counts as on and goes to 0, and from
    // there a click gives the full 1. The refresh uses the same threshold to light the chip.
    if (deck_) deck_->setHighPassFilterAmount(deck_->highPassFilterAmount() > 0.001 ? 0 : 1);
  });
  lowPass_ = new HoverButton(QStringLiteral("LP"), this);
  markGivesAccessibleValue(*lowPass_);
  lowPass_->setToolTip(tr("Low-pass filter"));
  lowPass_->setAccessibleName(tr("Low-pass filter"));
  connect(lowPass_, &QAbstractButton::clicked, this, [this] {
    if (deck_) deck_->setLowPassEnabled(!deck_->isLowPassEnabled());
  });
  for (auto* chip : {highPass_, lowPass_}) {
    chip->setFixedSize(20, 17);
    chip->setCentersContent(true);
    row->addWidget(chip);
  }
  play_ = new HoverButton(QString(), this);
  play_->setFixedSize(22, 22);
  play_->setCentersContent(true);
  connect(play_, &QAbstractButton::clicked, this, [this] {
    if (deck_) deck_->togglePlayback();
  });
  row->addWidget(play_);
  // The handle is a child of the panel, so the captured pointer does not outlive what it points
  // to.
  handle_ = new Track2Handle([this] { return track2DragPreview(); }, this);
  row->addWidget(handle_);
  column->addLayout(row);

  auto* position = new QHBoxLayout;
  position->setSpacing(7);
  waveform_ = new DJDeckWaveformView(this);
  waveform_->setFixedHeight(18);
  waveform_->onSeek = [this](double seconds) {
    // The waveform reports a time in seconds; a seek made before a deck is set is dropped.
    if (deck_) deck_->seek(seconds);
  };
  position->addWidget(waveform_, 1);
  time_ = new QLabel(this);
  time_->setFixedWidth(68);
  time_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  position->addWidget(time_);
  column->addLayout(position);
}

void DJDeckTrackPanel::refresh(DJDeckControlling* deck, bool otherDetected, bool loading, bool dropTarget,
                               const QColor& tint, const QColor& ink, double fontScale) {
  // Kept without ownership: clicks, seeks and the drag preview use this pointer later, so it has
  // to stay valid until another refresh replaces it. Null is allowed and shows an empty track.
  deck_ = deck;
  dropTarget_ = dropTarget;
  tint_ = tint;
  ink_ = ink;
  // Guards the deck reads below: without a deck or a track they fall back to off, zero or empty.
  const bool loaded = deck && deck->hasTrack();
  const auto title = loaded ? deck->trackTitle() : std::nullopt;
  // A failed load leaves the deck empty, and the panel says only that.
  trackTitle_->setText(loading ? tr("Loading…") : title.value_or(tr("No track loaded")));
  // The match text needs a detected tempo on both decks; the other one's arrives as a flag, since
  // the panel knows just its own deck.
  const auto bpm = loaded ? djBPMText(currentBPM(*deck), slot_, deck->detectedBPM() && otherDetected,
                                      deck->playbackRate())
                          : std::nullopt;
  bpm_->setVisible(bpm.has_value());
  bpm_->setText(bpm.value_or(QString()));
  load_->setText(loaded ? tr("REPLACE") : tr("LOAD"));
  // Loading blocks a second load from the button, while a track already in the deck can still be
  // played and filtered.
  load_->setEnabled(!loading);
  const bool highPassOn = loaded && deck->highPassFilterAmount() > 0.001;
  const bool lowPassOn = loaded && deck->isLowPassEnabled();
  setAccessibleValue(*highPass_, highPassOn ? tr("On") : tr("Off"));
  setAccessibleValue(*lowPass_, lowPassOn ? tr("On") : tr("Off"));
  const bool playing = loaded && deck->isPlaying();
  play_->setLeadingSymbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
  play_->setAccessibleName(playing ? tr("Pause") : tr("Play"));
  // Without a track these have nothing to act on, so they are disabled, not hidden, and the row
  // keeps its layout.
  for (auto* control : {highPass_, lowPass_, play_}) control->setEnabled(loaded);
  // Only Track 2 can be promoted, and only with something in it.
  handle_->setVisible(slot_ == DJDeckSlot::scratch && loaded);
  waveform_->setEnabled(loaded);
  waveform_->setColours(tint, ink);
  if (loaded) {
    const DJDeckTrackAnalysis analysis = deck->trackAnalysis();
    waveform_->setTrack(analysis.waveformPeaks, analysis.snareTimes, deck->currentTime(), deck->duration());
  } else {
    // Empty data clears the previous track's waveform and snare marks.
    waveform_->setTrack({}, {}, 0, 0);
  }
  time_->setText(tr("%1 / %2").arg(djTrackTimeText(loaded ? deck->currentTime() : 0),
                                    djTrackTimeText(loaded ? deck->duration() : 0)));

  setDJFont(title_, 7, QFont::Bold, fontScale, 0.55);
  // Its 50-point column grows with the text, so the title stays whole.
  title_->setFixedWidth(djPixels(50, fontScale));
  setDJTextColour(title_, djInk(ink, 0.42));
  setDJFont(trackTitle_, 10, QFont::DemiBold, fontScale);
  setDJTextColour(trackTitle_, djInk(ink, loaded ? 0.8 : 0.4));
  setDJFont(bpm_, 6.5, QFont::Bold, fontScale, 0.35);
  // A label that never held a text keeps the size of its first font, and
  // the place kept for the tempo with it: clearing measures it anew.
  if (!bpm) bpm_->clear();
  setDJTextColour(bpm_, djInk(ink, 0.36));
  setDJFont(load_, 7, QFont::Bold, fontScale);
  setDJTextColour(load_, djInk(ink, 0.52));
  for (auto [chip, on] : {std::pair{highPass_, highPassOn}, std::pair{lowPass_, lowPassOn}}) {
    setDJFont(chip, 6.5, QFont::Bold, fontScale, 0.25);
    // An active filter takes the tint for its text and a faint ground of it; an inactive one uses
    // weak ink for both.
    setDJTextColour(chip, on ? tint : djInk(ink, 0.42));
    chip->setGround(on ? djInk(tint, 0.16) : djInk(ink, 0.055), 5);
  }
  // The 8-point symbols of play and the handle, in their fixed frames.
  const int symbolSize = scaledSymbolSide(8, fontScale);
  play_->setSymbolSize(symbolSize);
  // The play symbol keeps the desktop buttons' own grey, of the card's ink.
  play_->setLightInk(ink.lightnessF() > 0.5);
  play_->setGround(djInk(ink, 0.08));
  // The drag preview needs the scale later, outside a refresh.
  fontScale_ = fontScale;
  // The drawn state is kept in the panel, so frequent refreshes during playback do not draw the
  // icon again.
  setDJSymbol(handle_, handleSymbol_, QStringLiteral("line.3.horizontal"), djInk(ink, 0.42), symbolSize,
              QFont::DemiBold);
  setDJFont(time_, 7, QFont::Medium, fontScale);
  setDJTextColour(time_, djInk(ink, 0.42));
  // The ground and the drop border are painted by the panel itself, so a changed tint, ink or drop
  // state shows only after a repaint.
  update();
}

QPixmap DJDeckTrackPanel::track2DragPreview() const {
  // The track's title (or the panel's) beside an arrow pointing up to Track 1.
  const auto title = deck_ && deck_->hasTrack() ? deck_->trackTitle() : std::nullopt;
  CapsuleDragPreview preview;
  preview.symbol = QStringLiteral("arrow.up.left");
  preview.text = title.value_or(tr("TRACK 2"));
  preview.font = fixedFont(11 * fontScale_, QFont::DemiBold);
  // A translucent ground of the opposite brightness to the ink.
  preview.ground = ink_.lightnessF() > 0.5 ? QColor(40, 40, 44) : QColor(246, 246, 248);
  preview.ground.setAlphaF(0.86F);
  preview.ink = djInk(ink_, 0.9);
  preview.horizontalPadding = 10;
  preview.verticalPadding = 7;
  preview.spacing = 4;
  // The screen's pixel ratio keeps the capsule sharp; the handle divides it out again for the hot
  // spot.
  return capsuleDragPreview(preview, devicePixelRatioF());
}

bool DJDeckTrackPanel::isTextDrag(const QDropEvent& event) {
  // A drag with file addresses stays a file drop, whatever text it carries.
  return !event.mimeData()->hasUrls() && event.mimeData()->hasText();
}

void DJDeckTrackPanel::dragEnterEvent(QDragEnterEvent* event) {
  if (isTextDrag(*event)) {
    // Only Track 1 takes a text drag.
    if (slot_ != DJDeckSlot::primary) return;
    // No slot and a true flag announce a promotion; a file drag names its slot with the flag
    // false, and both off clears the highlight. The text itself is compared at the drop, so other
    // text lights the panel too.
    if (actions_.highlight) actions_.highlight(std::nullopt, true);
    event->acceptProposedAction();
    return;
  }
  if (event->mimeData()->hasUrls()) {
    if (actions_.highlight) actions_.highlight(slot_, false);
    event->acceptProposedAction();
  }
}

void DJDeckTrackPanel::dragLeaveEvent(QDragLeaveEvent*) {
  if (actions_.highlight) actions_.highlight(std::nullopt, false);
}

void DJDeckTrackPanel::dropEvent(QDropEvent* event) {
  bool accepted = false;
  if (isTextDrag(*event)) {
    // The marker may be one line among several and have spaces around it, but must otherwise match
    // a line exactly.
    const QStringList texts = event->mimeData()->text().split(u'\n');
    const bool track2 = std::ranges::any_of(
        texts, [](const QString& text) { return text.trimmed() == QLatin1String(djTrack2DragText); });
    // The order matters: promotion runs last, after slot, text and callback have passed, and its
    // own result decides whether the drop counts.
    accepted = slot_ == DJDeckSlot::primary && track2 && actions_.promoteTrack2 && actions_.promoteTrack2();
  } else if (event->mimeData()->hasUrls()) {
    const auto url = firstDJAudioFileURL(event->mimeData()->urls());
    // The first audio file is loaded and the others are ignored; with none among them the drop is
    // refused.
    accepted = url && actions_.loadDropped && actions_.loadDropped(slot_, *url);
  }
  // A drop brings no leave event, so the highlight is cleared here, whether the drop was accepted
  // or not.
  if (actions_.highlight) actions_.highlight(std::nullopt, false);
  if (accepted) {
    event->acceptProposedAction();
  } else {
    // Tells the source that nothing was taken.
    event->ignore();
  }
}

void DJDeckTrackPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  // The inset of 0.75 is half the 1.5 border, so the stroke stays inside the panel instead of
  // being cut at its edge.
  shape.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 9, 9);
  painter.fillPath(shape, djInk(ink_, dropTarget_ ? 0.14 : 0.045));
  if (dropTarget_) painter.strokePath(shape, QPen(djInk(tint_, 0.75), 1.5));
}

}  // namespace Orvanta
