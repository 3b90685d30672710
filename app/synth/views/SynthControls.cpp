/*
 * Shows the synthesizer's parameters as small controls and sends the user's changes back to the
 * service. Each slider works in whole steps: a user's move maps position to value and calls the
 * write function, while setValue maps value to position with signals blocked, so showing a value
 * never writes one. The grid and the octave stepper refresh from the service's signals and keep no
 * copy of its values. The signal line stands apart and draws a wave from the energy and note count
 * of the latest frame.
 */
#include "app/synth/views/SynthControls.h"
#include "app/synth/instrument-editor/SynthDrawerRows.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/hover/ControlHover.h"
#include "app/synth/views/SynthViewStyle.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/controls/ScrollPanelSliders.h"

namespace Orvanta {

namespace {

// Only the size follows fontScale; the tracking is passed on as given.
QFont letteringFont(double size, double tracking, double fontScale) {
  return withTracking(fixedFont(size * fontScale, QFont::Bold), tracking);
}

}  // namespace

SynthSignalLine::SynthSignalLine(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // A picture of the sound, which says nothing the controls beside it do not.
  hideNewWidgetFromAccessibility(*this);
}

// Only these two values shape the line. A frame that swaps one sounding note for another at equal
// energy therefore costs no repaint.
void SynthSignalLine::setFrame(const SynthVisualFrame& frame) {
  if (frame.energy == energy_ && frame.activeNotes.size() == noteCount_) return;
  energy_ = frame.energy;
  noteCount_ = frame.activeNotes.size();
  update();
}

void SynthSignalLine::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

// Energy 0 gives an amplitude of 0.06 and energy 1 gives 0.40 of the height, so the line stays
// inside the strip for energies up to 1. The second sine is an envelope that is zero at both ends,
// and each sounding note shifts the wave by 0.4 radians. At height 20 and energy 0.5 the amplitude
// is 0.23, so the line strays at most 4.6 from the centre at 10.
std::vector<QPointF> SynthSignalLine::points(double energy, std::size_t noteCount, QSizeF size) {
  const double amplitude = energy * 0.34 + 0.06;
  const double n = static_cast<double>(noteCount);
  std::vector<QPointF> points;
  points.reserve(43);
  for (int k = 0; k <= 42; ++k) {
    const double x = size.width() * k / 42.0;
    const double y = size.height() / 2 + amplitude * size.height() * std::sin(0.4 * n + 0.72 * k) *
                                             std::sin(std::numbers::pi * k / 42.0);
    points.emplace_back(x, y);
  }
  return points;
}

void SynthSignalLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto line = points(energy_, noteCount_, QSizeF(size()));
  // points() returns 43 entries whatever its input, so front() is valid here.
  QPainterPath path(line.front());
  for (std::size_t index = 1; index < line.size(); ++index) path.lineTo(line[index]);
  painter.setPen(QPen(withAlpha(color_, 0.5), 1));
  painter.drawPath(path);
}

SynthCompactParameter::SynthCompactParameter(QString title, std::function<void(double)> write, QWidget* parent)
    : QWidget(parent), write_(std::move(write)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  title_ = new QLabel(title, this);
  // Plain text keeps a title containing markup characters from being read as rich text.
  title_->setTextFormat(Qt::PlainText);
  slider_ = new SynthValueSlider([](int position) { return synthShareText(double(position) / steps); }, this);
  slider_->setRange(0, steps);
  slider_->setAccessibleName(title);
  slider_->setFixedHeight(14);
  // The card stands in a scrolling column.
  keepWheelForScrolling(slider_);
  // Runs for moves of the slider itself; setValue below blocks the signal, so values coming from
  // outside do not pass through write_.
  connect(slider_, &QSlider::valueChanged, this, [this](int value) { write_(value / double(steps)); });
  column->addWidget(title_);
  column->addWidget(slider_);
}

// Clamps to 0...1 and rounds to the nearest step: 0.4567 becomes position 457. Without the blocker
// that position would be written back as 0.457 and replace the finer value.
void SynthCompactParameter::setValue(double value) {
  const int position = static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * steps));
  if (slider_->value() == position) return;
  const QSignalBlocker quiet(slider_);
  slider_->setValue(position);
}

void SynthCompactParameter::setColor(const QColor& color, double fontScale) {
  title_->setFont(letteringFont(6, 0.45, fontScale));
  setSynthTextColour(title_, withAlpha(color, 0.42));
}

// Rounds to whole hundredths with at least two digits: 0.056 reads "06".
QString synthPercentReadout(double value) { return QString::asprintf("%02.0f", value * 100); }

QString synthTuningReadout(double cents) { return QString::asprintf("%+.0f", cents) + QStringLiteral("¢"); }

// The constructor moves scale into scale_, so the body must read the member and not the emptied
// parameter.
SynthParameterSlider::SynthParameterSlider(const QString& title, Scale scale, std::function<void(double)> write,
                                           QWidget* parent)
    : QWidget(parent), scale_(std::move(scale)), write_(std::move(write)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(5);
  auto* row = new QHBoxLayout;
  title_ = new QLabel(title, this);
  title_->setTextFormat(Qt::PlainText);
  readout_ = new QLabel(this);
  readout_->setTextFormat(Qt::PlainText);
  row->addWidget(title_);
  row->addStretch(1);
  row->addWidget(readout_);
  column->addLayout(row);
  // It reads out what its readout shows.
  slider_ = new SynthValueSlider([this](int position) { return scale_.readout(valueAt(position)); }, this);
  keepWheelForScrolling(slider_);
  slider_->setRange(0, scale_.steps);
  slider_->setAccessibleName(title);
  // A user's move updates the readout and then writes. Since setValue suppresses this signal, it
  // has to set the readout on its own.
  connect(slider_, &QSlider::valueChanged, this, [this](int position) {
    readout_->setText(scale_.readout(valueAt(position)));
    write_(valueAt(position));
  });
  column->addWidget(slider_);
  // The slider already stands at position 0, so this only fills the readout, and write_ is not
  // called during construction.
  setValue(scale_.low);
}

// Linear from low to high, and steps must not be zero. On the tuning scale of -100...100 in 200
// steps, position 88 gives -100 + 200 × 88 / 200 = -12.
double SynthParameterSlider::valueAt(int position) const {
  return scale_.low + (scale_.high - scale_.low) * position / scale_.steps;
}

// The inverse of valueAt, rounded to the nearest step; high must be greater than low. A tuning of
// -12 is a share of 0.44 and lands on position 88.
void SynthParameterSlider::setValue(double value) {
  const double share = (std::clamp(value, scale_.low, scale_.high) - scale_.low) / (scale_.high - scale_.low);
  const int position = static_cast<int>(std::lround(share * scale_.steps));
  // Set before the early return because one position can cover two readouts: 0.4549 and 0.4551
  // both round to position 455 but read "45" and "46".
  readout_->setText(scale_.readout(value));
  if (slider_->value() == position) return;
  const QSignalBlocker quiet(slider_);
  slider_->setValue(position);
}

void SynthParameterSlider::setInk(const QColor& ink, double fontScale) {
  for (auto* label : {title_, readout_}) {
    label->setFont(letteringFont(7, 0.55, fontScale));
    setSynthTextColour(label, withAlpha(ink, 0.48));
  }
}

SynthControlGrid::SynthControlGrid(SynthesizerService& synthesizer, QWidget* parent)
    : QWidget(parent), synthesizer_(synthesizer) {
  setObjectName(QStringLiteral("synthControlGrid"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(18);
  grid->setVerticalSpacing(12);
  const SynthParameterSlider::Scale unit{0, 1, 1000, synthPercentReadout};
  SynthesizerService* s = &synthesizer_;
  // The order is a contract: refresh() and parameter() address these sliders by index, so a
  // reordered entry would show another parameter's value. The write functions hold a plain pointer
  // to the service, which must outlive the grid.
  parameters_ = {
      new SynthParameterSlider(tr("BRIGHTNESS"), unit, [s](double v) { s->setBrightness(v); }, this),
      new SynthParameterSlider(tr("TEXTURE"), unit, [s](double v) { s->setTexture(v); }, this),
      new SynthParameterSlider(tr("MOTION"), unit, [s](double v) { s->setMotion(v); }, this),
      new SynthParameterSlider(tr("SPACE"), unit, [s](double v) { s->setSpace(v); }, this),
      new SynthParameterSlider(tr("LEVEL"), unit, [s](double v) { s->setMasterGain(v); }, this),
      // Whole cents only.
      new SynthParameterSlider(tr("TUNING"), {-100, 100, 200, synthTuningReadout},
                               [s](double v) { s->setTuningCents(v); }, this)};
  // Replaces the short title as the spoken name; the visible label stays.
  parameters_[5]->slider()->setAccessibleName(tr("Master tuning"));
  // Fills rows of three: index 4 goes to row 1, column 1.
  for (std::size_t index = 0; index < parameters_.size(); ++index) {
    grid->addWidget(parameters_[index], static_cast<int>(index / 3), static_cast<int>(index % 3));
  }
  connect(&synthesizer_, &SynthesizerService::soundChanged, this, &SynthControlGrid::refresh);
  refresh();
}

void SynthControlGrid::setInk(const QColor& ink, double fontScale) {
  for (auto* parameter : parameters_) parameter->setInk(ink, fontScale);
}

// Reads the six values back from the service, so a value it stored differently from what was
// written shows as stored.
void SynthControlGrid::refresh() {
  parameters_[0]->setValue(synthesizer_.brightness());
  parameters_[1]->setValue(synthesizer_.texture());
  parameters_[2]->setValue(synthesizer_.motion());
  parameters_[3]->setValue(synthesizer_.space());
  parameters_[4]->setValue(synthesizer_.masterGain());
  parameters_[5]->setValue(synthesizer_.tuningCents());
}

SynthOctaveButton::SynthOctaveButton(SynthesizerService& synthesizer, QWidget* parent)
    : QWidget(parent), synthesizer_(synthesizer) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  lower_ = new HoverButton(QString(), this);
  lower_->setLeadingSymbol(QStringLiteral("minus"));
  lower_->setToolTip(tr("Lower computer keyboard octave"));
  lower_->setAccessibleName(tr("Lower computer keyboard octave"));
  label_ = new QLabel(this);
  label_->setTextFormat(Qt::PlainText);
  raise_ = new HoverButton(QString(), this);
  raise_->setLeadingSymbol(QStringLiteral("plus"));
  raise_->setToolTip(tr("Raise computer keyboard octave"));
  raise_->setAccessibleName(tr("Raise computer keyboard octave"));
  for (auto* button : {lower_, raise_}) {
    button->setSymbolSize(10);
    button->setFixedSize(12, 14);
  }
  // A click only asks the service for a shift. The label changes when keyboardOctaveChanged
  // arrives, so it shows the octave the service holds.
  connect(lower_, &QAbstractButton::clicked, this, [this] { synthesizer_.shiftKeyboardOctave(-1); });
  connect(raise_, &QAbstractButton::clicked, this, [this] { synthesizer_.shiftKeyboardOctave(1); });
  row->addWidget(lower_);
  row->addWidget(label_);
  row->addWidget(raise_);
  connect(&synthesizer_, &SynthesizerService::keyboardOctaveChanged, this, &SynthOctaveButton::refresh);
  refresh();
}

// The number follows the locale's digits. At octave 1 only raising is possible, at 7 only
// lowering; in between both buttons work.
void SynthOctaveButton::refresh() {
  const int octave = synthesizer_.keyboardOctave();
  label_->setText(tr("OCT %1").arg(QLocale().toString(octave)));
  label_->setAccessibleName(tr("Computer keyboard octave %1").arg(QLocale().toString(octave)));
  lower_->setEnabled(octave > 1);
  raise_->setEnabled(octave < 7);
}

void SynthOctaveButton::setInk(const QColor& ink, bool lightInk, double fontScale) {
  label_->setFont(letteringFont(7, 0.55, fontScale));
  setSynthTextColour(label_, withAlpha(ink, 0.52));
  for (auto* button : {lower_, raise_}) {
    button->setLightInk(lightInk);
    setSynthTextColour(button, withAlpha(ink, 0.52));
  }
}

}  // namespace Orvanta
