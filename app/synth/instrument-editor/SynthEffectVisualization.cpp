/*
 * Draws a pedal effect as a curve with a caption and, where it has modulation, a strip with the
 * modulation's shape. setEffect() stores the settings and the optional live readout and asks for a
 * repaint; the canvases read both when they paint. The curve's heights and the caption come from
 * free functions, which take the live amount and character if there is a readout and the stored
 * ones if not. Heights run from 0 at the bottom to 1 at the top, and curve() cuts off what lies
 * beyond.
 */
#include "app/synth/instrument-editor/SynthEffectVisualization.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>

#include "app/kit/text/ModuleContentStyle.h"
#include "app/synth/dsp/SynthModulation.h"
#include "app/synth/instrument-editor/SynthInstrumentEditorTexts.h"
#include "core/NumberFormat.h"

namespace Orvanta {

namespace {

using Kind = SynthPedalKind;
using Complex = std::complex<double>;
constexpr double pi = std::numbers::pi;

// 30 Hz ... 18 kHz, logarithmic.
double frequencyAt(double x) { return 30 * std::pow(600.0, x); }
// -42 dB at the bottom, +18 dB at the top.
double levelHeight(double magnitude) { return (20 * std::log10(std::max(magnitude, 1e-9)) + 42) / 60; }
// A peak of height 1 at `centre`, falling to 0 at `width` on either side.
double triangle(double x, double centre, double width) { return std::max(0.0, 1 - std::abs(x - centre) / width); }

QString fixed(double value, int decimals) {
  return QString::fromStdString(KestrelwoodCore::formatFixed(value, decimals));
}

}  // namespace

// The response and caption functions do not ask this: a kind refused here would get their default
// case, the row of repeats.
bool synthEffectHasDrawing(SynthPedalKind kind) {
  return kind != Kind::equalizer && kind != Kind::chorus && kind != Kind::flanger && kind != Kind::autoPan &&
         kind != Kind::bitcrusher && kind != Kind::reverb;
}

// `x` runs from 0 to 1 across the drawing and means frequency, time, input level or a share of a
// cycle, depending on the kind. The result may leave 0 to 1. Only the filter kinds use
// `coefficients`, which must be made from the same amount and character as chosen here.
double synthEffectResponseValue(const SynthPedalSettings& settings, const std::optional<SynthEffectReadout>& readout,
                                double x, const SynthFilterCoefficients& coefficients) {
  const double a = readout ? readout->amount : settings.amount;
  const double c = readout ? readout->character : settings.character;
  const double p = readout ? readout->processorPhase : 0;
  // Bypassed, the phaser and comb formulas reduce to a gain of 1, a flat line at 0 dB, which is 42
  // / 60 = 0.7 of the height.
  const double m = settings.bypassed ? 0 : settings.mix;
  // Radians per sample at 48,000 samples a second.
  const double omega = 2 * pi * frequencyAt(x) / 48'000;
  switch (settings.kind) {
    case Kind::tapeEcho: {
      // With a = 0.5, t is 0.445: the tall peak stands there and the low ones at 0.2225 and
      // 0.33375. The largest is taken, not the sum, so peaks that meet do not grow.
      const double t = 0.045 + 0.8 * a;
      return std::max({0.72 * triangle(x, t, 0.012), 0.28 * triangle(x, t / 2, 0.012),
                       0.28 * triangle(x, 0.75 * t, 0.012)});
    }
    case Kind::classicPhaser:
    case Kind::stagePhaser: {
      const double n = settings.kind == Kind::classicPhaser ? 4 : 12;
      // Without a readout the phase is 0 and the sweep stands at its middle. For c from 0 to 1, r
      // stays between 0.25 and 0.95, below 1.
      const double r = 0.25 + (0.25 + 0.45 * c) * (0.5 + 0.5 * std::sin(2 * pi * p));
      // The phase shift of one all-pass stage, numerator less denominator. The n equal stages in a
      // row multiply it, and mixing with the dry signal cuts notches where the two oppose each
      // other: at m = 0.5 and a shift of half a turn the sum is 0, which levelHeight() keeps out
      // of the logarithm.
      const double phi = std::atan2(-std::sin(omega), std::cos(omega) - r) -
                         std::atan2(r * std::sin(omega), 1 - r * std::cos(omega));
      return levelHeight(std::abs(1 - m + m * std::polar(1.0, n * phi)));
    }
    case Kind::distortion: {
      // The root tames the height as the drive grows: at a = 1, g is 36 and the curve levels off
      // about 0.167 from the middle. At a = 0 its ends lie about 0.76 away and are cut off when
      // drawn.
      const double g = 1 + 35 * a;
      return 0.5 + std::tanh(g * (2 * x - 1)) / std::sqrt(g);
    }
    case Kind::granulator: return 0.5 - 0.5 * std::cos(2 * pi * x);
    case Kind::lowpass:
    case Kind::highpass:
    case Kind::bandpass: return levelHeight(coefficients.magnitude(frequencyAt(x), m));
    case Kind::combResonator: {
      // The delay in samples, from 1200 at a = 0 to 30 at a = 1. It is seldom whole, so z blends
      // the two neighbouring delays: a = 0.5 gives about 189.74, 26% of delay 189 and 74% of 190.
      const double d = 48'000 / (40 * std::pow(40.0, a));
      const double whole = std::floor(d);
      const double q = d - whole;
      const Complex z = (1 - q) * std::polar(1.0, -omega * whole) + q * std::polar(1.0, -omega * (whole + 1));
      // A one-pole lowpass in the feedback path with a gain of 1 at zero frequency. With c at most
      // 1 the loop gain stays at or below 0.92, so the denominator below cannot reach 0.
      const Complex damping = 0.35 / (1.0 - 0.65 * std::polar(1.0, -omega));
      const Complex h = z / (1.0 - 0.92 * c * damping * z);
      return levelHeight(std::abs(1 - m + m * h));
    }
    case Kind::wavefolder: {
      const double o = 0.5 * (c - 0.5);
      const double g = 1 + 11 * a;
      // Subtracting the offset's own sine keeps zero input, x = 0.5, at mid-height whatever c is.
      // Two sines differ by 2 at most, so the curve stays within 0 to 1.
      return 0.5 + 0.25 * (std::sin(g * (2 * x - 1 + o)) - std::sin(g * o));
    }
    case Kind::ringModulator:
      // The weights of the sine and its third harmonic add up to 1, so the height stays within 0
      // to 1.
      return 0.5 + 0.5 * ((1 - 0.25 * c) * std::sin(2 * pi * x) + 0.25 * c * std::sin(6 * pi * x));
    // The stored mix even when bypassed: the cycle stays readable.
    case Kind::tremolo: return 1 - c * settings.mix * (0.5 + 0.5 * std::sin(2 * pi * x));
    case Kind::sidechainCompressor: {
      // Both axes span -60 to 0 dB. With a = 0.5 the threshold is -24 dB; at x = 0.8 the input is
      // -12 dB, 12 over, of which 9 are taken off: -21 dB, height 0.65.
      const double input = 60 * x - 60;
      const double threshold = 48 * a - 48;
      return (input - 0.75 * std::max(input - threshold, 0.0) + 60) / 60;
    }
    default: {
      // Nominal repeats on a 0...2 second axis.
      const double t = 0.045 + 0.8 * a;
      const double g = 0.82 * c;
      double value = 0;
      // Halving k * t fits two seconds into the width. With a = 0.5 and c = 0.5 the peaks stand at
      // 0.2225, 0.445 and 0.6675 with heights 1, 0.41 and about 0.17. With c = 0 the first still
      // shows, as pow(0, 0) is 1.
      for (int k = 1; k <= 8; ++k) value = std::max(value, std::pow(g, k - 1) * triangle(x, k * t / 2, 0.008));
      return value;
    }
  }
}

QString synthEffectCaption(const SynthPedalSettings& settings, const std::optional<SynthEffectReadout>& readout) {
  const double a = readout ? readout->amount : settings.amount;
  const double c = readout ? readout->character : settings.character;
  switch (settings.kind) {
    case Kind::lowpass:
    case Kind::highpass:
    case Kind::bandpass:
      // The same logarithmic scale as the drawing's frequency axis: a = 0.5 and c = 1 read 735 Hz
      // and Q 12.0.
      return fixed(30 * std::pow(600.0, std::clamp(a, 0.0, 1.0)), 0) + QStringLiteral(" Hz · Q ") +
             fixed(0.5 + 11.5 * c, 1) + SynthEffectVisualization::tr(" · 30 Hz…18 kHz · −42…+18 dB");
    case Kind::tapeEcho: return SynthEffectVisualization::tr("First tape heads · left / right · 0…1 second");
    case Kind::classicPhaser:
    case Kind::stagePhaser: return SynthEffectVisualization::tr("Instantaneous filter response · 30 Hz…18 kHz");
    case Kind::distortion: return SynthEffectVisualization::tr("Transfer curve · before tone filter");
    case Kind::granulator: return SynthEffectVisualization::tr("Hann grain windows · one overlap cycle");
    case Kind::combResonator:
      return fixed(40 * std::pow(40.0, a), 0) + QStringLiteral(" Hz · ") +
             SynthEffectVisualization::tr("Linear comb response · 30 Hz…18 kHz");
    case Kind::wavefolder: return SynthEffectVisualization::tr("Transfer curve · input → output, before DC removal");
    case Kind::ringModulator:
      return fixed(20 * std::pow(100.0, a), 0) + QStringLiteral(" Hz · ") +
             SynthEffectVisualization::tr("Carrier · one cycle");
    case Kind::tremolo:
      return fixed(0.05 * std::pow(240.0, a), 2) + QStringLiteral(" Hz · ") +
             SynthEffectVisualization::tr("Amplitude · one cycle");
    case Kind::sidechainCompressor: {
      // Without a readout the gain counts as 1, no reduction; a gain of 0.5 reads 6.0 dB.
      const double gain = readout ? readout->gain : 1;
      // 0 - x: no "-0.0" without reduction.
      return fixed(48 * a - 48, 0) + QStringLiteral(" dB · ") + fixed(0 - 20 * std::log10(std::max(gain, 1e-9)), 1) +
             QStringLiteral(" dB GR · 4:1");
    }
    default: return SynthEffectVisualization::tr("Nominal repeats · before damping · 0…2 seconds");
  }
}

// Leaves the drawing to a function that captures the visualization, which as parent also owns the
// canvas.
class SynthEffectVisualization::Canvas : public QWidget {
 public:
  Canvas(int height, std::function<void(QPainter&, QSizeF)> draw, QWidget* parent)
      : QWidget(parent), draw_(std::move(draw)) {
    setFixedHeight(height);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    draw_(painter, QSizeF(size()));
  }

 private:
  std::function<void(QPainter&, QSizeF)> draw_;
};

namespace {

// Needs at least two points, as the step divides by points - 1. Two pixels stay free above and
// below for the pen: at height 52, value 1 lies at y = 2 and value 0 at y = 50.
QPainterPath curve(int points, QSizeF size, const std::function<double(double)>& value) {
  QPainterPath path;
  for (int i = 0; i < points; ++i) {
    const double x = double(i) / (points - 1);
    const QPointF point(size.width() * x, 2 + (size.height() - 4) * (1 - std::clamp(value(x), 0.0, 1.0)));
    if (i == 0) {
      path.moveTo(point);
    } else {
      path.lineTo(point);
    }
  }
  return path;
}

QColor faded(QColor colour, double opacity) {
  colour.setAlphaF(float(opacity));
  return colour;
}

}  // namespace

SynthEffectVisualization::SynthEffectVisualization(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(3);
  response_ = new Canvas(52, [this](QPainter& painter, QSizeF size) {
    const QColor ink = palette().color(QPalette::WindowText);
    painter.setPen(Qt::NoPen);
    painter.setBrush(faded(ink, 0.025));
    painter.drawRoundedRect(QRectF(QPointF(0, 0), size), 5, 5);
    painter.setPen(QPen(faded(ink, 0.08), 0.5));
    for (int line = 0; line <= 4; ++line) {
      const double x = size.width() * line / 4;
      painter.drawLine(QPointF(x, 0), QPointF(x, size.height()));
    }
    painter.setBrush(Qt::NoBrush);
    // Made once per paint and shared by the curve's 97 points.
    const SynthFilterCoefficients coefficients = SynthFilterCoefficients::make(
        settings_.kind, readout_ ? readout_->amount : settings_.amount,
        readout_ ? readout_->character : settings_.character);
    const QColor accent = palette().color(QPalette::Highlight);
    painter.setPen(QPen(accent, 1.25));
    painter.drawPath(curve(97, size, [&](double x) {
      return synthEffectResponseValue(settings_, readout_, x, coefficients);
    }));
    if (settings_.kind == Kind::granulator) {
      // The overlapping grain.
      painter.setPen(QPen(faded(accent, 0.35), 1));
      // This grain and the main curve add up to 1 at each x.
      painter.drawPath(curve(97, size, [](double x) { return 0.5 + 0.5 * std::cos(2 * pi * x); }));
    }
  }, this);
  column->addWidget(response_);
  caption_ = new QLabel(this);
  setScaledTextSize(*caption_, 9);
  caption_->setForegroundRole(QPalette::PlaceholderText);
  column->addWidget(caption_);
  modulation_ = new Canvas(24, [this](QPainter& painter, QSizeF size) {
    if (!settings_.modulation) return;
    const SynthModulationShape shape = settings_.modulation->shape;
    painter.setPen(QPen(palette().color(QPalette::PlaceholderText), 1));
    painter.drawPath(curve(65, size, [&](double x) {
      // An envelope has no cycle to draw, so its present level becomes a flat line, four times
      // enlarged: 0.1 stands at 0.4, and from 0.25 on it is at the top.
      if (shape == SynthModulationShape::envelope) return readout_ ? std::min(4 * readout_->envelope, 1.0) : 0.0;
      return 0.5 + 0.5 * shapeValue(shape, x);
    }));
    if (!reducesMotion_ && readout_ && shape != SynthModulationShape::envelope) {
      painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
      // The phase is taken as a share of the width, so the marker meets the shape at the point
      // reached in its cycle.
      const double x = size.width() * readout_->phase;
      painter.drawLine(QPointF(x, 0), QPointF(x, size.height()));
    }
  }, this);
  column->addWidget(modulation_);
}

void SynthEffectVisualization::setReducesMotion(bool reduces) {
  if (reduces == reducesMotion_) return;
  reducesMotion_ = reduces;
  // Only the strip's phase marker depends on this setting, so the curve is not repainted.
  modulation_->update();
}

void SynthEffectVisualization::setEffect(const SynthPedalSettings& settings,
                                         const std::optional<SynthEffectReadout>& readout) {
  // The empty caption lets the first call through even if its settings equal the defaults;
  // otherwise the texts would never be set.
  if (settings == settings_ && readout == readout_ && !caption_->text().isEmpty()) return;
  settings_ = settings;
  readout_ = readout;
  const QString caption = synthEffectCaption(settings, readout);
  caption_->setText(caption);
  response_->setAccessibleName(synthPedalTitle(settings.kind) + QStringLiteral(": ") + caption);
  modulation_->setVisible(settings.modulation.has_value());
  if (settings.modulation) {
    // Indexed by the shape's number, so the order must match the enum, and a new shape needs a
    // name here.
    static const char* const names[] = {"Sine", "Triangle", "Ramp", "Steps", "Envelope"};
    modulation_->setAccessibleName(tr("Modulation source") + QStringLiteral(": ") +
                                   tr(names[std::size_t(settings.modulation->shape)]));
  }
  response_->update();
  modulation_->update();
}

}  // namespace Orvanta
