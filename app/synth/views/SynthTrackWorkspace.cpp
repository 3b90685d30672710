/*
 * Builds the studio page and keeps it in step with the synthesizer service: a fixed header for
 * mode, tempo and transport, and under it a scrolled column of four track cards, the selected
 * track's settings and one of three editor panels. A control calls the service, and refresh()
 * reads the service's state back into the widgets, so the widgets are a picture of that state and
 * not its source. Signal blockers keep that writing back from being taken for an edit. Saving,
 * opening and exporting are coroutines that wait for a replaceable chooser. The constructor makes
 * the parts first and then sets built_, which setInk() and changeEvent() check before they
 * refresh.
 */
#include "app/synth/views/SynthTrackWorkspace.h"
#include "app/kit/controls/SeeThroughScrollArea.h"
#include "app/kit/dialogs/SheetOpening.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/kit/dialogs/FileDialogs.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/synth/instrument-editor/SynthDrawerRows.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/synth/views/SynthPianoRoll.h"
#include "app/synth/instrument-editor/SynthEffectsPage.h"
#include "app/synth/views/SynthTrackEffectsPanel.h"
#include "app/synth/views/SynthTrackSamplerPanel.h"
#include "app/synth/views/SynthViewStyle.h"
#include "app/kit/windows/RelativeTextSize.h"

namespace Orvanta {

namespace {

// A track's card: a rounded surface that the selection tints and rings in
// the accent colour; its lines are labels over it.
class SynthTrackCard final : public QPushButton {
 public:
  using QPushButton::QPushButton;
  // As tall as its lines at the text size in force.
  QSize sizeHint() const override { return withLinesHeight(QPushButton::sizeHint(), layout() ? layout()->sizeHint() : QSize()); }
  // The lines sit in a child layout that QPushButton does not measure, so without this a tight
  // column could press the card below the height of its labels.
  QSize minimumSizeHint() const override {
    return withLinesHeight(QPushButton::minimumSizeHint(), layout() ? layout()->minimumSize() : QSize());
  }
  // `label` shows `whole` on one line, cut at the card's width as it is now
  // and again whenever the card is resized.
  void setCutLine(QLabel* label, const QString& whole) {
    // The whole text is kept beside the label because the label's own text may already be cut;
    // fitting from that could not bring the lost letters back when the card widens.
    line_ = label;
    whole_ = whole;
    fitLine();
  }

 protected:
  // The card already has its new width when this event arrives, so the cut is measured against the
  // size that will be painted.
  void resizeEvent(QResizeEvent* event) override {
    QPushButton::resizeEvent(event);
    fitLine();
  }
  // The base class is not called, so the style draws no button face, text or icon. The labels are
  // child widgets and paint themselves over this surface.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    // Half a pixel in on each side puts a one-pixel pen on the pixel grid: on a card 100 wide the
    // ring's line runs from 0.5 to 99.5 and fills the first and last pixel columns instead of
    // smearing over two.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = palette().color(QPalette::WindowText);
    // The text colour at a low strength darkens a light ground and lightens a dark one, so one
    // rule serves both appearances: 8% for the selected card, 2.5% for the others.
    fill.setAlphaF(selected ? 0.08F : 0.025F);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    if (selected) {
      QColor ring = palette().color(QPalette::Highlight);
      ring.setAlphaF(0.65F);
      painter.setPen(QPen(ring, 1));
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(shape, 7.5, 7.5);
    }
    // The focus line lies two pixels inside the selection ring, with a smaller radius to match, so
    // a card that is both selected and focused shows the two apart.
    if (hasFocus() && focusPolicy() != Qt::NoFocus) {
      QColor focus = palette().color(QPalette::Highlight);
      focus.setAlphaF(0.35F);
      painter.setPen(QPen(focus, 1, Qt::DotLine));
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(shape.adjusted(2, 2, -2, -2), 6, 6);
    }
  }

 private:
  // Only the height is raised; the width stays the button's, so long lines do not ask for a wider
  // card. A button of 80 x 24 with lines of 150 x 62 gives 80 x 62. Without a layout the lines'
  // size is invalid, with a height of -1, and the button's height stands.
  static QSize withLinesHeight(QSize button, QSize lines) {
    return {button.width(), std::max(button.height(), lines.height())};
  }
  // The 18 is the card's left and right margins of 9, set where the cards are built; change them
  // together. A card 120 wide leaves 102 for the text. The floor of 20 covers a card so narrow
  // that the difference would be tiny or negative.
  void fitLine() {
    if (line_) line_->setText(line_->fontMetrics().elidedText(whole_, Qt::ElideRight, std::max(width() - 18, 20)));
  }

  // Null until the first setCutLine(), which refresh() calls; a resize can come before that, so
  // fitLine() checks it. The label is not owned here.
  QLabel* line_ = nullptr;
  QString whole_;
};


// These two ids are compared before any lookup among the SynthInstrument cases. They also serve as
// item data in the instrument list, so the ids the service reports must match them letter for
// letter.
const QString drumKitID = QStringLiteral("drumKit");
const QString micSampleID = QStringLiteral("micSample");

// Fixed-width, so that a changing number keeps its place.
QString documentsPath(const QString& name) {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(name);
}

// The chosen segment's face stands apart from the others in either
// appearance: the picker's button colour moved a fifth towards its ink,
// taken again at each palette change and each choice.
void markChosenSegment(QPushButton* segment) {
  // The colour is taken from the parent, not from the segment: the segment's own button colour is
  // overwritten below, and starting from it would move it a further fifth at each call. With a
  // face of 0.9 and an ink of 0.1, a channel becomes 0.72 + 0.02 = 0.74. The segment must have a
  // parent by now.
  const auto apply = [segment] {
    const QPalette around = segment->parentWidget()->palette();
    QColor face = around.color(QPalette::Button);
    if (segment->isChecked()) {
      const QColor ink = around.color(QPalette::ButtonText);
      face = QColor::fromRgbF(face.redF() * 0.8F + ink.redF() * 0.2F, face.greenF() * 0.8F + ink.greenF() * 0.2F,
                              face.blueF() * 0.8F + ink.blueF() * 0.2F);
    }
    // Starting from the segment's own palette changes the one role and leaves its other colours as
    // they are.
    QPalette own = segment->palette();
    own.setColor(QPalette::Button, face);
    segment->setPalette(own);
  };
  // Both paths run the same closure, because the face depends on the palette and on the checked
  // state. The toggled connection has the segment as its context, so it ends with the segment
  // whose pointer it holds.
  followPalette(*segment, apply);
  QObject::connect(segment, &QPushButton::toggled, segment, apply);
}

// Content means audio on at least one track. It decides whether Play and the export can be used
// and whether opening a session asks first.
bool anyContent(const SynthStudioStatus& status) {
  return std::ranges::any_of(status.tracks, &SynthTrackInfo::hasAudio);
}

// Recorded audio without notes: its tempo and loop length are the audio's.
bool anyAudioTrack(const SynthStudioStatus& status) {
  // One such track is enough to lock tempo and loop length for the whole studio, whichever track
  // is selected.
  return std::ranges::any_of(status.tracks,
                             [](const SynthTrackInfo& track) { return track.hasAudio && track.noteCount == 0; });
}

// An id that is neither of the two special ones nor a known instrument's raw value still gets a
// name, the general "Instrument", so a card does not end up with a blank line.
QString instrumentName(const QString& id) {
  if (id == drumKitID) return SynthTrackWorkspace::tr("Drum Kit");
  if (id == micSampleID) return SynthTrackWorkspace::tr("Mic Texture");
  if (const auto instrument = fromRawValue<SynthInstrument>(id)) return displayName(*instrument);
  return SynthTrackWorkspace::tr("Instrument");
}

// What a track's card names: a drum track by its kit's style.
QString cardInstrumentName(const SynthTrackInfo& track) {
  // With the punch style the card reads "Punch / 909", whereas the instrument list names the same
  // track's choice "Drum Kit".
  if (track.instrumentID == drumKitID) return synthDrumStyleLabel(track.drumStyle);
  return instrumentName(track.instrumentID);
}

// The order of the checks is the order of importance: a track both queued and recording reads
// "Next loop", and the note count is looked at only when neither holds. A count of zero reads
// "Audio" or "Empty", depending on hasAudio.
QString stateText(const SynthTrackInfo& track) {
  if (track.isQueued) return SynthTrackWorkspace::tr("Next loop");
  if (track.isRecording) return SynthTrackWorkspace::tr("Recording");
  if (track.noteCount < 1) return track.hasAudio ? SynthTrackWorkspace::tr("Audio") : SynthTrackWorkspace::tr("Empty");
  return track.noteCount == 1 ? SynthTrackWorkspace::tr("1 note")
                              : SynthTrackWorkspace::tr("%1 notes").arg(track.noteCount);
}

}  // namespace

// These labels are used on the track cards and in the kit style list, so the two name a style
// alike.
QString synthDrumStyleLabel(SynthDrumStyle style) {
  switch (style) {
    case SynthDrumStyle::classic: return SynthTrackWorkspace::tr("Classic");
    case SynthDrumStyle::sub: return SynthTrackWorkspace::tr("Sub / 808");
    case SynthDrumStyle::punch: return SynthTrackWorkspace::tr("Punch / 909");
    case SynthDrumStyle::breaks: return SynthTrackWorkspace::tr("Dusty breaks");
    case SynthDrumStyle::lofi: return SynthTrackWorkspace::tr("Lo-fi drums");
    case SynthDrumStyle::industrial: return SynthTrackWorkspace::tr("Industrial");
    case SynthDrumStyle::organic: return SynthTrackWorkspace::tr("Organic percussion");
    case SynthDrumStyle::glitch: return SynthTrackWorkspace::tr("Glitch percussion");
  }
  // Reached only by a value outside the cases above, such as one cast from a stray number; the
  // label is then empty. The switch has no default, which lets a compiler warn when a new style
  // lacks its label.
  return {};
}

// A queued take counts like a running one, so the cards, the session menu and the record button
// are already locked while it waits for its loop.
bool synthStudioRecordsOrWaits(const SynthStudioStatus& status) {
  return std::ranges::any_of(status.tracks, [](const auto& track) { return track.isRecording || track.isQueued; });
}

// A beat lasts 60 / bpm seconds, and the fraction is dropped: beat 151 at 120 bpm is 75.5 seconds
// and shows "1:15". A tempo of zero or less counts as 1, which avoids a division by zero. Minutes
// do not turn into hours: 3700 seconds read "61:40".
QString synthPlaybackTime(double beat, int bpm) {
  const auto seconds = static_cast<long long>(beat * 60.0 / std::max(bpm, 1));
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString synthStudioHint(const SynthStudioStatus& status, int selectedTrack, bool monitoring) {
  // A negative index turns into a huge unsigned number here and so fails the bounds check below,
  // like one past the end. The returns after it are ranked: monitoring comes first, then a take,
  // then a selected track that holds audio, and last the mode's general advice.
  const auto selected = static_cast<std::size_t>(selectedTrack);
  if (monitoring) return SynthTrackWorkspace::tr("Capture the mic texture before recording MIDI.");
  if (synthStudioRecordsOrWaits(status)) return SynthTrackWorkspace::tr("Playing and recording. Press Stop when you're finished.");
  if (selected < status.tracks.size() && status.tracks[selected].hasAudio)
    return SynthTrackWorkspace::tr("Select an empty track to record another part, or edit this track below.");
  if (status.songMode) return SynthTrackWorkspace::tr("Choose a sound, press Record, then play. Press Stop to finish.");
  return SynthTrackWorkspace::tr("Record one loop. New parts start at the next loop boundary.");
}

// Values are not filled in while the controls are made; the refresh() at the end does that in one
// go. A control whose set-up changes its value must therefore be connected after that set-up, or
// its starting value would reach the service as an edit.
SynthTrackWorkspace::SynthTrackWorkspace(SynthesizerService& synthesizer, QWidget* parent)
    : QWidget(parent), synthesizer_(synthesizer) {
  setObjectName(QStringLiteral("synthTrackWorkspace"));
  // The whole view in the caption size, which its controls take as theirs.
  setSynthCaptionSize(*this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(12);
  // The header stays in place over the scrolled tracks and editors.
  auto* column = new QVBoxLayout;
  column->setSpacing(10);
  outer->addLayout(column);

  auto* timing = new QHBoxLayout;
  timing->setSpacing(12);
  mode_ = segmentedPicker(this, QStringLiteral("synthStudioMode"), tr("Recording mode"));
  mode_->setFixedWidth(140);
  for (const bool song : {true, false}) {
    // The signal used is clicked, which comes from the user and not from setChecked(), so
    // refresh() can check a segment without calling the service again.
    auto* option = segment(*mode_, song ? tr("Song") : tr("Loop"));
    option->setObjectName(song ? QStringLiteral("synthStudioSongMode") : QStringLiteral("synthStudioLoopMode"));
    // The studio decides; refresh() shows what it kept.
    connect(option, &QPushButton::clicked, this, [this, song] {
      synthesizer_.setStudioSongMode(song);
      refresh();
    });
    // Index 0 is Song and 1 is Loop; refresh() chooses the button by the same rule.
    modeButtons_[song ? 0 : 1] = option;
    markChosenSegment(option);
  }
  tempo_ = new QSpinBox(this);
  keepWheelForScrolling(tempo_);
  tempo_->setObjectName(QStringLiteral("synthStudioTempo"));
  // The range must come before the connection: a new spin box holds 0, the range lifts it to 60,
  // and that change emits valueChanged, which would set the studio's tempo to 60 when the page is
  // built.
  tempo_->setRange(60, 180);
  tempo_->setSingleStep(5);
  tempo_->setSuffix(tr(" BPM"));
  tempo_->setFont(synthMonospacedOnly());
  // A typed tempo is reported once, on Enter or when the field loses focus. Reported at each key,
  // it would run refresh(), which writes the field again under the typist's hands.
  tempo_->setKeyboardTracking(false);
  connect(tempo_, &QSpinBox::valueChanged, this, [this](int bpm) {
    // The service takes tempo and loop length together, so the one not being changed is passed as
    // the service holds it now. The loop length below does the same the other way round.
    synthesizer_.setStudioTempo(bpm, synthesizer_.studioStatus().bars);
    refresh();
  });
  bars_ = new QComboBox(this);
  keepWheelForScrolling(bars_);
  bars_->setObjectName(QStringLiteral("synthStudioBars"));
  bars_->setAccessibleName(tr("Loop length"));
  // The number of bars travels as item data, since the row is not the count: row 2 holds 4 bars
  // and row 3 holds 8.
  for (int bars : {1, 2, 4, 8}) bars_->addItem(bars == 1 ? tr("1 bar") : tr("%1 bars").arg(bars), bars);
  bars_->setFixedWidth(85);
  connect(bars_, &QComboBox::activated, this, [this](int index) {
    synthesizer_.setStudioTempo(synthesizer_.studioStatus().bpm, bars_->itemData(index).toInt());
    refresh();
  });
  session_ = new QToolButton(this);
  session_->setObjectName(QStringLiteral("synthStudioSessionMenu"));
  session_->setText(tr("Session"));
  session_->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(session_);
  connect(menu->addAction(tr("Save session…")), &QAction::triggered, this, [this] { saveSession(); });
  connect(menu->addAction(tr("Open session…")), &QAction::triggered, this, [this] {
    // With no audio on any track there is nothing to lose, so the question is skipped.
    if (!anyContent(synthesizer_.studioStatus())) {
      openSession();
      return;
    }
    auto* box = new QMessageBox(QMessageBox::Question, tr("Open another session?"),
                                tr("This replaces the current tracks. Save your session first to keep it."),
                                QMessageBox::Cancel | QMessageBox::Open, this);
    // Cancel is the default button, so Enter pressed by habit keeps the tracks.
    box->setDefaultButton(QMessageBox::Cancel);
    // Any outcome other than the Open button leaves the session as it is, including closing the
    // question.
    openSheet(box, this, [this, box](int) {
      if (box->standardButton(box->clickedButton()) == QMessageBox::Open) openSession();
    });
  });
  auto* exporting = menu->addAction(tr("Export track mix…"));
  exporting->setObjectName(QStringLiteral("synthStudioExportMix"));
  connect(exporting, &QAction::triggered, this, [this] { exportMix(); });
  // The export entry is judged each time the menu is about to open, so refresh() does not have to
  // keep it current.
  connect(menu, &QMenu::aboutToShow, this,
          [this, exporting] { exporting->setEnabled(anyContent(synthesizer_.studioStatus())); });
  session_->setMenu(menu);
  timing->addWidget(mode_);
  timing->addWidget(tempo_);
  timing->addWidget(bars_);
  timing->addStretch(1);
  timing->addWidget(session_);
  column->addLayout(timing);

  auto* transport = new QHBoxLayout;
  transport->setSpacing(10);
  play_ = new QPushButton(this);
  play_->setObjectName(QStringLiteral("synthStudioPlay"));
  // Play and Record do not refresh the page themselves; their changes come back through the
  // service's signals connected at the end of this constructor.
  connect(play_, &QPushButton::clicked, this, [this] { synthesizer_.toggleStudioPlayback(); });
  record_ = new QPushButton(this);
  record_->setObjectName(QStringLiteral("synthStudioRecord"));
  {
    // The red is set on the button itself, so it holds when setInk() gives the workspace a new
    // palette. No colour group is named, so the disabled button keeps it too.
    QPalette palette = record_->palette();
    palette.setColor(QPalette::ButtonText, systemRed());
    record_->setPalette(palette);
    record_->setIcon(symbolIcon(QStringLiteral("record.circle"), systemRed()));
  }
  // The selected track is read at the click and not when the button is built, so the button
  // records to the track its caption names.
  connect(record_, &QPushButton::clicked, this,
          [this] { synthesizer_.startTrackRecording(synthesizer_.selectedTrack()); });
  time_ = new QLabel(this);
  time_->setObjectName(QStringLiteral("synthStudioTime"));
  time_->setAccessibleName(tr("Playback time"));
  time_->setFont(synthMonospacedOnly());
  metronome_ = new QPushButton(this);
  metronome_->setObjectName(QStringLiteral("synthStudioMetronome"));
  metronome_->setToolTip(tr("Metronome"));
  metronome_->setAccessibleName(tr("Metronome"));
  metronome_->setCheckable(true);
  connect(metronome_, &QPushButton::toggled, this, [this](bool on) { synthesizer_.setStudioMetronome(on); });
  transport->addWidget(play_);
  transport->addWidget(record_);
  transport->addWidget(time_);
  transport->addStretch(1);
  transport->addWidget(metronome_);
  column->addLayout(transport);

  hint_ = new QLabel(this);
  hint_->setWordWrap(true);
  column->addWidget(hint_);

  divider_ = new QFrame(this);
  // A plain frame line is drawn in the WindowText colour, the role that setInk() sets for it.
  divider_->setFrameShape(QFrame::HLine);
  divider_->setFrameShadow(QFrame::Plain);
  outer->addWidget(divider_);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("synthStudioScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  // The content takes the width of the viewport. As the horizontal bar is off, whatever did not
  // fit that width could not be scrolled to.
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The column's page, on the panel's own ground.
  auto* content = new QWidget(scroll_);
  auto* body = new QVBoxLayout(content);
  body->setContentsMargins(0, 0, 0, 4);
  body->setSpacing(12);
  scroll_->setWidget(content);
  makeSeeThrough(*scroll_);
  outer->addWidget(scroll_, 1);

  auto* cards = new QHBoxLayout;
  cards->setSpacing(6);
  // The loop's index is the card's place in the row, its slot in cards_ and cardParts_, and the
  // track it selects; refresh() relies on these being the same number.
  for (int index = 0; index < 4; ++index) {
    auto* card = new SynthTrackCard(this);
    card->setObjectName(QStringLiteral("synthStudioTrack%1").arg(index + 1));
    card->setCheckable(true);
    // The card's lines are labels over the button, which the clicks pass.
    CardParts& parts = cardParts_[static_cast<std::size_t>(index)];
    auto* lines = new QVBoxLayout(card);
    lines->setContentsMargins(9, 9, 9, 9);
    lines->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    parts.title = new QLabel(tr("Track %1").arg(QLocale().toString(index + 1)), card);
    parts.title->setFont(synthWeightOnly(QFont::DemiBold));
    parts.mute = new QLabel(card);
    parts.mute->setAccessibleName(tr("Mute"));
    parts.solo = new QLabel(QStringLiteral("S"), card);
    parts.solo->setFont(synthWeightOnly(QFont::Bold));
    parts.solo->setAccessibleName(tr("Solo"));
    top->addWidget(parts.title);
    top->addStretch(1);
    top->addWidget(parts.mute);
    top->addWidget(parts.solo);
    lines->addLayout(top);
    parts.instrument = new QLabel(card);
    // One line, cut at the card's edge: a long name never widens the row.
    parts.instrument->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    parts.state = new QLabel(card);
    lines->addWidget(parts.instrument);
    lines->addWidget(parts.state);
    for (QLabel* label : {parts.title, parts.mute, parts.solo, parts.instrument, parts.state})
      label->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(card, &QPushButton::clicked, this, [this, index] {
      // A click flips a checkable button by itself, so clicking the selected card would uncheck
      // it. The refresh() after this sets each card's check from the service's selection again.
      synthesizer_.setSelectedTrack(index);
      refresh();
    });
    cards_[static_cast<std::size_t>(index)] = card;
    cards->addWidget(card, 1);
  }
  body->addLayout(cards);

  // The track settings: instrument, levels and the drum kit's rows.
  auto* settings = new QVBoxLayout;
  settings->setSpacing(8);
  body->addLayout(settings);

  auto* instrumentRow = new QHBoxLayout;
  instrument_ = new QComboBox(this);
  keepWheelForScrolling(instrument_);
  instrument_->setObjectName(QStringLiteral("synthStudioInstrument"));
  instrument_->setMaximumWidth(270);
  instrument_->setAccessibleName(tr("Instrument"));
  instrument_->addItem(tr("Drum Kit"), drumKitID);
  // The separator starts at row 1, right after the drum kit. refresh() inserts "Mic Texture" at
  // row 1 as well, which pushes the separator down and keeps both special sounds above the
  // instruments.
  instrument_->insertSeparator(1);
  for (const auto instrument : declaredCases<SynthInstrument>())
    instrument_->addItem(displayName(instrument), rawValueString(instrument));
  connect(instrument_, &QComboBox::activated, this, [this](int index) {
    synthesizer_.selectInstrument(synthesizer_.selectedTrack(), instrument_->itemData(index).toString());
  });
  clear_ = new QPushButton(tr("Clear track…"), this);
  clear_->setObjectName(QStringLiteral("synthStudioClear"));
  connect(clear_, &QPushButton::clicked, this, [this] {
    // The track is fixed when the question opens, so a selection that changes while it is open
    // does not turn the clearing on another track.
    const int track = synthesizer_.selectedTrack();
    auto* box = new QMessageBox(QMessageBox::Question, tr("Clear this track?"),
                                tr("The recording and effects on this track will be removed. Saved sessions stay "
                                   "available."),
                                QMessageBox::Cancel, this);
    // This button is not one of the standard ones, so the answer is recognised by comparing its
    // pointer with the clicked button.
    QAbstractButton* clearing = box->addButton(tr("Clear"), QMessageBox::DestructiveRole);
    box->setDefaultButton(QMessageBox::Cancel);
    openSheet(box, this, [this, box, clearing, track](int) {
      if (box->clickedButton() == clearing) synthesizer_.clearTrack(track);
    });
  });
  auto* instrumentTitle = new QLabel(tr("Instrument"), this);
  instrumentTitle->setObjectName(QStringLiteral("synthStudioInstrumentTitle"));
  instrumentTitle->setBuddy(instrument_);
  instrumentRow->addWidget(instrumentTitle);
  instrumentRow->addWidget(instrument_);
  instrumentRow->addStretch(1);
  instrumentRow->addWidget(clear_);
  settings->addLayout(instrumentRow);

  auto* levels = new QHBoxLayout;
  levels->setSpacing(12);
  levels->addWidget(new QLabel(tr("Volume"), this));
  volume_ = new QSlider(Qt::Horizontal, this);
  keepWheelForScrolling(volume_);
  volume_->setObjectName(QStringLiteral("synthStudioVolume"));
  // Sliders count whole numbers, so the range of 0 to 1000 stands for 0 to 1 in steps of a
  // thousandth: 750 is sent as 0.75. Drum variation and quantization strength use the same scale.
  volume_->setRange(0, 1000);
  volume_->setMaximumWidth(160);
  mute_ = new QCheckBox(tr("Mute"), this);
  solo_ = new QCheckBox(tr("Solo"), this);
  // The service takes a track's whole mix at once, so a change to one control sends all three as
  // they stand. That is why refresh() must block all three before it sets the first.
  auto mix = [this] {
    synthesizer_.setTrackMix(synthesizer_.selectedTrack(), volume_->value() / 1000.0, mute_->isChecked(),
                             solo_->isChecked());
  };
  connect(volume_, &QSlider::valueChanged, this, mix);
  connect(mute_, &QCheckBox::toggled, this, mix);
  connect(solo_, &QCheckBox::toggled, this, mix);
  levels->addWidget(volume_);
  levels->addWidget(mute_);
  levels->addWidget(solo_);
  levels->addStretch(1);
  settings->addLayout(levels);

  // The kit's controls share one parent widget, so that refresh() can hide or disable the row in
  // one call.
  kitRow_ = new QWidget(this);
  auto* kit = new QHBoxLayout(kitRow_);
  kit->setContentsMargins(0, 0, 0, 0);
  drumStyle_ = new QComboBox(kitRow_);
  keepWheelForScrolling(drumStyle_);
  drumStyle_->setObjectName(QStringLiteral("synthStudioKitStyle"));
  drumStyle_->setAccessibleName(tr("Kit style"));
  for (const SynthDrumStyle style : declaredCases<SynthDrumStyle>())
    drumStyle_->addItem(synthDrumStyleLabel(style), static_cast<int>(style));
  // activated comes from a choice by the user and not from setCurrentIndex(), so showing a track's
  // style does not set it.
  connect(drumStyle_, &QComboBox::activated, this, [this](int index) {
    synthesizer_.setDrumStyle(static_cast<SynthDrumStyle>(drumStyle_->itemData(index).toInt()));
  });
  auto* kitStyleTitle = new QLabel(tr("Kit style"), kitRow_);
  kitStyleTitle->setObjectName(QStringLiteral("synthStudioKitStyleTitle"));
  kitStyleTitle->setBuddy(drumStyle_);
  kit->addWidget(kitStyleTitle);
  kit->addWidget(drumStyle_);
  generateKit_ = new QPushButton(tr("Generate Kit"), kitRow_);
  generateKit_->setObjectName(QStringLiteral("synthStudioGenerateKit"));
  connect(generateKit_, &QPushButton::clicked, this, [this] { synthesizer_.generateDrumKit(false); });
  resetKit_ = new QPushButton(tr("Reset Kit"), kitRow_);
  resetKit_->setObjectName(QStringLiteral("synthStudioResetKit"));
  connect(resetKit_, &QPushButton::clicked, this, [this] { synthesizer_.generateDrumKit(true); });
  kitSeed_ = new QLabel(kitRow_);
  kitSeed_->setFont(synthMonospacedOnly());
  kitSeed_->setForegroundRole(QPalette::PlaceholderText);
  kit->addWidget(generateKit_);
  kit->addWidget(resetKit_);
  kit->addWidget(kitSeed_);
  kit->addStretch(1);
  settings->addWidget(kitRow_);

  variationRow_ = new QWidget(this);
  auto* variation = new QHBoxLayout(variationRow_);
  variation->setContentsMargins(0, 0, 0, 0);
  variation->addWidget(new QLabel(tr("Drum variation"), variationRow_));
  drumVariation_ = new QSlider(Qt::Horizontal, variationRow_);
  drumVariation_->setObjectName(QStringLiteral("synthStudioDrumVariation"));
  keepWheelForScrolling(drumVariation_);
  drumVariation_->setRange(0, 1000);
  drumVariation_->setMaximumWidth(160);
  drumVariation_->setAccessibleName(tr("Drum variation"));
  connect(drumVariation_, &QSlider::valueChanged, this,
          [this](int value) { synthesizer_.setDrumVariation(value / 1000.0); });
  drumVariationText_ = new QLabel(variationRow_);
  drumVariationText_->setFont(synthMonospacedOnly());
  variation->addWidget(drumVariation_);
  variation->addWidget(drumVariationText_);
  variation->addStretch(1);
  settings->addWidget(variationRow_);

  auto* switcherRow = new QHBoxLayout;
  panelPicker_ = segmentedPicker(this, QStringLiteral("synthTrackEditorPicker"), tr("Track editor"));
  for (const SynthTrackPanel panel : declaredCases<SynthTrackPanel>()) {
    // The raw value does triple duty: caption, source text for the translation and, below, part of
    // the object name. Renaming a case's raw value changes all three.
    auto* button = segment(*panelPicker_, tr(rawValue(panel).data()));
    button->setObjectName(QStringLiteral("synthTrackPanel") + rawValueString(panel));
    connect(button, &QPushButton::clicked, this, [this, panel] { setPanel(panel); });
    // The case's number is the index here and in pages_, so the pages must be listed in the order
    // of the cases of SynthTrackPanel.
    panelButtons_[static_cast<std::size_t>(panel)] = button;
    markChosenSegment(button);
  }
  switcherRow->addWidget(panelPicker_);
  switcherRow->addStretch(1);
  body->addLayout(switcherRow);

  auto* notesPage = new QWidget(this);
  auto* notes = new QVBoxLayout(notesPage);
  notes->setContentsMargins(0, 0, 0, 0);
  notes->setSpacing(8);
  audioOnly_ = new QLabel(tr("This audio recording has no editable MIDI notes."), notesPage);
  audioOnly_->setForegroundRole(QPalette::PlaceholderText);
  notes->addWidget(audioOnly_);
  quantizeRow_ = new QWidget(notesPage);
  auto* quantizeRow = new QHBoxLayout(quantizeRow_);
  quantizeRow->setContentsMargins(0, 0, 0, 0);
  quantizeRow->setSpacing(10);
  quantize_ = new QCheckBox(tr("Quantize"), quantizeRow_);
  quantize_->setObjectName(QStringLiteral("synthStudioQuantize"));
  connect(quantize_, &QCheckBox::toggled, this,
          [this](bool on) { changeQuantization([on](SynthQuantization& q) { q.enabled = on; }); });
  grid_ = new QComboBox(quantizeRow_);
  keepWheelForScrolling(grid_);
  grid_->setAccessibleName(tr("Grid"));
  grid_->setFixedWidth(100);
  for (const SynthQuantizeGrid grid : synthQuantizeGrids)
    grid_->addItem(tr(synthGridLabel(grid)), static_cast<int>(grid));
  connect(grid_, &QComboBox::activated, this, [this](int index) {
    const auto grid = static_cast<SynthQuantizeGrid>(grid_->itemData(index).toInt());
    changeQuantization([grid](SynthQuantization& q) { q.grid = grid; });
  });
  strengthTitle_ = new QLabel(tr("Strength"), quantizeRow_);
  strength_ = new QSlider(Qt::Horizontal, quantizeRow_);
  keepWheelForScrolling(strength_);
  strength_->setRange(0, 1000);
  strength_->setMaximumWidth(130);
  strength_->setAccessibleName(tr("Quantization strength"));
  connect(strength_, &QSlider::valueChanged, this, [this](int value) {
    changeQuantization([value](SynthQuantization& q) { q.strength = value / 1000.0; });
  });
  strengthText_ = new QLabel(quantizeRow_);
  strengthText_->setFont(synthMonospacedOnly());
  keepTiming_ = new QLabel(tr("Keep the timing you played."), quantizeRow_);
  keepTiming_->setForegroundRole(QPalette::PlaceholderText);
  quantizeRow->addWidget(quantize_);
  quantizeRow->addWidget(grid_);
  quantizeRow->addWidget(strengthTitle_);
  quantizeRow->addWidget(strength_);
  quantizeRow->addWidget(strengthText_);
  quantizeRow->addWidget(keepTiming_);
  quantizeRow->addStretch(1);
  notes->addWidget(quantizeRow_);
  roll_ = new SynthPianoRoll(synthesizer_, notesPage);
  notes->addWidget(roll_);
  // Room left over goes below the roll, not around the quantize row.
  notes->addStretch(1);
  effects_ = new SynthTrackEffectsPanel(synthesizer_, this);
  sampler_ = new SynthTrackSamplerPanel(synthesizer_, this);
  // Only the current panel is shown, and only it takes room: the message
  // line follows it.
  pages_ = {notesPage, effects_, sampler_};
  // Adding a page to this layout moves it under the scrolled content, whatever parent it was made
  // with.
  for (QWidget* page : pages_) body->addWidget(page);
  message_ = new QLabel(content);
  message_->setObjectName(QStringLiteral("synthStudioMessage"));
  message_->setWordWrap(true);
  body->addWidget(message_);
  body->addStretch(1);

  // These are the standard dialogs, and a later setChoosers() replaces them. A chooser that yields
  // no path ends the action without a message.
  setChoosers(
      [this](const QString& proposed) -> QCoro::Task<std::optional<std::filesystem::path>> {
        auto choosing = openFileDialog(this, {.title = tr("Save synth session"),
                                           .acceptMode = QFileDialog::AcceptSave,
                                           .fileMode = QFileDialog::AnyFile,
                                           .directory = documentsPath(proposed)});
        co_return firstChosenPath(co_await choosing);
      },
      [this](const QString&) -> QCoro::Task<std::optional<std::filesystem::path>> {
        // A session is opened as a folder, so this chooser has no use for a proposed name or a
        // file filter.
        auto choosing = openFileDialog(this, {.title = tr("Open synth session"), .fileMode = QFileDialog::Directory});
        co_return firstChosenPath(co_await choosing);
      },
      [this](const QString& proposed) -> QCoro::Task<std::optional<std::filesystem::path>> {
        // The proposed name decides what is offered: "Mix.caf" allows CAF alone, while "Mix.wav"
        // offers WAV first and CAF second. The comparison is case-sensitive.
        const bool caf = proposed.endsWith(QStringLiteral(".caf"));
        const QString filter = caf ? tr("CAF audio (*.caf)") : tr("WAV audio (*.wav);;CAF audio (*.caf)");
        // A name typed without an extension takes the first type offered, so
        // the file says what it holds.
        auto choosing = openFileDialog(this, {.title = tr("Export track mix"),
                                           .acceptMode = QFileDialog::AcceptSave,
                                           .fileMode = QFileDialog::AnyFile,
                                           .directory = documentsPath(proposed),
                                           .nameFilter = filter,
                                           .defaultSuffix = caf ? QStringLiteral("caf") : QStringLiteral("wav")});
        co_return firstChosenPath(co_await choosing);
      });

  // The list works because the five signals have the same type; one with other parameters needs
  // its own connection. Each leads to the full refresh(), so a control that has already refreshed
  // the page merely has the same values written again.
  for (auto signal : {&SynthesizerService::studioStatusChanged, &SynthesizerService::studioBusyChanged,
                      &SynthesizerService::selectedTrackChanged, &SynthesizerService::soundChanged,
                      &SynthesizerService::microphoneChanged})
    connect(&synthesizer_, signal, this, &SynthTrackWorkspace::refresh);
  connect(&synthesizer_, &SynthesizerService::studioMessageChanged, this, &SynthTrackWorkspace::refreshMessage);
  // A change in the note editor redraws the notes page's controls and leaves the cards and the
  // header alone.
  connect(&synthesizer_, &SynthesizerService::editorChanged, this, &SynthTrackWorkspace::refreshNotesPanel);
  setPanel(SynthTrackPanel::notes);
  // The flag goes up only now because refresh() touches nearly all the widgets made above; a font
  // or ink change that came earlier would have found some of them missing.
  built_ = true;
  refresh();
  refreshMessage();
}

// Replaces all three choosers together. They are called without a check, so each must hold
// something callable.
void SynthTrackWorkspace::setChoosers(Chooser saveSession, Chooser openSession, Chooser exportMix) {
  saveChooser_ = std::move(saveSession);
  openChooser_ = std::move(openSession);
  exportChooser_ = std::move(exportMix);
}

void SynthTrackWorkspace::setInk(const QColor& ink) {
  // The studio's texts, cards and controls in the full ink, on the panel's
  // light or dark ground; the secondary texts at `ink`'s own strength.
  QColor full = ink;
  // The strength of `ink` is taken off for the main texts but kept in `ink` itself, which the
  // secondary texts and the divider use further down.
  full.setAlphaF(1);
  // A light ink means a dark ground: white has a lightness of 1 and gives true, black has 0 and
  // gives false.
  const bool dark = full.lightnessF() > 0.5;
  setPalette(synthControlsPalette(palette(), full, dark));
  // A take holds the cards, which keep their look: their state lines say why.
  QPalette held = palette();
  for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
    held.setColor(QPalette::Disabled, role, held.color(QPalette::Active, role));
  for (QPushButton* card : cards_) {
    if (card) card->setPalette(held);
  }
  for (QWidget* text : std::initializer_list<QWidget*>{hint_, time_, message_}) setSynthTextColour(text, ink);
  QPalette line = divider_->palette();
  // The divider's strength is a share of the ink's: an ink at 0.6 gives a line at 0.18.
  line.setColor(QPalette::WindowText, withAlpha(ink, ink.alphaF() * 0.3));
  divider_->setPalette(line);
  effects_->setInk(full, dark);
  // Symbols drawn in the palette's colours.
  if (built_) refresh();
}

// Runs at each showing of the page, not just the first. It writes no widget itself; new state
// arrives through the service's signals.
void SynthTrackWorkspace::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  synthesizer_.pushParametersToRenderer();
  synthesizer_.refreshStatus();
}

void SynthTrackWorkspace::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The cards take their lines' new height and cut their instrument lines
  // to the new text size (the view takes its size before it has its parts).
  if (event->type() != QEvent::FontChange || !built_) return;
  // The layout keeps the size hint it was given last, so it has to be told that the hint has
  // changed with the font.
  for (QPushButton* card : cards_) card->updateGeometry();
  // A combo box forgets its least size only when its style changes, not its
  // font: told so, it measures both anew and can shrink to a smaller text.
  for (QComboBox* box : findChildren<QComboBox*>()) remeasureAtNewFont(*box);
  // refresh() calls setCutLine() for the cards, so the names are cut with the new font even when a
  // card keeps its width and gets no resize event. It also redraws the mute symbol at the new
  // size.
  refresh();
}

// Does nothing while the service is busy or a take runs or waits. The session button is disabled
// then as well, but this check also covers a call from elsewhere.
QCoro::Task<void> SynthTrackWorkspace::saveSession() {
  if (synthesizer_.studioBusy() || synthStudioRecordsOrWaits(synthesizer_.studioStatus())) co_return;
  // The page can be destroyed while the chooser is open. The pointer turns null then, and the
  // check after the wait must come before any use of a member, synthesizer_ included.
  QPointer<SynthTrackWorkspace> self(this);
  auto choosing = saveChooser_(QStringLiteral("Synth Session.kestloop"));
  const auto chosen = co_await choosing;
  if (!self || !chosen) co_return;
  // The flag tells the two uses of saveStudio() apart: false here for a session, true in
  // exportMix() for the mix.
  auto saving = synthesizer_.saveStudio(*chosen, false);
  co_await saving;
}

// Replaces the tracks without asking. The question is put by the menu action before it gets here,
// so another caller has to ask for itself.
QCoro::Task<void> SynthTrackWorkspace::openSession() {
  if (synthesizer_.studioBusy() || synthStudioRecordsOrWaits(synthesizer_.studioStatus())) co_return;
  QPointer<SynthTrackWorkspace> self(this);
  auto choosing = openChooser_(QString());
  const auto chosen = co_await choosing;
  // The order matters here as in saveSession(): first whether the page still exists, then whether
  // a path was chosen.
  if (!self || !chosen) co_return;
  auto opening = synthesizer_.openStudio(*chosen);
  co_await opening;
}

QCoro::Task<void> SynthTrackWorkspace::exportMix() {
  if (synthesizer_.studioBusy() || synthStudioRecordsOrWaits(synthesizer_.studioStatus())) co_return;
  QPointer<SynthTrackWorkspace> self(this);
  // The service's proposed name also settles the file types on offer, since the standard chooser
  // looks at its extension.
  auto choosing = exportChooser_(synthesizer_.proposedMixName());
  const auto chosen = co_await choosing;
  if (!self || !chosen) co_return;
  auto exporting = synthesizer_.saveStudio(*chosen, true);
  co_await exporting;
}

// Writes the whole page from the service's state, whatever caused the call, so it must stay free
// of edits: setters whose signals lead to the service are blocked around the write. The conditions
// worked out first are shared by the locks below.
void SynthTrackWorkspace::refresh() {
  const SynthStudioStatus& status = synthesizer_.studioStatus();
  const bool busy = synthesizer_.studioBusy();
  const bool recording = synthStudioRecordsOrWaits(status);
  const bool content = anyContent(status);
  const int selected = synthesizer_.selectedTrack();
  const auto selectedIndex = static_cast<std::size_t>(selected);
  const bool selectedHasContent = selectedIndex < status.tracks.size() && status.tracks[selectedIndex].hasAudio;
  // With playback stopped and the service idle, a single track of audio without notes still locks
  // the tempo and the loop length, since that audio cannot follow a new tempo as notes can.
  const bool transportLocked = status.playing || busy || anyAudioTrack(status);

  modeButtons_[status.songMode ? 0 : 1]->setChecked(true);
  mode_->setEnabled(!status.playing && !busy);
  {
    // Unblocked, setValue() would emit valueChanged, whose handler sets the studio's tempo and
    // calls refresh() from within itself. The braces end the blocking right after the write.
    const QSignalBlocker blocking(tempo_);
    tempo_->setValue(status.bpm);
  }
  // The stepper is labelled with the tempo it shows.
  tempo_->setAccessibleName(QString::number(status.bpm) + tempo_->suffix());
  tempo_->setEnabled(!transportLocked);
  {
    const QSignalBlocker blocking(bars_);
    // findData() gives -1 for a length not in the list, such as 3 bars, which would leave the box
    // blank; the first row is shown instead. The service's value is not touched.
    bars_->setCurrentIndex(std::max(0, bars_->findData(status.bars)));
  }
  bars_->setVisible(!status.songMode);
  bars_->setEnabled(!transportLocked);
  session_->setEnabled(!recording && !busy);

  play_->setText(status.playing ? tr("Stop") : tr("Play"));
  // The icon is drawn in the colour read at this moment and does not follow later palette changes
  // by itself, which is why setInk() ends with a refresh.
  play_->setIcon(symbolIcon(status.playing ? QStringLiteral("stop.fill") : QStringLiteral("play.fill"),
                            play_->palette().color(QPalette::ButtonText)));
  metronome_->setIcon(symbolIcon(QStringLiteral("metronome"), metronome_->palette().color(QPalette::ButtonText)));
  // Playing counts apart from content, so a running transport can be stopped even when no track
  // holds audio, as long as the service is not busy.
  play_->setEnabled(!busy && (content || status.playing));
  record_->setText(recording ? tr("Recording…") : tr("Record Track %1").arg(QLocale().toString(selected + 1)));
  // A take needs an empty track: one that holds audio must be cleared first, or another selected.
  // Microphone monitoring blocks it too, and synthStudioHint() gives that reason first.
  record_->setEnabled(!selectedHasContent && !recording && !busy && !synthesizer_.microphoneMonitoring());
  time_->setText(synthPlaybackTime(status.beat, status.bpm));
  {
    const QSignalBlocker blocking(metronome_);
    metronome_->setChecked(status.metronome);
  }
  hint_->setText(synthStudioHint(status, selected, synthesizer_.microphoneMonitoring()));

  for (std::size_t index = 0; index < cards_.size(); ++index) {
    QPushButton* card = cards_[index];
    // A card without a track in the service's list keeps what it last showed.
    if (index >= status.tracks.size()) continue;
    const SynthTrackInfo& track = status.tracks[index];
    const CardParts& parts = cardParts_[index];
    parts.mute->setVisible(track.muted);
    // As large as the title beside it (refresh runs again at each text size).
    if (track.muted)
      showPaletteSymbol(*parts.mute, QStringLiteral("speaker.slash"), {}, textSymbolSide(parts.title->font()));
    parts.solo->setVisible(track.solo);
    const QString instrument = cardInstrumentName(track);
    // The cast holds because the constructor puts nothing but SynthTrackCard into cards_. The
    // tooltip below carries the uncut name.
    static_cast<SynthTrackCard*>(card)->setCutLine(parts.instrument, instrument);
    parts.instrument->setToolTip(instrument);
    parts.state->setText(stateText(track));
    // Recording and a queued take that records are red; the rest takes the
    // secondary role, so that it follows the workspace's palette as it changes.
    QPalette statePalette;
    // A fresh palette has no role set, so giving it to the label makes it inherit from the card
    // again and wipes the red of an earlier take.
    if (track.isRecording) statePalette.setColor(QPalette::WindowText, systemRed());
    parts.state->setPalette(statePalette);
    parts.state->setForegroundRole(track.isRecording ? QPalette::WindowText : QPalette::PlaceholderText);
    // A screen reader gets the lines uncut and as one name, for example "Track 2, Punch / 909, 1
    // note".
    card->setAccessibleName(QStringList(trackCardLines(static_cast<int>(index))).join(QStringLiteral(", ")));
    card->setChecked(static_cast<int>(index) == selected);
    setAccessibleValue(*card, static_cast<int>(index) == selected ? tr("Selected") : QString());
    // Disabled cards take no clicks, so the selection cannot be moved from here while a take runs
    // or waits.
    card->setEnabled(!recording);
  }
  // Without such a track the settings rows keep their last values.
  if (selectedIndex < status.tracks.size()) {
    const SynthTrackInfo& track = status.tracks[selectedIndex];
    {
      const QSignalBlocker blocking(instrument_);
      // "Mic Texture" only while the track holds a captured texture.
      const int texture = instrument_->findData(micSampleID);
      if (track.micFrames > 0 && texture < 0) {
        instrument_->insertItem(1, tr("Mic Texture"), micSampleID);
      } else if (track.micFrames <= 0 && texture >= 0) {
        instrument_->removeItem(texture);
      }
      // The list must be brought up to date before this search, or a track that uses its captured
      // texture would not be found. Rows shift when "Mic Texture" comes and goes, so the choice is
      // found by id and not by a remembered row; an unknown id shows row 0.
      instrument_->setCurrentIndex(std::max(0, instrument_->findData(track.instrumentID)));
    }
    // Audio without notes leaves nothing for another instrument to play, so the choice is locked
    // for such a track. The kit row follows the same rule.
    instrument_->setEnabled(!recording && !busy && !(selectedHasContent && track.noteCount == 0));
    clear_->setEnabled(!recording && !busy);
    // All three blockers must stand before the first write. Moving from a muted track at 0.5 to an
    // unmuted one at 0.8, an unblocked setValue(800) would send 0.8 together with the old track's
    // mute to the newly selected track.
    const QSignalBlocker volume(volume_);
    const QSignalBlocker mute(mute_);
    const QSignalBlocker solo(solo_);
    // Rounded, not cut: a gain such as 0.7 may come out a hair under 700 after the multiplication,
    // and cutting it would put the slider at 699.
    volume_->setValue(static_cast<int>(std::lround(track.gain * 1000)));
    volume_->setAccessibleName(tr("Track %1 volume").arg(QLocale().toString(selected + 1)));
    mute_->setChecked(track.muted);
    solo_->setChecked(track.solo);
    const bool drums = track.instrumentID == drumKitID;
    kitRow_->setVisible(drums);
    variationRow_->setVisible(drums);
    kitRow_->setEnabled(!recording && !busy && !(selectedHasContent && track.noteCount == 0));
    {
      const QSignalBlocker blocking(drumStyle_);
      drumStyle_->setCurrentIndex(std::max(0, drumStyle_->findData(static_cast<int>(track.drumStyle))));
    }
    kitSeed_->setText(QStringLiteral("#%1").arg(track.drumKitSeed));
    {
      const QSignalBlocker blocking(drumVariation_);
      drumVariation_->setValue(static_cast<int>(std::lround(track.drumVariation * 1000)));
    }
    // The text drops the fraction while the slider keeps it: 0.256 sets the slider to 256 and
    // reads "25%".
    drumVariationText_->setText(QStringLiteral("%1%").arg(static_cast<long long>(track.drumVariation * 100)));
  }
  refreshNotesPanel();
}

// The card's lines as plain text, with the instrument's name in full even where the card shows it
// cut. A track outside the list, a negative one included, gives an empty list.
QStringList SynthTrackWorkspace::trackCardLines(int track) const {
  const SynthStudioStatus& status = synthesizer_.studioStatus();
  const auto index = static_cast<std::size_t>(track);
  if (index >= status.tracks.size()) return {};
  return {cardParts_[index].title->text(), cardInstrumentName(status.tracks[index]), stateText(status.tracks[index])};
}

// The panel is the page's own state and is not told to the service. Checking the button emits
// toggled, which recolours it, but not clicked, so this does not call itself.
void SynthTrackWorkspace::setPanel(SynthTrackPanel panel) {
  panel_ = panel;
  panelButtons_[static_cast<std::size_t>(panel)]->setChecked(true);
  for (std::size_t index = 0; index < pages_.size(); ++index)
    pages_[index]->setVisible(index == static_cast<std::size_t>(panel));
}

// Reads the selected track's settings, lets `change` alter one field and writes the whole back, so
// that moving the strength slider keeps the grid and the switch. The refresh afterwards shows or
// hides the controls that depend on the switch.
void SynthTrackWorkspace::changeQuantization(const std::function<void(SynthQuantization&)>& change) {
  SynthQuantization quantization = synthesizer_.quantization(synthesizer_.selectedTrack());
  change(quantization);
  synthesizer_.setQuantization(quantization);
  refreshNotesPanel();
}

// Also runs without refresh(), after an edit or a quantize change, so it reads the state afresh
// and depends on nothing worked out there.
void SynthTrackWorkspace::refreshNotesPanel() {
  const SynthStudioStatus& status = synthesizer_.studioStatus();
  const auto selected = static_cast<std::size_t>(synthesizer_.selectedTrack());
  const bool audioOnly =
      selected < status.tracks.size() && status.tracks[selected].hasAudio && status.tracks[selected].noteCount == 0;
  audioOnly_->setVisible(audioOnly);
  quantizeRow_->setVisible(!audioOnly);
  roll_->setVisible(!audioOnly);
  const SynthQuantization quantization = synthesizer_.quantization(synthesizer_.selectedTrack());
  // The blockers last to the end of the method. It is called from these controls' own handlers,
  // and an unblocked write here would go back into changeQuantization() and from there to this
  // method again.
  const QSignalBlocker toggle(quantize_);
  const QSignalBlocker grid(grid_);
  const QSignalBlocker strength(strength_);
  quantize_->setChecked(quantization.enabled);
  grid_->setCurrentIndex(std::max(0, grid_->findData(static_cast<int>(quantization.grid))));
  // The same thousandths as the volume: a strength of 0.755 puts the slider at 755, and the text
  // below drops the fraction and reads "75%".
  strength_->setValue(static_cast<int>(std::lround(quantization.strength * 1000)));
  strengthText_->setText(QStringLiteral("%1%").arg(static_cast<long long>(quantization.strength * 100)));
  for (QWidget* shown : std::initializer_list<QWidget*>{grid_, strengthTitle_, strength_, strengthText_})
    shown->setVisible(quantization.enabled);
  keepTiming_->setVisible(!quantization.enabled);
  // The row is locked while the service is busy, but not during a take.
  quantizeRow_->setEnabled(!synthesizer_.studioBusy());
}

// Without a message the line is emptied and hidden, so it takes no room in the column. The scroll
// to a new message waits for the next turn of the event loop; it is bound to this page and is
// dropped if the page goes first.
void SynthTrackWorkspace::refreshMessage() {
  const auto& message = synthesizer_.studioMessage();
  message_->setText(message.value_or(QString()));
  message_->setVisible(message.has_value());
  // The line is the last of the scrolled column: it comes into view once
  // the layout has placed it.
  if (message) QTimer::singleShot(0, this, [this] { scroll_->ensureWidgetVisible(message_, 0, 0); });
}

}  // namespace Orvanta
