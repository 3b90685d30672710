#pragma once
// The small line chart of a recipe's chart component: the points in recipe
// order as one line with a dot on each, scaled into the space it is given
// with a 4-point inset. No axes, text or background; the labels show only in
// its accessibility text. Line and dots take the widget's foreground colour.
// Owner: its parent widget. Thread: main thread only.
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include "app/interfaces/created-modules/CreatedModule.h"

namespace Orvanta {

// Where each point's dot is centred on a surface of `size`; a span under 1
// counts as 1, so small differences rise from the bottom instead of filling
// the height.
QList<QPointF> moduleLineChartPositions(const QList<ModuleRecipe::Point>& points, QSizeF size);

// A number as the user's locale writes it: grouping, no trailing zeros.
QString localizedRecipeNumber(double value);

// "Chart, 5 points", and the first eight entries "label: value" joined by ", ".
QString moduleLineChartAccessibleLabel(const QList<ModuleRecipe::Point>& points);
QString moduleLineChartAccessibleValue(const QList<ModuleRecipe::Point>& points);

class ModuleLineChart : public QWidget {
  Q_OBJECT
 public:
  explicit ModuleLineChart(QList<ModuleRecipe::Point> points, QWidget* parent = nullptr);
  const QList<ModuleRecipe::Point>& points() const { return points_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<ModuleRecipe::Point> points_;
};

}  // namespace Orvanta
