/*
 * Turns mouse gestures on a 31-band graph, and moves of five sliders, into signals, and draws
 * whatever gains it is handed. A drag does not alter the stored gains: the plot emits the band and
 * gain, the graph widget passes that on, and the curve moves only once the owner calls setGains.
 * Edits arrive as a stream of changes followed by one closing signal, while a reset is a signal of
 * its own. Both views read gains through the same helper, so a short or empty list shows as 0 dB.
 */
#include "app/media-editor/workbench/VideoEditorEqualizerGraph.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/media-editor/adjust/VideoEditorFineSlider.h"
#include "app/media-editor/adjust/VideoEditorPanelInk.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

// Highest band index. As the divisor in both drawing and hit testing it puts band 0 on the left
// edge and band 30 on the right edge, so the two must keep using the same value.
constexpr int lastBand = 30;

// A band beyond the end of the list, or one holding NaN or infinity, counts as 0 dB, so callers
// need not check the length and no such value reaches the painter.
double bandGain(const std::vector<double>& gains, std::size_t band) {
  return band < gains.size() && std::isfinite(gains[band]) ? gains[band] : 0.0;
}

// Rounds to whole decibels and keeps the sign: 2.6 gives "+3" and 0 gives "+0".
QString signedWhole(double gain) { return QString::asprintf("%+.0f", std::isfinite(gain) ? gain : 0.0); }

// Matched by position to the `bands` array in the header, so a change to one needs the same change
// in the other.
const char* const bandTitles[] = {"63", "250", "1K", "4K", "16K"};

}  // namespace

// Inverse of the point formula in paintEvent. The negated tests also turn away NaN sizes, and the
// clamps let a drag beyond an edge set the end band or the limit gain. On a graph of 310 × 150,
// the point (105, 50) gives 10.16, so band 10, and 12 - 24 * 50 / 150 = 4 dB.
std::optional<std::pair<int, double>> equalizerBandAt(double x, double y, double w, double h) {
  if (!(w > 0) || !(h > 0)) return std::nullopt;
  const double cx = std::clamp(x, 0.0, w);
  const double cy = std::clamp(y, 0.0, h);
  return std::pair{static_cast<int>(std::round(cx / w * lastBand)), 12 - 24 * cy / h};
}

VideoEditorEqualizerPlot::VideoEditorEqualizerPlot(QWidget* parent) : QWidget(parent) {
  // The 24 dB range over 150 pixels makes one pixel of drag 0.16 dB.
  setFixedHeight(150);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(tr("31-band equalizer graph"));
  setAccessibleValue(*this, tr("Drag to shape; double-click to reset"));
}

void VideoEditorEqualizerPlot::setGains(const std::vector<double>& gains) {
  if (gains == gains_) return;
  gains_ = gains;
  update();
}

void VideoEditorEqualizerPlot::setColors(const QColor& ink, const QColor& accent) {
  if (ink == ink_ && accent == accent_) return;
  ink_ = ink;
  accent_ = accent;
  update();
}

void VideoEditorEqualizerPlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double w = width();
  const double h = height();
  painter.setPen(QPen(panelInk(ink_, 0.1), 1));
  painter.setBrush(panelInk(ink_, 0.035));
  // Inset by half a pixel so that the one-pixel outline falls on whole pixels inside the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  painter.setPen(QPen(panelInk(ink_, 0.3), 1));
  painter.drawLine(QPointF(0, h / 2), QPointF(w, h / 2));
  QPainterPath curve;
  QColor bar = accent_;
  bar.setAlphaF(0.28F);
  // Bars widen with the graph but never go below 2 pixels: 310 wide gives 2, 465 wide gives 3.
  painter.setPen(QPen(bar, std::max(w / 155, 2.0)));
  for (int band = 0; band <= lastBand; ++band) {
    // +12 dB lands at the top, 0 on the middle line and -12 at the bottom; at height 150, 4 dB
    // gives 150 * (1 - 16 / 24) = 50.
    const QPointF at(w * band / lastBand, h * (1 - (bandGain(gains_, std::size_t(band)) + 12) / 24));
    painter.drawLine(QPointF(at.x(), h / 2), at);
    if (band == 0) {
      curve.moveTo(at);
    } else {
      curve.lineTo(at);
    }
  }
  painter.setPen(QPen(accent_, 2));
  // The panel's brush is still set here and would fill the area enclosed by the curve. The curve
  // is drawn after the loop so that it lies over the bars.
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(curve);
}

// The press itself already sets a gain, so a plain click is a complete edit: one gainSet, then
// committed on release.
void VideoEditorEqualizerPlot::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  drag(event->position());
}

void VideoEditorEqualizerPlot::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) drag(event->position());
}

// Ends the gesture once, and only if a left press on this plot began it.
void VideoEditorEqualizerPlot::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) return;
  dragging_ = false;
  emit committed();
}

// Qt sends press and release before the double click, so the owner has already received a gainSet
// and a committed by the time of the reset. Without this override the default handler would call
// mousePressEvent and start another drag; as it is, the release that follows emits nothing.
void VideoEditorEqualizerPlot::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit resetRequested();
}

void VideoEditorEqualizerPlot::drag(const QPointF& at) {
  if (const auto set = equalizerBandAt(at.x(), at.y(), width(), height())) emit gainSet(set->first, set->second);
}

VideoEditorEqualizerGraph::VideoEditorEqualizerGraph(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("videoEditorEqualizerGraph"));
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(14, 14, 14, 14);
  stack->setSpacing(10);
  auto* header = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  title_ = new QLabel(tr("31-BAND EQUALIZER"), this);
  hint_ = new QLabel(tr("Drag across the graph to shape · Double-click to reset"), this);
  titles->addWidget(title_);
  titles->addWidget(hint_);
  header->addLayout(titles);
  header->addStretch(1);
  reset_ = new HoverButton(tr("Reset"), this);
  reset_->setLeadingSymbol(QStringLiteral("arrow.counterclockwise"));
  reset_->setSymbolSize(11);
  reset_->setSpacing(3);
  reset_->setObjectName(QStringLiteral("equalizerReset"));
  reset_->setAccessibleName(tr("Reset"));
  reset_->setContentPadding(4, 2);
  // The button and the plot's double click both end in the same signal, so the owner handles one
  // kind of reset.
  connect(reset_, &QAbstractButton::clicked, this, &VideoEditorEqualizerGraph::resetRequested);
  header->addWidget(reset_);
  stack->addLayout(header);
  plot_ = new VideoEditorEqualizerPlot(this);
  plot_->setObjectName(QStringLiteral("equalizerPlot"));
  connect(plot_, &VideoEditorEqualizerPlot::gainSet, this, &VideoEditorEqualizerGraph::gainSet);
  connect(plot_, &VideoEditorEqualizerPlot::committed, this, &VideoEditorEqualizerGraph::committed);
  connect(plot_, &VideoEditorEqualizerPlot::resetRequested, this, &VideoEditorEqualizerGraph::resetRequested);
  stack->addWidget(plot_);
  auto* axis = new QHBoxLayout;
  const QString axisTexts[] = {tr("20 Hz"), tr("1 kHz"), tr("20 kHz")};
  for (std::size_t i = 0; i < axis_.size(); ++i) {
    if (i > 0) axis->addStretch(1);
    axis_[i] = new QLabel(axisTexts[i], this);
    axis->addWidget(axis_[i]);
  }
  stack->addLayout(axis);
  // Has to follow the creation of the labels, the button and the plot, since it styles them all.
  setColors(Qt::white, QColor(0x0A, 0x84, 0xFF));
}

void VideoEditorEqualizerGraph::setGains(const std::vector<double>& gains) { plot_->setGains(gains); }

void VideoEditorEqualizerGraph::setColors(const QColor& ink, const QColor& accent) {
  stylePanelText(title_, 10, QFont::Bold, panelInk(ink, 0.95));
  // Adds tracking to the font the label now has, so it must come after the styling call above.
  title_->setFont(withTracking(title_->font(), 0.8));
  stylePanelText(hint_, 8, QFont::Medium, panelInk(ink, 0.75));
  stylePanelText(reset_, 9, QFont::DemiBold, panelInk(ink, 0.95));
  for (auto* label : axis_) {
    stylePanelText(label, 7, QFont::Bold, panelInk(ink, 0.7));
    label->setFont(fixedFont(7, QFont::Bold, FontDesign::monospaced));
  }
  plot_->setColors(ink, accent);
}

VideoEditorFiveBandEqualizer::VideoEditorFiveBandEqualizer(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("inspectorFiveBandEqualizer"));
  setFixedHeight(80);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  for (int offset = 0; offset < 5; ++offset) {
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    const QString title = QString::fromLatin1(bandTitles[offset]);
    titles_[std::size_t(offset)] = new QLabel(title, this);
    titles_[std::size_t(offset)]->setAlignment(Qt::AlignHCenter);
    column->addWidget(titles_[std::size_t(offset)]);
    auto* slider = new VideoEditorInspectorSlider(-12, 12, this);
    slider->setOrientation(Qt::Vertical);
    slider->setAccessibleName(tr("%1 equalizer band").arg(title));
    slider->installEventFilter(this);
    // Reports the column, 0 to 4, not the band number; `bands` translates it, so offset 2 stands
    // for band 17.
    connect(slider, &VideoEditorInspectorSlider::edited, this,
            [this, offset](double gain) { emit bandEdited(offset, gain); });
    connect(slider, &VideoEditorInspectorSlider::editingEnded, this, &VideoEditorFiveBandEqualizer::bandEnded);
    column->addWidget(slider, 1, Qt::AlignHCenter);
    sliders_[std::size_t(offset)] = slider;
    markGivesAccessibleValue(*slider);
    gains_[std::size_t(offset)] = new QLabel(signedWhole(0), this);
    gains_[std::size_t(offset)]->setAlignment(Qt::AlignHCenter);
    gains_[std::size_t(offset)]->installEventFilter(this);
    column->addWidget(gains_[std::size_t(offset)]);
    row->addLayout(column, 1);
  }
  setColors(Qt::white);
}

// Picks the five anchor bands out of the full list. The slider row gets the exact gain and the
// rounded text: 2.6 in band 17 goes to the third column as 2.6 with "+3".
void VideoEditorFiveBandEqualizer::setGains(const std::vector<double>& gains) {
  for (std::size_t offset = 0; offset < bands.size(); ++offset) {
    const double gain = bandGain(gains, std::size_t(bands[offset]));
    const QString text = signedWhole(gain);
    showSliderRow({.value = gains_[offset], .slider = sliders_[offset]}, gain, text);
    setAccessibleValue(*sliders_[offset], tr("%1 decibels").arg(text));
  }
}

void VideoEditorFiveBandEqualizer::setColors(const QColor& ink, double fontScale) {
  for (std::size_t offset = 0; offset < bands.size(); ++offset) {
    stylePanelText(titles_[offset], 7.5 * fontScale, QFont::Bold, panelInk(ink, 0.48));
    stylePanelText(gains_[offset], 7.5 * fontScale, QFont::Bold, panelInk(ink, 0.48));
  }
}

// Reads back the text on show; `offset` must be 0 to 4.
QString VideoEditorFiveBandEqualizer::gainText(int offset) const { return gains_[std::size_t(offset)]->text(); }

// Sees the events of the sliders and gain labels before they do, as the constructor installed it
// on both. After reporting the reset it hands the event to the base class instead of consuming it,
// so the widget still gets its double click.
bool VideoEditorFiveBandEqualizer::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    for (int offset = 0; offset < 5; ++offset) {
      if (watched == sliders_[std::size_t(offset)] || watched == gains_[std::size_t(offset)]) emit bandReset(offset);
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace Orvanta
