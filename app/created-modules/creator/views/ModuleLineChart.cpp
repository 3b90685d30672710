/*
 * Maps recipe points to widget coordinates and paints them as one line with dots. The mapping is a
 * free function that needs no widget, and paintEvent calls it with the current size on each paint,
 * so a resize leaves no stale geometry. The accessibility text is set once in the constructor,
 * which is enough because points_ has no setter.
 */
#include "app/created-modules/creator/views/ModuleLineChart.h"

#include "app/kit/controls/AccessibleValue.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace Orvanta {

namespace {
constexpr double chartInset = 4;
constexpr double chartLineWidth = 1.5;
constexpr double chartDotDiameter = 4;
constexpr qsizetype chartAccessibleEntries = 8;
}  // namespace

// Spreads the points evenly by index and scales values from the lowest at the bottom to the
// highest at the top. Values 10, 20, 15 on a 108 by 58 surface leave a plot of 100 by 50 and give
// (4, 54), (54, 4), (104, 29).
QList<QPointF> moduleLineChartPositions(const QList<ModuleRecipe::Point>& points, QSizeF size) {
  QList<QPointF> positions;
  // minmax_element returns end iterators for an empty list, and those must not be dereferenced.
  if (points.isEmpty()) return positions;
  const auto [lowest, highest] = std::minmax_element(points.cbegin(), points.cend(),
                                                     [](const auto& a, const auto& b) { return a.value < b.value; });
  const double low = lowest->value;
  // The floor of 1 also keeps equal values from dividing by zero; they all lie on the bottom
  // inset.
  const double span = std::max(highest->value - low, 1.0);
  const double plotWidth = std::max(size.width() - 2 * chartInset, 0.0);
  const double plotHeight = std::max(size.height() - 2 * chartInset, 0.0);
  // A lone point has no gap to divide by; with 1 it lands at the left inset.
  const double steps = points.size() > 1 ? static_cast<double>(points.size() - 1) : 1.0;
  positions.reserve(points.size());
  for (qsizetype i = 0; i < points.size(); ++i) {
    const double x = chartInset + plotWidth * (static_cast<double>(i) / steps);
    const double y = (size.height() - chartInset) - ((points[i].value - low) / span) * plotHeight;
    positions.append(QPointF(x, y));
  }
  return positions;
}

QString localizedRecipeNumber(double value) {
  return QLocale().toString(value, 'f', QLocale::FloatingPointShortest);
}

QString moduleLineChartAccessibleLabel(const QList<ModuleRecipe::Point>& points) {
  return ModuleLineChart::tr("Chart, %1 points").arg(static_cast<qlonglong>(points.size()));
}

QString moduleLineChartAccessibleValue(const QList<ModuleRecipe::Point>& points) {
  QStringList entries;
  // first(n) requires n to be within the list, hence the min for charts with fewer than eight
  // points.
  for (const auto& point : points.first(std::min(points.size(), chartAccessibleEntries)))
    entries.append(point.label + QStringLiteral(": ") + localizedRecipeNumber(point.value));
  return entries.join(QStringLiteral(", "));
}

ModuleLineChart::ModuleLineChart(QList<ModuleRecipe::Point> points, QWidget* parent)
    : QWidget(parent), points_(std::move(points)) {
  setObjectName(QStringLiteral("moduleLineChart"));
  markGivesAccessibleValue(*this);
  setAttribute(Qt::WA_TranslucentBackground);
  // Reads the member, since the parameter has been moved from.
  setAccessibleName(moduleLineChartAccessibleLabel(points_));
  setAccessibleValue(*this, moduleLineChartAccessibleValue(points_));
}

void ModuleLineChart::paintEvent(QPaintEvent*) {
  const auto positions = moduleLineChartPositions(points_, size());
  if (positions.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor ink = palette().color(QPalette::WindowText);
  QPainterPath line(positions.front());
  for (qsizetype i = 1; i < positions.size(); ++i) line.lineTo(positions[i]);
  painter.strokePath(line, QPen(ink, chartLineWidth));
  painter.setPen(Qt::NoPen);
  painter.setBrush(ink);
  const double radius = chartDotDiameter / 2;
  for (const auto& position : positions) painter.drawEllipse(position, radius, radius);
}

}  // namespace Orvanta
