/*
 * Shows the battery temperature, its trend, an hour of history and the chip readings, and follows
 * the model through its change signals. The constructor builds the widgets once; afterwards the
 * refresh methods only change texts, colours and visibility. Samples pass through the content
 * functions into TemperatureGraph, which maps them to pixels when it paints. With fewer than two
 * plottable samples a placeholder takes the graph's place, with an indicator whose dots move on
 * the model's clock signal. An appearance change runs every other refresh too, because the symbol
 * and the graph carry their colour with them.
 */
#include "app/system/TemperatureModuleView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

#include "app/model/AppModel.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

using KestrelwoodCore::TemperatureSample;

namespace {
constexpr int graphHeight = 38;
// The trend symbol stands in the title 3 style, semibold: 15 pixels at
// every text size.
constexpr int trendSymbolSide = 15;
// A cardinal spline's tension: the curve passes through every sample.
constexpr double splineTension = 0.5;

// Builds one cubic segment per pair of neighbouring points, so the curve meets every sample. A
// single point yields a path with a start and no segment.
QPainterPath splineThrough(const std::vector<QPointF>& points) {
  QPainterPath path;
  if (points.empty()) return path;
  path.moveTo(points.front());
  // An inner point's tangent comes from its two neighbours, an end point's from its only one, so
  // the span factor is 1 at the ends and 0.5 between. For x values 0, 10 and 20 that gives 10 *
  // 0.5 * 1 = 5 at the first point and 20 * 0.5 * 0.5 = 5 at the middle one.
  const auto tangent = [&](std::size_t i) {
    const QPointF before = points[i == 0 ? 0 : i - 1];
    const QPointF after = points[std::min(i + 1, points.size() - 1)];
    const double span = (i == 0 || i + 1 == points.size()) ? 1.0 : 0.5;
    return (after - before) * (1 - splineTension) * span;
  };
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    // A Bézier control point lies a third of the tangent away from its end point, which keeps the
    // direction continuous where two segments meet.
    path.cubicTo(points[i] + tangent(i) / 3, points[i + 1] - tangent(i + 1) / 3, points[i + 1]);
  }
  return path;
}
}  // namespace

TemperatureGraph::TemperatureGraph(QWidget* parent) : QWidget(parent) {
  setFixedHeight(graphHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TemperatureGraph::setData(std::vector<TemperatureSample> samples, TemperatureGraphDomain domain,
                               TemperatureGraphRange range, QColor ink) {
  samples_ = std::move(samples);
  domain_ = domain;
  range_ = range;
  ink_ = ink;
  update();
}

// Maps time to x and temperature to y on each call, so a resize needs no new data. With a width of
// 200, a sample 900 s into the 3600 s domain lands at x = 50. Widget y grows downwards, hence the
// subtraction: at height 38, 35 °C in a range of 30 to 40 lands at y = 19.
std::vector<QPointF> TemperatureGraph::plottedPoints() const {
  std::vector<QPointF> points;
  const double seconds = (domain_.end - domain_.start).count();
  const double degrees = range_.upper - range_.lower;
  // The domain is empty until setData has run; returning here avoids dividing by zero.
  if (seconds <= 0 || degrees <= 0) return points;
  for (const auto& sample : samples_) {
    if (!sample.batteryCelsius) continue;
    const double x = (sample.recordedAt - domain_.start).count() / seconds * width();
    const double y = height() - (*sample.batteryCelsius - range_.lower) / degrees * height();
    points.emplace_back(x, y);
  }
  return points;
}

void TemperatureGraph::paintEvent(QPaintEvent*) {
  const auto points = plottedPoints();
  // Two points are the least that make a line; refreshGraph uses the same limit to choose between
  // graph and placeholder.
  if (points.size() < 2) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath area;
  // The outline starts and ends on the bottom edge, so closing it runs along that edge and the
  // fill covers what lies under the samples.
  area.moveTo(points.front().x(), height());
  for (const QPointF& point : points) area.lineTo(point);
  area.lineTo(points.back().x(), height());
  area.closeSubpath();
  QLinearGradient fill(0, 0, 0, height());
  fill.setColorAt(0, withOpacity(ink_, 0.18));
  fill.setColorAt(1, withOpacity(ink_, 0));
  painter.fillPath(area, fill);
  QPen line(withOpacity(ink_, 0.76), 1.5);
  line.setCapStyle(Qt::RoundCap);
  line.setJoinStyle(Qt::MiterJoin);
  line.setMiterLimit(10);
  painter.setPen(line);
  painter.drawPath(splineThrough(points));
}

TemperatureModuleView::TemperatureModuleView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("moduleView.temperature"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, moduleCardTitleRowHeight, 12, 10);
  layout->setSpacing(6);

  auto* batteryRow = new QHBoxLayout;
  batteryRow->setSpacing(4);
  batteryTitle_ = plainLabel(this, tr("Battery"));
  batteryValue_ = plainLabel(this);
  batteryValue_->setObjectName(QStringLiteral("batteryTemperature"));
  batteryUnit_ = plainLabel(this, tr("\u00B0C"));
  auto* trend = new QVBoxLayout;
  trend->setSpacing(1);
  trendSymbol_ = plainLabel(this);
  trendSymbol_->setAlignment(Qt::AlignRight);
  // The trend's words beside it say what the arrow shows.
  hideFromAccessibility(*trendSymbol_);
  trendLabel_ = plainLabel(this);
  trendLabel_->setObjectName(QStringLiteral("temperatureTrendLabel"));
  trendLabel_->setAlignment(Qt::AlignRight);
  trend->addWidget(trendSymbol_, 0, Qt::AlignRight);
  trend->addWidget(trendLabel_, 0, Qt::AlignRight);
  batteryRow->addWidget(batteryTitle_, 0, Qt::AlignBottom);
  batteryRow->addWidget(batteryValue_, 0, Qt::AlignBottom);
  batteryRow->addWidget(batteryUnit_, 0, Qt::AlignBottom);
  batteryRow->addStretch(1);
  batteryRow->addLayout(trend);
  layout->addLayout(batteryRow);

  placeholder_ = new QWidget(this);
  placeholder_->setObjectName(QStringLiteral("temperatureHistoryPlaceholder"));
  // At least as tall as the graph, so swapping the two does not pull up the rows below.
  placeholder_->setMinimumHeight(graphHeight);
  auto* placeholderRow = new QHBoxLayout(placeholder_);
  placeholderRow->setContentsMargins(0, 0, 0, 0);
  placeholderRow->setSpacing(6);
  spinner_ = new TemperatureCollectingIndicator(placeholder_);
  placeholderText_ = plainLabel(placeholder_, tr("Collecting temperature history\u2026"));
  placeholderRow->addWidget(spinner_);
  placeholderRow->addWidget(placeholderText_);
  placeholderRow->addStretch(1);
  graph_ = new TemperatureGraph(this);
  layout->addWidget(placeholder_);
  layout->addWidget(graph_);

  timeRow_ = new QWidget(this);
  auto* times = new QHBoxLayout(timeRow_);
  times->setContentsMargins(0, 0, 0, 0);
  times->setSpacing(5);
  timeStart_ = plainLabel(timeRow_);
  timeMiddle_ = plainLabel(timeRow_, tr("1 HOUR"));
  timeEnd_ = plainLabel(timeRow_);
  timeStart_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  timeMiddle_->setAlignment(Qt::AlignCenter);
  timeEnd_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  for (auto* label : {timeStart_, timeMiddle_, timeEnd_}) {
    times->addWidget(label, 1);
    // The row reads as one element, under its own label.
    hideFromAccessibility(*label);
  }
  timeRow_->setAccessibleName(tr("Battery temperature graph: one hour"));
  layout->addWidget(timeRow_);

  chipRow_ = new QWidget(this);
  auto* chips = new QHBoxLayout(chipRow_);
  chips->setContentsMargins(0, 0, 0, 0);
  chips->setSpacing(12);
  cpuLabel_ = plainLabel(chipRow_);
  gpuLabel_ = plainLabel(chipRow_);
  chips->addWidget(cpuLabel_);
  chips->addWidget(gpuLabel_);
  chips->addStretch(1);
  chipRow_->setToolTip(
      tr("CPU/GPU readings show the hottest available mapped sensor. Use Linux thermal pressure to assess heat; "
         "exact safe chip limits are not published by the chip makers."));
  layout->addWidget(chipRow_);

  // Passing this as the receiver ends the connections with the view. The model is held by
  // reference and must outlive it.
  connect(&model, &AppModel::latestSampleChanged, this, &TemperatureModuleView::refreshBattery);
  connect(&model, &AppModel::temperatureTrendChanged, this, &TemperatureModuleView::refreshBattery);
  connect(&model, &AppModel::samplesChanged, this, &TemperatureModuleView::refreshGraph);
  // The clock only moves the time labels while there are no samples; it
  // also ages the chip readings.
  connect(&model, &AppModel::nowChanged, this, [this] {
    if (model_.samples().empty()) refreshGraph();
    // The dots advance only while the placeholder is up and a history can still come; refreshGraph
    // hides the spinner when there is no sensor.
    if (!placeholder_->isHidden() && !spinner_->isHidden()) spinner_->advance();
    refreshChips();
  });
  connect(&model, &AppModel::latestChipTemperaturesChanged, this, &TemperatureModuleView::refreshChips);
  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, &TemperatureModuleView::refreshAppearance);
  connect(&model, &AppModel::appFontSizeChanged, this, &TemperatureModuleView::refreshAppearance);
  // Has to come last: it touches every label, the spinner and the graph, and gives the view its
  // first texts.
  refreshAppearance();
}

TemperatureCollectingIndicator::TemperatureCollectingIndicator(QWidget* parent) : QWidget(parent) {
  setFixedSize(28, 6);
  setAccessibleName(tr("Collecting"));
}

void TemperatureCollectingIndicator::setInk(const QColor& ink) {
  if (ink == ink_) return;
  ink_ = ink;
  update();
}

void TemperatureCollectingIndicator::advance() {
  phase_ = (phase_ + 1) % 3;
  update();
}

void TemperatureCollectingIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const double diameter = height();
  // The widget is 28 by 6, so the dots are 6 wide with gaps of (28 - 18) / 2 = 5. They start at 0,
  // 11 and 22, and the last one ends on the right edge.
  const double gap = (width() - 3 * diameter) / 2;
  for (int i = 0; i < 3; ++i) {
    QColor dot = ink_;
    // Scales the ink's own opacity instead of replacing it: with ink at 0.7, the unlit dots get
    // about 0.245.
    dot.setAlphaF(ink_.alphaF() * (i == phase_ ? 1.0 : 0.35));
    painter.setBrush(dot);
    painter.drawEllipse(QRectF(i * (diameter + gap), 0, diameter, diameter));
  }
}

void TemperatureModuleView::refreshAppearance() {
  const AppFontSize size = model_.appFontSize();
  batteryTitle_->setFont(scaledFont(8, size, QFont::Medium));
  setLabelColor(batteryTitle_, inkColor(model_, 0.6));
  batteryValue_->setFont(scaledFont(14, size, QFont::Medium, FontDesign::rounded, true));
  setLabelColor(batteryValue_, inkColor(model_, 0.88));
  batteryUnit_->setFont(scaledFont(7, size, QFont::Medium));
  setLabelColor(batteryUnit_, inkColor(model_, 0.6));
  // The trend's label and the placeholder's text are caption 2, a system
  // text style that keeps its size at every text size.
  trendLabel_->setFont(fixedFont(10, QFont::Normal));
  setLabelColor(trendLabel_, inkColor(model_, 0.7));
  placeholderText_->setFont(fixedFont(10, QFont::Normal));
  setLabelColor(placeholderText_, inkColor(model_, 0.78));
  spinner_->setInk(inkColor(model_, 0.7));
  QFont timeFont = scaledFont(7, size, QFont::Medium, FontDesign::standard, true);
  for (auto* label : {timeStart_, timeMiddle_, timeEnd_}) {
    label->setFont(timeFont);
    setLabelColor(label, inkColor(model_, 0.38));
  }
  // Must follow the loop, which gives all three labels the plain font and would undo the tracking.
  timeMiddle_->setFont(withTracking(timeFont, 0.45));
  for (auto* label : {cpuLabel_, gpuLabel_}) {
    label->setFont(scaledFont(8, size, QFont::Medium, FontDesign::standard, true));
    setLabelColor(label, inkColor(model_, 0.65));
  }
  // The trend symbol is a pixmap rendered in the ink colour and the graph keeps its own copy of
  // the ink, so both have to be made anew after a colour change.
  refreshBattery();
  refreshGraph();
  refreshChips();
}

void TemperatureModuleView::refreshBattery() {
  batteryValue_->setText(batteryTemperatureText(model_.latestSample()));
  const auto trend = model_.temperatureTrend();
  trendSymbol_->setPixmap(symbolIcon(temperatureTrendSymbol(trend), inkColor(model_, 0.7), trendSymbolSide,
                                     QFont::DemiBold)
                              .pixmap(trendSymbolSide, trendSymbolSide));
  trendLabel_->setText(temperatureTrendLabel(trend));
}

void TemperatureModuleView::refreshGraph() {
  const auto plotted = lastHourSamples(model_.samples());
  const auto domain = temperatureGraphDomain(model_.samples(), model_.now());
  const bool graph = plotted.size() >= 2;
  // Samples keep coming without a battery reading on a machine that has no
  // battery sensor: waiting for history would never end.
  const auto& samples = model_.samples();
  // The empty check matters because none_of is true for an empty list, which would report a
  // missing sensor before the first sample. All samples are searched, not just the last hour, so
  // one older battery reading is enough to show that a sensor exists.
  const bool noSensor = !samples.empty() && std::none_of(samples.begin(), samples.end(), [](const auto& sample) {
    return sample.batteryCelsius.has_value();
  });
  const QString waiting = noSensor ? tr("No battery temperature sensor on this computer")
                                   : tr("Collecting temperature history\u2026");
  if (placeholderText_->text() != waiting) placeholderText_->setText(waiting);
  spinner_->setVisible(!noSensor);
  placeholder_->setVisible(!graph);
  graph_->setVisible(graph);
  // Runs even while the graph is hidden, so it already holds current data when it appears. The
  // time labels below are likewise set in both cases.
  graph_->setData(plotted, domain, temperatureGraphRange(plotted), modulePalette(model_).ink);
  timeStart_->setText(graphTimeText(qtDateTime(domain.start)));
  timeEnd_->setText(graphTimeText(qtDateTime(domain.end)));
}

// Runs on every clock signal, so a label is touched only when its text differs.
void TemperatureModuleView::refreshChips() {
  const QString cpu = chipTemperatureLabel(QStringLiteral("CPU"), model_.currentCPUCelsius());
  const QString gpu = chipTemperatureLabel(QStringLiteral("GPU"), model_.currentGPUCelsius());
  if (cpuLabel_->text() != cpu) cpuLabel_->setText(cpu);
  if (gpuLabel_->text() != gpu) gpuLabel_->setText(gpu);
}

// isHidden reflects the view's own setVisible calls, so the answer holds even before the window is
// on screen, where isVisible would be false.
bool TemperatureModuleView::showsGraph() const { return !graph_->isHidden(); }
QString TemperatureModuleView::batteryText() const { return batteryValue_->text(); }
QString TemperatureModuleView::trendText() const { return trendLabel_->text(); }
QString TemperatureModuleView::placeholderText() const { return placeholderText_->text(); }
QString TemperatureModuleView::cpuText() const { return cpuLabel_->text(); }
QString TemperatureModuleView::gpuText() const { return gpuLabel_->text(); }
QStringList TemperatureModuleView::timeLabelTexts() const {
  return {timeStart_->text(), timeMiddle_->text(), timeEnd_->text()};
}

}  // namespace Orvanta
