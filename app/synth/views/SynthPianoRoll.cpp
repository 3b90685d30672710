/*
 * Shows a track's notes as a painted grid under rows of controls and turns clicks, drags and field
 * edits into note updates. The synthesizer service holds the notes, start bar and zoom, while the
 * roll keeps the selection, two pitch ranges and the last values it saw. Input goes to the service
 * as a call; the service's signals come back through the changed handlers, which end in
 * refreshControls, where the controls are set and the grid repainted. Changes of selection or
 * manual pitch range raise no service signal, so their code calls refreshControls itself. Painting
 * and dragging both take their geometry from window(), so they must keep using the same one.
 */
#include "app/synth/views/SynthPianoRoll.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/text/LineLimitedText.h"
#include "app/synth/instrument-editor/SynthDrawerRows.h"
#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/synth/service/SynthesizerService.h"

namespace Orvanta {

namespace {

// A note's timing as the user's locale writes a decimal, never in
// exponent form.
QString rollDecimalText(double value) { return QLocale().toString(value, 'f', QLocale::FloatingPointShortest); }

QColor rollAlpha(QColor colour, double alpha) {
  colour.setAlphaF(static_cast<float>(alpha));
  return colour;
}

// The button shows a symbol and no text, so the label has to serve as both its accessible name and
// its tooltip.
QToolButton* symbolButton(const QString& symbol, const QString& label, QWidget* parent) {
  auto* button = new QToolButton(parent);
  // Tinted from the palette the roll is given later and at each appearance
  // switch, and as large as the button's text.
  showTextSizedSymbol(*button, symbol, {QPalette::ButtonText, {}});
  button->setAccessibleName(label);
  button->setToolTip(label);
  return button;
}

// A word-wrapped hint of at most two lines: a longer one ends in "…". It
// asks for the width of its one line, so that it wraps only where its row
// has less room.
class TwoLineHint final : public QLabel {
 public:
  explicit TwoLineHint(QWidget* parent) : QLabel(parent) { setWordWrap(true); }
  // Capped at the two lines paintEvent draws, so a layout gives no room to lines that would stay
  // blank.
  int heightForWidth(int width) const override { return std::min(QLabel::heightForWidth(width), twoLines()); }
  QSize sizeHint() const override {
    const QMargins margins = contentsMargins();
    // Rounded up: a width cut down by a fraction of a pixel would be too narrow for the line and
    // make it wrap.
    const int oneLine = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
    const int width = oneLine + margins.left() + margins.right() + 2 * margin();
    return {width, heightForWidth(width)};
  }
  QSize minimumSizeHint() const override { return capped(QLabel::minimumSizeHint()); }

 protected:
  // Replaces QLabel's own painting, which would draw the whole wrapped text instead of ending the
  // second line in "…". The lines are set from the left and centred vertically as a block.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    const QRect area = contentsRect();
    const QStringList lines = lineLimitedText(text(), font(), area.width(), 2);
    const double height = metrics.lineSpacing() * static_cast<double>(lines.size());
    // drawText at a point places the baseline there, not the top of the text, hence the added
    // ascent.
    double y = area.top() + (area.height() - height) / 2 + metrics.ascent();
    for (const QString& line : lines) {
      painter.drawText(QPointF(area.left(), y), line);
      y += metrics.lineSpacing();
    }
  }

 private:
  int twoLines() const {
    const QMargins margins = contentsMargins();
    return 2 * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
  }
  QSize capped(QSize size) const { return {size.width(), std::min(size.height(), twoLines())}; }
};

// False too when no track matches the selection: a negative index turns into a huge unsigned
// number and fails the size check, as it does with an empty track list.
bool selectedIsDrumKit(const SynthesizerService& synthesizer) {
  const auto& tracks = synthesizer.studioStatus().tracks;
  const auto index = static_cast<std::size_t>(synthesizer.selectedTrack());
  return index < tracks.size() && tracks[index].instrumentID == QLatin1String("drumKit");
}

}  // namespace

// The bar labels over the grid.
class SynthPianoRoll::Ruler : public QWidget {
 public:
  explicit Ruler(SynthPianoRoll& roll) : QWidget(&roll), roll_(roll) { setFixedHeight(14); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(rollAlpha(palette().color(QPalette::WindowText), 0.6));
    // One layout point under the roll's caption size, 7 at the least.
    constexpr double layoutPoint = 72.0 / 96.0;
    QFont font = painter.font();
    // The least size is 7 × 0.75 = 5.25 points. A font sized in pixels reports -1 points and ends
    // up at that size as well.
    font.setPointSizeF(std::max(font.pointSizeF() - layoutPoint, 7 * layoutPoint));
    painter.setFont(font);
    const int bars = roll_.synthesizer_.editorVisibleBars();
    const int first = roll_.synthesizer_.editorStartBar();
    // A quarter of the bars, rounded up, so at most four labels appear. With 10 bars the step is 3
    // and labels stand at offsets 0, 3, 6 and 9; with 4 bars or fewer every bar has one.
    const int step = std::max(static_cast<int>(std::ceil(bars * 0.25)), 1);
    // At least 1, so a ruler narrower than the label column still gives positions that do not run
    // backwards.
    const double usable = std::max(width() - SynthRollWindow::labelWidth, 1.0);
    // Counted in 64 bits: neither the step past the last bar nor the sum of first and offset can
    // overflow, however far the timeline is zoomed out.
    for (long long offset = 0; offset < bars; offset += step) {
      // The bars are spread over the width right of the pitch labels. The grid writes that left
      // offset as 34, so the labels stand over their bar lines only while the two agree.
      const double x = static_cast<double>(offset) / bars * usable + SynthRollWindow::labelWidth;
      painter.drawText(QRectF(x, 0, 90, height()), Qt::AlignLeft | Qt::AlignVCenter,
                       SynthPianoRoll::tr("Bar %1").arg(first + offset));
    }
  }

 private:
  SynthPianoRoll& roll_;
};

// The painted grid: rows, beat lines, overview, notes and playhead, and
// the one drag gesture.
class SynthPianoRoll::Grid : public QWidget {
 public:
  explicit Grid(SynthPianoRoll& roll) : QWidget(&roll), roll_(roll) {
    // With the 24 rows of the manual pitch range each row is 168 / 24 = 7 high.
    setFixedHeight(168);
    setAccessibleName(SynthPianoRoll::tr("MIDI piano roll"));
    setMouseTracking(false);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) pressed_ = event->position();
  }
  // Moves are not followed: the press and release points alone decide the gesture. A release
  // without a left press on the grid does nothing, and the press is cleared before the roll acts,
  // so one press gives at most one gesture. Both points are in grid coordinates, as window()
  // expects.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !pressed_) return;
    const QPointF start = *pressed_;
    pressed_.reset();
    roll_.handleDragEnd(start, event->position());
  }

  // Paints back to front: lines, overview, notes, then the playhead, so the playhead stays visible
  // over the notes. All state is read at paint time, so a change needs just an update().
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = palette().color(QPalette::WindowText);
    const QColor accent = palette().color(QPalette::Highlight);
    const SynthRollWindow window = roll_.window();
    const double w = width();
    const double h = height();
    QPainterPath frame;
    frame.addRoundedRect(QRectF(0, 0, w, h), 6, 6);
    painter.fillPath(frame, rollAlpha(primary, 0.025));
    // Trims whatever follows to the rounded frame, including notes that begin before the window or
    // run past its end.
    painter.setClipPath(frame);
    const double usable = window.usable();
    const int rows = window.rows;

    painter.setPen(QPen(rollAlpha(primary, 0.08), 0.5));
    for (int r = 0; r <= rows; ++r) painter.drawLine(QPointF(34, h * r / rows), QPointF(w, h * r / rows));
    painter.setFont(fixedFont(9, painter.font().weight()));
    painter.setPen(rollAlpha(primary, 0.6));
    for (int r = 0; r < rows; ++r) {
      // Row 0 is the highest pitch and pitches fall downwards. Only multiples of 12 are labelled:
      // 60 gives 60 / 12 - 1, so "C4", and 0 gives "C-1".
      const int pitch = window.topPitch - r;
      if (pitch % 12 != 0) continue;
      const QRectF cell(0, h * r / rows, 30, h / rows);
      painter.drawText(cell, Qt::AlignCenter, QStringLiteral("C%1").arg(pitch / 12 - 1));
    }

    const int bars = roll_.synthesizer_.editorVisibleBars();
    // Up to 16 bars there is a line for each beat. Beyond that the step is whole bars, which keeps
    // the count at 17 lines or fewer: 40 bars give ceil(2.5) × 4 = 12 beats, a line at every third
    // bar.
    const double step = bars <= 16 ? 1.0 : std::ceil(bars / 16.0) * 4;
    for (double b = 0; b <= window.beats; b += step) {
      const bool barLine = static_cast<long long>(b) % 4 == 0;
      painter.setPen(QPen(rollAlpha(primary, barLine ? 0.25 : 0.08), 0.5));
      const double x = b / window.beats * usable + 34;
      painter.drawLine(QPointF(x, 0), QPointF(x, h));
    }

    painter.setPen(Qt::NoPen);
    const auto& overview = roll_.synthesizer_.editorOverview();
    // The overview divides the window into 256 columns whatever its length. A column is at least 1
    // wide, so it does not fade away on a narrow grid.
    const double columnWidth = std::max(usable / 256, 1.0);
    for (const SynthMIDIOverviewColumn& column : overview) {
      const double x = column.index / 256.0 * usable + 34;
      const double y = h * (window.topPitch - column.highestPitch) / rows;
      // Both end pitches count, hence the + 1. With top pitch 71, 24 rows and a height of 168, a
      // column from 64 to 67 starts at 168 × 4 / 24 = 28 and is 28 high.
      const double height = std::max(h * (column.highestPitch - column.lowestPitch + 1) / rows, 1.0);
      painter.fillRect(QRectF(x, y, columnWidth, height), rollAlpha(accent, 0.45));
    }

    const SynthQuantization quantization = roll_.synthesizer_.quantization(roll_.synthesizer_.selectedTrack());
    for (const SynthTrackNote& note : roll_.synthesizer_.editorNotes()) {
      // handleDragEnd passes the same window and the same track's quantization to the gesture.
      // Keep the two alike, or a click will be judged against other rectangles than those drawn.
      const QRectF rect = window.noteRect(note, quantization);
      // Skips notes above or below the shown pitches; those that stick out sideways are left to
      // the clip.
      if (rect.bottom() < 0 || rect.top() > h) continue;
      painter.setBrush(rollAlpha(accent, note.id == roll_.selectedID_ ? 0.95 : 0.48));
      painter.drawRoundedRect(rect, 2, 2);
    }

    const SynthStudioStatus& status = roll_.synthesizer_.studioStatus();
    if (status.playing) {
      // Beats since the window's left edge. With the window starting at beat 16 and 16 beats long,
      // beat 18 gives 2 and the line stands an eighth of the way across; outside the window no
      // line is drawn.
      const double rel = status.beat - window.start;
      if (rel >= 0 && rel <= window.beats) {
        painter.setPen(QPen(rollAlpha(QColor(Qt::red), 0.7), 1));
        const double x = rel / window.beats * usable + 34;
        painter.drawLine(QPointF(x, 0), QPointF(x, h));
      }
    }
  }

 private:
  SynthPianoRoll& roll_;
  std::optional<QPointF> pressed_;
};

// Builds the rows from top to bottom, then connects the service. The first refreshControls comes
// last because it touches nearly all the widgets made here and reads the grid's size through
// window().
SynthPianoRoll::SynthPianoRoll(SynthesizerService& synthesizer, QWidget* parent)
    : QWidget(parent), synthesizer_(synthesizer) {
  setObjectName(QStringLiteral("synthPianoRoll"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* header = new QHBoxLayout;
  previous_ = symbolButton(QStringLiteral("chevron.left"), tr("Previous timeline page"), this);
  connect(previous_, &QToolButton::clicked, this, [this] { shiftTimeline(-synthesizer_.editorVisibleBars()); });
  startBar_ = new QSpinBox(this);
  keepWheelForScrolling(startBar_);
  startBar_->setRange(1, SynthesizerService::maximumEditorBars);
  startBar_->setGroupSeparatorShown(false);
  // A plain number field: the page buttons beside it step.
  startBar_->setButtonSymbols(QAbstractSpinBox::NoButtons);
  startBar_->setFixedWidth(65);
  startBar_->setAccessibleName(tr("First visible bar"));
  // The value is reported when editing ends, so typing 120 does not first send the timeline to
  // bars 1 and 12.
  startBar_->setKeyboardTracking(false);
  connect(startBar_, &QSpinBox::valueChanged, this, [this](int bar) { synthesizer_.setEditorStartBar(bar); });
  next_ = symbolButton(QStringLiteral("chevron.right"), tr("Next timeline page"), this);
  connect(next_, &QToolButton::clicked, this, [this] { shiftTimeline(synthesizer_.editorVisibleBars()); });
  startHere_ = new QPushButton(tr("Start here"), this);
  startHere_->setObjectName(QStringLiteral("synthRollStartHere"));
  connect(startHere_, &QPushButton::clicked, this, [this] { synthesizer_.seekStudio(synthesizer_.editorStartBar()); });
  follow_ = new QPushButton(tr("Follow playback"), this);
  follow_->setCheckable(true);
  follow_->setToolTip(tr("Keep the playing notes in view. Turn off to browse other bars."));
  connect(follow_, &QPushButton::toggled, this, [this](bool on) { synthesizer_.setEditorFollowsPlayback(on); });
  header->addWidget(previous_);
  header->addWidget(new QLabel(tr("Bar"), this));
  header->addWidget(startBar_);
  header->addWidget(next_);
  header->addWidget(startHere_);
  header->addStretch(1);
  header->addWidget(follow_);
  column->addLayout(header);

  auto* zoom = new QHBoxLayout;
  zoomOut_ = symbolButton(QStringLiteral("minus.magnifyingglass"), tr("Zoom out timeline"), this);
  // True zooms out, showing more bars; false zooms in.
  connect(zoomOut_, &QToolButton::clicked, this, [this] { synthesizer_.zoomEditor(true); });
  zoomIn_ = symbolButton(QStringLiteral("plus.magnifyingglass"), tr("Zoom in timeline"), this);
  connect(zoomIn_, &QToolButton::clicked, this, [this] { synthesizer_.zoomEditor(false); });
  bars_ = new QLabel(this);
  {
    // Digits of one width: the count does not shift the row as it doubles.
    bars_->setFont(synthMonospacedOnly());
  }
  auto* fit = new QPushButton(tr("Fit song"), this);
  connect(fit, &QPushButton::clicked, this, [this] { synthesizer_.fitEditorToSong(); });
  zoom->addWidget(zoomOut_);
  zoom->addWidget(zoomIn_);
  zoom->addWidget(bars_);
  zoom->addStretch(1);
  zoom->addWidget(fit);
  column->addLayout(zoom);

  auto* pitchRow = new QHBoxLayout;
  pitch_ = new QLabel(this);
  pitchDown_ = symbolButton(QStringLiteral("minus"), tr("Lower pitches"), this);
  pitchUp_ = symbolButton(QStringLiteral("plus"), tr("Higher pitches"), this);
  // Shifts the manual range by whole octaves. The upper limit is 104 because 24 rows from there
  // end at 104 + 23 = 127, the highest MIDI note. The clamp can break the octave grid: 96 goes up
  // to 104, and from there down to 92.
  auto movePitch = [this](int octaves) {
    lowestPitch_ = std::clamp(lowestPitch_ + 12 * octaves, 0, 104);
    refreshControls();
  };
  connect(pitchDown_, &QToolButton::clicked, this, [movePitch] { movePitch(-1); });
  connect(pitchUp_, &QToolButton::clicked, this, [movePitch] { movePitch(1); });
  hint_ = new TwoLineHint(this);
  hint_->setForegroundRole(QPalette::PlaceholderText);
  pitchRow->addWidget(pitch_);
  pitchRow->addWidget(pitchDown_);
  pitchRow->addWidget(pitchUp_);
  pitchRow->addStretch(1);
  pitchRow->addWidget(hint_);
  column->addLayout(pitchRow);

  ruler_ = new Ruler(*this);
  column->addWidget(ruler_);
  grid_ = new Grid(*this);
  column->addWidget(grid_);

  editRow_ = new QWidget(this);
  auto* edit = new QHBoxLayout(editRow_);
  edit->setContentsMargins(0, 0, 0, 0);
  addNote_ = new QPushButton(tr("Add note"), editRow_);
  // Puts a one-beat note at the window's left edge, an octave above the lowest row: 48 gives 60. A
  // fitted range of fewer than 13 rows gives its top row instead, so the new note is in view.
  // There is no check of editingDisabled here; the disabled edit row is what blocks the button.
  connect(addNote_, &QPushButton::clicked, this, [this] {
    const SynthRollWindow shown = window();
    SynthTrackNote note;
    note.beat = shown.start;
    note.duration = 1;
    note.pitch = static_cast<std::uint8_t>(lowestVisiblePitch() + std::min(shown.rows - 1, 12));
    note.velocity = 100;
    note.seed = 1;
    synthesizer_.updateEditorNote(note, std::nullopt);
  });
  notePitch_ = new QSpinBox(editRow_);
  keepWheelForScrolling(notePitch_);
  notePitch_->setRange(0, 127);
  notePitch_->setPrefix(tr("Note "));
  // A typed number is one edit, stored when editing ends: "64" never
  // passes through pitch 6.
  notePitch_->setKeyboardTracking(false);
  // The accessible names are renewed first because commitSelected may return without storing
  // anything, and then no refresh would follow.
  connect(notePitch_, &QSpinBox::valueChanged, this, [this](int pitch) {
    nameSteppers();
    commitSelected([pitch](SynthTrackNote& note) { note.pitch = static_cast<std::uint8_t>(pitch); });
  });
  velocity_ = new QSpinBox(editRow_);
  keepWheelForScrolling(velocity_);
  // Starts at 1 because a MIDI note-on with velocity 0 means note-off.
  velocity_->setRange(1, 127);
  velocity_->setPrefix(tr("Velocity "));
  velocity_->setKeyboardTracking(false);
  connect(velocity_, &QSpinBox::valueChanged, this, [this](int velocity) {
    nameSteppers();
    commitSelected([velocity](SynthTrackNote& note) { note.velocity = static_cast<std::uint8_t>(velocity); });
  });
  deleteNote_ = new QPushButton(tr("Delete note"), editRow_);
  // No note together with an id removes that note. The selection is cleared afterwards, since the
  // call still needs its id.
  connect(deleteNote_, &QPushButton::clicked, this, [this] {
    if (!selectedID_) return;
    synthesizer_.updateEditorNote(std::nullopt, *selectedID_);
    setSelectedID(std::nullopt);
  });
  edit->addWidget(addNote_);
  edit->addWidget(notePitch_);
  edit->addWidget(velocity_);
  edit->addWidget(deleteNote_);
  edit->addStretch(1);
  column->addWidget(editRow_);

  timingRow_ = new QWidget(this);
  auto* timing = new QHBoxLayout(timingRow_);
  timing->setContentsMargins(0, 0, 0, 0);
  beat_ = new QLineEdit(timingRow_);
  duration_ = new QLineEdit(timingRow_);
  beat_->setPlaceholderText(QStringLiteral("0"));
  duration_->setPlaceholderText(QStringLiteral("1"));
  // One handler serves both fields: the member pointer says which number of the note it reads and
  // writes. Both fields must exist before the first call, because the accessible name is chosen by
  // comparing with beat_.
  const auto bind = [this](QLineEdit* field, double SynthTrackNote::*value) {
    field->setFixedWidth(80);
    field->setAccessibleName(field == beat_ ? tr("Start beat") : tr("Duration"));
    // A decimal in the user's locale, stored when editing ends; text that
    // is no number goes back to the stored value.
    connect(field, &QLineEdit::editingFinished, this, [this, field, value] {
      bool ok = false;
      const double typed = QLocale().toDouble(field->text().trimmed(), &ok);
      // The finite check is separate because text such as "inf" or "nan" can parse as a number.
      if (!ok || !std::isfinite(typed)) {
        if (const SynthTrackNote* note = selectedNote()) field->setText(rollDecimalText(note->*value));
        return;
      }
      // Leaving a field untouched stores nothing: the shortest decimal text reads back as the same
      // number, and commitSelected drops a note that has not changed.
      commitSelected([typed, value](SynthTrackNote& note) { note.*value = typed; });
    });
  };
  bind(beat_, &SynthTrackNote::beat);
  bind(duration_, &SynthTrackNote::duration);
  timing->addWidget(new QLabel(tr("Start beat"), timingRow_));
  timing->addWidget(beat_);
  timing->addWidget(new QLabel(tr("Duration"), timingRow_));
  timing->addWidget(duration_);
  auto* unit = new QLabel(tr("beats"), timingRow_);
  unit->setForegroundRole(QPalette::PlaceholderText);
  timing->addWidget(unit);
  timing->addStretch(1);
  column->addWidget(timingRow_);

  // The title and the list together are at most 220 wide, shown and hidden
  // as one.
  pickerRow_ = new QWidget(this);
  pickerRow_->setMaximumWidth(220);
  auto* pickerLine = new QHBoxLayout(pickerRow_);
  pickerLine->setContentsMargins(0, 0, 0, 0);
  picker_ = new QComboBox(pickerRow_);
  keepWheelForScrolling(picker_);
  auto* pickerTitle = new QLabel(tr("Select note"), pickerRow_);
  pickerTitle->setBuddy(picker_);
  pickerLine->addWidget(pickerTitle);
  pickerLine->addWidget(picker_, 1);
  picker_->setAccessibleName(tr("Select note"));
  picker_->setToolTip(tr("Select a note to change pitch or velocity, or delete it."));
  // The hint assistive technology reads with the picker.
  picker_->setAccessibleDescription(picker_->toolTip());
  // The activated signal comes from the user's choice alone, not from the index set in
  // refreshControls. "None" carries no id, so its data is invalid and clears the selection.
  connect(picker_, &QComboBox::activated, this, [this](int index) {
    const QVariant id = picker_->itemData(index);
    setSelectedID(id.isValid() ? std::optional<std::uint32_t>(id.toUInt()) : std::nullopt);
  });
  column->addWidget(pickerRow_);

  // Taken before the signals are connected, so the first editorChanged compares with the state the
  // roll was built from.
  seenVisibleBars_ = synthesizer_.editorVisibleBars();
  seenFitsSong_ = synthesizer_.editorFitsSong();
  seenRevision_ = synthesizer_.editorRevision();
  connect(&synthesizer_, &SynthesizerService::editorChanged, this, &SynthPianoRoll::editorChanged);
  connect(&synthesizer_, &SynthesizerService::studioStatusChanged, this, &SynthPianoRoll::studioChanged);
  connect(&synthesizer_, &SynthesizerService::studioBusyChanged, this, &SynthPianoRoll::refreshControls);
  connect(&synthesizer_, &SynthesizerService::selectedTrackChanged, this, &SynthPianoRoll::trackChanged);
  // Catches up when the expanded features become active: the view moves to the playback position
  // first, then the notes are refreshed. Switching them off needs nothing here.
  connect(&synthesizer_, &SynthesizerService::expandedFeaturesActiveChanged, this, [this] {
    if (!synthesizer_.expandedFeaturesActive()) return;
    synthesizer_.followPlayback();
    synthesizer_.refreshEditorNotes();
  });
  refreshControls();
}

QWidget* SynthPianoRoll::grid() const { return grid_; }

SynthPianoRoll::~SynthPianoRoll() {
  // A field losing the focus as the children go would store into a roll
  // that is no longer there.
  beat_->disconnect(this);
  duration_->disconnect(this);
}

// Turns the service's bars into beats at four to a bar: start bar 5 gives beat 16. With 24 rows
// from pitch 48 the top row is 71. The size is the grid's, not the roll's, because the mouse
// points are in grid coordinates.
SynthRollWindow SynthPianoRoll::window() const {
  SynthRollWindow shown;
  shown.start = 4.0 * std::max(synthesizer_.editorStartBar() - 1, 0);
  shown.beats = 4.0 * synthesizer_.editorVisibleBars();
  shown.rows = usesFittedPitchRange() ? fittedPitchCount_ : 24;
  shown.topPitch = lowestVisiblePitch() + shown.rows - 1;
  shown.width = grid_->width();
  shown.height = grid_->height();
  return shown;
}

// The manual range applies just to a close view: four bars or fewer, no song fit and no overview
// columns. In any other case the octave buttons have no effect to show and refreshControls
// disables them.
bool SynthPianoRoll::usesFittedPitchRange() const {
  return synthesizer_.editorFitsSong() || synthesizer_.editorVisibleBars() > 4 || !synthesizer_.editorOverview().empty();
}

// True also while the overview is being built and its columns are still empty, so editing is
// locked from the start of the build.
bool SynthPianoRoll::showsOverview() const {
  return synthesizer_.editorOverviewBuilding() || !synthesizer_.editorOverview().empty();
}

// The one condition for changing notes. refreshControls disables the edit rows by it, and drags
// and field commits test it again, because a drag does not pass through those rows and a field can
// finish editing as it is disabled.
bool SynthPianoRoll::editingDisabled() const {
  return showsOverview() || synthesizer_.studioStatus().playing || synthesizer_.studioBusy();
}

int SynthPianoRoll::lowestVisiblePitch() const { return usesFittedPitchRange() ? fittedLowestPitch_ : lowestPitch_; }

void SynthPianoRoll::setSelectedID(std::optional<std::uint32_t> id) {
  if (selectedID_ == id) return;
  selectedID_ = id;
  refreshControls();
}

// Must follow each change of either value, including those made with signals blocked, because the
// spoken name contains the number.
void SynthPianoRoll::nameSteppers() {
  notePitch_->setAccessibleName(tr("Note %1").arg(notePitch_->value()));
  velocity_->setAccessibleName(tr("Velocity %1").arg(velocity_->value()));
}

// Null without a selection, and also when the selected id is not among the editor's notes; the id
// itself is kept. The pointer leads into the service's list, so do not hold it across an update.
const SynthTrackNote* SynthPianoRoll::selectedNote() const {
  if (!selectedID_) return nullptr;
  const auto& notes = synthesizer_.editorNotes();
  const auto found = std::ranges::find(notes, *selectedID_, &SynthTrackNote::id);
  return found == notes.end() ? nullptr : &*found;
}

// Applies the change to a copy and hands that to the service, leaving the stored note alone. An
// equal result is dropped, so finishing an edit without a change causes no update.
void SynthPianoRoll::commitSelected(const std::function<void(SynthTrackNote&)>& change) {
  const SynthTrackNote* selected = selectedNote();
  if (!selected || editingDisabled()) return;
  SynthTrackNote note = *selected;
  change(note);
  if (note == *selected) return;
  synthesizer_.updateEditorNote(note, std::nullopt);
}

void SynthPianoRoll::handleDragEnd(QPointF start, QPointF end) {
  if (editingDisabled()) return;
  // The whole gesture is worked out before any of it is applied, because selecting or storing may
  // change the notes and the window it was judged by.
  const SynthRollGesture gesture =
      synthRollDragEnd(window(), synthesizer_.editorNotes(), synthesizer_.quantization(synthesizer_.selectedTrack()),
                       start, end);
  if (gesture.select) setSelectedID(gesture.select);
  if (gesture.commit) synthesizer_.updateEditorNote(gesture.commit, std::nullopt);
}

// Adds in 64 bits and clamps before narrowing, so paging near the end cannot overflow. From bar 3
// with 8 bars shown, going back gives -5 and lands on bar 1.
void SynthPianoRoll::shiftTimeline(int bars) {
  synthesizer_.setEditorStartBar(static_cast<int>(
      std::clamp<long long>(static_cast<long long>(synthesizer_.editorStartBar()) + bars, 1,
                            SynthesizerService::maximumEditorBars)));
}

// With nothing to fit, the previous range stays, so the rows do not jump when the notes run out.
void SynthPianoRoll::fitPitchRange() {
  const auto fitted = synthFittedPitchWindow(synthesizer_.editorNotes(), synthesizer_.editorOverview());
  if (!fitted) return;
  fittedLowestPitch_ = fitted->first;
  fittedPitchCount_ = fitted->second;
}

// The playback position is followed before the notes are refreshed, and the pitch range is fitted
// after both, since it is computed from the notes and overview then held. A drum kit resets the
// manual range to 36; other instruments keep theirs.
void SynthPianoRoll::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (selectedIsDrumKit(synthesizer_)) lowestPitch_ = 36;
  synthesizer_.followPlayback();
  synthesizer_.refreshEditorNotes();
  fitPitchRange();
  refreshControls();
}

void SynthPianoRoll::editorChanged() {
  const int bars = synthesizer_.editorVisibleBars();
  // Zooming in from five or more bars to four or fewer may hand over to the manual range, so that
  // range takes the fitted lowest pitch and the view does not jump. This has to come before
  // fitPitchRange, which could move the pitch that was on screen.
  if (seenVisibleBars_ >= 5 && bars < 5) lowestPitch_ = fittedLowestPitch_;
  seenVisibleBars_ = bars;
  const bool fits = synthesizer_.editorFitsSong();
  const std::uint64_t revision = synthesizer_.editorRevision();
  // Refitted only for new notes or a switch of the song fit, so other editor changes leave the
  // rows where they are.
  if (revision != seenRevision_ || fits != seenFitsSong_) fitPitchRange();
  seenRevision_ = revision;
  seenFitsSong_ = fits;
  refreshControls();
}

// The signal does not say what changed, so each part is compared with the value last seen. That
// value is stored before the service is called; a signal raised during the call then finds it
// current and does not repeat the step.
void SynthPianoRoll::studioChanged() {
  const SynthStudioStatus& status = synthesizer_.studioStatus();
  if (status.lengthBeats != seenLength_) {
    seenLength_ = status.lengthBeats;
    // A started bar counts as a whole one: 33 beats give ceil(8.25) = 9 bars. An empty song gives
    // 0, which the clamp below raises to 1.
    const auto wanted = static_cast<long long>(std::ceil(status.lengthBeats / 4));
    if (synthesizer_.editorFitsSong() &&
        synthesizer_.editorVisibleBars() != std::clamp<long long>(wanted, 1, SynthesizerService::maximumEditorBars))
      synthesizer_.fitEditorToSong();
  }
  if (status.beat != seenBeat_) {
    seenBeat_ = status.beat;
    synthesizer_.followPlayback();
  }
  // Starting or stopping also refreshes the notes, which a mere move of the beat does not.
  if (status.playing != seenPlaying_) {
    seenPlaying_ = status.playing;
    synthesizer_.followPlayback();
    synthesizer_.refreshEditorNotes();
  }
  refreshControls();
}

void SynthPianoRoll::trackChanged() {
  // Reset directly, not through setSelectedID, which would refresh the controls before the pitch
  // range and notes of the new track are in place.
  selectedID_.reset();
  // By the grid's labels the range starts at C2 for a drum kit and at C3 for any other instrument.
  lowestPitch_ = selectedIsDrumKit(synthesizer_) ? 36 : 48;
  synthesizer_.refreshEditorNotes();
  refreshControls();
}

// Sets the controls from the current state and may be called at any time, as often as needed.
// Values are written with signals blocked where a change would otherwise come back as a user's
// edit.
void SynthPianoRoll::refreshControls() {
  const SynthStudioStatus& status = synthesizer_.studioStatus();
  // Paging by hand is locked while the view is driven by something else: playback it follows, or
  // the song fit.
  const bool locked = (synthesizer_.editorFollowsPlayback() && status.playing) || synthesizer_.editorFitsSong();
  previous_->setEnabled(!locked);
  next_->setEnabled(!locked);
  startBar_->setEnabled(!locked);
  {
    // Without the block, showing the start bar would send it back to the service as if the user
    // had typed it.
    const QSignalBlocker blocking(startBar_);
    startBar_->setValue(synthesizer_.editorStartBar());
  }
  startHere_->setEnabled(!status.playing && status.songMode);
  {
    const QSignalBlocker blocking(follow_);
    follow_->setChecked(synthesizer_.editorFollowsPlayback());
  }
  const int bars = synthesizer_.editorVisibleBars();
  zoomOut_->setEnabled(bars <= 249'999'999);
  zoomIn_->setEnabled(bars >= 2);
  bars_->setText(tr("%L1 bars").arg(bars));
  const SynthRollWindow shown = window();
  pitch_->setText(tr("Pitch %1–%2").arg(lowestVisiblePitch()).arg(shown.topPitch));
  pitchDown_->setEnabled(!usesFittedPitchRange() && lowestPitch_ > 0);
  pitchUp_->setEnabled(!usesFittedPitchRange() && lowestPitch_ < 104);
  hint_->setText(showsOverview() ? tr("Overview · zoom in to edit notes")
                                 : tr("Click to add · Drag to move · Drag right edge to resize"));

  const bool disabled = editingDisabled();
  const SynthTrackNote* selected = selectedNote();
  editRow_->setEnabled(!disabled);
  notePitch_->setVisible(selected != nullptr);
  velocity_->setVisible(selected != nullptr);
  deleteNote_->setVisible(selected != nullptr);
  timingRow_->setVisible(selected != nullptr);
  timingRow_->setEnabled(!disabled);
  if (selected) {
    // With these signals blocked the valueChanged handlers do not run, so nameSteppers has to be
    // called here by hand.
    const QSignalBlocker pitch(notePitch_);
    const QSignalBlocker velocity(velocity_);
    notePitch_->setValue(selected->pitch);
    velocity_->setValue(selected->velocity);
    nameSteppers();
    // A field being typed in keeps its text.
    if (!beat_->hasFocus()) beat_->setText(rollDecimalText(selected->beat));
    // The same rule as for the start beat: a refresh during playback or after another edit must
    // not overwrite half-typed text.
    if (!duration_->hasFocus()) duration_->setText(rollDecimalText(selected->duration));
  }
  const auto& notes = synthesizer_.editorNotes();
  pickerRow_->setVisible(!notes.empty());
  {
    const QSignalBlocker blocking(picker_);
    // Rebuilt only when the window's notes changed.
    if (pickerRevision_ != synthesizer_.editorRevision()) {
      pickerRevision_ = synthesizer_.editorRevision();
      picker_->clear();
      picker_->addItem(tr("None"));
      for (const SynthTrackNote& note : notes)
        picker_->addItem(QStringLiteral("%1 · %2").arg(note.pitch).arg(note.beat, 0, 'f', 2), note.id);
    }
    // "None" is entry 0. An id missing from the list gives -1, which is raised to 0, so the picker
    // shows "None" though the id stays selected.
    const int current = selectedID_ ? picker_->findData(*selectedID_) : 0;
    picker_->setCurrentIndex(std::max(current, 0));
  }
  // Both read their state only when painting, so any change shown in the ruler or grid has to
  // reach this point.
  ruler_->update();
  grid_->update();
}

}  // namespace Orvanta
