/*
 * Builds two rows of small round buttons and paints the buttons by hand. A click passes the
 * button's value to onSelect and leaves the picker's own selection alone; the highlight moves when
 * the owner calls setSelection. Each setter stores its value and runs refresh, which pushes ink
 * and selection to all buttons again. Buttons and values are matched by index, so the order of
 * creation must agree with the order used in refresh.
 */
#include "app/audio/visualizer/views/AudioVisualizerPickers.h"

#include <QConicalGradient>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>

#include <array>

#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

// Sets the order of the swatches. The fills array in the colour picker's refresh follows the same
// order, so a new or moved mode needs its fill at the same index.
constexpr std::array<AudioVisualizerColorMode, 3> colorModes{
    AudioVisualizerColorMode::grayscale, AudioVisualizerColorMode::colors, AudioVisualizerColorMode::monochrome};

}  // namespace

AudioVisualizerChoiceButton::AudioVisualizerChoiceButton(Kind kind, QSize frame, QWidget* parent)
    : HoverButton(QString(), parent), kind_(kind), frame_(frame) {
  setFixedSize(frame);
  setCursor(Qt::PointingHandCursor);
  // A click on a dot or swatch does not take the keyboard focus from another widget.
  setFocusPolicy(Qt::NoFocus);
}

void AudioVisualizerChoiceButton::setSelected(bool selected) {
  selected_ = selected;
  setAccessibleValue(*this, selected ? tr("Selected") : QString());
  update();
}

void AudioVisualizerChoiceButton::setInk(QColor ink) {
  ink_ = ink;
  setLightInk(ink.lightnessF() >= 0.5);
  update();
}

QColor AudioVisualizerChoiceButton::markColor() const {
  return drawnColor(withAlpha(ink_, selected_ ? 0.78 : 0.22), ink_);
}

// The ring of an unselected swatch gets alpha 0, which lets paintEvent stroke it without a test of
// its own.
QColor AudioVisualizerChoiceButton::ringColor() const {
  return drawnColor(withAlpha(ink_, selected_ ? 0.72 : 0), ink_);
}

void AudioVisualizerChoiceButton::setFill(QBrush fill) {
  fill_ = std::move(fill);
  update();
}

void AudioVisualizerChoiceButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Converted to QRectF first because QRect::center() works in whole pixels: a 13-point frame has
  // its centre at 6.5, not 6.
  const QPointF centre = QRectF(rect()).center();
  if (kind_ == Kind::presetDot) {
    // A round 5-point dot; under the pointer only its colour changes.
    painter.setPen(Qt::NoPen);
    painter.setBrush(markColor());
    painter.drawEllipse(centre, 2.5, 2.5);
    return;
  }
  // Works on a copy, so neither the hover colours nor the transform end up in the stored fill.
  QBrush fill = fill_;
  // The gradient type is what marks the grayscale swatch. A coloured swatch given a linear
  // gradient would be recoloured too.
  if (fill.gradient() && fill.gradient()->type() == QGradient::LinearGradient) {
    // The grayscale swatch is the ink: its stops take the hover colour as
    // the ink does; the coloured swatches keep their colours.
    QLinearGradient shaded(*static_cast<const QLinearGradient*>(fill.gradient()));
    QGradientStops stops = shaded.stops();
    for (auto& stop : stops) stop.second = drawnColor(stop.second, stop.second);
    shaded.setStops(stops);
    fill = QBrush(shaded);
  }
  if (fill.gradient()) {
    // Gradients are given over the unit square; the swatch is 7 points.
    QTransform transform;
    // Translate comes before scale in the code, so points are scaled first and then moved. In a
    // 13-point frame the unit square lands on 3 to 10; in the other order the offset would be
    // multiplied by 7. This must follow the recolouring, which replaces the brush.
    transform.translate(centre.x() - 3.5, centre.y() - 3.5);
    transform.scale(7, 7);
    fill.setTransform(transform);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawEllipse(centre, 3.5, 3.5);
  QPen ring(ringColor(), 1.2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  painter.setPen(ring);
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(centre, 5, 5);
}

AudioVisualizerPresetPicker::AudioVisualizerPresetPicker(bool isExpanded, QWidget* parent)
    : QWidget(parent), title_(new QLabel(this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(isExpanded ? 3 : 2);
  title_->setTextFormat(Qt::PlainText);
  if (isExpanded) {
    title_->setMinimumWidth(72);
  } else {
    title_->setFixedWidth(54);
  }
  row->addWidget(title_);
  for (std::size_t index = 0; index < RawValues<AudioVisualizerPreset>::values.size(); ++index) {
    // Relies on the enum values running from 0 without gaps, in the order of the RawValues list.
    // refresh makes the same cast from a dot's position.
    const auto preset = static_cast<AudioVisualizerPreset>(index);
    auto* dot = new AudioVisualizerChoiceButton(AudioVisualizerChoiceButton::Kind::presetDot,
                                                QSize(isExpanded ? 9 : 8, 10), this);
    dot->setObjectName(QStringLiteral("visualizerPreset_") + rawValueString(preset));
    // The preset is captured by value because the loop variable is gone by the time of a click.
    // The check matters since calling an empty std::function throws.
    connect(dot, &QAbstractButton::clicked, this, [this, preset] {
      if (onSelect) onSelect(preset);
    });
    row->addWidget(dot);
    dots_.push_back(dot);
  }
  row->addStretch(1);
  refresh();
}

void AudioVisualizerPresetPicker::setSelection(AudioVisualizerPreset preset) {
  selection_ = preset;
  refresh();
}

void AudioVisualizerPresetPicker::setInk(QColor ink, double fontScale) {
  ink_ = ink;
  fontScale_ = fontScale;
  refresh();
}

// Fits the title to its label, then updates the dots. At a font scale of 1 it tries 8 points and
// goes down by 0.25 while the text is too wide, ending at 5.75 at the latest, just past the limit
// of 5.76. A label width of 0 skips both shrinking and cutting.
void AudioVisualizerPresetPicker::refresh() {
  // Shrinks down to 0.72 of its size before the text is cut.
  const QString text = title(selection_).toUpper();
  double size = 8 * fontScale_;
  const auto at = [](double points) { return withTracking(fixedFont(points, QFont::DemiBold), 0.55); };
  QFont font = at(size);
  while (size > 8 * fontScale_ * 0.72 && QFontMetricsF(font).horizontalAdvance(text) > title_->width() &&
         title_->width() > 0) {
    size -= 0.25;
    font = at(size);
  }
  title_->setFont(font);
  title_->setText(QFontMetricsF(font).horizontalAdvance(text) > title_->width() && title_->width() > 0
                      ? QFontMetrics(font).elidedText(text, Qt::ElideRight, title_->width())
                      : text);
  // Changes one role in a copy of the label's palette, so the other roles stay as they were.
  QPalette palette = title_->palette();
  palette.setColor(QPalette::WindowText, withAlpha(ink_, 0.5));
  title_->setPalette(palette);
  for (std::size_t index = 0; index < dots_.size(); ++index) {
    const auto preset = static_cast<AudioVisualizerPreset>(index);
    auto* dot = dots_[index];
    dot->setInk(ink_);
    dot->setSelected(preset == selection_);
    dot->setToolTip(title(preset));
    dot->setAccessibleName(tr("Use %1 visualizer").arg(title(preset)));
  }
}

AudioVisualizerColorModePicker::AudioVisualizerColorModePicker(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  for (const auto mode : colorModes) {
    auto* swatch = new AudioVisualizerChoiceButton(AudioVisualizerChoiceButton::Kind::colorSwatch, QSize(13, 13), this);
    swatch->setObjectName(QStringLiteral("visualizerColorMode_") + rawValueString(mode));
    swatch->setToolTip(title(mode));
    swatch->setAccessibleName(title(mode));
    connect(swatch, &QAbstractButton::clicked, this, [this, mode] {
      if (onSelect) onSelect(mode);
    });
    row->addWidget(swatch);
    swatches_.push_back(swatch);
  }
  refresh();
}

void AudioVisualizerColorModePicker::setSelection(AudioVisualizerColorMode mode) {
  selection_ = mode;
  refresh();
}

void AudioVisualizerColorModePicker::setColors(QColor ink, QColor themeColor) {
  ink_ = ink;
  themeColor_ = themeColor;
  refresh();
}

// Rebuilds the fills from the current ink and theme colour. Both gradients use coordinates from 0
// to 1, which paintEvent maps onto the swatch.
void AudioVisualizerColorModePicker::refresh() {
  // Runs from the bottom left, where the ink is faint, to the top right, where it is full.
  QLinearGradient grayscale(QPointF(0, 1), QPointF(1, 0));
  grayscale.setColorAt(0, withAlpha(ink_, 0.3));
  grayscale.setColorAt(1, ink_);
  QConicalGradient spectrum(QPointF(0.5, 0.5), 0);
  const std::array<QColor, 7> hues{Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, QColor(128, 0, 128), Qt::red};
  // Seven stops at sixths of a turn, with green at 2 / 6 for example. Red stands at both ends so
  // that the circle closes without a visible seam.
  for (std::size_t i = 0; i < hues.size(); ++i) spectrum.setColorAt(static_cast<double>(i) / 6, hues[i]);
  const std::array<QBrush, 3> fills{QBrush(grayscale), QBrush(spectrum), QBrush(themeColor_)};
  for (std::size_t index = 0; index < swatches_.size(); ++index) {
    auto* swatch = swatches_[index];
    // The three setters each ask for a repaint; Qt merges such requests into one paint event.
    swatch->setInk(ink_);
    swatch->setFill(fills[index]);
    swatch->setSelected(colorModes[index] == selection_);
  }
}

}  // namespace Orvanta
