#include "app/synth/views/SynthControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

#include "app/shell/desktop/ControlHover.h"
#include "app/synth/views/SynthViewStyle.h"
#include "app/system/ModuleContentStyle.h"

namespace Orvanta {

namespace {

QFont letteringFont(double size, double tracking, double fontScale) {
  QFont font = fixedFont(size * fontScale, QFont::Bold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
  return font;
}

}  // namespace

SynthSignalLine::SynthSignalLine(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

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
  title_->setTextFormat(Qt::PlainText);
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setRange(0, steps);
  slider_->setAccessibleName(title);
  slider_->setFixedHeight(14);
  connect(slider_, &QSlider::valueChanged, this, [this](int value) { write_(value / double(steps)); });
  column->addWidget(title_);
  column->addWidget(slider_);
}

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
  connect(lower_, &QAbstractButton::clicked, this, [this] { synthesizer_.shiftKeyboardOctave(-1); });
  connect(raise_, &QAbstractButton::clicked, this, [this] { synthesizer_.shiftKeyboardOctave(1); });
  row->addWidget(lower_);
  row->addWidget(label_);
  row->addWidget(raise_);
  connect(&synthesizer_, &SynthesizerService::keyboardOctaveChanged, this, &SynthOctaveButton::refresh);
  refresh();
}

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
