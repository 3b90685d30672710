/*
 * Paints the recorder card's source chips, device-menu labels and metered track rows, and gives
 * the meters a value that assistive technology can read. A peak enters through the track row,
 * which repaints only if something visible changes and hands the peak on to a child meter that
 * paints nothing itself. The accessible interface then reads its text from that child. One layout
 * function places both the painted bar and the child, so the two cover the same spot. Ink and font
 * scale come from outside, and the row's fixed height follows from the scale.
 */
#include "app/kit/controls/AccessibleValue.h"
#include "app/audio/recorder/views/RecorderSourceRows.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

const QColor trackNumberColor = QColor::fromRgbF(1.0F, 0.56F, 0.58F);

// Answers the Value text from the meter's own string; the name and the other texts come from the
// base class. The cast to RecorderPeakMeter holds because the factory below creates this interface
// for that class name alone.
class PeakMeterAccessible final : public QAccessibleWidget {
 public:
  explicit PeakMeterAccessible(QWidget* meter) : QAccessibleWidget(meter, QAccessible::Indicator) {}
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return static_cast<RecorderPeakMeter*>(widget())->valueText();
    return QAccessibleWidget::text(kind);
  }
};

// Qt offers objects to the installed factories by class name. Returning nullptr declines, so other
// widgets keep the interface they would have had anyway.
QAccessibleInterface* peakMeterAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String(RecorderPeakMeter::staticMetaObject.className()) && object->isWidgetType()) {
    return new PeakMeterAccessible(static_cast<QWidget*>(object));
  }
  return nullptr;
}

}  // namespace

QString recorderSourceDisplayName(AudioRecorderSource source) {
  switch (source) {
    case AudioRecorderSource::systemAudio: return QObject::tr("System audio");
    case AudioRecorderSource::audioInput: return QObject::tr("Input 1");
    case AudioRecorderSource::secondAudioInput: return QObject::tr("Input 2");
  }
  // Reached only by a value outside the enumerators, which gets an empty name.
  return {};
}

QString recorderPeakText(double peakDB) {
  // The negated comparison also catches NaN, which compares false with everything and so reads as
  // −∞. A peak of −59.7 is above the limit and reads "-60 dBFS".
  if (!(peakDB > -60)) return QStringLiteral("−∞ dBFS");
  return QString::asprintf("%.0f dBFS", peakDB);
}

RecorderSourceChip::RecorderSourceChip(QString text, QWidget* parent) : HoverButton(std::move(text), parent) {
  setCheckable(true);
  setContentPadding(6, 0);
  setSpacing(4);
}

// The title's strength is taken from the check state at the time of this call, while paintEvent
// reads the state afresh. Call it again after the state changes, so that title and capsule agree.
void RecorderSourceChip::setInk(QColor ink) {
  ink_ = std::move(ink);
  setTitleColor(withAlpha(ink_, isChecked() ? 0.7 : 0.34));
  update();
}

void RecorderSourceChip::paintEvent(QPaintEvent* event) {
  {
    // The block ends this painter before the base class paints, since a widget takes only one
    // active painter at a time. The base class comes second so that its title lies over the
    // capsule.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset is half the 0.7 pen width, which keeps the whole outline inside the widget.
    const QRectF capsule = QRectF(rect()).adjusted(0.35, 0.35, -0.35, -0.35);
    const double radius = capsule.height() / 2;
    painter.setPen(QPen(dimmedWhenDisabled(withAlpha(ink_, isChecked() ? 0.24 : 0.09)), 0.7));
    painter.setBrush(dimmedWhenDisabled(withAlpha(ink_, isChecked() ? 0.13 : 0.045)));
    painter.drawRoundedRect(capsule, radius, radius);
  }
  HoverButton::paintEvent(event);
}

RecorderInputMenuButton::RecorderInputMenuButton(QWidget* parent) : HoverButton(QString(), parent) {
  setTrailingSymbol(QStringLiteral("chevron.up.chevron.down"));
  setSpacing(chevronGap);
}

void RecorderInputMenuButton::setChevronSize(int pixels) {
  if (pixels == chevronSize_) return;
  chevronSize_ = pixels;
  // The chevron counts in sizeHint, so the layout must be told too; a repaint alone would keep the
  // old width.
  updateGeometry();
  update();
}

// Reserves the chevron and its gap before eliding, so a long name gives way and the chevron stays
// visible. With a width of 100, a symbol of 10 and a chevron of 6, the text starts at 14 and has
// 100 − 14 − 4 − 6 = 76 pixels. A button too narrow for its symbols gets a room of 0, not a
// negative one.
QString RecorderInputMenuButton::fittedText(int* left) const {
  int x = 0;
  if (!leadingSymbol().isEmpty()) x += symbolSize() + chevronGap;
  *left = x;
  const int room = std::max(width() - x - chevronGap - chevronSize_, 0);
  return QFontMetrics(font()).elidedText(shownText(), Qt::ElideRight, room);
}

// Measures the elided text, not the full name, so the chevron follows what is really painted.
// Without text the gap is dropped too, as it is in sizeHint.
QRect RecorderInputMenuButton::chevronRect() const {
  int left = 0;
  const QString text = fittedText(&left);
  const int textWidth = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text)));
  const int x = left + textWidth + (text.isEmpty() ? 0 : chevronGap);
  return {x, (height() - chevronSize_) / 2, chevronSize_, chevronSize_};
}

QSize RecorderInputMenuButton::sizeHint() const {
  int width = chevronSize_;
  if (!leadingSymbol().isEmpty()) width += symbolSize() + chevronGap;
  if (!text().isEmpty()) width += static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(shownText()))) + chevronGap;
  return {width, std::max({QFontMetrics(font()).height(), symbolSize(), chevronSize_})};
}

// Leaves the name out, so a layout may squeeze the button down to its two symbols while fittedText
// shortens the name.
QSize RecorderInputMenuButton::minimumSizeHint() const {
  const int width = chevronSize_ + (leadingSymbol().isEmpty() ? 0 : symbolSize() + chevronGap);
  return {width, sizeHint().height()};
}

// Paints everything here without calling the base class, so the keyboard focus ring has to be
// drawn here as well.
void RecorderInputMenuButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int middle = height() / 2;
  if (!leadingSymbol().isEmpty()) {
    symbolIcon(leadingSymbol(), leadingSymbolColor(), symbolSize(), symbolWeight())
        .paint(&painter, QRect(0, middle - symbolSize() / 2, symbolSize(), symbolSize()));
  }
  int left = 0;
  const QString text = fittedText(&left);
  painter.setPen(titleColor());
  painter.setFont(font());
  painter.drawText(QRect(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   text);
  // The chevron is of the label, in its colour.
  symbolIcon(trailingSymbol(), titleColor(), chevronSize_, QFont::Bold).paint(&painter, chevronRect());
  paintKeyboardFocusRing(painter, *this, QRectF(rect()).adjusted(1, 1, -1, -1), titleColor(), 5);
}

RecorderPeakMeter::RecorderPeakMeter(QWidget* parent) : QWidget(parent) {
  // The static makes the factory go in once, with the first meter; the comma expression only
  // supplies a value to initialise it with.
  [[maybe_unused]] static const bool installed = (QAccessible::installFactory(peakMeterAccessible), true);
  setObjectName(QStringLiteral("recorderPeakMeter"));
  markGivesAccessibleValue(*this);
  // The meter lies over the row's painted bar, so clicks there must pass through to the row.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setPeak(-60);
}

// Compares the rounded text, so a change within the same whole dBFS announces nothing. The event
// is built only while assistive technology is active. Unlike recorderPeakText, −60 is given here
// as a number.
void RecorderPeakMeter::setPeak(double peakDB) {
  QString text = QString::asprintf("%.0f dBFS", peakDB);
  if (text == valueText_) return;
  valueText_ = std::move(text);
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent event(this, valueText_);
    QAccessible::updateAccessibility(&event);
  }
}

RecorderTrackRow::RecorderTrackRow(int number, AudioRecorderSource source, bool expanded, QWidget* parent)
    : QWidget(parent), number_(number), source_(source), expanded_(expanded), meter_(new RecorderPeakMeter(this)) {
  setObjectName(QStringLiteral("recorderTrackRow"));
  setAccessibleName(tr("Track %1, %2").arg(number).arg(recorderSourceDisplayName(source)));
  meter_->setAccessibleName(tr("%1 peak level").arg(recorderSourceDisplayName(source)));
  markGivesAccessibleValue(*meter_);
  meter_->setPeak(peak_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(static_cast<int>(std::lround((expanded_ ? 88 : 44) * fontScale_)));
}

// The first segment lights at −58 and one more every 2 dB: −18 gives floor(40 / 2) + 1 = 21, and 0
// gives 30. Between −60 and −58 the result is still 0. The clamp holds peaks above 0 at the full
// bar, and NaN lights nothing.
int RecorderTrackRow::litSegments(double peakDB) {
  if (!(peakDB > -60)) return 0;
  return std::clamp(static_cast<int>(std::floor((peakDB + 58) / 2)) + 1, 0, segmentCount);
}

// Both limits are exclusive, so a segment standing exactly on one keeps the calmer colour: 0 to 20
// are green, 21 (−16) to 26 (−6) orange, 27 (−4) to 29 (0) red.
QColor RecorderTrackRow::segmentColor(int index) {
  const int level = 2 * (index + 1) - 60;
  if (level > -6) return QColor(Qt::red);
  if (level > -18) return QColor(255, 149, 0);
  return QColor(52, 199, 89);
}

void RecorderTrackRow::setAppearance(QColor ink, double fontScale) {
  ink_ = std::move(ink);
  fontScale_ = fontScale;
  setFixedHeight(static_cast<int>(std::lround((expanded_ ? 88 : 44) * fontScale_)));
  // Placed by hand after the height is set, because layoutGeometry reads both height and font
  // scale. A small scale change can round to the same height (44 × 1.01 is still 44), and then no
  // resize event would move the meter.
  meter_->setGeometry(layoutGeometry().meter.toAlignedRect());
  update();
}

void RecorderTrackRow::setDeviceName(QString name) {
  if (name == deviceName_) return;
  deviceName_ = std::move(name);
  update();
}

void RecorderTrackRow::setPeak(double peakDB) {
  // Must be worked out before peak_ is overwritten. Text and segments are both compared because
  // they step at different points: −20.1 and −19.9 both read "-20 dBFS" but light 19 and 20
  // segments.
  const bool changes = recorderPeakText(peakDB) != recorderPeakText(peak_) || litSegments(peakDB) != litSegments(peak_);
  peak_ = peakDB;
  meter_->setPeak(peakDB);
  if (changes) update();
}

QSize RecorderTrackRow::sizeHint() const { return {200, height()}; }

// Centres the header line and the bar together in the row. In a compact row 44 high with a font
// height of 10, the content is 10 + 4 + 10 = 24, so the line starts at 10 and the bar at 24. Only
// the font grows with the scale; padding, spacing and bar height are fixed.
RecorderTrackRow::Geometry RecorderTrackRow::layoutGeometry() const {
  const double padding = expanded_ ? 14 : 8;
  const double spacing = expanded_ ? 10 : 4;
  const double meterHeight = expanded_ ? 20 : 10;
  const QFontMetricsF metrics(fixedFont((expanded_ ? 12 : 8) * fontScale_, QFont::DemiBold));
  const double contentHeight = metrics.height() + spacing + meterHeight;
  const double top = (height() - contentHeight) / 2;
  const QRectF line(padding, top, width() - 2 * padding, metrics.height());
  return {line, QRectF(line.left(), line.bottom() + spacing, line.width(), meterHeight)};
}

void RecorderTrackRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  meter_->setGeometry(layoutGeometry().meter.toAlignedRect());
}

void RecorderTrackRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(ink_, 0.045));
  painter.drawRoundedRect(QRectF(rect()), 8, 8);

  const QFont header = fixedFont((expanded_ ? 12 : 8) * fontScale_, QFont::DemiBold);
  const QFontMetricsF metrics(header);
  const auto [line, meter] = layoutGeometry();

  painter.setFont(header);
  double x = line.left();
  // Moves x past each piece and a gap of 6, so the calls must come in reading order.
  const auto drawText = [&](const QString& text, const QColor& colour) {
    painter.setPen(colour);
    painter.drawText(QRectF(x, line.top(), line.right() - x, line.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    x += metrics.horizontalAdvance(text) + 6;
  };
  const QString peakText = recorderPeakText(peak_);
  const double peakWidth = metrics.horizontalAdvance(peakText);
  drawText(QString::number(number_), trackNumberColor);
  drawText(recorderSourceDisplayName(source_), withAlpha(ink_, 0.7));
  if (expanded_ && source_ != AudioRecorderSource::systemAudio) {
    // What is left between the source name and the right-aligned peak text, less a gap; with no
    // room the device name is left out.
    const double room = line.right() - peakWidth - 6 - x;
    if (room > 0) drawText(metrics.elidedText(deviceName_, Qt::ElideRight, room), withAlpha(ink_, 0.45));
  }
  painter.setPen(withAlpha(ink_, 0.5));
  painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, peakText);

  // Takes out the 29 gaps of 2 before dividing: a bar 184 wide gives (184 − 58) / 30 = 4.2 for
  // each segment.
  const double segmentWidth = (meter.width() - 2.0 * (segmentCount - 1)) / segmentCount;
  const int lit = litSegments(peak_);
  // The text above left a pen set, which would outline every segment.
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < segmentCount; ++i) {
    QColor colour = segmentColor(i);
    colour.setAlphaF(i < lit ? 0.95F : 0.18F);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(meter.left() + i * (segmentWidth + 2), meter.top(), segmentWidth, meter.height()),
                            1, 1);
  }
}

}  // namespace Orvanta
