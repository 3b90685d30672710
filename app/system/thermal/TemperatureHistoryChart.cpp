/*
 * Draws one sensor's recorded temperatures and answers the pointer. New content is turned once
 * into axes, and xFor and yFor map seconds and degrees through them to pixels, for the painter and
 * the readout alike. The selection is held as a recorded time, not an index, and is looked up
 * again in the plot when it is needed. A change of content, selection or size also calls
 * syncReadoutElement, because the card is painted while a child widget carries its text; the axes
 * must be in place before that call.
 */
#include "app/system/thermal/TemperatureHistoryChart.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>

#include <algorithm>
#include <vector>
#include <array>
#include <cmath>
#include <set>

#include "app/system/ClockTexts.h"
#include "app/system/thermal/TemperatureHistoryHover.h"

namespace Orvanta {

namespace {

using KestrelwoodCore::TemperatureSample;

// The left margin holds the temperature labels, the top one the unit, and the bottom one the time
// labels with the legend under them.
constexpr double leftMargin = 44, rightMargin = 18, topMargin = 32, bottomMargin = 48;

// Round steps of 1, 2 or 5 times a power of ten, about `count` of them.
std::vector<double> temperatureTicks(double low, double high, int count = 5) {
  // Needs high above low: a zero span would give a zero step and a loop that does not end. axesOf
  // widens its range before calling. From 41 to 58, raw is 3.4 and power 1, so the step becomes 5
  // and the ticks 45, 50 and 55.
  const double raw = (high - low) / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power;
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = factor * power;
    if (step >= raw) break;
  }
  std::vector<double> ticks;
  // Repeated addition gathers rounding error; the billionth of a step keeps a tick that should
  // land exactly on `high`.
  for (double tick = std::ceil(low / step) * step; tick <= high + step * 1e-9; tick += step) ticks.push_back(tick);
  return ticks;
}

// Whole minutes, hours or days, at most six of them.
std::vector<double> timeTicks(double first, double last) {
  constexpr std::array<double, 14> steps{60,    300,   600,   900,   1800,   3600,   7200,
                                         10800, 21600, 43200, 86400, 172800, 345600, 604800};
  // The widest step stands when no candidate fits. A span of 10,000 seconds gives 11.1 ticks at
  // 900 and 5.6 at 1800, so it gets half-hour ticks.
  double step = steps.back();
  for (const double candidate : steps) {
    if ((last - first) / candidate <= 6) {
      step = candidate;
      break;
    }
  }
  // Ticks fall on the local clock's whole steps.
  const double offset = QTimeZone::systemTimeZone().offsetFromUtc(QDateTime::currentDateTime());
  std::vector<double> ticks;
  // The offset is added before rounding and taken off after, so the rounding is done in local time
  // while the ticks stay in the axis's own seconds. With offset 3600, step 21600 and first 10000,
  // the first tick is 21600 - 3600 = 18000.
  for (double tick = std::ceil((first + offset) / step) * step - offset; tick <= last; tick += step) ticks.push_back(tick);
  return ticks;
}

QDateTime dateAt(double referenceSeconds) {
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(
      KestrelwoodCore::unixSeconds(KestrelwoodCore::dateFromReferenceSeconds(referenceSeconds)) * 1000));
}

// Centripetal Catmull-Rom (alpha 0.5) through the points, as cubic pieces:
// it neither loops nor overshoots where readings bunch up.
QPainterPath smoothedLine(const std::vector<QPointF>& points) {
  // A single point yields a path with a start and no piece, which paints nothing; paintEvent draws
  // such a run as a dot instead.
  QPainterPath path;
  if (points.empty()) return path;
  path.moveTo(points.front());
  // |a - b| to the power alpha, and its square.
  const auto spacing = [](const QPointF& a, const QPointF& b) { return std::sqrt(std::hypot(a.x() - b.x(), a.y() - b.y())); };
  constexpr double tiny = 1e-9;
  for (std::size_t at = 0; at + 1 < points.size(); ++at) {
    // At either end the missing neighbour is replaced by the end point itself, which makes d1 or
    // d3 zero and selects the simpler control point below.
    const QPointF& p0 = points[at == 0 ? at : at - 1];
    const QPointF& p1 = points[at];
    const QPointF& p2 = points[at + 1];
    const QPointF& p3 = points[at + 2 < points.size() ? at + 2 : at + 1];
    const double d1 = spacing(p0, p1), d2 = spacing(p1, p2), d3 = spacing(p2, p3);
    // Two points on the same spot have no curve between them.
    if (d2 < tiny) continue;
    // Control points that turn the spline piece into a cubic Bézier. For even spacing this one
    // reduces to p1 + (p2 - p0) / 6. Without a distinct neighbour the division would be by zero,
    // so the control point sits a third of the way along the straight line.
    const QPointF first = d1 < tiny ? p1 + (p2 - p1) / 3.0
                                    : (d1 * d1 * p2 - d2 * d2 * p0 + (2 * d1 * d1 + 3 * d1 * d2 + d2 * d2) * p1) /
                                          (3 * d1 * (d1 + d2));
    const QPointF second = d3 < tiny ? p2 - (p2 - p1) / 3.0
                                     : (d3 * d3 * p1 - d2 * d2 * p3 + (2 * d3 * d3 + 3 * d3 * d2 + d2 * d2) * p2) /
                                           (3 * d3 * (d3 + d2));
    path.cubicTo(first, second, p2);
  }
  return path;
}

}  // namespace

TemperatureHistoryChart::TemperatureHistoryChart(QWidget* parent) : QWidget(parent) {
  // Without tracking, Qt sends move events only while a button is held, and hovering would select
  // nothing.
  setMouseTracking(true);
  setMinimumHeight(280);
  setObjectName(QStringLiteral("temperatureHistoryChart"));
  readoutElement_ = new QWidget(this);
  readoutElement_->setObjectName(QStringLiteral("temperatureHistoryReadout"));
  // Moves over the card must reach the chart; this child has no tracking of its own, so the
  // selection would stand still there.
  readoutElement_->setAttribute(Qt::WA_TransparentForMouseEvents);
  readoutElement_->hide();
}

// Brings the child widget in line with the current selection, and hides it when there are no lines
// to read. The name is set only when the text differs, since a resize moves the card without
// changing its words.
void TemperatureHistoryChart::syncReadoutElement() {
  const QStringList lines = readoutLines();
  if (lines.isEmpty()) {
    readoutElement_->hide();
    return;
  }
  const QString text = lines.join(u'\n');
  if (readoutElement_->accessibleName() != text) readoutElement_->setAccessibleName(text);
  readoutElement_->setGeometry(readoutFrame().toAlignedRect());
  readoutElement_->show();
}

// The readout's place is derived from the widget's size, so it is computed again after each
// resize.
void TemperatureHistoryChart::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  syncReadoutElement();
}

void TemperatureHistoryChart::setContent(std::shared_ptr<const TemperatureHistoryContent> content) {
  // Compared before content_ is replaced, while the old sensor is still known. Since a time is
  // kept, the selection survives a sample list whose indices have shifted.
  if (!content || !content_ || content->plot.sensor() != content_->plot.sensor()) selectedSeconds_.reset();
  content_ = std::move(content);
  axes_ = axesOf(content_.get());
  syncReadoutElement();
  update();
}

QColor TemperatureHistoryChart::modeColor(TemperatureHistoryMode mode, const QPalette& palette) {
  switch (mode) {
    case TemperatureHistoryMode::monitoring: {
      // The secondary ink (0.6) at opacity 0.7.
      QColor secondary = palette.color(QPalette::WindowText);
      // The two opacities multiply to 0.42.
      secondary.setAlphaF(0.6F * 0.7F);
      return secondary;
    }
    case TemperatureHistoryMode::sessionLidOpen: return palette.color(QPalette::Highlight);
    case TemperatureHistoryMode::sessionLidClosed: return QColor(175, 82, 222);
  }
  // Reached only by a value outside the enumeration.
  return palette.color(QPalette::WindowText);
}

QRectF TemperatureHistoryChart::plotArea() const {
  const QRectF area(leftMargin, topMargin, width() - leftMargin - rightMargin, height() - topMargin - bottomMargin);
  // A widget too small for its margins gives an empty rectangle, not one of negative size, so
  // callers can test isEmpty and no pointer position counts as inside.
  return area.width() > 0 && area.height() > 0 ? area : QRectF();
}

// Without points the default ranges of 0 to 1 stay, which keeps the divisions in xFor and yFor
// valid. Otherwise the ranges are found first and the ticks made from them.
TemperatureHistoryChart::Axes TemperatureHistoryChart::axesOf(const TemperatureHistoryContent* content) {
  Axes made;
  if (!content || content->plot.points().empty()) return made;
  const auto& plot = content->plot;
  // All points are scanned instead of taking the first and last, because the samples need not be
  // in time order.
  made.firstSeconds = std::numeric_limits<double>::infinity();
  made.lastSeconds = -made.firstSeconds;
  for (const auto& point : plot.points()) {
    const double at = recordedSeconds(plot.samples()[point.sampleIndex]);
    made.firstSeconds = std::min(made.firstSeconds, at);
    made.lastSeconds = std::max(made.lastSeconds, at);
  }
  // A single reading has no time span, and xFor divides by it. One at 1000 becomes 970 to 1030
  // here, and 968.8 to 1031.2 with the margin.
  if (made.lastSeconds - made.firstSeconds < 60) {
    made.firstSeconds -= 30;
    made.lastSeconds += 30;
  }
  // No point on an edge: the plot area's right and bottom edges lie outside it.
  const double margin = (made.lastSeconds - made.firstSeconds) * 0.02;
  made.firstSeconds -= margin;
  made.lastSeconds += margin;
  // Both values exist once the plot has a point, as the plot sets them with its first reading.
  double low = *plot.low(), high = *plot.high();
  // The cut-off counts towards the range, so its line stays inside the plot area even when the
  // readings are far from it.
  if (content->rule) {
    low = std::min(low, content->rule->celsius);
    high = std::max(high, content->rule->celsius);
  }
  // A flat series also needs a span: a steady 50 becomes 49 to 51.
  if (high - low < 2) {
    low -= 1;
    high += 1;
  }
  made.temperatureTicks = temperatureTicks(low, high);
  // The step is read back from these first ticks to round the range outwards. For 41 to 58 it is
  // 5, and the axis runs from 40 to 60.
  const double step = made.temperatureTicks.size() > 1 ? made.temperatureTicks[1] - made.temperatureTicks[0] : 1;
  made.lowCelsius = std::floor(low / step) * step;
  // A bound that already lies on a step moves one further, so no reading touches the edge: 40 to
  // 60 with step 5 becomes 35 to 65.
  if (made.lowCelsius >= low) made.lowCelsius -= step;
  made.highCelsius = std::ceil(high / step) * step;
  if (made.highCelsius <= high) made.highCelsius += step;
  // Made again for the rounded range, which may choose another step: 35 to 65 gets ticks at 40, 50
  // and 60.
  made.temperatureTicks = temperatureTicks(made.lowCelsius, made.highCelsius);
  made.timeTicks = timeTicks(made.firstSeconds, made.lastSeconds);
  return made;
}

double TemperatureHistoryChart::xFor(double at, const Axes& axes) const {
  const QRectF area = plotArea();
  return area.left() + (at - axes.firstSeconds) / (axes.lastSeconds - axes.firstSeconds) * area.width();
}

// Widget y grows downwards, so the height is taken off the bottom edge. With the bottom at 232, a
// height of 200 and an axis from 35 to 65, 50 degrees lies at 132.
double TemperatureHistoryChart::yFor(double celsius, const Axes& axes) const {
  const QRectF area = plotArea();
  return area.bottom() - (celsius - axes.lowCelsius) / (axes.highCelsius - axes.lowCelsius) * area.height();
}

// Tests the index and the reading, not whether the plot includes the sample. Indices fit both
// content_->samples and the plot, which was built over that same vector.
std::optional<QPointF> TemperatureHistoryChart::pointOf(std::size_t sampleIndex) const {
  if (!content_ || plotArea().isEmpty() || sampleIndex >= content_->samples.size()) return std::nullopt;
  const auto& sample = content_->samples[sampleIndex];
  const auto value = reading(sample, content_->plot.sensor());
  if (!value) return std::nullopt;
  const Axes& scale = axes_;
  return QPointF(xFor(recordedSeconds(sample), scale), yFor(*value, scale));
}

// Searches on every call, so a kept time with no plotted sample close enough in new content gives
// none.
std::optional<std::size_t> TemperatureHistoryChart::selectedSampleIndex() const {
  if (!selectedSeconds_ || !content_) return std::nullopt;
  return content_->plot.nearestSampleIndex(*selectedSeconds_);
}

// Empty also when the sample cannot be placed, for example while the plot area is empty, so text
// and card appear together.
QStringList TemperatureHistoryChart::readoutLines() const {
  const auto index = selectedSampleIndex();
  if (!index) return {};
  const auto& sample = content_->samples[*index];
  const auto value = reading(sample, content_->plot.sensor());
  if (!value || !pointOf(*index)) return {};
  return hoverReadoutLines(sample, *value, rawValue(content_->plot.sensor()));
}

QRectF TemperatureHistoryChart::readoutFrame() const {
  const auto index = selectedSampleIndex();
  const auto point = index ? pointOf(*index) : std::nullopt;
  if (!point) return {};
  return hoverCardFrame(plotArea(), *point);
}

// Inverts xFor to get the time under the pointer, then snaps to the nearest sample and stores that
// sample's recorded time. Outside the area, or too far from a sample, `chosen` stays empty and
// clears the selection.
void TemperatureHistoryChart::updateSelection(const QPointF& location) {
  std::optional<double> chosen;
  const QRectF area = plotArea();
  if (content_ && !content_->plot.points().empty() && plotAreaContains(area, location)) {
    const Axes& scale = axes_;
    const double at = scale.firstSeconds + (location.x() - area.left()) / area.width() *
                                               (scale.lastSeconds - scale.firstSeconds);
    if (const auto index = content_->plot.nearestSampleIndex(at)) chosen = recordedSeconds(content_->samples[*index]);
  }
  // Moves that stay nearest to the same sample end here without a repaint. Exact comparison works
  // because both values come from recordedSeconds.
  if (chosen == selectedSeconds_) return;
  selectedSeconds_ = chosen;
  syncReadoutElement();
  update();
}

void TemperatureHistoryChart::mouseMoveEvent(QMouseEvent* event) { updateSelection(event->position()); }

void TemperatureHistoryChart::mousePressEvent(QMouseEvent* event) { updateSelection(event->position()); }

void TemperatureHistoryChart::leaveEvent(QEvent*) {
  if (!selectedSeconds_) return;
  selectedSeconds_.reset();
  syncReadoutElement();
  update();
}

// Paints from back to front: grid, series, cut-off rule, legend, readout. Later parts cover
// earlier ones, so the order matters.
void TemperatureHistoryChart::paintEvent(QPaintEvent*) {
  const QRectF area = plotArea();
  if (!content_ || content_->plot.points().empty() || area.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Axes& scale = axes_;
  const QPalette& colors = palette();
  QColor faint = colors.color(QPalette::WindowText);
  faint.setAlphaF(0.15F);
  QColor secondary = colors.color(QPalette::WindowText);
  secondary.setAlphaF(0.6F);
  QFont small = font();
  // The caption style of the window's body text.
  small.setPointSizeF(small.pointSizeF() * 0.85);
  painter.setFont(small);
  // Measures the legend and the card's lower lines, so it must be made from the same font that
  // draws them.
  const QFontMetricsF metrics(small);

  // Axes: grid lines with their labels, "°C" above the temperatures.
  for (const double tick : scale.temperatureTicks) {
    const double y = yFor(tick, scale);
    painter.setPen(QPen(faint, 1));
    painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    painter.setPen(secondary);
    painter.drawText(QRectF(0, y - 8, leftMargin - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                     QLocale().toString(tick, 'f', 0));
  }
  // Uses the secondary pen left by the loop above.
  painter.drawText(QRectF(0, 0, leftMargin - 6, topMargin - 12), Qt::AlignRight | Qt::AlignBottom,
                   QStringLiteral("°C"));
  // Beyond two days the labels show month and day, since the time of day alone would be ambiguous.
  const bool days = scale.lastSeconds - scale.firstSeconds > 2 * 86400.0;
  for (const double tick : scale.timeTicks) {
    const double x = xFor(tick, scale);
    painter.setPen(QPen(faint, 1));
    painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    painter.setPen(secondary);
    const QString label = formatDateTemplate(dateAt(tick), QTimeZone::systemTimeZone(),
                                             days ? QStringLiteral("MMMd") : QStringLiteral("jm"));
    painter.drawText(QRectF(x - 50, area.bottom() + 2, 100, 16), Qt::AlignHCenter | Qt::AlignTop, label);
  }

  // One smoothed line per series, in its mode's colour.
  const auto& plot = content_->plot;
  std::set<TemperatureHistoryMode> shownModes;
  std::vector<QPointF> line;
  TemperatureHistoryMode lineMode = TemperatureHistoryMode::monitoring;
  // Paints the collected run and empties it. The round cap turns a lone reading into a dot.
  const auto flush = [&] {
    if (line.empty()) return;
    painter.setPen(QPen(modeColor(lineMode, colors), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    if (line.size() == 1) {
      painter.drawPoint(line.front());
    } else {
      painter.drawPath(smoothedLine(line));
    }
    line.clear();
  };
  // The plot numbers its segments from 0, so the first point opens a new run.
  int segment = -1;
  for (const auto& point : plot.points()) {
    if (point.segment != segment) {
      // The finished run must be painted before lineMode changes, or it would take the next run's
      // colour.
      flush();
      segment = point.segment;
      lineMode = point.mode;
    }
    shownModes.insert(point.mode);
    const auto& sample = plot.samples()[point.sampleIndex];
    // The reading can be dereferenced because the plot leaves out samples without one.
    line.emplace_back(xFor(recordedSeconds(sample), scale), yFor(*reading(sample, plot.sensor()), scale));
  }
  // The last run has no successor to trigger its painting.
  flush();

  // The cut-off rule, dashed, labelled above its right end.
  if (content_->rule) {
    QColor red(255, 59, 48);
    QColor rule = red;
    rule.setAlphaF(0.65F);
    QPen pen(rule, 1);
    pen.setDashPattern({5, 4});
    painter.setPen(pen);
    const double y = yFor(content_->rule->celsius, scale);
    painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    painter.setPen(content_->rule->redLabel ? red : colors.color(QPalette::WindowText));
    painter.drawText(QRectF(area.left(), y - 18, area.width(), 16), Qt::AlignRight | Qt::AlignBottom,
                     content_->rule->label);
  }

  // The legend: the modes this plot draws.
  double legendX = area.left();
  // Clears the time labels, which end 18 below the plot area.
  const double legendY = area.bottom() + 26;
  for (const auto mode : {TemperatureHistoryMode::monitoring, TemperatureHistoryMode::sessionLidOpen,
                          TemperatureHistoryMode::sessionLidClosed}) {
    if (!shownModes.contains(mode)) continue;
    painter.setPen(Qt::NoPen);
    painter.setBrush(modeColor(mode, colors));
    painter.drawEllipse(QRectF(legendX, legendY + 4, 8, 8));
    painter.setPen(secondary);
    const QString label = tr(qPrintable(rawValue(mode)));
    painter.drawText(QPointF(legendX + 12, legendY + 12), label);
    // Next entry: 12 for the dot and its gap, the label's width, then 16 between entries.
    legendX += 12 + metrics.horizontalAdvance(label) + 16;
  }

  // The hover readout: rule, dot and card on the selected sample.
  const auto index = selectedSampleIndex();
  const auto at = index ? pointOf(*index) : std::nullopt;
  // The readout comes last, so leaving here skips nothing else.
  if (!at) return;
  QColor ruleColor = secondary;
  ruleColor.setAlphaF(secondary.alphaF() * 0.5F);
  QPen dashed(ruleColor, 1);
  dashed.setDashPattern({3, 3});
  painter.setPen(dashed);
  painter.drawLine(QPointF(at->x(), area.top()), QPointF(at->x(), area.bottom()));
  // An outline in the window's colour sets the dot off from the line beneath it.
  painter.setPen(QPen(colors.color(QPalette::Window), 2));
  painter.setBrush(colors.color(QPalette::Highlight));
  painter.drawEllipse(*at, 4, 4);

  const QStringList lines = readoutLines();
  // The callout style (12 of the body's 13), semibold.
  QFont first = font();
  first.setPointSizeF(first.pointSizeF() * 12.0 / 13.0);
  first.setWeight(QFont::DemiBold);
  const QFontMetricsF firstMetrics(first);
  const QRectF frame = hoverCardFrame(area, *at);
  // Leaves 10 of padding on either side.
  const double textWidth = frame.width() - 20;
  double natural = firstMetrics.horizontalAdvance(lines.value(0));
  for (int line = 1; line < lines.size(); ++line) natural = std::max(natural, metrics.horizontalAdvance(lines[line]));
  // The card shrinks to its widest line but not past the frame. In a frame of 240, a natural width
  // of 150 gives 170, and one of 300 gives 240.
  const double cardWidth = std::min(natural, textWidth) + 20;
  // A line wider than the card wraps inside it; the card grows to hold it.
  const auto wrappedHeight = [textWidth](const QFontMetricsF& lineMetrics, const QString& text) {
    // The huge height leaves width as the sole limit. Drawing below uses the same textWidth, so
    // the lines wrap as they were measured.
    return lineMetrics.boundingRect(QRectF(0, 0, textWidth, 1e6), Qt::AlignLeft | Qt::TextWordWrap, text).height();
  };
  std::vector<double> heights{wrappedHeight(firstMetrics, lines.value(0))};
  for (int line = 1; line < lines.size(); ++line) heights.push_back(wrappedHeight(metrics, lines[line]));
  // Padding of 10 above and below, and 4 between lines: heights of 16, 14 and 14 make 72.
  double cardHeight = 20 + heights.front();
  for (std::size_t line = 1; line < heights.size(); ++line) cardHeight += 4 + heights[line];
  const QRectF card(frame.left(), frame.top(), cardWidth, cardHeight);
  QColor border = colors.color(QPalette::WindowText);
  border.setAlphaF(0.12F);
  QColor fill = colors.color(QPalette::Window);
  fill.setAlphaF(0.94F);
  painter.setPen(QPen(border, 1));
  painter.setBrush(fill);
  painter.drawRoundedRect(card, 8, 8);
  double y = card.top() + 10;
  painter.setFont(first);
  painter.setPen(colors.color(QPalette::WindowText));
  painter.drawText(QRectF(card.left() + 10, y, textWidth, heights.front()), Qt::AlignLeft | Qt::TextWordWrap,
                   lines.value(0));
  y += heights.front() + 4;
  painter.setFont(small);
  for (int line = 1; line < lines.size(); ++line) {
    // The third line, the thermal state, is dimmed.
    painter.setPen(line == 2 ? secondary : colors.color(QPalette::WindowText));
    const double height = heights[static_cast<std::size_t>(line)];
    painter.drawText(QRectF(card.left() + 10, y, textWidth, height), Qt::AlignLeft | Qt::TextWordWrap, lines[line]);
    y += height + 4;
  }
}

}  // namespace Orvanta
